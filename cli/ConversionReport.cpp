#include "ConversionReport.h"

#include "Console.h"
#include "ProgressLine.h"
#include "kvconv/BatchConversion.h"
#include "kvconv/UserTexts.h"

#include <algorithm>
#include <chrono>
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

// The share done of a conversion that has run a while, on the progress line.
class ShareOnProgressLine final : public ProgressObserver {
public:
    explicit ShareOnProgressLine(ProgressLine& line)
        : m_line(line), m_start(std::chrono::steady_clock::now()) {}

    void progressed(const ConversionProgress& progress) override {
        // A conversion over within a second needs no progress: no line flashes up.
        if (std::chrono::steady_clock::now() - m_start < std::chrono::seconds(1))
            return;
        const int percent = static_cast<int>(progress.shareDone() * 100);
        if (percent == m_percent)
            return;
        m_percent = percent;
        m_line.draw(std::to_string(percent) + " %");
    }

private:
    ProgressLine& m_line;
    std::chrono::steady_clock::time_point m_start;
    int m_percent = -1;
};

} // namespace

ConversionOutcome convertShowingProgress(const FileLocation& source, const FileLocation& target,
                                         const DocumentOptions& options, bool showProgress) {
    ProgressLine line(showProgress);
    ShareOnProgressLine observer(line);
    ConversionControl control;
    control.observer = &observer;
    ConversionOutcome outcome = runConversion(source, target, options, control);
    line.clear();
    return outcome;
}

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

    ProgressLine progress(sources.size() > 1 && isTerminal(stderr));
    std::size_t done = 0;
    const auto drawDone = [&] {
        if (done < sources.size())
            progress.draw(std::to_string(done) + "/" + std::to_string(sources.size()));
    };
    drawDone();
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
                       drawDone();
                   });
    progress.clear();
    std::fflush(stderr);
    return status;
}

} // namespace kvconv::cli
