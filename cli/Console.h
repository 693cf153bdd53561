// kvconv-cli's terminal: the arguments as UTF-8 and lines printed so that a
// console shows them and a pipe gets their bytes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kvconv::cli {

// The command line, each argument as the engine takes paths (UTF-8 on Windows).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// A file name may hold any byte but "/" and NUL, so a message naming one
// could move the cursor, retitle the window or clear the screen of the
// terminal it is shown on. There every control character is shown escaped,
// as C writes it (\033, \a, ...), and so is a byte that starts no UTF-8
// character (a lone 0x9B is a control sequence on some terminals); line ends
// of the program's own texts stay.
std::string escapedForTerminal(const std::string& text);

// `text` and a line end; on a Windows console as wide characters. On a
// terminal `text` is shown escaped (above); a pipe or a file gets its bytes.
void printLine(std::FILE* stream, const std::string& text);

bool isTerminal(std::FILE* stream);

} // namespace kvconv::cli
