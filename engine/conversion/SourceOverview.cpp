/*
 * Counts a store's entries by project and month, and checks a selection of projects against such a
 * count. readSourceOverview loads the source into a Store, passes it to overviewOfStore and turns
 * refusals and exceptions into fields of the result. chooseProjects then needs only a
 * SourceOverview: the full one, or the cheaper one of selectionOverviewOfStore, which leaves out
 * the counts. Both builders put the listed projects in number order and mark numbers that belong
 * to no project as not listed, and chooseProjects relies on that mark.
 */
#include "kvconv/SourceOverview.h"

#include "base/ConversionError.h"
#include "base/ProgressMeter.h"
#include "conversion/ProjectOverviews.h"
#include "document/StandardText.h"
#include "saving/FileIdentity.h"
#include "source/SourceLoader.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <map>
#include <string_view>

namespace kvconv {

namespace {

// The sums of one project number while the entries are counted.
struct ProjectSums {
    std::uint64_t entries = 0;
    // Part of entries, not beside it: an entry without a usable date raises both.
    std::uint64_t withoutDate = 0;
    std::int64_t seconds = 0;
    // Eight digits, year first, so that comparing the texts compares the days; empty until the
    // first dated entry.
    std::string firstDay;
    std::string lastDay;
    // Ordered by month; firstMonth and lastMonth depend on that order once it is copied into the
    // overview.
    std::map<CalendarMonth, MonthOverview> months;

    // Sorts one entry into the sums. An undated one raises only the two counters and returns
    // before day, month or seconds are touched.
    void add(const Entry& entry) {
        ++entries;
        // A time without a text is no day at all; the conversion refuses it in its own words.
        if (!isTimestampFormattable(entry.startTime) || !isTimestampFormattable(entry.endTime)) {
            ++withoutDate;
            return;
        }
        const ShownTime start = showTime(entry.startTime);
        if (!start.hasDate) {
            ++withoutDate;
            return;
        }
        // Text order is date order here: "20240131" sorts before "20240201".
        const std::string_view day(start.digits, 8);
        if (firstDay.empty() || day < firstDay)
            firstDay = day;
        if (lastDay.empty() || day > lastDay)
            lastDay = day;
        // Reads a number out of the shown digits: from "20240315", digits(0, 4) gives 2024 and
        // digits(4, 2) gives 3.
        const auto digits = [&start](std::size_t from, std::size_t count) {
            int value = 0;
            for (std::size_t at = from; at < from + count; ++at)
                value = value * 10 + (start.digits[at] - '0');
            return value;
        };
        const CalendarMonth month{digits(0, 4), digits(4, 2)};
        // Created on the first entry of the month. The start alone decides the month, so an entry
        // running past midnight on the last day counts in full where it began.
        MonthOverview& inMonth = months[month];
        inMonth.month = month;
        ++inMonth.entries;
        std::int64_t duration = 0;
        // Where no duration can be shown the entry stays counted and both sums of seconds leave it
        // out, so the project's seconds remain the sum of its months' seconds.
        if (shownDuration(start, showTime(entry.endTime), duration)) {
            seconds += duration;
            inMonth.seconds += duration;
        }
    }

    // Copies the sums out under a number and caption the caller has settled; the months come out
    // of the map in ascending order.
    ProjectOverview overview(std::int32_t number, bool listed, std::string caption) const {
        ProjectOverview project;
        project.number = number;
        project.listed = listed;
        project.caption = std::move(caption);
        project.entries = entries;
        project.firstDay = firstDay;
        project.lastDay = lastDay;
        project.seconds = seconds;
        project.entriesWithoutDate = withoutDate;
        for (const auto& [month, inMonth] : months)
            project.months.push_back(inMonth);
        return project;
    }
};

// Captions as the standard documents decode them.
const ByteTranslation& captionText() {
    // Built on the first call and shared by the later ones.
    static const ByteTranslation translation = [] {
        ByteTranslation built;
        replaceControlCharacters(built);
        return built;
    }();
    return translation;
}

std::string shownCaption(const Store& store, std::size_t number) {
    CaptionRoom room;
    std::string caption;
    captionText().append(caption, store.projectCaption(number, room));
    return caption;
}

// Folds A to Z only, so the bytes of a UTF-8 umlaut must match exactly: "Büro" equals "BüRO" but
// not "BÜRO". Folding keeps the length, which is why unequal sizes can be turned away first.
bool equalIgnoringAsciiCase(std::string_view left, std::string_view right) {
    if (left.size() != right.size())
        return false;
    const auto lower = [](char letter) {
        return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
    };
    for (std::size_t at = 0; at < left.size(); ++at)
        if (lower(left[at]) != lower(right[at]))
            return false;
    return true;
}

// Gives the same eight-digit form as firstDay and lastDay: 2024, 2 and 29 become "20240229". The
// buffer holds three ints of any value.
std::string dayDigits(CalendarMonth month, int day) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d", month.year, month.month, day);
    return text;
}

} // namespace

