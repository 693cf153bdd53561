#include "ConversionReport.h"

#include "Console.h"
#include "ProgressLine.h"
#include "kvconv/BatchConversion.h"
#include "kvconv/UserTexts.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kvconv::cli {

namespace {

// "SOURCE -> TARGET: what it was told" for a written target, "SOURCE: ..." otherwise.
std::string outcomeLine(const std::string& source, const std::string& target,
                        const ConversionOutcome& outcome) {
    std::string line = source;
    if (outcome.written())
        line += " -> " + target;
    line += ":";
    for (const auto& [kind, text] : outcome.messages)
        line += " " + text;
    if (!outcome.errorText.empty())
        line += " " + outcome.errorText;
    for (const std::string& notice : outcome.notices)
        line += "; " + notice;
    // Messages may run over several lines; here each source keeps one.
    for (char& character : line)
        if (character == '\n' || character == '\r')
            character = ' ';
    return line;
}

} // namespace

int exitStatusOf(ConversionOutcome::Result result) {
    switch (result) {
    case ConversionOutcome::Result::Written:
        return kExitWritten;
    case ConversionOutcome::Result::Incomplete:
        return kExitIncomplete;
    case ConversionOutcome::Result::Refused:
        return kExitRefused;
    case ConversionOutcome::Result::Failed:
    // kvconv-cli asks no conversion to stop: a signal ends the process.
    case ConversionOutcome::Result::Cancelled:
        break;
    }
    return kExitFailed;
}

int reportConversion(const ConversionOutcome& outcome, const CommandLine& line,
                     bool documentOnStandardOutput) {
    // As "head" expects of the programs before it: no word, only the status.
    if (documentOnStandardOutput && outcome.targetReaderGone)
        return kExitReaderGone;
    for (const auto& [kind, text] : outcome.messages) {
        if (kind != MessageKind::Done)
            printLine(stderr, text);
        else if (!line.quiet)
            printLine(documentOnStandardOutput ? stderr : stdout, text);
    }
    for (const std::string& notice : outcome.notices)
        printLine(stderr, notice);
    if (!outcome.errorText.empty())
        printLine(stderr, outcome.errorText);
    return exitStatusOf(outcome.result);
}

int convertIntoFolder(const CommandLine& line) {
    const std::vector<std::string>& sources = line.paths;
    std::vector<std::string> targets;
    for (const std::string& source : sources)
        targets.push_back(targetInFolder(line.outputFolder, source, *line.options.format));
    if (const auto same = firstSameTarget(targets)) {
        printLine(stderr, sameTargetText(sources[same->first], sources[same->second],
                                         targets[same->second]));
        return kExitUsage;
    }
    for (std::size_t index = 0; index < sources.size(); ++index) {
        const std::string refusal = refusalOfLocations(sources[index], targets[index]);
        if (!refusal.empty()) {
            printLine(stderr, refusal);
            return kExitUsage;
        }
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::u8path(line.outputFolder), error);
    if (error) {
        printLine(stderr, errorBoxText(cannotCreateFileText(line.outputFolder)));
        return kExitFailed;
    }

    ProgressLine progress(sources.size() > 1 && isTerminal(stderr), sources.size());
    progress.draw(0);
    std::size_t done = 0;
    int status = kExitWritten;
    runConversions(sources, targets, line.options,
                   [&](std::size_t index, const ConversionOutcome& outcome) {
                       ++done;
                       status = std::max(status, exitStatusOf(outcome.result));
                       progress.clear();
                       // Quiet leaves out the done message only, never what a source lacks.
                       if (!line.quiet || outcome.result != ConversionOutcome::Result::Written ||
                           !outcome.notices.empty())
                           printLine(stderr, outcomeLine(sources[index], targets[index], outcome));
                       progress.draw(done);
                   });
    progress.clear();
    std::fflush(stderr);
    return status;
}

} // namespace kvconv::cli
