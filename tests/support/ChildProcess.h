// Runs kvconv-cli as a child process, optionally with its address space capped,
// and collects its exit status and what it printed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvconv::testing {

struct ChildResult {
    int exitCode = -1; // 128 + signal number when a signal ended it
    std::string out;
    std::string err;
};

// AddressSpaceCap 0 leaves the child's memory unlimited. With cgroupProcs (a
// cgroup's "cgroup.procs") the child joins that cgroup before it starts the
// program, and ends with 125 when it cannot.
ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     std::uint64_t addressSpaceCap = 0, const std::string& cgroupProcs = {});

} // namespace kvconv::testing
