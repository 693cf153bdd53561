/*
 * Runs what the command line asks for, tells the user how it went and turns the outcome into the
 * process's exit status. Single conversions, checks, splits, folder runs and project lists each
 * have their own function, which calls the engine and then prints refusals, messages, notices,
 * findings and error help. Problems go to the error stream, while results such as reports, tables
 * and file names go to standard output. A progress line has to be cleared before any other line is
 * printed, or the two would mix on the terminal.
 */
#include "ConversionReport.h"

#include "Console.h"
#include "ProgressLine.h"
#include "kvconv/BatchConversion.h"
#include "kvconv/RecordCheck.h"
#include "texts/CommandLineTexts.h"
#include "texts/ConversionTexts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace kvconv::cli {

namespace {

// What the check of a written document's source found, one line per kind.
std::vector<std::string> checkLines(const ConversionOutcome& outcome, const CheckOptions& options) {
    // Nothing was written, so there is nothing to say about findings; callers need not test for
    // this themselves.
    if (!outcome.written())
        return {};
    return findingCountLines(outcome.check, options);
}

// "SOURCE -> TARGET: what it was told" for a written target, "SOURCE: ..." otherwise.
std::string outcomeLine(const std::string& source, const std::string& target,
                        const ConversionOutcome& outcome, const CheckOptions& options) {
    // Builds one line per source for folder runs, where several outcomes follow each other.
    // Message, error and help are joined by spaces; notices and findings follow after semicolons.
    std::string line = source;
    if (outcome.written())
        line += " -> " + target;
    line += ":";
    if (outcome.refusal)
        line += " " + outcome.refusal.text;
    for (const auto& [kind, text] : outcome.messages) {
        line += " " + text;
        if (kind == MessageKind::Done)
            line += " (" + entriesCountText(outcome.document.entriesWritten) + ")";
    }
    if (!outcome.errorText.empty())
        line += " " + outcome.errorText;
    if (!outcome.errorHelp.empty())
        line += " " + outcome.errorHelp;
    if (const std::string help = fileErrorHelpText(outcome.fileError); !help.empty())
        line += " " + help;
    for (const std::string& notice : outcome.notices)
        line += "; " + notice;
    for (const std::string& found : checkLines(outcome, options))
        line += "; " + found;
    // The program's own texts are single lines; a line end in a name stays
    // the name's byte, which a terminal is shown escaped.
    return line;
}

// The share done of a conversion that has run a while, on the progress line.
class ShareOnProgressLine final : public ProgressObserver {
public:
    // The clock starts with the construction, so the observer should be made right before the
    // conversion it watches.
    explicit ShareOnProgressLine(ProgressLine& line)
        : m_line(line), m_start(std::chrono::steady_clock::now()) {}

