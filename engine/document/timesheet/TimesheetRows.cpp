/*
 * Turns the entries of one group into timesheets and each timesheet into finished rows of German
 * text. GroupSheets sorts the entries and cuts them into runs of equal project and month;
 * forEachRow then walks one run, bills the times, and hands out entry rows, week sums and the
 * total through a callback. Durations and amounts all come from the billed seconds kept in Row, so
 * the sums match the rows above them. EntryMarks adds the check's findings as bit sets, looked up
 * by an entry's place in the store's array. The remaining functions build the head, outline and
 * carried-over texts from the same helpers.
 */
#include "document/timesheet/TimesheetRows.h"

#include "check/RecordCheck.h"
#include "document/Billing.h"
#include "document/StandardText.h"
#include "document/timesheet/SafeText.h"
#include "kvconv/Calendar.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>

namespace kvconv::timesheet {

namespace {

// A caption shows in a timesheet's head on three lines at most; more of it
// is not laid out.
constexpr std::size_t kCaptionBytesShown = 1024;

const char* const kMonthNames[12] = {"Januar",    "Februar", "M\xC3\xA4rz", "April",
                                     "Mai",       "Juni",    "Juli",        "August",
                                     "September", "Oktober", "November",    "Dezember"};
// Monday comes first, to match CalendarDay::weekday().
const char* const kWeekdayNames[7] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
constexpr std::int64_t kSecondsPerDay = 86400;

// The bytes must be ASCII digits; nothing here checks them. An empty range gives 0.
int digitsValue(const char* digits, std::size_t count) {
    int value = 0;
    for (std::size_t at = 0; at < count; ++at)
        value = value * 10 + (digits[at] - '0');
    return value;
}

// A shown time's calendar day (only for one with a date).
struct CalendarDay {
    int year = 0;
    int month = 0;
    int day = 0;
    std::int64_t number = 0; // day 1 is 1 January of year 1, a Monday
    // Day 1 gives 0 and day 10 gives 9 % 7 = 2, a Wednesday. The number must be at least 1, or the
    // remainder could be a negative index.
    int weekday() const { return static_cast<int>((number - 1) % 7); } // 0: Monday
};

// The digits begin with four for the year, two for the month and two for the day. Without a date
// they must not be read this way, so callers test hasDate first.
CalendarDay calendarDayOf(const ShownTime& time) {
    return {digitsValue(time.digits, 4), digitsValue(time.digits + 4, 2),
            digitsValue(time.digits + 6, 2), time.second / kSecondsPerDay};
}

// The qualified name is needed: this overload hides the engine's function of the same name.
int calendarWeek(const CalendarDay& day) {
    return kvconv::calendarWeek(day.year, day.month, day.day);
}

// The braces build a string of exactly these two characters; with parentheses the first would be
// taken as a repeat count. Only the last two digits of the value are kept: 7 gives "07".
std::string twoDigits(int value) {
    return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// "TT.MM.JJJJ"
std::string dateText(int year, int month, int day) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", day, month, year);
    return text;
}

// The clock of a whole second of a dated time: "hh:mm", or "hh:mm:ss" where
// it has seconds.
std::string clockText(std::int64_t second) {
    const int ofDay = static_cast<int>(second % kSecondsPerDay);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", ofDay / 3600 % 100, ofDay / 60 % 60,
                  ofDay % 60);
    // The text has eight characters; keeping five drops ":00", so 08:30:00 shows as "08:30".
    return std::string(text, ofDay % 60 != 0 ? 8 : 5);
}

// " (+1)": a time on another day than the row's date says how many days
// later (or earlier) it is.
void appendDayMark(std::string& text, std::int64_t days) {
    // A negative number brings its own minus sign, so only a positive one needs the plus.
    if (days != 0)
        text += (days > 0 ? " (+" : " (") + std::to_string(days) + ")";
}

// Reads row.seconds, so that must be set first. Without a charge the amount's cell stays as it
// was, which is empty in every caller.
void setAmount(Row& row, const BillingRules& rules) {
    row.cents = billedCents(rules, row.seconds);
    if (billingCharges(rules))
        row.cells[Amount] = euroText(row.cents);
}

} // namespace

const ByteTranslation& pageText() {
    // Built on the first call and shared by all later ones; the language makes this initialization
    // safe between threads.
    static const ByteTranslation translation = [] {
        ByteTranslation built;
        replaceControlCharacters(built);
        for (const unsigned char byte : {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D})
            built.set(byte, kReplacementCharacter, true);
        return built;
    }();
    return translation;
}

