#include "kvconv/Conversion.h"

#include "base/ConversionError.h"
#include "base/ProgressMeter.h"
#include "check/RecordCheck.h"
#include "conversion/Edge.h"
#include "document/DocumentWriter.h"
#include "document/EntryGroups.h"
#include "document/FormatWriters.h"
#include "saving/FileIdentity.h"
#include "saving/TargetFile.h"
#include "saving/TemporaryFiles.h"
#include "source/LegacyReader.h"
#include "source/SourceLoader.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace kvconv {

namespace {

// The document goes straight into the file that replaces the target; the
// meter hears of what was delivered, and a stop requested there ends the
// writing at the next piece.
class TargetFileSink final : public DocumentSink {
public:
    TargetFileSink(TargetFile& file, ProgressMeter& progress)
        : m_file(file), m_progress(progress) {}
    void deliver(const char* data, std::size_t count) override {
        m_progress.checkStop();
        m_file.write(data, count);
    }
    void entriesDelivered(std::uint64_t entries) override { m_progress.entriesWritten(entries); }

private:
    TargetFile& m_file;
    ProgressMeter& m_progress;
};

// The line that tells how far a source cut short was read; empty for a whole one.
std::string sourceEndsEarlyText(const SourceCounts& counts) {
    if (counts.memoryRanOut)
        return counts.entriesRead < counts.entriesAnnounced
                   ? memoryRanOutInEntriesText(counts.entriesRead, counts.entriesAnnounced)
                   : memoryRanOutInProjectsText(counts.projectsRead, counts.projectsAnnounced);
    switch (counts.endedIn) {
    case SourceCounts::EndedIn::None:
        break;
    case SourceCounts::EndedIn::EntryCount:
        return kTextEntryCountMissing;
    case SourceCounts::EndedIn::Entries:
        return entriesCutShortText(counts.entriesRead, counts.entriesAnnounced,
                                   counts.lastCommentCut);
    case SourceCounts::EndedIn::ProjectCount:
        return projectListMissingText(counts.entriesRead);
    case SourceCounts::EndedIn::Projects:
        return projectsCutShortText(counts.projectsRead, counts.projectsAnnounced);
    case SourceCounts::EndedIn::DefaultProject:
        return kTextDefaultProjectMissing;
    case SourceCounts::EndedIn::LegacyRecord:
        return legacyRecordCutShortText(counts.entriesRead, counts.bytesOfLastRecord,
                                        static_cast<std::uint64_t>(kLegacyRecordSize));
    }
    return {};
}

bool selects(const DocumentOptions& options) {
    return !options.fromDate.empty() || !options.toDate.empty() || !options.projects.empty();
}

// The selected project numbers that are none of the source's: no listed
// project (0, no project, up to the number of projects) and used by no entry.
std::vector<std::int32_t> unknownProjects(const Store& store, const DocumentOptions& options) {
    std::vector<std::int32_t> unknown;
    for (const std::int32_t project : options.projects)
        if (project < 0 || static_cast<std::uint64_t>(project) > store.projectCount())
            unknown.push_back(project);
    if (unknown.empty())
        return unknown;
    std::sort(unknown.begin(), unknown.end());
    unknown.erase(std::unique(unknown.begin(), unknown.end()), unknown.end());
    // Only a selection of an unlisted number costs this pass over the entries.
    std::vector<char> used(unknown.size(), 0);
    for (const Entry& entry : store.entries) {
        const auto found = std::lower_bound(unknown.begin(), unknown.end(), entry.project);
        if (found != unknown.end() && *found == entry.project)
            used[static_cast<std::size_t>(found - unknown.begin())] = 1;
    }
    std::vector<std::int32_t> none;
    for (std::size_t index = 0; index < unknown.size(); ++index)
        if (used[index] == 0)
            none.push_back(unknown[index]);
    return none;
}

void addNotices(const DocumentOptions& options, const std::vector<std::int32_t>& unknown,
                ConversionOutcome& outcome) {
    std::vector<std::string>& notices = outcome.notices;
    if (const std::string cut = sourceEndsEarlyText(outcome.source); !cut.empty())
        notices.push_back(cut);
    const DocumentCounts& counts = outcome.document;
    if (counts.entriesOfNoListedProject > 0)
        notices.push_back(entriesOfNoListedProjectText(counts.entriesOfNoListedProject,
                                                       options.format->extension));
    if (counts.timesWithoutDate > 0)
        notices.push_back(timesWithoutDateText(counts.timesWithoutDate));
    if (counts.replacedCharacters > 0)
        notices.push_back(
            replacedCharactersText(counts.replacedCharacters, options.format->replacedCharacters));
    if (counts.textsCut > 0)
        notices.push_back(cutTextsText(counts.textsCut));
    if (counts.longWordsBroken > 0)
        notices.push_back(longWordsBrokenText(counts.longWordsBroken));
    if (counts.headsCut > 0)
        notices.push_back(cutHeadsText(counts.headsCut));
    // The formats for other programs: what their reader will make of it.
    if (counts.entriesEndBeforeStart > 0)
        notices.push_back(
            entriesEndBeforeStartText(counts.entriesEndBeforeStart, options.format->extension));
    if (counts.entriesWithoutDate > 0)
        notices.push_back(
            entriesWithoutDateLeftOutText(counts.entriesWithoutDate, options.format->extension));
    if (counts.adaptedCharacters > 0)
        notices.push_back(
            adaptedCharactersText(counts.adaptedCharacters, counts.adaptedCharactersKind));
    if (counts.overlappingEntries > 0)
        notices.push_back(overlappingEntriesText(counts.overlappingEntries, counts.firstOverlap,
                                                 counts.earlierOverlapped,
                                                 counts.overlapConsequence));
    if (!counts.timeZone.empty())
        notices.push_back(timeZoneText(counts.timeZone, counts.systemTimeZone));
    if (counts.entriesOverClockChange > 0)
        notices.push_back(clockChangeText(counts.entriesOverClockChange, counts.timeZone,
                                          counts.wallClockSecondsOverChange,
                                          counts.realSecondsOverChange));
    for (const std::int32_t project : unknown)
        notices.push_back(unknownProjectText(project));
    if (selects(options) && counts.entriesWritten == 0 && counts.entriesFilteredOut > 0)
        notices.push_back(kTextNothingMatched);
}

// The file name of the source, which a document's title may give.
#if defined(_WIN32)
constexpr const char* kPathSeparators = "/\\:";
#else
constexpr const char* kPathSeparators = "/";
#endif
std::string sourceNameOf(const FileLocation& source) {
    if (source.isStandardStream)
        return "Standardeingabe";
    const std::size_t separator = source.path.find_last_of(kPathSeparators);
    return separator == std::string::npos ? source.path : source.path.substr(separator + 1);
}

// What the check of the records read found, and the notice of a source that
// looks like no Kalvor file.
struct RecordsChecked {
    RecordCheck check;
    std::string notice;
};

// The check only reports: memory that runs out for it leaves the check
// undone, never the conversion. No exception leaves it.
RecordsChecked checkRecordsRead(const Store& store, const FileLocation& source, bool legacy,
                                const CheckOptions& options) noexcept {
    RecordsChecked checked;
    try {
        checked.check = checkRecords(store, options, latestPlausibleSecond(source));
        // Random bytes, a text or zeros read as legacy records give times of no plausible date.
        const std::uint64_t implausible = checked.check.count(FindingKind::ImplausibleDate);
        if (legacy && implausible > 0 && implausible * 2 > checked.check.entries)
            checked.notice = legacyWithoutDatesText(implausible, checked.check.entries);
    } catch (...) {
        checked = {};
    }
    return checked;
}

// The check runs beside the writing, which leaves the store as it is.
// Measured: a kvx conversion of a million entries takes 15 % longer with the
// check before the writing, within the runs' spread of it beside.
class RecordCheckBesideWriting {
public:
    RecordCheckBesideWriting(const Store& store, const FileLocation& source, bool legacy,
                             const CheckOptions& options)
        : m_store(store), m_source(source), m_legacy(legacy), m_options(options) {
        try {
            m_thread = std::jthread([this] { m_checked = run(); });
        } catch (const std::system_error&) {
            // No thread to be had: the check waits for the writing's end.
        }
    }

