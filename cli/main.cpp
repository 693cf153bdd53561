// kvconv-cli: the window's conversion for scripts and terminals.
#include "BatchConversion.h"
#include "Conversion.h"
#include "ConversionError.h"
#include "Notifier.h"
#include "Store.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#else
#include <unistd.h>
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
    "  oder: kvconv-cli OPTIONEN QUELLE ZIEL\n"
    "  oder: kvconv-cli [OPTIONEN] -o ORDNER QUELLE...\n"
    "Wandelt die Kalvor-Datei QUELLE (.kvf) in das Dokument ZIEL um (.kvx oder\n"
    "ein anderes Format, siehe --format); ein vorhandenes ZIEL wird ersetzt.\n"
    "\"-\" als QUELLE liest die Standardeingabe, als ZIEL schreibt es die\n"
    "Standardausgabe (eine Datei namens - ist ./-).\n"
    "\n"
    "  -o, --output-dir=ORDNER jede QUELLE nach ORDNER/NAME.kvx (.xml, .csv, .json),\n"
    "                          alle Prozessoren, eine Zeile je QUELLE\n"
    "  -f, --format=FORMAT     kvx (Vorgabe), xml, csv oder json; ohne die Option\n"
    "                          w\xC3\xA4hlt ein ZIEL auf .xml, .csv oder .json das Format\n"
    "      --csv-separator=,   CSV mit Komma und Dezimalpunkt statt ; und Dezimalkomma\n"
    "      --from=JJJJ-MM-TT   nur Eintr\xC3\xA4ge, die an oder nach diesem Tag beginnen\n"
    "      --to=JJJJ-MM-TT     nur Eintr\xC3\xA4ge, die an oder vor diesem Tag beginnen\n"
    "      --project=N         nur Eintr\xC3\xA4ge des Projekts N (0: ohne Projekt), mehrfach\n"
    "  -q, --quiet             meldet \"Konvertierung fertig\" nicht\n"
    "  -h, --help              zeigt diese Hilfe\n"
    "  -V, --version           zeigt die Version\n"
    "  --                      alles Folgende sind Pfade, auch wenn sie mit \"-\" beginnen\n"
    "\n"
    "Exit-Status: 0 Ziel geschrieben, 1 Quelle abgelehnt, 2 Fehler,\n"
    "  3 geschrieben, aber unvollst\xC3\xA4ndig, 64 falscher Aufruf; mit -o der\n"
    "  h\xC3\xB6"
    "chste Status aller Quellen.\n";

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
// "Konvertierung fertig" goes to standard error when standard output holds the document.
class TerminalNotifier final : public kvconv::Notifier {
public:
    TerminalNotifier(bool quiet, bool documentOnStandardOutput)
        : m_quiet(quiet), m_doneStream(documentOnStandardOutput ? stderr : stdout) {}
    void showMessage(kvconv::MessageKind kind, const std::string& text) override {
        if (kind == kvconv::MessageKind::Recovery)
            m_incomplete = true;
        if (kind == kvconv::MessageKind::Done && m_quiet)
            return;
        printLine(kind == kvconv::MessageKind::Done ? m_doneStream : stderr, text);
    }
    // The document holds only what was read before the damage: a script
    // must not take it for the whole file.
    bool incomplete() const { return m_incomplete; }

private:
    bool m_quiet;
    std::FILE* m_doneStream;
    bool m_incomplete = false;
};

bool formatNamed(std::string_view name, kvconv::DocumentFormat& format) {
    constexpr std::pair<std::string_view, kvconv::DocumentFormat> kFormats[] = {
        {"kvx", kvconv::DocumentFormat::Kvx},
        {"xml", kvconv::DocumentFormat::Xml},
        {"csv", kvconv::DocumentFormat::Csv},
        {"json", kvconv::DocumentFormat::Json}};
    for (const auto& [formatName, value] : kFormats) {
        if (name == formatName) {
            format = value;
            return true;
        }
    }
    return false;
}

// The format a target's name asks for: .xml, .csv and .json in any case; kvx otherwise.
kvconv::DocumentFormat formatOfTarget(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t separator = path.find_last_of("/\\");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return kvconv::DocumentFormat::Kvx;
    std::string extension = path.substr(dot);
    for (char& character : extension)
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
    for (const kvconv::DocumentFormat format :
         {kvconv::DocumentFormat::Xml, kvconv::DocumentFormat::Csv, kvconv::DocumentFormat::Json})
        if (extension == kvconv::extensionOf(format))
            return format;
    return kvconv::DocumentFormat::Kvx;
}

