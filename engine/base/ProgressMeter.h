// A conversion's running counts and its stop request, as the readers and the
// writers meet them: they tell it what they have done every so often, and it
// tells the observer and raises ConversionCancelled once a stop is requested.
#pragma once

#include "kvconv/ConversionProgress.h"

#include <cstdint>
#include <stop_token>

namespace kvconv {

// Raised where a requested stop is met; runConversion turns it into the
// outcome Cancelled. No std::exception, so that no handler of failures takes
// it for one (the reader keeps what it read when memory runs out).
struct ConversionCancelled {};

class ProgressMeter {
public:
    // One that tells nobody and never stops.
    ProgressMeter() = default;
    explicit ProgressMeter(const ConversionControl& control)
        : m_observer(control.observer), m_stop(control.stop) {}

    // Raises ConversionCancelled once a stop has been requested; safe on any
    // thread.
    void checkStop() const {
        if (m_stop.stop_requested())
            throw ConversionCancelled();
    }

    // The calls below come one at a time (from the conversion's thread while
    // it reads, in the pieces' turns while it writes), each checks the stop.
    // `bytes` of the source's `total` (0: not known) have been read.
    void sourceRead(std::uint64_t bytes, std::uint64_t total);
    // The source is read; `entries` are to be written.
    void beginWriting(std::uint64_t entries);
    // Every entry before this one, in document order, has been delivered.
    void entriesWritten(std::uint64_t entries);

private:
    void report();

    ProgressObserver* m_observer = nullptr;
    std::stop_token m_stop;
    ConversionProgress m_progress;
};

} // namespace kvconv