    // Waits for the check (or runs it now) and hands its result over.
    RecordsChecked finish() {
        if (m_thread.joinable())
            m_thread.join();
        else
            m_checked = run();
        return std::move(m_checked);
    }

private:
    RecordsChecked run() const { return checkRecordsRead(m_store, m_source, m_legacy, m_options); }

    const Store& m_store;
    const FileLocation& m_source;
    bool m_legacy;
    CheckOptions m_options;
    RecordsChecked m_checked;
    // Last: an exception of the writing joins the thread before anything it uses goes.
    std::jthread m_thread;
};

// With a null target the source is read and checked only.
void convert(const FileLocation& source, const FileLocation* target,
             const DocumentOptions& givenOptions, ProgressMeter& progress,
             ConversionOutcome& outcome) {
    DocumentOptions options = givenOptions;
    if (options.sourceName.empty())
        options.sourceName = sourceNameOf(source);
    checkFormatWritable(*options.format);
    // Declared before the store, which holds the mapping that counts into it.
    std::atomic<std::uint64_t> lostReads{0};
    Store store;
    SourceReading reading = loadSourceFile(store, source, &lostReads, &progress);
    store.releasePlannedMemory();
    outcome.source = reading.counts;
    if (reading.refusal) {
        outcome.result = ConversionOutcome::Result::Refused;
        outcome.refusal = std::move(reading.refusal);
        return;
    }
    outcome.entriesRead = store.entries.size();
    // Written as far as it goes, but not a whole success.
    if (reading.recovered)
        outcome.messages.emplace_back(MessageKind::Recovery, kTextRecovery);
    if (reading.recovered || !outcome.source.complete())
        outcome.result = ConversionOutcome::Result::Incomplete;
    // A mapped source that shrank under the conversion was read as zero
    // bytes in part: that fails like a file that shrinks while it is read.
    const auto checkSource = [&lostReads] {
        if (lostReads.load() != 0)
            throw ConversionError(kTextStreamReadError, FileError::Step::ReadSource, 0);
    };
    checkSource();
    if (target == nullptr) {
        RecordsChecked checked = checkRecordsRead(store, source, reading.legacy, options.check);
        outcome.check = std::move(checked.check);
        if (const std::string cut = sourceEndsEarlyText(outcome.source); !cut.empty())
            outcome.notices.push_back(cut);
        if (!checked.notice.empty())
            outcome.notices.push_back(std::move(checked.notice));
        return;
    }
    // A document that shows the findings needs them before its writing; every
    // other is written with the check beside it, as fast as without it.
    std::optional<RecordsChecked> checkedFirst;
    if (options.format->showsFindings) {
        checkedFirst = checkRecordsRead(store, source, reading.legacy, options.check);
        if (checkedFirst->check.performed)
            options.findings = &checkedFirst->check;
    }
    std::optional<RecordCheckBesideWriting> checking;
    if (!checkedFirst)
        checking.emplace(store, source, reading.legacy, options.check);
    // Grouping checks every time first, so that a bad one leaves the target folder untouched.
    const EntryGroups groups(store, options);
    progress.beginWriting(groups.size());
    TargetFile file(*target);
    TargetFileSink sink(file, progress);
    outcome.document = options.format->writer->write(store, groups, options, sink);
    checkSource();
    // Entries the format could not hold are missing from the document, as from one cut short.
    if (outcome.document.lacksEntries())
        outcome.result = ConversionOutcome::Result::Incomplete;
    // The last moment at which a stop still leaves the old target in place.
    progress.checkStop();
    // What the outcome tells is made before the target is put in place: a
    // failure of memory after that would call a written target a failure.
    RecordsChecked checked = checkedFirst ? std::move(*checkedFirst) : checking->finish();
    outcome.check = std::move(checked.check);
    addNotices(options, unknownProjects(store, options), outcome);
    // The notice of a source that looks like none comes after those of the document.
    if (!checked.notice.empty())
        outcome.notices.push_back(std::move(checked.notice));
    outcome.messages.emplace_back(MessageKind::Done, kTextConversionDone);
    file.commit();
}

// The outcome of an exception that ended the conversion: nothing written, and
// the error's text. "read up to the faulty place" speaks of a document that
// then holds that much; with none written it would tell of two outcomes at once.
void fail(ConversionOutcome& outcome, std::exception_ptr error) noexcept {
    outcome.result = ConversionOutcome::Result::Failed;
    outcome.messages.clear();
    outcome.notices.clear();
    outcome.errorText = failureText(error);
    // Every time of a Kalvor file is a number; one that is none says more of the file than
    // of the conversion.
    if (outcome.errorText.starts_with(kTextInvalidFloat))
        outcome.errorHelp = kTextProbablyNoKalvorFile;
}

} // namespace

