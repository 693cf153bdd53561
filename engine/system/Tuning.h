// The engine's limits and ways that a test needs to move, in one value. The
// programs run with the values below and never change them; the tests and
// fuzzers set others through this internal header, so that they run the
// shipped code and reach a way or a limit with small inputs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvconv {

struct EngineTuning {
    // Sources from this size on are mapped; below it, reading a file costs
    // less than mapping it.
    std::uint64_t smallestMappedSize = std::uint64_t(4) << 20;
    // The rows of a spreadsheet's sheet below its header; 0: as many as a
    // sheet holds (kRowsPerSheet).
    std::size_t rowsPerSheet = 0;
    // How long a write to a full pipe waits for its reader.
    int pipeWaitMilliseconds = 10000;
    // The memory the engine plans with, in place of what it measures; 0:
    // measured.
    std::uint64_t availableMemoryBytes = 0;
    // New targets are first files without a name where the system has them
    // (off: a hidden name from the start, as where it has none).
    bool unnamedTemporaryFiles = true;
};

// The tuning in force.
EngineTuning engineTuning();
// For the conversions that start after it.
void setEngineTuning(const EngineTuning& tuning);

// One value of the tuning set, the others kept.
template <typename Value, typename Given> void tuneEngine(Value EngineTuning::*field, Given value) {
    EngineTuning tuning = engineTuning();
    tuning.*field = static_cast<Value>(value);
    setEngineTuning(tuning);
}

// One value of the tuning back to the programs' own.
template <typename Value> void restoreEngineTuning(Value EngineTuning::*field) {
    tuneEngine(field, EngineTuning{}.*field);
}

} // namespace kvconv
