// What the one conversion and the batch share at their edge: the checks of
// where source and target are, before anything is read or written.
#pragma once

#include "kvconv/FileLocation.h"
#include "kvconv/Refusal.h"

namespace kvconv {

// A source that is a terminal would wait for typing, and a target that is
// the source's own file would destroy the only copy of the data; no reason
// when nothing stands against it.
Refusal refusalOfLocations(const FileLocation& source, const FileLocation& target);

} // namespace kvconv
