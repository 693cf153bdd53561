// The hidden files a run writes its document into before it takes the
// target's place, known by name while they exist, so that a program ended by
// a signal can remove them first. The registry is process-wide state, one of
// the engine's two (the other is the bus-error guard of mapped sources in
// SourceFilePosix.cpp): a signal ends the whole process, whichever
// conversion's file it finds, so every conversion of it (a batch runs
// several at once, one per processor) names its files in the one list. The
// list grows by places made outside any handler and never given back, so a
// signal handler can walk it without locking or allocating, however many
// threads write at once. Nothing else of a conversion outlives its call. The
// engine installs no signal handler for this: the programs decide what a
// signal does, and call removeTemporaryFiles() (removeUnfinishedTargets() of
// the public face) in it.
#pragma once

#include <string>

namespace kvconv {

// Removes every hidden file of this process that exists right now, after
// waiting (a moment at most) for the files being made on other threads to
// exist or to have been given up. No file is made afterwards.
// Async-signal-safe: it neither locks nor allocates.
void removeTemporaryFiles() noexcept;

// The making of one hidden file: from naming it to its existence (or the
// failure to make it). While one is open, removeTemporaryFiles() waits for it,
// so that a file made on one thread while another runs the handler is not
// missed. The thread itself must hold the ending signals back meanwhile, as
// the handler would wait for itself.
class TemporaryFileMaking {
public:
    TemporaryFileMaking() noexcept;
    ~TemporaryFileMaking();
    TemporaryFileMaking(const TemporaryFileMaking&) = delete;
    TemporaryFileMaking& operator=(const TemporaryFileMaking&) = delete;

    // Names the file before it is made. False when it must not be made: the
    // name is longer than the system's paths, or a signal is ending the
    // process. Throws std::bad_alloc when no place is left for the name: a
    // file that could not be removed on a signal is not made.
    bool remember(const std::string& path);
};

void forgetTemporaryFile(const std::string& path) noexcept;

#if defined(KVCONV_TESTING)
// Places of the list made so far (each kept for reuse until the process ends).
std::size_t temporaryFilePlaces() noexcept;
// Lets files be made again after removeTemporaryFiles(), for tests that call
// it without ending the process.
void resumeMakingTemporaryFiles() noexcept;
#endif

} // namespace kvconv
