#include "ConversionReport.h"

#include "Console.h"
#include "kvconv/BatchConversion.h"
#include "kvconv/UserTexts.h"

#include <cstdio>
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
    if (outcome.refusal)
        line += " " + outcome.refusal.text;
    for (const auto& [kind, text] : outcome.messages)
        line += " " + text;
    if (!outcome.errorText.empty())
        line += " " + outcome.errorText;
    if (const std::string help = fileErrorHelpText(outcome.fileError); !help.empty())
        line += " " + help;
    for (const std::string& notice : outcome.notices)
        line += "; " + notice;
    // The program's own texts are single lines; a line end in a name stays
    // the name's byte, which a terminal is shown escaped.
    return line;
}

// The count of finished sources below the lines, redrawn in place.
class ProgressLine {
public:
    ProgressLine(bool shown, std::size_t total) : m_shown(shown), m_total(total) {}

    void draw(std::size_t done) {
        if (!m_shown || done >= m_total)
            return;
        m_text = std::to_string(done) + "/" + std::to_string(m_total);
        std::fputc('\r', stderr);
        std::fputs(m_text.c_str(), stderr);
        std::fflush(stderr);
    }

    void clear() {
        if (m_text.empty())
            return;
        std::string blank(m_text.size() + 2, ' ');
        blank.front() = blank.back() = '\r';
        std::fputs(blank.c_str(), stderr);
        m_text.clear();
    }

private:
    bool m_shown;
    std::size_t m_total;
    std::string m_text;
};

} // namespace

int exitStatusOf(ConversionOutcome::Result result, const Refusal& refusal) {
    switch (refusal.reason) {
    case Refusal::Reason::SourceIsTerminal:
    case Refusal::Reason::SameFile:
    case Refusal::Reason::SameTarget:
        return kExitUsage;
    case Refusal::Reason::None:
    case Refusal::Reason::UnsupportedFormat:
    case Refusal::Reason::UnsupportedVersion:
        break;
    }
    switch (result) {
    case ConversionOutcome::Result::Written:
        return kExitWritten;
    case ConversionOutcome::Result::Incomplete:
        return kExitIncomplete;
    case ConversionOutcome::Result::Refused:
        return kExitRefused;
    case ConversionOutcome::Result::Failed:
        break;
    }
    return kExitFailed;
}

int reportConversion(const ConversionOutcome& outcome, const CommandLine& line,
                     bool documentOnStandardOutput) {
    // As "head" expects of the programs before it: no word, only the status.
    if (documentOnStandardOutput && outcome.targetReaderGone)
        return kExitReaderGone;
    if (outcome.refusal)
        printLine(stderr, outcome.refusal.text);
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
    if (const std::string help = fileErrorHelpText(outcome.fileError); !help.empty())
        printLine(stderr, help);
    return exitStatusOf(outcome.result, outcome.refusal);
}

int convertIntoFolder(const CommandLine& line) {
    const std::vector<std::string>& sources = line.paths;
    ProgressLine progressLine(sources.size() > 1 && isTerminal(stderr), sources.size());
    std::size_t done = 0;
    BatchProgress progress;
    progress.begun = [&] { progressLine.draw(0); };
    progress.finished = [&](std::size_t index, const std::string& target,
                            const ConversionOutcome& outcome) {
        ++done;
        progressLine.clear();
        // Quiet leaves out the done message only, never what a source lacks.
        if (!line.quiet || outcome.result != ConversionOutcome::Result::Written ||
            !outcome.notices.empty())
            printLine(stderr, outcomeLine(sources[index], target, outcome));
        progressLine.draw(done);
    };
    const BatchOutcome batch =
        runConversionsIntoFolder(line.outputFolder, sources, line.options, progress);
    progressLine.clear();
    if (batch.refusal)
        printLine(stderr, batch.refusal.text);
    if (!batch.errorText.empty())
        printLine(stderr, batch.errorText);
    if (const std::string help = fileErrorHelpText(batch.fileError); !help.empty())
        printLine(stderr, help);
    std::fflush(stderr);
    return exitStatusOf(batch.result, batch.refusal);
}

} // namespace kvconv::cli
