// kvconv-cli: the window's conversion for scripts and terminals.
#include "Conversion.h"
#include "ConversionError.h"
#include "Notifier.h"
#include "Store.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#endif

namespace {

// Exit statuses that scripts can tell apart.
constexpr int kExitWritten = 0;
constexpr int kExitRefused = 1;
constexpr int kExitFailed = 2;
constexpr int kExitIncomplete = 3; // written, but only up to a damaged place
constexpr int kExitUsage = 64;     // EX_USAGE

constexpr const char* kUsage =
    "Aufruf: kvconv-cli QUELLE ZIEL\n"
    "Wandelt die Kalvor-Datei QUELLE (.kvf) in das XML-Dokument ZIEL (.kvx) um;\n"
    "ein vorhandenes ZIEL wird ersetzt.\n"
    "\n"
    "  --help     zeigt diese Hilfe\n"
    "  --version  zeigt die Version\n"
    "  --         alles Folgende sind Pfade, auch wenn sie mit \"-\" beginnen\n"
    "\n"
    "Exit-Status: 0 Ziel geschrieben, 1 Quelle abgelehnt, 2 Fehler,\n"
    "  3 geschrieben, aber unvollst\xC3\xA4ndig, 64 falscher Aufruf.\n";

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
std::vector<std::string> commandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }
bool printToConsole(std::FILE*, const std::string&) { return false; }
#endif

void printLine(std::FILE* stream, const std::string& text) {
    if (printToConsole(stream, text))
        return;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// What the window shows in message boxes goes to the terminal, one line each.
class TerminalNotifier final : public kvconv::Notifier {
public:
    void showMessage(kvconv::MessageKind kind, const std::string& text) override {
        if (kind == kvconv::MessageKind::Recovery)
            m_incomplete = true;
        printLine(kind == kvconv::MessageKind::Done ? stdout : stderr, text);
    }
    // The document holds only what was read before the damage: a script
    // must not take it for the whole file.
    bool incomplete() const { return m_incomplete; }

private:
    bool m_incomplete = false;
};

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = commandLineArguments(argc, argv);
    std::vector<std::string> paths;
    bool optionsEnded = false;
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument == "--help") {
            std::fputs(kUsage, stdout);
            return kExitWritten;
        } else if (!optionsEnded && argument == "--version") {
            std::puts("kvconv-cli " KVCONV_VERSION);
            return kExitWritten;
        } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            printLine(stderr, "Unbekannte Option: " + arguments[index] + "\n");
            std::fputs(kUsage, stderr);
            return kExitUsage;
        } else {
            paths.emplace_back(argument);
        }
    }
    if (paths.size() != 2) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }

    TerminalNotifier notifier;
    // The process ends right after the one conversion: the system takes the
    // store's memory back at once, far quicker than releasing a million
    // entries one by one would. Held by a static, it stays reachable to the end.
    static kvconv::Store* const store = new kvconv::Store;
    try {
        if (!kvconv::runConversion(*store, notifier, paths[0], paths[1]))
            return kExitRefused;
        return notifier.incomplete() ? kExitIncomplete : kExitWritten;
    } catch (const kvconv::ConversionError& error) {
        printLine(stderr, kvconv::errorBoxText(error.what()));
    } catch (const std::bad_alloc&) {
        printLine(stderr, kvconv::errorBoxText(kvconv::kTextOutOfMemory));
    }
    return kExitFailed;
}
