// kvconv-cli: the window's conversion for scripts and terminals.
#include "Conversion.h"
#include "KVError.h"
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
constexpr int KExitWritten = 0;
constexpr int KExitRefused = 1;
constexpr int KExitFailed = 2;
constexpr int KExitUsage = 64; // EX_USAGE

constexpr const char* KUsage =
    "Aufruf: kvconv-cli QUELLE ZIEL\n"
    "Wandelt die Kalvor-Datei QUELLE (.kvf) in das XML-Dokument ZIEL (.kvx) um;\n"
    "ein vorhandenes ZIEL wird ersetzt.\n"
    "\n"
    "  --help     zeigt diese Hilfe\n"
    "  --version  zeigt die Version\n"
    "  --         alles Folgende sind Pfade, auch wenn sie mit \"-\" beginnen\n"
    "\n"
    "Exit-Status: 0 Ziel geschrieben, 1 Quelle abgelehnt, 2 Fehler, 64 falscher Aufruf.\n";

#if defined(_WIN32)
// argv holds the ANSI code page, which cannot name every file; the wide
// command line can, and the engine takes paths as UTF-8.
std::vector<std::string> CommandLineArguments(int, char**) {
    int Count = 0;
    wchar_t** Wide = CommandLineToArgvW(GetCommandLineW(), &Count);
    std::vector<std::string> Arguments;
    for (int Index = 0; Wide != nullptr && Index < Count; ++Index) {
        const int Size =
            WideCharToMultiByte(CP_UTF8, 0, Wide[Index], -1, nullptr, 0, nullptr, nullptr);
        std::string Argument(static_cast<std::size_t>(Size > 0 ? Size : 1), '\0');
        WideCharToMultiByte(CP_UTF8, 0, Wide[Index], -1, Argument.data(), Size, nullptr, nullptr);
        Argument.pop_back();
        Arguments.push_back(std::move(Argument));
    }
    LocalFree(Wide);
    // Pipes and files get the same bytes as on other systems: UTF-8, lines ending in LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return Arguments;
}

// A console shows bytes in its own code page, so "ü" and "Ö" reach it as UTF-16.
bool PrintToConsole(std::FILE* Stream, const std::string& Text) {
    const HANDLE Handle = GetStdHandle(Stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD Mode = 0;
    if (!GetConsoleMode(Handle, &Mode))
        return false;
    // A path in the ANSI code page is no UTF-8; it is shown as the engine opened it.
    UINT CodePage = CP_UTF8;
    DWORD Flags = MB_ERR_INVALID_CHARS;
    const int Length = static_cast<int>(Text.size());
    if (MultiByteToWideChar(CodePage, Flags, Text.data(), Length, nullptr, 0) <= 0 && Length > 0) {
        CodePage = CP_ACP;
        Flags = 0;
    }
    std::wstring Wide(static_cast<std::size_t>(std::max(Length, 0)), L'\0');
    Wide.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CodePage, Flags, Text.data(), Length, Wide.data(), Length)));
    Wide += L'\n';
    std::fflush(Stream);
    DWORD Written = 0;
    WriteConsoleW(Handle, Wide.data(), static_cast<DWORD>(Wide.size()), &Written, nullptr);
    return true;
}
#else
std::vector<std::string> CommandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }
bool PrintToConsole(std::FILE*, const std::string&) { return false; }
#endif

void PrintLine(std::FILE* Stream, const std::string& Text) {
    if (PrintToConsole(Stream, Text))
        return;
    std::fwrite(Text.data(), 1, Text.size(), Stream);
    std::fputc('\n', Stream);
    std::fflush(Stream);
}

// What the window shows in message boxes goes to the terminal, one line each.
class TTerminalNotifier final : public kvconv::TNotifier {
public:
    void ShowMessage(kvconv::TMessageKind Kind, const std::string& Text) override {
        PrintLine(Kind == kvconv::TMessageKind::Done ? stdout : stderr, Text);
    }
};

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> Arguments = CommandLineArguments(argc, argv);
    std::vector<std::string> Paths;
    bool OptionsEnded = false;
    for (std::size_t Index = 1; Index < Arguments.size(); ++Index) {
        const std::string_view Argument = Arguments[Index];
        if (!OptionsEnded && Argument == "--") {
            OptionsEnded = true;
        } else if (!OptionsEnded && Argument == "--help") {
            std::fputs(KUsage, stdout);
            return KExitWritten;
        } else if (!OptionsEnded && Argument == "--version") {
            std::puts("kvconv-cli " KVCONV_VERSION);
            return KExitWritten;
        } else if (!OptionsEnded && Argument.size() > 1 && Argument.front() == '-') {
            PrintLine(stderr, "Unbekannte Option: " + Arguments[Index] + "\n");
            std::fputs(KUsage, stderr);
            return KExitUsage;
        } else {
            Paths.emplace_back(Argument);
        }
    }
    if (Paths.size() != 2) {
        std::fputs(KUsage, stderr);
        return KExitUsage;
    }

    TTerminalNotifier Notifier;
    // The process ends right after the one conversion: the system takes the
    // store's memory back at once, far quicker than releasing a million
    // entries one by one would. Held by a static, it stays reachable to the end.
    static kvconv::TKVStore* const Store = new kvconv::TKVStore;
    try {
        return kvconv::RunConversion(*Store, Notifier, Paths[0], Paths[1]) ? KExitWritten
                                                                           : KExitRefused;
    } catch (const kvconv::TKVError& Error) {
        PrintLine(stderr, kvconv::ErrorBoxText(Error.what()));
    } catch (const std::bad_alloc&) {
        PrintLine(stderr, kvconv::ErrorBoxText(kvconv::KTextOutOfMemory));
    }
    return KExitFailed;
}
