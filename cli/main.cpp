// kvconv-cli: the window's conversion for scripts and terminals.
#include "Conversion.h"
#include "KVError.h"
#include "Notifier.h"
#include "Store.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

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

void PrintLine(std::FILE* Stream, const std::string& Text) {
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
    std::vector<std::string> Paths;
    bool OptionsEnded = false;
    for (int Index = 1; Index < argc; ++Index) {
        const std::string_view Argument = argv[Index];
        if (!OptionsEnded && Argument == "--") {
            OptionsEnded = true;
        } else if (!OptionsEnded && Argument == "--help") {
            std::fputs(KUsage, stdout);
            return KExitWritten;
        } else if (!OptionsEnded && Argument == "--version") {
            std::puts("kvconv-cli " KVCONV_VERSION);
            return KExitWritten;
        } else if (!OptionsEnded && Argument.size() > 1 && Argument.front() == '-') {
            std::fprintf(stderr, "Unbekannte Option: %s\n\n%s", argv[Index], KUsage);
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
    kvconv::TKVStore Store;
    try {
        return kvconv::RunConversion(Store, Notifier, Paths[0], Paths[1]) ? KExitWritten
                                                                          : KExitRefused;
    } catch (const kvconv::TKVError& Error) {
        PrintLine(stderr, kvconv::ErrorBoxText(Error.what()));
    } catch (const std::bad_alloc&) {
        PrintLine(stderr, kvconv::ErrorBoxText(kvconv::KTextOutOfMemory));
    }
    return KExitFailed;
}