std::string pageUtf8(std::string_view text) { return safeText(text).utf8; }

// The sheets point into m_entries, so that vector must not change once the sheets are cut.
GroupSheets::GroupSheets(const EntryGroups& groups, std::size_t group) {
    const bool listed = group != groups.unlistedGroup();
    m_entries.reserve(groups.groupEnd(group) - groups.groupBegin(group));
    for (std::size_t index = groups.groupBegin(group); index < groups.groupEnd(group); ++index) {
        const Entry& entry = groups.entry(index);
        const ShownTime start = showTime(entry.startTime);
        SheetEntry sheetEntry;
        // In a listed group the group's index is itself the project number; the group of unlisted
        // numbers mixes projects, so there each entry gives its own.
        sheetEntry.project = listed ? static_cast<std::int64_t>(group) : entry.project;
        // The largest 64-bit value, so undated entries sort behind every month of their project.
        sheetEntry.month = kNoDate;
        if (start.hasDate) {
            const CalendarDay day = calendarDayOf(start);
            // March 2004 becomes 2004 x 12 + 2 = 24050; Sheet gets back the year by dividing by 12
            // and the month from the remainder plus 1.
            sheetEntry.month = std::int64_t(day.year) * 12 + day.month - 1;
        }
        sheetEntry.second = start.second;
        // Breaks ties between equal starts, so the unstable std::sort still gives one fixed order.
        sheetEntry.order = index;
        sheetEntry.entry = &entry;
        m_entries.push_back(sheetEntry);
    }
    std::sort(m_entries.begin(), m_entries.end());
    for (auto first = m_entries.begin(); first != m_entries.end();) {
        auto last = first;
        while (last != m_entries.end() && last->project == first->project &&
               last->month == first->month)
            ++last;
        // The end is reached by counting from the first element, because the iterator past the
        // last entry must not be dereferenced.
        m_sheets.push_back(
            Sheet{first->project, listed, first->month, &*first, &*first + (last - first)});
        first = last;
    }
}

// Keeps the address of the store's first entry, so the store's entries must stay where they are
// while the marks are used. Without findings the list stays empty and kindsOf gives 0.
EntryMarks::EntryMarks(const Store& store, const RecordCheck* findings)
    : m_first(store.entries.data()) {
    if (findings == nullptr)
        return;
    for (const Finding& finding : findings->findings) {
        // One bit per kind lets several findings of an entry merge by OR; the kinds must number no
        // more than 32.
        const std::uint32_t kind = std::uint32_t(1) << static_cast<unsigned>(finding.kind);
        m_marks.emplace_back(finding.entry, kind);
        // Both entries of an overlap or a duplicate are concerned.
        if (finding.other != kNoEntry &&
            (finding.kind == FindingKind::Overlap || finding.kind == FindingKind::Duplicate))
            m_marks.emplace_back(finding.other, kind);
    }
    std::sort(m_marks.begin(), m_marks.end());
    // One element an entry, with the kinds of all its findings.
    std::size_t kept = 0;
    // Merges in place: (4, 1), (4, 2), (7, 1) becomes (4, 3), (7, 1). Sorting has put equal
    // entries side by side, and kindsOf needs the ascending order for its binary search.
    for (std::size_t at = 0; at < m_marks.size(); ++at) {
        if (kept > 0 && m_marks[kept - 1].first == m_marks[at].first)
            m_marks[kept - 1].second |= m_marks[at].second;
        else
            m_marks[kept++] = m_marks[at];
    }
    m_marks.resize(kept);
}

// The index is the distance from the first entry, so the reference must be to an element of the
// store's own array, not to a copy.
std::uint32_t EntryMarks::kindsOf(const Entry& entry) const {
    const auto index = static_cast<std::uint64_t>(&entry - m_first);
    const auto found = std::lower_bound(m_marks.begin(), m_marks.end(), index,
                                        [](const std::pair<std::uint64_t, std::uint32_t>& mark,
                                           std::uint64_t of) { return mark.first < of; });
    return found != m_marks.end() && found->first == index ? found->second : 0;
}

