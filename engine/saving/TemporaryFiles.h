// The hidden files a run writes its document into before it takes the
// target's place, known by name while they exist, so that a program ended by
// a signal can remove them first. The registry is process-wide state, one of
// the engine's two (the other is the bus-error guard of mapped sources in
// SourceFilePosix.cpp): a signal ends the whole process, whichever
// conversion's file it finds, so every conversion of it (a batch runs
// several at once) names its files in the one table, a few fixed slots that a
// signal handler can read without locking or allocating. Nothing else of a
// conversion outlives its call. The engine installs no signal handler for
// this: the programs decide what a signal does, and call
// removeTemporaryFiles() (removeUnfinishedTargets() of the public face) in it.
#pragma once

#include <string>

namespace kvconv {

// Removes every hidden file of this process that exists right now.
// Async-signal-safe: it neither locks nor allocates.
void removeTemporaryFiles() noexcept;

// Names a hidden file before it is created, so that a signal in between
// cannot miss it; false when no room is left (the file is then still made,
// and the next run's sweep removes what a signal may leave).
bool rememberTemporaryFile(const std::string& path);
void forgetTemporaryFile(const std::string& path) noexcept;

} // namespace kvconv
