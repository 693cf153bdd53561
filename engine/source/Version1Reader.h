// The reader of the body of a signed file of format version 1.
#pragma once

#include "MemoryStream.h"
#include "SourceReading.h"
#include "Store.h"

namespace kvconv {

// Reads entries, projects and the default project from the stream's position
// into the (empty) store and adds a generated caption for every project number
// that an entry uses beyond the stored projects. The store keeps the stream's
// bytes, which its texts view. A failure part way keeps what was read and
// makes the result `recovered`. Generating more captions than memory can
// hold raises std::bad_alloc. The result's counts tell what the body
// announced and how much of it was there; it refuses nothing.
SourceReading readVersion1Body(Store& store, MemoryStream& stream);

} // namespace kvconv
