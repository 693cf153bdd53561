// kvconv-cli: the window's conversion for scripts and terminals.
#include "CommandLine.h"
#include "Console.h"
#include "ConversionReport.h"
#include "kvconv/Conversion.h"
#include "kvconv/DocumentFormats.h"
#include "texts/CommandLineTexts.h"
#include "texts/ConversionTexts.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

using namespace kvconv::cli;

// Ctrl-C, kill and a closed terminal end the run as they would, but first
// remove the hidden file a document was being written into.
extern "C" void onEndingSignal(int signal) {
    kvconv::removeUnfinishedTargets();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void installEndingSignalHandlers() {
#if !defined(_WIN32)
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        // A signal that was to be ignored (nohup) stays ignored.
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = onEndingSignal;
        sigemptyset(&action.sa_mask);
        for (const int other : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&action.sa_mask, other);
        sigaction(signal, &action, nullptr);
    }
#endif
}

// One line of what is wrong and where help is; the whole help is --help's.
int wrongCall(const std::string& error) {
    printLine(stderr, error);
    printLine(stderr, kvconv::kTextHelpHint);
    return kExitUsage;
}

int convertOne(const CommandLine& line) {
    const bool fromStandardInput = line.paths[0] == "-";
    const bool toStandardOutput = line.paths[1] == "-";
    // As compressors do: bytes that are no text would fill the screen with
    // rubbish, or drive the terminal.
    if (toStandardOutput && line.options.format->isBinary && isTerminal(stdout))
        return wrongCall(kvconv::binaryOnTerminalText(line.options.format->name));
    const kvconv::FileLocation source = fromStandardInput ? kvconv::FileLocation::standardStream()
                                                          : kvconv::FileLocation(line.paths[0]);
    const kvconv::FileLocation target = toStandardOutput ? kvconv::FileLocation::standardStream()
                                                         : kvconv::FileLocation(line.paths[1]);
    // Progress only on a terminal, and never where the document itself goes to the screen or
    // to a program that may draw on it (standard output into a pager).
    const bool showProgress = !line.quiet && !toStandardOutput && isTerminal(stderr);
    const kvconv::ConversionOutcome outcome =
        convertShowingProgress(source, target, line.options, showProgress);
    if (outcome.refusal.reason == kvconv::Refusal::Reason::ProjectNotInSource)
        return reportProjectNotInSource(outcome.refusal, source);
    // "-" on a terminal is a wrong use of "-", and the help tells how it is meant.
    if (fromStandardInput && outcome.refusal.reason == kvconv::Refusal::Reason::SourceIsTerminal)
        return wrongCall(outcome.refusal.text);
    return reportConversion(outcome, line, toStandardOutput);
}

// A file-size limit makes a write fail with EFBIG, which is reported as a
// write error like a full disk; the default action would end the process
// with the hidden file left. A message stream whose reader has gone makes a
// write fail with EPIPE, and a message nobody reads must not end a run that
// went well (nor a batch half way). The document's own stream fails the
// same way, and the conversion tells (standard output whose reader has gone
// ends quietly with 141, as the signal would).
void ignoreStreamSignals() {
#if !defined(_WIN32)
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
    sigaction(SIGPIPE, &ignore, nullptr);
#endif
}

// The help names every format of the table.
std::string helpText() {
    std::vector<kvconv::FormatInHelp> formats;
    for (const kvconv::DocumentFormat& format : kvconv::documentFormats())
        formats.push_back({format.name, format.extension});
    return kvconv::cliUsageText(formats);
}

int run(int argc, char** argv) {
    const CommandLine line = parseCommandLine(commandLineArguments(argc, argv));
    switch (line.action) {
    case CommandLine::Action::ShowHelp:
        std::fputs(helpText().c_str(), stdout);
        return kExitWritten;
    case CommandLine::Action::ShowVersion:
        std::puts("kvconv-cli " KVCONV_VERSION);
        return kExitWritten;
    case CommandLine::Action::WrongCall:
        return wrongCall(line.error);
    case CommandLine::Action::Check:
        if (line.paths[0] == "-" && isTerminal(stdin))
            return wrongCall(kvconv::kTextStandardInputIsTerminal);
        return checkSource(line);
    case CommandLine::Action::ConvertIntoFolder:
        installEndingSignalHandlers();
        return convertIntoFolder(line);
    case CommandLine::Action::ConvertSplit:
        installEndingSignalHandlers();
        return convertSplit(line);
    case CommandLine::Action::ListProjects:
        return listProjects(line);
    case CommandLine::Action::Convert:
        break;
    }
    installEndingSignalHandlers();
    return convertOne(line);
}

} // namespace

int main(int argc, char** argv) {
    ignoreStreamSignals();
    // The conversions end in outcomes of their own; this is for what is left
    // (the command line's own memory, a console that fails).
    try {
        return run(argc, argv);
    } catch (...) {
        try {
            printLine(stderr, kvconv::failureText(std::current_exception()));
        } catch (...) {
            std::fputs(kvconv::kTextOutOfMemoryBox, stderr);
            std::fputc('\n', stderr);
        }
        return kExitFailed;
    }
}