SourceOverview overviewOfStore(const Store& store) {
    SourceOverview overview;
    overview.projectCount = store.projectCount();
    // Listed projects by place; generated and unlisted numbers, far fewer in use than
    // they may number, by search.
    std::vector<ProjectSums> listed(store.projects.size() + 1);
    // With three listed projects, listed has places 0 to 3; entries of project 4 or -1 are summed
    // here.
    std::map<std::int32_t, ProjectSums> others;
    for (const Entry& entry : store.entries) {
        if (entry.project >= 0 && static_cast<std::size_t>(entry.project) < listed.size())
            listed[static_cast<std::size_t>(entry.project)].add(entry);
        else
            others[entry.project].add(entry);
    }
    // Project 0 appears only when entries use it, whereas a listed project appears even with none.
    if (listed[0].entries > 0)
        overview.projects.push_back(listed[0].overview(0, true, std::string()));
    for (std::size_t number = 1; number < listed.size(); ++number)
        overview.projects.push_back(listed[number].overview(static_cast<std::int32_t>(number), true,
                                                            shownCaption(store, number)));
    // Generated projects (numbers past the list up to the count) before the unlisted ones.
    const auto isGenerated = [&overview](std::int32_t number) {
        // What reaches others is negative or past the list, so only the count is left to decide:
        // with three listed and a count of five, 4 and 5 are generated, 6 and -1 are not.
        return number > 0 && static_cast<std::uint64_t>(number) <= overview.projectCount;
    };
    for (const auto& [number, sums] : others)
        if (isGenerated(number))
            overview.projects.push_back(
                sums.overview(number, true, shownCaption(store, static_cast<std::size_t>(number))));
    // Without a caption and not listed, these can be chosen by number only.
    for (const auto& [number, sums] : others)
        if (!isGenerated(number))
            overview.projects.push_back(sums.overview(number, false, std::string()));
    return overview;
}

