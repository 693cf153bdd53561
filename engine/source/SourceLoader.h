// Reading a source file into the store: the probe of its first bytes picks
// the reader that fits it.
#pragma once

#include "kvconv/FileLocation.h"
#include "model/Store.h"
#include "source/SourceReading.h"

#include <atomic>
#include <cstdint>

namespace kvconv {

class ProgressMeter;

// Loads the source into the store with the reader that fits it: a file that
// begins with the signature is read as a signed file, any other as legacy
// records. The result is that reader's: a refusal, a recovery, the counts.
// Parts of a mapped source found lost while it is used are counted in
// `lostReads`, which must outlive the store. `progress`, when given, is told
// how far the reading has come and may stop it (ConversionCancelled).
SourceReading loadSourceFile(Store& store, const FileLocation& source,
                             std::atomic<std::uint64_t>* lostReads = nullptr,
                             ProgressMeter* progress = nullptr);

} // namespace kvconv
