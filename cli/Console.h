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
// could move the cursor, retitle the window, clear the screen of the
// terminal it is shown on, or start a line that looks like the program's
// own. There every control character is shown escaped, as C writes it
// (\033, \a, \n, ...), and so is a byte that starts no UTF-8 character (a
// lone 0x9B is a control sequence on some terminals); the characters that
// turn the direction of the text or break its line (U+202E, U+2028, ...)
// are shown as the octal escapes of their bytes.
std::string escapedForTerminal(const std::string& text);

// `text`, one line of the program's, and a line end; on a Windows console as
// wide characters. On a terminal `text` is shown escaped (above); a pipe or a
// file gets its bytes.
void printLine(std::FILE* stream, const std::string& text);

bool isTerminal(std::FILE* stream);

} // namespace kvconv::cli