SourceOverview selectionOverviewOfStore(const Store& store, const DocumentOptions& options) {
    SourceOverview overview;
    overview.projectCount = store.projectCount();
    for (std::size_t number = 1; number <= store.projects.size(); ++number) {
        ProjectOverview project;
        project.number = static_cast<std::int32_t>(number);
        project.caption = shownCaption(store, number);
        overview.projects.push_back(std::move(project));
    }
    // A generated caption is "Project N": the one a caption names, if it is one.
    constexpr std::string_view kGenerated = "Project ";
    for (const std::string& caption : options.projectCaptions) {
        // At most ten characters may follow the prefix, which keeps the number below far from
        // overflowing.
        if (!caption.starts_with(kGenerated) || caption.size() > kGenerated.size() + 10)
            continue;
        std::uint64_t number = 0;
        // A leading zero is turned away, so neither "Project 0" nor "Project 07" names a generated
        // project.
        bool digits = caption.size() > kGenerated.size() && caption[kGenerated.size()] != '0';
        for (std::size_t at = kGenerated.size(); digits && at < caption.size(); ++at) {
            digits = caption[at] >= '0' && caption[at] <= '9';
            // Also runs for the character that ends the loop; the number is then worthless, but
            // digits is false and it is not used.
            number = number * 10 + static_cast<std::uint64_t>(caption[at] - '0');
        }
        // Numbers inside the list were added above under their own captions. With three listed and
        // a count of twelve, "Project 12" is added and "Project 2" is not.
        if (digits && number > store.projects.size() && number <= overview.projectCount) {
            ProjectOverview project;
            project.number = static_cast<std::int32_t>(number);
            project.caption = caption;
            overview.projects.push_back(std::move(project));
        }
    }
    // Numbers past the list are the source's only where entries use them.
    std::vector<std::int32_t> past;
    for (const std::int32_t number : options.projects)
        if (number < 0 || static_cast<std::uint64_t>(number) > overview.projectCount)
            past.push_back(number);
    // Sorted for unique, which drops only neighbouring duplicates, and for the binary search over
    // the entries.
    std::sort(past.begin(), past.end());
    past.erase(std::unique(past.begin(), past.end()), past.end());
    if (past.empty())
        return overview;
    // One flag for each place in past, set once an entry uses that number.
    std::vector<char> used(past.size(), 0);
    for (const Entry& entry : store.entries) {
        const auto found = std::lower_bound(past.begin(), past.end(), entry.project);
        if (found != past.end() && *found == entry.project)
            used[static_cast<std::size_t>(found - past.begin())] = 1;
    }
    for (std::size_t at = 0; at < past.size(); ++at)
        if (used[at] != 0) {
            // A selected number that no entry uses is left out, and chooseProjects refuses it for
            // that reason.
            ProjectOverview project;
            project.number = past[at];
            project.listed = false;
            // chooseProjects accepts a number past the count only with entries above zero; the
            // true count isn't needed.
            project.entries = 1; // at least
            overview.projects.push_back(std::move(project));
        }
    return overview;
}

std::string projectNameOf(const Store& store, std::int32_t number) {
    if (number == 0)
        return kTextWithoutProject;
    // The count takes in the generated projects, so their captions come from the store as well. An
    // empty caption falls through to the number text.
    if (number > 0 && static_cast<std::uint64_t>(number) <= store.projectCount())
        if (std::string caption = shownCaption(store, static_cast<std::size_t>(number));
            !caption.empty())
            return caption;
    return projectNumberText(number);
}

// Looks only at the front of each project's months, which are in ascending order. The result stays
// unset when no project has a dated entry.
CalendarMonth SourceOverview::firstMonth() const {
    CalendarMonth first;
    for (const ProjectOverview& project : projects)
        if (!project.months.empty() && (!first.valid() || project.months.front().month < first))
            first = project.months.front().month;
    return first;
}

// Starts from an unset month, which has to compare below the real ones for the first project to
// replace it.
CalendarMonth SourceOverview::lastMonth() const {
    CalendarMonth last;
    for (const ProjectOverview& project : projects)
        if (!project.months.empty() && project.months.back().month > last)
            last = project.months.back().month;
    return last;
}

// Failures inside the try come back as a result of Failed. The overview is filled with counts only
// at the very end, so a failed one carries none.
SourceOverview readSourceOverview(const FileLocation& source, const ConversionControl& control) {
    SourceOverview overview;
    try {
        // Asked before loading, which would otherwise wait for someone to type.
        if (isTerminalSource(source)) {
            overview.result = SourceOverview::Result::Refused;
            overview.refusal = {Refusal::Reason::SourceIsTerminal,
                                source.isStandardStream ? std::string(kTextStandardInputIsTerminal)
                                                        : sourceIsTerminalText(source.path)};
            return overview;
        }
        ProgressMeter progress(control);
        // Declared before the store, which holds the mapping that counts into it.
        std::atomic<std::uint64_t> lostReads{0};
        Store store;
        SourceReading reading = loadSourceFile(store, source, &lostReads, &progress);
        if (reading.refusal) {
            overview.result = SourceOverview::Result::Refused;
            overview.refusal = std::move(reading.refusal);
            overview.source = reading.counts;
            return overview;
        }
        // Counted before lostReads is looked at, so that reads lost during the counting are
        // noticed too.
        SourceOverview counted = overviewOfStore(store);
        // A mapped source that shrank while it was read was read as zeros in part.
        if (lostReads.load() != 0)
            throw ConversionError(kTextStreamReadError, FileError::Step::ReadSource, 0);
        counted.source = reading.counts;
        // An incomplete source still hands over its counts; only the result tells that entries may
        // be lacking.
        counted.result = reading.recovered || !reading.counts.complete()
                             ? SourceOverview::Result::Incomplete
                             : SourceOverview::Result::Read;
        overview = std::move(counted);
    } catch (const ConversionCancelled&) {
        // A cancelled run is Failed without an error text, which sets it apart from the failures
        // below.
        overview.result = SourceOverview::Result::Failed;
    } catch (const ConversionError& error) {
        overview.result = SourceOverview::Result::Failed;
        overview.fileError = error.fileError();
        overview.errorText = failureText(std::current_exception());
    } catch (...) {
        overview.result = SourceOverview::Result::Failed;
        overview.errorText = failureText(std::current_exception());
    }
    // The error thrown above for lost reads names a step but no file; the source is filled in here
    // for any error that has a step.
    if (overview.fileError.step != FileError::Step::None) {
        overview.fileError.path = source.path;
        overview.fileError.isStandardStream = source.isStandardStream;
    }
    return overview;
}

