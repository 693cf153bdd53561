#include "kvconv/Conversion.h"
#include "kvconv/SplitConversion.h"

#include "base/ConversionError.h"
#include "base/ProgressMeter.h"
#include "check/RecordCheck.h"
#include "conversion/Edge.h"
#include "conversion/ProjectOverviews.h"
#include "document/DocumentWriter.h"
#include "document/EntryGroups.h"
#include "document/FormatWriters.h"
#include "document/StandardText.h"
#include "saving/FileIdentity.h"
#include "saving/TargetFile.h"
#include "saving/TemporaryFiles.h"
#include "source/LegacyReader.h"
#include "source/SourceLoader.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <tuple>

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

void addNotices(const DocumentOptions& options, ConversionOutcome& outcome) {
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

// A selection must name projects the source has: the captions become their
// numbers; false, with the outcome refused, where one names none or several.
bool checkSelection(const Store& store, DocumentOptions& options, ConversionOutcome& outcome) {
    if (options.projects.empty() && options.projectCaptions.empty())
        return true;
    ProjectChoice choice = chooseProjects(selectionOverviewOfStore(store, options),
                                          options.projects, options.projectCaptions);
    if (choice.refusal) {
        outcome.result = ConversionOutcome::Result::Refused;
        outcome.refusal = std::move(choice.refusal);
        return false;
    }
    options.projects = std::move(choice.numbers);
    options.projectCaptions.clear();
    return true;
}

// A mapped source that shrank under the conversion was read as zero bytes
// in part: that fails like a file that shrinks while it is read.
void checkSourceWhole(const std::atomic<std::uint64_t>& lostReads) {
    if (lostReads.load() != 0)
        throw ConversionError(kTextStreamReadError, FileError::Step::ReadSource, 0);
}

// The source read into the store, as every conversion reads it, and what the
// outcome says of it: its counts, a refusal, a selection the source does not
// have, the recovery message; false when nothing is to be written.
bool readSource(const FileLocation& source, Store& store, DocumentOptions& options,
                std::atomic<std::uint64_t>& lostReads, ProgressMeter& progress,
                SourceReading& reading, ConversionOutcome& outcome) {
    reading = loadSourceFile(store, source, &lostReads, &progress);
    store.releasePlannedMemory();
    outcome.source = reading.counts;
    if (reading.refusal) {
        outcome.result = ConversionOutcome::Result::Refused;
        outcome.refusal = std::move(reading.refusal);
        return false;
    }
    if (!checkSelection(store, options, outcome))
        return false;
    outcome.entriesRead = store.entries.size();
    // Written as far as it goes, but not a whole success.
    if (reading.recovered)
        outcome.messages.emplace_back(MessageKind::Recovery, kTextRecovery);
    if (reading.recovered || !outcome.source.complete())
        outcome.result = ConversionOutcome::Result::Incomplete;
    return true;
}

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
    SourceReading reading;
    if (!readSource(source, store, options, lostReads, progress, reading, outcome))
        return;
    const auto checkSource = [&lostReads] { checkSourceWhole(lostReads); };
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
    addNotices(options, outcome);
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

namespace {

// The sink of one file of several: the progress counts the entries of all of them.
class SplitFileSink final : public DocumentSink {
public:
    SplitFileSink(TargetFile& file, ProgressMeter& progress, std::uint64_t before)
        : m_file(file), m_progress(progress), m_before(before) {}
    void deliver(const char* data, std::size_t count) override {
        m_progress.checkStop();
        m_file.write(data, count);
    }
    void entriesDelivered(std::uint64_t entries) override {
        m_progress.entriesWritten(m_before + entries);
    }

private:
    TargetFile& m_file;
    ProgressMeter& m_progress;
    std::uint64_t m_before;
};

// One file of a split: a project's entries of one month.
struct SplitPart {
    std::int32_t project = 0;
    CalendarMonth month;
    std::string path;
    // Its entries, at these places of the list splitParts fills, in store order.
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The name as the system tells names apart.
std::string comparedName(std::string name) {
#if defined(_WIN32) || defined(__APPLE__)
    for (char& letter : name)
        if (letter >= 'A' && letter <= 'Z')
            letter = static_cast<char>(letter - 'A' + 'a');
#endif
    return name;
}

// The project and month of every entry the groups hold, in document order
// (the listed projects, then the numbers no project has, ascending; months
// in order), each with its file in `folder`; `undated` counts the entries
// that belong to no month.
std::vector<SplitPart> splitParts(const Store& store, const EntryGroups& groups,
                                  const DocumentOptions& options, const std::string& folder,
                                  std::vector<const Entry*>& entries, std::uint64_t& undated) {
    // Sorted once by part, in a stable way, so that each part keeps the store's order and
    // every file is made from its own entries alone (a pass over all entries per file would
    // cost as many passes as there are months of all projects).
    using Key = std::tuple<bool, std::int32_t, CalendarMonth>;
    std::vector<std::pair<Key, const Entry*>> keyed;
    keyed.reserve(groups.size());
    for (std::size_t group = groups.nextGroup(0); group <= groups.unlistedGroup();
         group = groups.nextGroup(group + 1))
        for (std::size_t index = groups.groupBegin(group); index < groups.groupEnd(group);
             ++index) {
            const Entry& entry = groups.entry(index);
            const ShownTime start = showTime(entry.startTime);
            if (!start.hasDate) {
                ++undated;
                continue;
            }
            const auto digits = [&start](std::size_t from, std::size_t count) {
                int value = 0;
                for (std::size_t at = from; at < from + count; ++at)
                    value = value * 10 + (start.digits[at] - '0');
                return value;
            };
            keyed.emplace_back(Key{group == groups.unlistedGroup(), entry.project,
                                   CalendarMonth{digits(0, 4), digits(4, 2)}},
                               &entry);
        }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    std::vector<Key> found;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    entries.clear();
    entries.reserve(keyed.size());
    for (const auto& [key, entry] : keyed) {
        if (found.empty() || found.back() != key) {
            found.push_back(key);
            ranges.emplace_back(entries.size(), entries.size());
        }
        entries.push_back(entry);
        ++ranges.back().second;
    }
    std::map<std::int32_t, std::string> names;
    for (const auto& [unlisted, project, month] : found)
        if (!names.contains(project))
            names.emplace(project, projectNameOf(store, project));
    // Paths are the engine's bytes; "/" separates on Windows too.
    const bool endsInSeparator = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    const auto pathOf = [&](const std::string& name) {
        return folder + (endsInSeparator ? "" : "/") + name;
    };
    std::vector<SplitPart> parts;
    std::map<std::string, std::size_t> used; // compared name: how many parts have it
    for (std::size_t at = 0; at < found.size(); ++at) {
        const auto& [unlisted, project, month] = found[at];
        parts.push_back({project, month, splitFileName(*options.format, month, names[project]),
                         ranges[at].first, ranges[at].second});
        ++used[comparedName(parts.back().path)];
    }
    // Two projects of one caption (or of captions that are made the same) tell apart by number.
    std::set<std::string> taken;
    for (SplitPart& part : parts) {
        if (used[comparedName(part.path)] > 1)
            part.path =
                splitFileName(*options.format, part.month,
                              names[part.project] + " (" + projectNumberText(part.project) + ")");
        std::string name = part.path;
        for (int another = 2; taken.contains(comparedName(name)); ++another)
            name = splitFileName(*options.format, part.month,
                                 names[part.project] + " (" + projectNumberText(part.project) +
                                     ", " + std::to_string(another) + ")");
        taken.insert(comparedName(name));
        part.path = pathOf(name);
    }
    return parts;
}

// The later of two bounds as digits of one length; an empty one is none.
std::string laterDay(const std::string& bound, const std::string& day) {
    return bound.empty() || bound < day ? day : bound;
}
std::string earlierDay(const std::string& bound, const std::string& day) {
    return bound.empty() || day < bound ? day : bound;
}

void convertSplit(const FileLocation& source, const std::string& folder,
                  const DocumentOptions& givenOptions, ProgressMeter& progress, SplitOutcome& split,
                  std::string& currentFile) {
    ConversionOutcome& outcome = split.outcome;
    DocumentOptions options = givenOptions;
    if (options.sourceName.empty())
        options.sourceName = sourceNameOf(source);
    checkFormatWritable(*options.format);
    std::atomic<std::uint64_t> lostReads{0};
    Store store;
    SourceReading reading;
    if (!readSource(source, store, options, lostReads, progress, reading, outcome))
        return;
    const auto checkSource = [&lostReads] { checkSourceWhole(lostReads); };
    checkSource();
    // Every time is checked before the first file is written.
    const EntryGroups selected(store, options);
    progress.beginWriting(selected.size());
    std::uint64_t undated = 0;
    std::vector<const Entry*> partEntries;
    const std::vector<SplitPart> parts =
        splitParts(store, selected, options, folder, partEntries, undated);
    if (!parts.empty()) {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::u8path(folder), error);
        if (error) {
            currentFile = folder;
            throw ConversionError(cannotCreateFileText(folder), FileError::Step::CreateTarget,
                                  error.value());
        }
    }
    DocumentCounts& total = outcome.document;
    total.entriesFilteredOut = selected.filteredOut();
    total.entriesOfNoListedProject = selected.ofNoListedProject();
    // Each file is the document of a store of its part's entries alone, with the whole
    // project list; its texts view the source's store, which outlives it.
    Store partStore;
    partStore.projects = store.projects;
    partStore.defaultProject = store.defaultProject;
    partStore.generatedProjectsUpTo = store.generatedProjectsUpTo;
    for (const SplitPart& part : parts) {
        partStore.entries.clear();
        for (std::size_t at = part.begin; at < part.end; ++at)
            partStore.entries.push_back(*partEntries[at]);
        DocumentOptions partOptions = options;
        partOptions.projects = {part.project};
        partOptions.fromDate = laterDay(options.fromDate, firstDayOf(part.month));
        partOptions.toDate = earlierDay(options.toDate, lastDayOf(part.month));
        const EntryGroups groups(partStore, partOptions);
        currentFile = part.path;
        TargetFile file(part.path);
        SplitFileSink sink(file, progress, total.entriesWritten);
        const DocumentCounts counts =
            options.format->writer->write(partStore, groups, partOptions, sink);
        checkSource();
        progress.checkStop();
        file.commit();
        split.files.push_back(part.path);
        total.entriesWritten += counts.entriesWritten;
        total.replacedCharacters += counts.replacedCharacters;
        total.timesWithoutDate += counts.timesWithoutDate;
        total.textsCut += counts.textsCut;
        total.headsCut += counts.headsCut;
        total.entriesEndBeforeStart += counts.entriesEndBeforeStart;
        total.entriesWithoutDate += counts.entriesWithoutDate;
        total.adaptedCharacters += counts.adaptedCharacters;
        if (!counts.adaptedCharactersKind.empty())
            total.adaptedCharactersKind = counts.adaptedCharactersKind;
        // The first overlap of all files is told, with the count of all.
        if (total.overlappingEntries == 0 && counts.overlappingEntries > 0) {
            total.firstOverlap = counts.firstOverlap;
            total.earlierOverlapped = counts.earlierOverlapped;
            total.overlapConsequence = counts.overlapConsequence;
        }
        total.overlappingEntries += counts.overlappingEntries;
        if (!counts.timeZone.empty()) {
            total.timeZone = counts.timeZone;
            total.systemTimeZone = counts.systemTimeZone;
        }
        total.entriesOverClockChange += counts.entriesOverClockChange;
        total.wallClockSecondsOverChange += counts.wallClockSecondsOverChange;
        total.realSecondsOverChange += counts.realSecondsOverChange;
    }
    // Files that lack entries they could not hold make the whole incomplete.
    if (total.lacksEntries())
        outcome.result = ConversionOutcome::Result::Incomplete;
    currentFile.clear();
    // The records are checked as for one document: the files together are the whole source.
    RecordsChecked checked = checkRecordsRead(store, source, reading.legacy, options.check);
    outcome.check = std::move(checked.check);
    addNotices(options, outcome);
    if (undated > 0)
        outcome.notices.push_back(undatedEntriesNotSplitText(undated));
    if (!checked.notice.empty())
        outcome.notices.push_back(std::move(checked.notice));
    outcome.messages.emplace_back(MessageKind::Done, kTextConversionDone);
}

} // namespace

SplitOutcome runSplitConversion(const FileLocation& source, const std::string& folder,
                                const DocumentOptions& options, const ConversionControl& control) {
    SplitOutcome split;
    ConversionOutcome& outcome = split.outcome;
    std::string currentFile;
    try {
        if (isTerminalSource(source)) {
            outcome.result = ConversionOutcome::Result::Refused;
            outcome.refusal = {Refusal::Reason::SourceIsTerminal,
                               source.isStandardStream ? std::string(kTextStandardInputIsTerminal)
                                                       : sourceIsTerminalText(source.path)};
            return split;
        }
        ProgressMeter progress(control);
        convertSplit(source, folder, options, progress, split, currentFile);
    } catch (const ConversionCancelled&) {
        outcome.result = ConversionOutcome::Result::Cancelled;
        std::erase_if(outcome.messages,
                      [](const auto& message) { return message.first == MessageKind::Recovery; });
    } catch (const ConversionError& error) {
        outcome.fileError = error.fileError();
        fail(outcome, std::current_exception());
    } catch (...) {
        fail(outcome, std::current_exception());
    }
    if (outcome.fileError.step != FileError::Step::None) {
        outcome.fileError.path = outcome.fileError.isTargets() ? currentFile : source.path;
        outcome.fileError.isStandardStream =
            !outcome.fileError.isTargets() && source.isStandardStream;
    }
    return split;
}

void removeUnfinishedTargets() noexcept { removeTemporaryFiles(); }

} // namespace kvconv
