// The reader of the body of a signed file of format version 1.
#pragma once

#include "MemoryStream.h"
#include "Notifier.h"
#include "Store.h"
#include "kvconv/SourceCounts.h"

namespace kvconv {

class ProgressMeter;

// Reads entries, projects and the default project from the stream's position
// into the (empty) store and adds a generated caption for every project number
// that an entry uses beyond the stored projects. The store keeps the stream's
// bytes, which its texts view. A failure part way is reported once through the
// notifier and what was read is kept. Generating more captions than memory
// can hold raises std::bad_alloc. The result tells what the body announced and
// how much of it was there. `progress`, when given, is told every so many
// entries and projects how far the stream has been read.
SourceCounts readVersion1Body(Store& store, Notifier& notifier, MemoryStream& stream,
                              ProgressMeter* progress = nullptr);

} // namespace kvconv