    void progressed(const ConversionProgress& progress) override {
        // A conversion over within a second needs no progress: no line flashes up.
        if (std::chrono::steady_clock::now() - m_start < std::chrono::seconds(1))
            return;
        // Cut, not rounded: a share of 0.459 shows as 45 %.
        const int percent = static_cast<int>(progress.shareDone() * 100);
        // Redraws only when the shown number changes, however often the engine reports. The
        // initial -1 lets 0 % be drawn as well.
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
    // Declared before the observer, which keeps a reference to it, and therefore destroyed after
    // it.
    ProgressLine line(showProgress);
    ShareOnProgressLine observer(line);
    ConversionControl control;
    // A plain pointer to a local, so the observer has to stay alive until runConversion returns.
    control.observer = &observer;
    ConversionOutcome outcome = runConversion(source, target, options, control);
    // Cleared before returning, so the caller's messages start on an empty line.
    line.clear();
    return outcome;
}

int exitStatusOf(ConversionOutcome::Result result, const Refusal& refusal) {
    // The reason for a refusal outranks the result: the first four are mistakes in the call and
    // give kExitUsage, even when the result says Refused. The others leave the decision to the
    // result, so an unsupported format with Refused gives kExitRefused.
    switch (refusal.reason) {
    case Refusal::Reason::SourceIsTerminal:
    case Refusal::Reason::SameFile:
    case Refusal::Reason::SameTarget:
    case Refusal::Reason::ProjectNotInSource:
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
    // kvconv-cli asks no conversion to stop: a signal ends the process.
    case ConversionOutcome::Result::Cancelled:
        break;
    }
    return kExitFailed;
}

// Expects paths[1] to name the target and options.format to be set when there is a done message,
// since that line shows both.
int reportConversion(const ConversionOutcome& outcome, const CommandLine& line,
                     bool documentOnStandardOutput) {
    // As "head" expects of the programs before it: no word, only the status.
    if (documentOnStandardOutput && outcome.targetReaderGone)
        return kExitReaderGone;
    if (outcome.refusal)
        printLine(stderr, outcome.refusal.text);
    for (const auto& [kind, text] : outcome.messages) {
        // Quiet drops only the done message. When the document itself goes to standard output,
        // that message moves to the error stream so as not to end up inside the document.
        if (kind != MessageKind::Done)
            printLine(stderr, text);
        else if (!line.quiet)
            printLine(documentOnStandardOutput ? stderr : stdout,
                      doneLineText(outcome.document.entriesWritten, line.options.format->shownName,
                                   line.paths[1], documentOnStandardOutput));
    }
    for (const std::string& notice : outcome.notices)
        printLine(stderr, notice);
    for (const std::string& found : checkLines(outcome, line.options.check))
        printLine(stderr, found);
    if (!outcome.errorText.empty())
        printLine(stderr, outcome.errorText);
    if (!outcome.errorHelp.empty())
        printLine(stderr, outcome.errorHelp);
    if (const std::string help = fileErrorHelpText(outcome.fileError); !help.empty())
        printLine(stderr, help);
    return exitStatusOf(outcome.result, outcome.refusal);
}

// Needs exactly one path, which parseCommandLine makes sure of for this action.
int checkSource(const CommandLine& line) {
    const bool fromStandardInput = line.paths[0] == "-";
    const FileLocation source =
        fromStandardInput ? FileLocation::standardStream() : FileLocation(line.paths[0]);
    const ConversionOutcome outcome = checkSourceRecords(source, line.options);
    if (outcome.refusal)
        printLine(stderr, outcome.refusal.text);
    for (const auto& [kind, text] : outcome.messages)
        printLine(stderr, text);
    for (const std::string& notice : outcome.notices)
        printLine(stderr, notice);
    if (!outcome.errorText.empty())
        printLine(stderr, outcome.errorText);
    if (!outcome.errorHelp.empty())
        printLine(stderr, outcome.errorHelp);
    if (const std::string help = fileErrorHelpText(outcome.fileError); !help.empty())
        printLine(stderr, help);
    if (outcome.check.performed) {
        // Flushed before the report starts, so that on a shared terminal the messages above come
        // first.
        std::fflush(stderr);
        const std::string report = checkReportText(outcome.check, line.options.check);
        std::size_t begin = 0;
        // The report goes out line by line because printLine adds its own line end and, on a
        // terminal, would show an embedded one as "\n". For "a\nb" the loop prints "a", continues
        // at 2, finds no further line end and prints "b". A final line end adds no empty line.
        while (begin < report.size()) {
            const std::size_t end = report.find('\n', begin);
            printLine(stdout, report.substr(begin, end - begin));
            begin = end == std::string::npos ? report.size() : end + 1;
        }
    }
    // Trouble with reading or a refusal outranks the findings: kExitFindings is returned only when
    // the status would otherwise be kExitWritten.
    const int status = exitStatusOf(outcome.result, outcome.refusal);
    if (status != kExitWritten)
        return status;
    return outcome.check.found() ? kExitFindings : kExitWritten;
}

namespace {

// Counts the bytes that do not continue a UTF-8 character, which have the form 10xxxxxx.
// "Eintr\xC3\xA4ge" has 9 bytes but 8 characters; padding by bytes would shift its column.
std::size_t charactersOf(const std::string& text) {
    std::size_t characters = 0;
    for (const char byte : text)
        characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    return characters;
}

// Pads to a width on the left (numbers) or on the right, in characters.
std::string padded(const std::string& text, std::size_t width, bool left) {
    const std::size_t characters = charactersOf(text);
    // The comparison guards the unsigned subtraction, which would wrap to a huge number for a text
    // wider than the column. "7" in a width of 3 gets two spaces.
    const std::string fill(characters < width ? width - characters : 0, ' ');
    return left ? fill + text : text + fill;
}

// A caption on one line of the table: line ends and tabs become spaces.
std::string oneLine(std::string text) {
    // A line end inside a caption would tear the table row apart in a file or a pipe, and show as
    // an escape on a terminal.
    for (char& byte : text)
        if (byte == '\n' || byte == '\r' || byte == '\t')
            byte = ' ';
    return text;
}

std::string shownCaption(const ProjectOverview& project) {
    // Number 0 stands for entries without a project and is tested first, so it never shows as
    // missing from the list.
    if (project.number == 0)
        return std::string("(") + kTextWithoutProject + ")";
    if (!project.listed)
        return "(nicht in der Projektliste)";
    return oneLine(project.caption);
}

} // namespace

void printProjectTable(std::FILE* stream, const SourceOverview& overview) {
    if (overview.projects.empty()) {
        printLine(stream, kTextNoProjects);
        return;
    }
    struct Line {
        std::string cells[6];
    };
    std::vector<Line> lines;
    // The headings are a row like the others, so the widths below take them into account.
    lines.push_back(
        {{"Nr.", "Eintr\xC3\xA4ge", "Erster Tag", "Letzter Tag", "Stunden", "Projekt"}});
    for (const ProjectOverview& project : overview.projects) {
        // A project without a first day gets "-" in both day columns, and germanDateText is not
        // called with an empty text.
        const bool any = !project.firstDay.empty();
        lines.push_back({{std::to_string(project.number), groupedCount(project.entries),
                          any ? germanDateText(project.firstDay) : "-",
                          any ? germanDateText(project.lastDay) : "-",
                          decimalHoursText(project.seconds), shownCaption(project)}});
    }
    // Five widths for six cells: the caption comes last and is not padded, so rows do not end in
    // filling spaces.
    std::size_t widths[5] = {};
    for (const Line& line : lines)
        for (std::size_t cell = 0; cell < 5; ++cell)
            widths[cell] = std::max(widths[cell], charactersOf(line.cells[cell]));
    for (const Line& line : lines) {
        std::string text;
        for (std::size_t cell = 0; cell < 5; ++cell) {
            // Numbers stand right, days left.
            const bool right = cell == 0 || cell == 1 || cell == 4;
            text += padded(line.cells[cell], widths[cell], right) + "  ";
        }
        printLine(stream, text + line.cells[5]);
    }
}

int listProjects(const CommandLine& line) {
    const bool fromStandardInput = line.paths[0] == "-";
    const FileLocation source =
        fromStandardInput ? FileLocation::standardStream() : FileLocation(line.paths[0]);
    const SourceOverview overview = readSourceOverview(source);
    // Tested before read(), because a refusal has its own text and status.
    if (overview.refusal) {
        printLine(stderr, overview.refusal.text);
        // An overview has no ConversionOutcome result of its own, so Refused stands in for it; the
        // reason can still turn the status into kExitUsage.
        return exitStatusOf(ConversionOutcome::Result::Refused, overview.refusal);
    }
    if (!overview.read()) {
        printLine(stderr, overview.errorText);
        if (const std::string help = fileErrorHelpText(overview.fileError); !help.empty())
            printLine(stderr, help);
        return kExitFailed;
    }
    printProjectTable(stdout, overview);
    // What could be read is still printed; only the added message and the status tell that the
    // list is not complete.
    if (overview.result == SourceOverview::Result::Incomplete) {
        printLine(stderr, kTextOverviewIncomplete);
        return kExitIncomplete;
    }
    return kExitWritten;
}

int reportProjectNotInSource(const Refusal& refusal, const FileLocation& source) {
    printLine(stderr, refusal.text);
    // Reads the source a second time to show which projects it does have. Standard input is left
    // out, as it has already been consumed. If this reading fails, the refusal printed above has
    // to do.
    if (!source.isStandardStream) {
        const SourceOverview overview = readSourceOverview(source);
        if (overview.read()) {
            printLine(stderr, kTextProjectsOfSource);
            printProjectTable(stderr, overview);
        }
    }
    printLine(stderr, kTextHelpHint);
    return kExitUsage;
}

int convertSplit(const CommandLine& line) {
    const FileLocation source =
        line.paths[0] == "-" ? FileLocation::standardStream() : FileLocation(line.paths[0]);
    const SplitOutcome split = runSplitConversion(source, line.outputFolder, line.options);
    if (split.outcome.refusal.reason == Refusal::Reason::ProjectNotInSource)
        return reportProjectNotInSource(split.outcome.refusal, source);
    // Told as one conversion into the folder, the files it holds below.
    CommandLine intoFolder = line;
    // reportConversion names paths[1] as the target, so the folder takes that place in a copy; the
    // parsed line holds the source only.
    intoFolder.paths = {line.paths[0], line.outputFolder};
    const int status = reportConversion(split.outcome, intoFolder, false);
    // The file names are the result of the call, so they are printed even with quiet.
    for (const std::string& file : split.files)
        printLine(stdout, file);
    return status;
}

int convertIntoFolder(const CommandLine& line) {
    const std::vector<std::string>& sources = line.paths;
    // Drawn only for several sources and a terminal; in a redirected error stream it would only be
    // clutter.
    ProgressLine progressLine(sources.size() > 1 && isTerminal(stderr));
    std::size_t done = 0;
    const auto drawDone = [&] {
        // After the last source nothing more is drawn, so no "3/3" remains. With three sources the
        // line goes from "0/3" to "2/3".
        if (done < sources.size())
            progressLine.draw(std::to_string(done) + "/" + std::to_string(sources.size()));
    };
    BatchProgress progress;
    progress.begun = drawDone;
    progress.finished = [&](std::size_t index, const std::string& target,
                            const ConversionOutcome& outcome) {
        // Count, clear, print and redraw in this order: the source's line takes the place of the
        // old progress, and the new one below it already includes this source. The callback
        // captures locals by reference, which live until the batch returns.
        ++done;
        progressLine.clear();
        // Quiet leaves out the done message only, never what a source lacks or what its
        // check found.
        if (!line.quiet || outcome.result != ConversionOutcome::Result::Written ||
            !outcome.notices.empty() || outcome.check.found())
            printLine(stderr, outcomeLine(sources[index], target, outcome, line.options.check));
        drawDone();
    };
    const BatchOutcome batch =
        runConversionsIntoFolder(line.outputFolder, sources, line.options, progress);
    progressLine.clear();
    std::uint64_t written = 0;
    std::uint64_t entries = 0;
    for (const ConversionOutcome& outcome : batch.outcomes)
        if (outcome.written()) {
            ++written;
            entries += outcome.document.entriesWritten;
        }
    // With nothing written there is no summary; the lines for the sources and the texts below
    // explain why.
    if (!line.quiet && written > 0) {
        std::fflush(stderr);
        printLine(stdout, batchDoneLineText(written, entries, line.outputFolder));
    }
    if (batch.refusal)
        printLine(stderr, batch.refusal.text);
    if (!batch.errorText.empty())
        printLine(stderr, batch.errorText);
    if (const std::string help = fileErrorHelpText(batch.fileError); !help.empty())
        printLine(stderr, help);
    std::fflush(stderr);
    // The status comes from the batch as a whole, not from the outcomes counted above.
    return exitStatusOf(batch.result, batch.refusal);
}

} // namespace kvconv::cli