Refusal refusalOfLocations(const FileLocation& source, const FileLocation& target) {
    if (isTerminalSource(source))
        return {Refusal::Reason::SourceIsTerminal, source.isStandardStream
                                                       ? std::string(kTextStandardInputIsTerminal)
                                                       : sourceIsTerminalText(source.path)};
    if (isSameFile(source, target))
        return {Refusal::Reason::SameFile, sameFileText(source.path, target.path)};
    return {};
}

namespace {

// A conversion, or with a null target a check alone, ending in its outcome.
ConversionOutcome runToOutcome(const FileLocation& source, const FileLocation* target,
                               const DocumentOptions& options, const ConversionControl& control) {
    ConversionOutcome outcome;
    try {
        Refusal refusal = target != nullptr ? refusalOfLocations(source, *target)
                          : isTerminalSource(source)
                              ? refusalOfLocations(source, FileLocation::standardStream())
                              : Refusal{};
        if (refusal) {
            outcome.result = ConversionOutcome::Result::Refused;
            outcome.refusal = std::move(refusal);
            return outcome;
        }
        ProgressMeter progress(control);
        convert(source, target, options, progress, outcome);
    } catch (const ConversionCancelled&) {
        outcome.result = ConversionOutcome::Result::Cancelled;
        // As for a failure: with nothing written, a recovery would tell of a document.
        std::erase_if(outcome.messages,
                      [](const auto& message) { return message.first == MessageKind::Recovery; });
    } catch (const TargetReaderGone& error) {
        outcome.targetReaderGone = true;
        outcome.fileError = error.fileError();
        fail(outcome, std::current_exception());
    } catch (const ConversionError& error) {
        outcome.fileError = error.fileError();
        fail(outcome, std::current_exception());
    } catch (...) {
        fail(outcome, std::current_exception());
    }
    if (outcome.fileError.step != FileError::Step::None) {
        const FileLocation& file =
            outcome.fileError.isTargets() && target != nullptr ? *target : source;
        outcome.fileError.isStandardStream = file.isStandardStream;
        // No exception leaves a conversion: without memory for the path's copy the
        // error stays, without its path.
        try {
            outcome.fileError.path = file.path;
        } catch (const std::bad_alloc&) {
        }
    }
    return outcome;
}

} // namespace

ConversionOutcome runConversion(const FileLocation& source, const FileLocation& target,
                                const DocumentOptions& options, const ConversionControl& control) {
    return runToOutcome(source, &target, options, control);
}

ConversionOutcome checkSourceRecords(const FileLocation& source, const DocumentOptions& options,
                                     const ConversionControl& control) {
    DocumentOptions checking = options;
    checking.check.describe = true;
    return runToOutcome(source, nullptr, checking, control);
}

void removeUnfinishedTargets() noexcept { removeTemporaryFiles(); }

} // namespace kvconv
