// Runs a program and collects what it says, for end-to-end tests.
#pragma once

#include <string>
#include <vector>

struct TProcessResult {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

TProcessResult RunProcess(const std::string& Program, const std::vector<std::string>& Arguments);
