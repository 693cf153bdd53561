// The reader of the body of a signed file of format version 1.
#pragma once

#include "model/Store.h"
#include "source/MemoryStream.h"
#include "source/SourceReading.h"

namespace kvconv {

class ProgressMeter;

// Reads entries, projects and the default project from the stream's position
// into the (empty) store and adds a generated caption for every project number
// that an entry uses beyond the stored projects. The store keeps the stream's
// bytes, which its texts view. A failure part way keeps what was read and
// makes the result `recovered`. Generating more captions than memory can
// hold raises std::bad_alloc. The result's counts tell what the body
// announced and how much of it was there; it refuses nothing. `progress`,
// when given, is told every so many entries and projects how far the stream
// has been read.
SourceReading readVersion1Body(Store& store, MemoryStream& stream,
                               ProgressMeter* progress = nullptr);

} // namespace kvconv