// "YYYY-MM-DD" as the date digits of the timestamp text; false for any other text.
bool dateDigits(std::string_view text, std::string& digits) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    digits.clear();
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (index == 4 || index == 7)
            continue;
        if (text[index] < '0' || text[index] > '9')
            return false;
        digits += text[index];
    }
    return true;
}

bool projectNumber(std::string_view text, std::int32_t& number) {
    if (text.empty() || text.size() > 9)
        return false;
    number = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9')
            return false;
        number = number * 10 + (digit - '0');
    }
    return true;
}

int wrongCall(const std::string& message) {
    printLine(stderr, message + "\n");
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

bool isTerminal(std::FILE* stream) {
#if defined(_WIN32)
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

std::string replacedText(std::uint64_t count) {
    return std::to_string(count) + " Zeichen, die XML 1.0 nicht erlaubt, durch U+FFFD ersetzt";
}

int exitStatusOf(kvconv::ConversionOutcome::Result result) {
    switch (result) {
    case kvconv::ConversionOutcome::Result::Written:
        return kExitWritten;
    case kvconv::ConversionOutcome::Result::Incomplete:
        return kExitIncomplete;
    case kvconv::ConversionOutcome::Result::Refused:
        return kExitRefused;
    case kvconv::ConversionOutcome::Result::Failed:
        break;
    }
    return kExitFailed;
}

// "SOURCE -> TARGET: what it was told" for a written target, "SOURCE: ..." otherwise.
std::string outcomeLine(const std::string& source, const std::string& target,
                        const kvconv::ConversionOutcome& outcome) {
    std::string line = source;
    if (outcome.result == kvconv::ConversionOutcome::Result::Written ||
        outcome.result == kvconv::ConversionOutcome::Result::Incomplete)
        line += " -> " + target;
    line += ":";
    for (const auto& [kind, text] : outcome.messages)
        line += " " + text;
    if (!outcome.errorText.empty())
        line += " " + outcome.errorText;
    if (outcome.report.replacedCharacters > 0)
        line += "; " + replacedText(outcome.report.replacedCharacters);
    // Messages may run over several lines; here each source keeps one.
    for (char& character : line)
        if (character == '\n' || character == '\r')
            character = ' ';
    return line;
}

// One line per source with all it was told, as each ends; on a terminal a
// progress line ("17/240") below them while the batch runs.
int convertIntoFolder(const std::vector<std::string>& sources, const std::string& folder,
                      const kvconv::DocumentOptions& options, bool quiet) {
    std::vector<std::string> targets;
    for (const std::string& source : sources) {
        if (source == "-")
            return wrongCall("Mit -o ist - keine Quelle");
        targets.push_back(kvconv::targetInFolder(folder, source, options.format));
    }
    if (const auto same = kvconv::firstSameTarget(targets)) {
        printLine(stderr, sources[same->first] + " und " + sources[same->second] +
                              " ergeben dasselbe Ziel " + targets[same->second] +
                              "; nichts geschrieben");
        return kExitUsage;
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::u8path(folder), error);
    if (error) {
        printLine(stderr, kvconv::errorBoxText(kvconv::cannotCreateFileText(folder)));
        return kExitFailed;
    }

    const bool showProgress = sources.size() > 1 && isTerminal(stderr);
    std::size_t done = 0;
    std::string progress;
    const auto clearProgress = [&] {
        if (progress.empty())
            return;
        std::string blank(progress.size() + 2, ' ');
        blank.front() = blank.back() = '\r';
        std::fputs(blank.c_str(), stderr);
        progress.clear();
    };
    const auto drawProgress = [&] {
        progress = std::to_string(done) + "/" + std::to_string(sources.size());
        std::fputc('\r', stderr);
        std::fputs(progress.c_str(), stderr);
        std::fflush(stderr);
    };
    if (showProgress)
        drawProgress();
    int status = kExitWritten;
    const auto finished = [&](std::size_t index, const kvconv::ConversionOutcome& outcome) {
        ++done;
        status = std::max(status, exitStatusOf(outcome.result));
        clearProgress();
        if (!quiet || outcome.result != kvconv::ConversionOutcome::Result::Written ||
            outcome.report.replacedCharacters > 0)
            printLine(stderr, outcomeLine(sources[index], targets[index], outcome));
        if (showProgress && done < sources.size())
            drawProgress();
    };
    kvconv::runConversions(sources, targets, options, finished);
    clearProgress();
    std::fflush(stderr);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = commandLineArguments(argc, argv);
    std::vector<std::string> paths;
    kvconv::DocumentOptions options;
    std::string outputFolder;
    bool folderGiven = false;
    bool formatGiven = false;
    bool quiet = false;
    bool optionsEnded = false;
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index];
        // An option's value: after "=" or, for the forms without it, the next argument.
        std::string_view value;
        bool hasValue = false;
        const auto takeValue = [&](std::string_view longName, std::string_view shortName) {
            if (argument.starts_with(longName) && argument.size() > longName.size() &&
                argument[longName.size()] == '=') {
                value = argument.substr(longName.size() + 1);
                return hasValue = true;
            }
            if ((argument == longName || (!shortName.empty() && argument == shortName)) &&
                index + 1 < arguments.size()) {
                value = arguments[++index];
                return hasValue = true;
            }
            return argument == longName || (!shortName.empty() && argument == shortName);
        };
        // "-" alone is no option but standard input or output.
        if (optionsEnded || argument.size() <= 1 || argument.front() != '-') {
            paths.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return kExitWritten;
        } else if (argument == "--version" || argument == "-V") {
            std::puts("kvconv-cli " KVCONV_VERSION);
            return kExitWritten;
        } else if (argument == "--quiet" || argument == "-q") {
            quiet = true;
        } else if (takeValue("--format", "-f")) {
            if (!hasValue)
                return wrongCall("Option ohne Wert: " + arguments[index]);
            if (!formatNamed(value, options.format))
                return wrongCall("Unbekanntes Format: " + std::string(value));
            formatGiven = true;
        } else if (takeValue("--output-dir", "-o")) {
            if (!hasValue || value.empty())
                return wrongCall("Option ohne Wert: " + arguments[index]);
            outputFolder = value;
            folderGiven = true;
        } else if (takeValue("--from", "") || takeValue("--to", "")) {
            std::string& bound = argument.starts_with("--from") ? options.fromDate : options.toDate;
            if (!hasValue || !dateDigits(value, bound))
                return wrongCall("Ung\xC3\xBCltiges Datum: " + std::string(value));
        } else if (takeValue("--project", "")) {
            std::int32_t number = 0;
            if (!hasValue || !projectNumber(value, number))
                return wrongCall("Ung\xC3\xBCltige Projektnummer: " + std::string(value));
            options.projects.push_back(number);
        } else if (takeValue("--csv-separator", "")) {
            if (!hasValue || (value != ";" && value != ","))
                return wrongCall("Unbekanntes Trennzeichen: " + std::string(value));
            options.csvSeparator = value.front();
        } else {
            return wrongCall("Unbekannte Option: " + arguments[index]);
        }
    }
    if (folderGiven) {
        if (paths.empty())
            return wrongCall("Mit -o fehlt die QUELLE");
        return convertIntoFolder(paths, outputFolder, options, quiet);
    }
    if (paths.size() != 2) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    if (!formatGiven)
        options.format = formatOfTarget(paths[1]);
    const bool fromStandardInput = paths[0] == "-";
    const bool toStandardOutput = paths[1] == "-";
    // A file's bytes, not someone's typing, make a source.
    if (fromStandardInput && isTerminal(stdin))
        return wrongCall("Die Standardeingabe ist ein Terminal; QUELLE - braucht eine Umleitung "
                         "(< DATEI) oder eine Pipe");
    const kvconv::FileLocation source =
        fromStandardInput ? kvconv::FileLocation::standardStream() : kvconv::FileLocation(paths[0]);
    const kvconv::FileLocation target =
        toStandardOutput ? kvconv::FileLocation::standardStream() : kvconv::FileLocation(paths[1]);

    TerminalNotifier notifier(quiet, toStandardOutput);
    // The process ends right after the one conversion: the system takes the
    // store's memory back at once, far quicker than releasing a million
    // entries one by one would. Held by a static, it stays reachable to the end.
    static kvconv::Store* const store = new kvconv::Store;
    try {
        kvconv::DocumentReport report;
        if (!kvconv::runConversion(*store, notifier, source, target, options, &report))
            return kExitRefused;
        if (report.replacedCharacters > 0)
            printLine(stderr, replacedText(report.replacedCharacters));
        return notifier.incomplete() ? kExitIncomplete : kExitWritten;
    } catch (const kvconv::ConversionError& error) {
        printLine(stderr, kvconv::errorBoxText(error.what()));
    } catch (const std::bad_alloc&) {
        printLine(stderr, kvconv::errorBoxText(kvconv::kTextOutOfMemory));
    }
    return kExitFailed;
}
