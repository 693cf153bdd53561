// Runs kvconv-cli as a child process, optionally with its address space capped,
// and collects its exit status and what it printed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvconv::testing {

struct TChildResult {
    int ExitCode = -1; // 128 + signal number when a signal ended it
    std::string Out;
    std::string Err;
};

// AddressSpaceCap 0 leaves the child's memory unlimited.
TChildResult RunChild(const std::string& Program, const std::vector<std::string>& Arguments,
                      std::uint64_t AddressSpaceCap = 0);

} // namespace kvconv::testing
