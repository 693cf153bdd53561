/*
 * Holds the tuning in force as one atomic per field, starting from the defaults of EngineTuning.
 * Reading gathers the fields into a value and setting spreads a value over them, so a new field
 * needs an atomic, a load and a store here.
 */
#include "system/Tuning.h"

#include <atomic>

namespace kvconv {

namespace {

// Each value on its own atomic: conversions on other threads read them while
// a test may set them between its conversions.
constexpr EngineTuning kShipped{};
std::atomic<std::uint64_t> smallestMappedSize{kShipped.smallestMappedSize};
std::atomic<std::size_t> rowsPerSheet{kShipped.rowsPerSheet};
std::atomic<int> pipeWaitMilliseconds{kShipped.pipeWaitMilliseconds};
std::atomic<std::uint64_t> availableMemoryBytes{kShipped.availableMemoryBytes};
std::atomic<bool> unnamedTemporaryFiles{kShipped.unnamedTemporaryFiles};

} // namespace

EngineTuning engineTuning() {
    // The loads are separate: a call that overlaps setEngineTuning may return some old and some
    // new values. A field without a load would keep its default from the struct.
    EngineTuning tuning;
    tuning.smallestMappedSize = smallestMappedSize.load(std::memory_order_relaxed);
    tuning.rowsPerSheet = rowsPerSheet.load(std::memory_order_relaxed);
    tuning.pipeWaitMilliseconds = pipeWaitMilliseconds.load(std::memory_order_relaxed);
    tuning.availableMemoryBytes = availableMemoryBytes.load(std::memory_order_relaxed);
    tuning.unnamedTemporaryFiles = unnamedTemporaryFiles.load(std::memory_order_relaxed);
    return tuning;
}

void setEngineTuning(const EngineTuning& tuning) {
    // Relaxed order is enough for the values themselves, but it publishes no other data to the
    // reading threads.
    smallestMappedSize.store(tuning.smallestMappedSize, std::memory_order_relaxed);
    rowsPerSheet.store(tuning.rowsPerSheet, std::memory_order_relaxed);
    pipeWaitMilliseconds.store(tuning.pipeWaitMilliseconds, std::memory_order_relaxed);
    availableMemoryBytes.store(tuning.availableMemoryBytes, std::memory_order_relaxed);
    unnamedTemporaryFiles.store(tuning.unnamedTemporaryFiles, std::memory_order_relaxed);
}

} // namespace kvconv
