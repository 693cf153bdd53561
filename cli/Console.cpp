#include "Console.h"

#include <algorithm>
#include <utility>

#if defined(_WIN32)
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace kvconv::cli {

namespace {

#if defined(_WIN32)
// A console shows bytes in its own code page, so "ü" and "Ö" reach it as UTF-16.
bool printToConsole(std::FILE* stream, const std::string& text) {
    const HANDLE handle = GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode))
        return false;
    // A path in the ANSI code page is no UTF-8; it is shown as the engine opened it.
    UINT codePage = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    const int length = static_cast<int>(text.size());
    if (MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0) <= 0 && length > 0) {
        codePage = CP_ACP;
        flags = 0;
    }
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    wide.resize(static_cast<std::size_t>(
        MultiByteToWideChar(codePage, flags, text.data(), length, wide.data(), length)));
    wide += L'\n';
    std::fflush(stream);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return true;
}
#else
bool printToConsole(std::FILE*, const std::string&) { return false; }
#endif

} // namespace

#if defined(_WIN32)
// argv holds the ANSI code page, which cannot name every file; the wide
// command line can, and the engine takes paths as UTF-8.
std::vector<std::string> commandLineArguments(int, char**) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int index = 0; wide != nullptr && index < count; ++index) {
        const int size =
            WideCharToMultiByte(CP_UTF8, 0, wide[index], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[index], -1, argument.data(), size, nullptr, nullptr);
        argument.pop_back();
        arguments.push_back(std::move(argument));
    }
    LocalFree(wide);
    // Pipes and files get the same bytes as on other systems: UTF-8, lines ending in LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return arguments;
}
#else
std::vector<std::string> commandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }
#endif

void printLine(std::FILE* stream, const std::string& text) {
    if (printToConsole(stream, text))
        return;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

bool isTerminal(std::FILE* stream) {
#if defined(_WIN32)
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

} // namespace kvconv::cli