void forEachRow(const Sheet& sheet, const BillingRules& rules,
                const std::function<void(const Row&)>& onRow, const EntryMarks* marks,
                const CheckOptions* check) {
    std::uint32_t markedKinds = 0;
    Row row;
    std::int64_t weekSeconds = 0;
    std::int64_t monthSeconds = 0;
    // -1 means no dated entry has come yet; a real Monday's number is at least 1.
    std::int64_t weekMonday = -1;
    int week = 0;
    // Uses its own Row, so the entry row being filled is not disturbed. It names the week last
    // stored in `week` and then starts the next sum at zero.
    const auto weekSum = [&](bool keptWithTotal) {
        Row sum;
        sum.kind = Row::Kind::WeekSum;
        sum.cells[0] = "Summe KW " + std::to_string(week);
        sum.cells[Duration] = durationText(weekSeconds);
        sum.seconds = weekSeconds;
        sum.keptWithTotal = keptWithTotal;
        setAmount(sum, rules);
        onRow(sum);
        weekSeconds = 0;
    };
    for (const SheetEntry* at = sheet.begin; at != sheet.end; ++at) {
        const ShownTime start = showTime(at->entry->startTime);
        const ShownTime end = showTime(at->entry->endTime);
        // The row still holds the previous entry's texts, and an entry without a start or end date
        // fills fewer cells.
        for (std::string& cell : row.cells)
            cell.clear();
        row.comment = at->entry->comment;
        if (marks != nullptr) {
            const std::uint32_t kinds = marks->kindsOf(*at->entry);
            if (kinds != 0)
                row.cells[Mark].assign(1, '!');
            markedKinds |= kinds;
        }
        row.keptWithTotal = at + 1 == sheet.end;
        // The date and week are those of the exact start, so that billing
        // never moves an entry to another row's day or timesheet.
        std::int64_t dateDay = 0;
        if (start.hasDate) {
            const CalendarDay day = calendarDayOf(start);
            // Day 10, a Wednesday, gives 10 - 2 = 8. Entries come in order of start, so a changed
            // Monday means the former week is complete. Its sum must go out before `week` is
            // overwritten.
            const std::int64_t monday = day.number - day.weekday();
            if (weekMonday >= 0 && monday != weekMonday)
                weekSum(false);
            weekMonday = monday;
            week = calendarWeek(day);
            dateDay = day.number;
            row.cells[Date] = dateText(day.year, day.month, day.day);
            row.cells[Day] = kWeekdayNames[day.weekday()];
            // Billing may carry the time over midnight; the date cell keeps the exact day and the
            // mark tells the difference.
            const std::int64_t billedStart = billedSecond(rules, start.second, false);
            row.cells[Begin] = clockText(billedStart);
            appendDayMark(row.cells[Begin], billedStart / kSecondsPerDay - dateDay);
        } else {
            row.cells[Date] = "ohne Datum";
        }
        if (end.hasDate) {
            const std::int64_t billedEnd = billedSecond(rules, end.second, true);
            row.cells[End] = clockText(billedEnd);
            // Without a start date dateDay is 0, and there is no day to count from.
            if (start.hasDate)
                appendDayMark(row.cells[End], billedEnd / kSecondsPerDay - dateDay);
        }
        row.hasDuration = start.hasDate && end.hasDate;
        row.seconds = 0;
        row.cents = 0;
        // The duration is the difference of the two billed times, so it agrees with the begin and
        // end shown. An entry lacking either date adds nothing to the sums.
        if (row.hasDuration) {
            row.seconds =
                billedSecond(rules, end.second, true) - billedSecond(rules, start.second, false);
            row.cells[Duration] = durationText(row.seconds);
            setAmount(row, rules);
            weekSeconds += row.seconds;
            monthSeconds += row.seconds;
        }
        onRow(row);
    }
    // A sheet without dates has no weeks and so gets no week sum. A week that crosses into another
    // month is summed only for this sheet's entries.
    if (weekMonday >= 0)
        weekSum(true);
    Row total;
    total.kind = Row::Kind::Total;
    total.cells[0] = totalText(sheet, monthSeconds, rules);
    // Taken before any explanation is added, so it equals the text's size when nothing is marked.
    total.legendFrom = total.cells[0].size();
    const CheckOptions shownOptions = check != nullptr ? *check : CheckOptions{};
    for (std::size_t kind = 0; kind < kFindingKindCount; ++kind) {
        if ((markedKinds >> kind & 1) == 0)
            continue;
        total.cells[0] += "\n! ";
        total.cells[0] += findingMarkText(static_cast<FindingKind>(kind), shownOptions);
    }
    total.seconds = monthSeconds;
    // Worked out from the month's seconds, as in totalText, not by adding up the rows' cents. The
    // amount's cell stays empty because the sentence holds the amount.
    total.cents = billedCents(rules, monthSeconds);
    onRow(total);
}

