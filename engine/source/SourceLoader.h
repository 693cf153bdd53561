// Reading a source file into the store: the probe of its first bytes picks
// the reader that fits it.
#pragma once

#include "Notifier.h"
#include "Store.h"
#include "kvconv/FileLocation.h"
#include "kvconv/SourceCounts.h"

#include <atomic>
#include <cstdint>

namespace kvconv {

class ProgressMeter;

// Loads the source into the store with the reader that fits it: a file that
// begins with the signature is read as a signed file, any other as legacy
// records. False when it was refused (the notifier has been told why). Parts
// of a mapped source found lost while it is used are counted in `lostReads`,
// which must outlive the store. `counts`, when given, receives what the source
// announced and how much of it was there. `progress`, when given, is told how
// far the reading has come and may stop it (ConversionCancelled).
bool loadSourceFile(Store& store, Notifier& notifier, const FileLocation& source,
                    std::atomic<std::uint64_t>* lostReads = nullptr, SourceCounts* counts = nullptr,
                    ProgressMeter* progress = nullptr);

} // namespace kvconv
