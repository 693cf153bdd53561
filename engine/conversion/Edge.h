// What the one conversion and the batch share at their edge: the checks of
// where source and target are, before anything is read or written, and the
// text of an error that ends them.
#pragma once

#include "kvconv/FileLocation.h"
#include "kvconv/Refusal.h"

#include <exception>
#include <string>

namespace kvconv {

// A source that is a terminal would wait for typing, and a target that is
// the source's own file would destroy the only copy of the data; no reason
// when nothing stands against it.
Refusal refusalOfLocations(const FileLocation& source, const FileLocation& target);

// The error box's text of any exception (exceptionText); with too little
// memory even for that, the fixed "Out of memory.".
std::string failureText(std::exception_ptr error) noexcept;

} // namespace kvconv