Row carriedRow(std::int64_t seconds, const BillingRules& rules) {
    Row row;
    row.kind = Row::Kind::Carried;
    // The literal is split because a hex escape runs on over every hex digit, and "be" would be
    // read as part of it.
    row.cells[0] = "\xC3\x9C"
                   "bertrag";
    row.cells[Duration] = durationText(seconds);
    row.seconds = seconds;
    setAmount(row, rules);
    return row;
}

std::string monthText(const Sheet& sheet) {
    return sheet.hasDate() ? std::string(kMonthNames[sheet.monthOfYear() - 1]) + " " +
                                 std::to_string(sheet.year())
                           : std::string("ohne Datum");
}

std::string periodText(const Sheet& sheet) {
    // An undated sheet's month is kNoDate, from which no year or month can be derived. The text is
    // split before "erhalb" because its "e" would extend the hex escape.
    if (!sheet.hasDate())
        return "Eintr\xC3\xA4ge, deren Beginn au\xC3\x9F"
               "erhalb der Jahre 1 bis 9999 liegt";
    const int days = daysInMonth(sheet.year(), sheet.monthOfYear());
    return dateText(sheet.year(), sheet.monthOfYear(), 1) + " bis " +
           dateText(sheet.year(), sheet.monthOfYear(), days);
}

namespace {

// The caption of a listed project with a caption, cut to what a head shows.
std::string shownCaption(const Store& store, const Sheet& sheet, std::uint64_t& replaced) {
    // Declared here so that it lives as long as the caption, which may point into it.
    CaptionRoom room;
    const std::string_view caption =
        store.projectCaption(static_cast<std::size_t>(sheet.project), room);
    std::string text;
    // The cut is made on the stored bytes, before translation, so the UTF-8 text may be longer
    // than the limit. Only replacements in the part shown are counted.
    replaced += pageText().append(text, caption.substr(0, kCaptionBytesShown));
    if (caption.size() > kCaptionBytesShown)
        text += "\xE2\x80\xA6";
    return text;
}

} // namespace

// Unlisted projects must be sorted out first, since shownCaption uses the number to look up the
// project list. `replaced` is raised only when a stored caption is shown.
std::string projectCaptionText(const Store& store, const Sheet& sheet, std::uint64_t& replaced) {
    if (!sheet.listed)
        return "nicht in der Projektliste der Quelle";
    if (sheet.project == 0)
        return "ohne Projekt";
    return shownCaption(store, sheet, replaced);
}

std::string projectNumberText(const Sheet& sheet) { return "Nr. " + std::to_string(sheet.project); }

std::string projectOutlineText(const Store& store, const Sheet& sheet) {
    std::string text = std::to_string(sheet.project);
    if (!sheet.listed)
        return text + " (nicht in der Projektliste der Quelle)";
    if (sheet.project == 0)
        return text + " \xE2\x80\x93 ohne Projekt";
    // The outline only repeats the caption, so its count of replaced characters is dropped.
    std::uint64_t ignored = 0;
    const std::string caption = shownCaption(store, sheet, ignored);
    return caption.empty() ? text : text + " \xE2\x80\x93 " + caption;
}

std::string totalText(const Sheet& sheet, std::int64_t seconds, const BillingRules& rules) {
    std::string text = "Summe " + monthText(sheet) + ": " + durationText(seconds) + " h (" +
                       decimalHoursText(seconds) + " h)";
    if (billingCharges(rules))
        text += ", Betrag " + euroText(billedCents(rules, seconds)) + " \xE2\x82\xAC";
    return text;
}

std::string durationText(std::int64_t seconds) {
    char text[kNumberLength];
    const std::size_t length = static_cast<std::size_t>(putDuration(text, seconds) - text);
    // putDuration writes the seconds too; for whole minutes the last three characters, ":00", are
    // cut, so 9000 seconds give "2:30".
    return std::string(text, seconds % 60 == 0 ? length - 3 : length);
}

std::string decimalHoursText(std::int64_t seconds) {
    // Negating as unsigned also holds for the smallest 64-bit value, whose positive counterpart
    // does not fit the signed type.
    const std::uint64_t magnitude =
        seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
    // A hundredth of an hour is 36 seconds, and adding 18 rounds halves up: 585000 seconds give
    // 16250, shown as "162,50".
    const std::uint64_t hundredths = (magnitude + 18) / 36;
    // No minus where the value rounds to zero: -17 seconds give "0,00", -18 give "-0,01".
    std::string text = seconds < 0 && hundredths > 0 ? "-" : "";
    appendNumber(text, hundredths / 100);
    text += ',';
    text += twoDigits(static_cast<int>(hundredths % 100));
    return text;
}

} // namespace kvconv::timesheet
