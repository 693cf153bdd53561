// The system's streams as both source and target use them: standard streams
// kept open for the rest of the process, pipes that wait a bounded time for
// the program at their other end, and reads and writes that go on through
// signals and through descriptors their owner left without blocking.
#pragma once

#include <cstddef>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/types.h>
#endif

namespace kvconv {

#if defined(_WIN32)

// A copy of the standard handle (STD_INPUT_HANDLE, STD_OUTPUT_HANDLE), so that
// closing it leaves the stream open for the rest of the process; null when
// the system gives none.
HANDLE copyOfStandardHandle(DWORD which);

#else

// A copy of the standard descriptor (STDIN_FILENO, STDOUT_FILENO), closed on
// exec, so that closing it leaves the stream open; -1 when there is none.
int copyOfStandardDescriptor(int descriptor);

// How long a named pipe waits for the program at its other end, so that no
// run hangs for ever on a pipe nobody reads or feeds.
// Ten seconds (EngineTuning), which tests shorten.
int pipeWaitMilliseconds();

// True when a pipe opened for reading without blocking gets its first bytes
// (or its end) from a writer within the wait.
bool pipeHasWriter(int descriptor);
// Opens a named pipe for writing once a reader is there, within the wait;
// the descriptor, or -1.
int openPipeForWriting(const char* path);

// One read(2) or write(2) that is repeated when a signal interrupts it and,
// on a descriptor without blocking, waits until the descriptor is ready: what
// the call returned, -1 with errno set when it failed otherwise.
ssize_t readWaiting(int descriptor, char* buffer, std::size_t count);
ssize_t writeWaiting(int descriptor, const char* data, std::size_t count);

#endif

} // namespace kvconv
