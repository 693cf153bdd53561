// kvconv-cli's terminal: the arguments as UTF-8 and lines printed so that a
// console shows them and a pipe gets their bytes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kvconv::cli {

// The command line, each argument as the engine takes paths (UTF-8 on Windows).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// `text` and a line end; on a Windows console as wide characters.
void printLine(std::FILE* stream, const std::string& text);

bool isTerminal(std::FILE* stream);

} // namespace kvconv::cli