// Turns numbers and captions into one list of project numbers, numbers first. The first one that
// fits nothing refuses the whole selection; an empty selection gives an empty list and no refusal.
ProjectChoice chooseProjects(const SourceOverview& overview,
                             const std::vector<std::int32_t>& numbers,
                             const std::vector<std::string>& captions) {
    ProjectChoice choice;
    // Numbers already accepted are dropped, so a refusal never comes with half a selection.
    const auto refuse = [&choice](std::string text) {
        choice.numbers.clear();
        choice.refusal = {Refusal::Reason::ProjectNotInSource, std::move(text)};
        return choice;
    };
    for (const std::int32_t number : numbers) {
        // 0 and every number up to the count are the source's, with entries or not.
        const bool isProject =
            number >= 0 && static_cast<std::uint64_t>(number) <= overview.projectCount;
        // Lets through a number outside the count, such as 99 in a source of five projects, if
        // entries use it.
        const bool isUsed = std::any_of(overview.projects.begin(), overview.projects.end(),
                                        [number](const ProjectOverview& project) {
                                            return project.number == number && project.entries > 0;
                                        });
        if (!isProject && !isUsed)
            return refuse(unknownProjectText(number));
        choice.numbers.push_back(number);
    }
    for (const std::string& caption : captions) {
        std::vector<std::int32_t> found;
        // An exact match wins over one that ignores case. With projects "Alpha" and "ALPHA", the
        // caption "Alpha" finds one, while "alpha" finds both in the second round and is refused
        // as ambiguous.
        for (const bool exactly : {true, false}) {
            for (const ProjectOverview& project : overview.projects)
                if (project.listed && project.number != 0 &&
                    (exactly ? project.caption == caption
                             : equalIgnoringAsciiCase(project.caption, caption)))
                    found.push_back(project.number);
            if (!found.empty())
                break;
        }
        if (found.empty())
            return refuse(unknownProjectCaptionText(caption));
        if (found.size() > 1)
            return refuse(ambiguousProjectCaptionText(caption, found));
        choice.numbers.push_back(found.front());
    }
    // Drops repeats but keeps the order of first mention: numbers 5 and 2 with a caption that
    // names project 2 give 5, 2.
    std::vector<std::int32_t> inOrder;
    for (const std::int32_t number : choice.numbers)
        if (std::find(inOrder.begin(), inOrder.end(), number) == inOrder.end())
            inOrder.push_back(number);
    choice.numbers = std::move(inOrder);
    return choice;
}

std::string firstDayOf(CalendarMonth month) {
    return month.valid() && month.month >= 1 && month.month <= 12 ? dayDigits(month, 1)
                                                                  : std::string();
}

// An unset month or one outside 1 to 12 gives an empty text; the check also keeps the index into
// kDays within the table.
std::string lastDayOf(CalendarMonth month) {
    if (!month.valid() || month.month < 1 || month.month > 12)
        return {};
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = month.year;
    // 2000 and 2024 are leap years, 1900 is not: divisible by 100 but not by 400.
    const bool leapYear = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return dayDigits(month, kDays[month.month - 1] + (month.month == 2 && leapYear ? 1 : 0));
}

} // namespace kvconv
