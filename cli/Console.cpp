#include "Console.h"

#include <algorithm>
#include <string_view>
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

// The UTF-8 form of a character that turns the direction of what follows
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) or breaks the
// line (U+2028, U+2029): a name holding one would show as another name.
bool turnsOrBreaksText(std::string_view character) {
    if (character == "\xD8\x9C")
        return true;
    if (character.size() != 3 || character[0] != '\xE2')
        return false;
    const auto second = static_cast<unsigned char>(character[1]);
    const auto third = static_cast<unsigned char>(character[2]);
    if (second == 0x80)
        return third == 0x8E || third == 0x8F || (third >= 0xA8 && third <= 0xAE);
    return second == 0x81 && third >= 0xA6 && third <= 0xA9;
}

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

std::string escapedForTerminal(const std::string& text) {
#if defined(_WIN32)
    constexpr bool kWindows = true;
#else
    constexpr bool kWindows = false;
#endif
    std::string shown;
    shown.reserve(text.size());
    const auto escape = [&shown](unsigned char byte) {
        static constexpr char kNamed[] = {'a', 'b', 't', 'n', 'v', 'f', 'r'};
        shown += '\\';
        if (byte >= '\a' && byte <= '\r') {
            shown += kNamed[byte - '\a'];
            return;
        }
        shown += static_cast<char>('0' + (byte >> 6));
        shown += static_cast<char>('0' + ((byte >> 3) & 7));
        shown += static_cast<char>('0' + (byte & 7));
    };
    for (std::size_t index = 0; index < text.size();) {
        const auto byte = static_cast<unsigned char>(text[index]);
        // A Windows path may be in the ANSI code page, which a console shows as such.
        if (byte < 0x80 || kWindows) {
            if (byte < 0x20 || byte == 0x7F)
                escape(byte);
            else
                shown += static_cast<char>(byte);
            ++index;
            continue;
        }
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
        bool whole = length > 0 && byte < 0xF5 && index + length <= text.size();
        for (std::size_t next = 1; whole && next < length; ++next)
            whole = (static_cast<unsigned char>(text[index + next]) & 0xC0) == 0x80;
        // Overlong forms and the C1 controls U+0080 to U+009F are no characters to show.
        const auto second = whole ? static_cast<unsigned char>(text[index + 1]) : 0;
        if (whole && (byte == 0xC0 || byte == 0xC1 || (byte == 0xC2 && second < 0xA0) ||
                      (byte == 0xE0 && second < 0xA0) || (byte == 0xF0 && second < 0x90)))
            whole = false;
        if (!whole) {
            escape(byte);
            ++index;
            continue;
        }
        if (turnsOrBreaksText(std::string_view(text).substr(index, length))) {
            for (std::size_t next = 0; next < length; ++next)
                escape(static_cast<unsigned char>(text[index + next]));
            index += length;
            continue;
        }
        shown.append(text, index, length);
        index += length;
    }
    return shown;
}

void printLine(std::FILE* stream, const std::string& text) {
    // A pipe or a file gets the bytes of the names as they are.
    const std::string& shown = isTerminal(stream) ? escapedForTerminal(text) : text;
    if (printToConsole(stream, shown))
        return;
    std::fwrite(shown.data(), 1, shown.size(), stream);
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
