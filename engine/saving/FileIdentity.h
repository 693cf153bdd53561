// Questions about what a source or target path leads to, asked before a
// conversion touches anything.
#pragma once

#include "kvconv/FileLocation.h"

namespace kvconv {

// True when source and target lead to one and the same regular file (by
// device and file number, links and standard streams followed): writing the
// document there would destroy the only copy of the data it comes from.
bool isSameFile(const FileLocation& source, const FileLocation& target);

// True when the source is a terminal, whatever its name: reading it would
// wait for someone's typing instead of a file's bytes.
bool isTerminalSource(const FileLocation& source);

} // namespace kvconv
