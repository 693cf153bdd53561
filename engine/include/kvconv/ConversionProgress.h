// Following a running conversion and stopping it: the engine's own counts go
// to an observer that only looks, and a stop is a request that the conversion
// answers with its outcome.
#pragma once

#include <cstdint>
#include <stop_token>

namespace kvconv {

// What the conversion has done so far: the source is read first, then the
// document's entries are written.
struct ConversionProgress {
    // Bytes of the source read, of its size (0 where the size is not known
    // beforehand, as for a pipe).
    std::uint64_t sourceBytesRead = 0;
    std::uint64_t sourceBytes = 0;
    // Entries of the document delivered to the target, of those it is to
    // hold (known once the source has been read).
    std::uint64_t entriesWritten = 0;
    std::uint64_t entriesToWrite = 0;
    // True once the source has been read and writing has begun.
    bool writing = false;

    // The share done, from 0 to 1, for a bar: reading and writing each
    // weighed by the time they take.
    double shareDone() const;
};

// Told of the progress every so often: every piece of the document handed
// to the target (a few milliseconds of work), and as often while the source
// is read; never per entry. Calls come one at a time, but from whichever
// thread of the conversion has the work in hand, so the observer keeps what
// it needs to show and shows it on its own thread. What it does decides
// nothing of the conversion.
class ProgressObserver {
public:
    virtual ~ProgressObserver() = default;
    virtual void progressed(const ConversionProgress& progress) = 0;
};

// How a program follows and stops a conversion; both are optional.
struct ConversionControl {
    ProgressObserver* observer = nullptr;
    // A stop requested here ends the conversion where it next looks (within
    // a few milliseconds of work) with the result Cancelled, unless the
    // document already stands in the target's place: an existing target
    // stays as it was and no file of the conversion is left behind. A target
    // written in place (a pipe, standard output) keeps what it was given.
    std::stop_token stop;
};

} // namespace kvconv
