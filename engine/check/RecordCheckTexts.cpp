// The check's texts for people: the count of each kind, and a line per finding.
#include "check/RecordCheck.h"
#include "document/StandardText.h"
#include "texts/ConversionTexts.h"
#include "time/Timestamp.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace kvconv {

namespace {

// The en dash as its three UTF-8 bytes, so that the text does not depend on the character set the
// compiler assumes for this source.
constexpr std::string_view kDash = "\xE2\x80\x93";

// "1 Eintrag" or "5 Eintraege" (as the text writes it), with the count in groups of three digits.
std::string countOf(std::uint64_t count, const char* one, const char* many) {
    // Exactly 1 takes the singular and 0 the plural. Callers may pass more than a noun, as
    // legacyWithoutDatesText does with its verb.
    return groupedCount(count) + " " + (count == 1 ? one : many);
}

// "12" or "12,5" hours.
std::string hoursText(double hours) {
    char text[48];
    const int length = std::snprintf(text, sizeof text, "%.2f", hours);
    std::string shown(text, length > 0 ? static_cast<std::size_t>(length) : 0);
    // The two decimals put a point into the text, and that point stops the loop: "10.00" becomes
    // "10." and not "1". The point goes next, and only then does one that is left become a comma:
    // "12.50" gives "12,5".
    while (!shown.empty() && shown.back() == '0')
        shown.pop_back();
    if (!shown.empty() && shown.back() == '.')
        shown.pop_back();
    for (char& character : shown)
        if (character == '.')
            character = ',';
    return shown;
}

// Seconds as "h:mm h", with ":ss" only where they are no whole minutes.
std::string durationText(std::int64_t seconds) {
    std::string text;
    // The sign comes off first because / and % round towards zero and would give each part a minus
    // of its own. So -90 becomes "-0:01:30 h".
    if (seconds < 0) {
        text = "-";
        seconds = -seconds;
    }
    // Only the minutes wrap at 60; the hours run on past a day. 50520 seconds are 842 minutes, so
    // 14 hours and 2 minutes, "14:02 h"; 90000 seconds are "25:00 h".
    const std::int64_t minutes = seconds / 60 % 60;
    text +=
        std::to_string(seconds / 3600) + ":" + (minutes < 10 ? "0" : "") + std::to_string(minutes);
    if (seconds % 60 != 0)
        text += std::string(seconds % 60 < 10 ? ":0" : ":") + std::to_string(seconds % 60);
    return text + " h";
}

// The timestamp text's digits of a value, empty where it has none.
std::string digitsOf(double value) {
    // The empty text is a signal to momentText, which writes "keine Zeit" for it.
    if (!isTimestampFormattable(value))
        return {};
    return formatTimestamp(value);
}

// "14.03.2024 09:00" (seconds only where the time has them) of the timestamp
// text; the date alone with `withTime` false.
std::string momentText(const std::string& digits, bool withDate, bool withTime) {
    if (digits.empty())
        return "keine Zeit";
    // The positions below hold only for the 14 digits of year, month, day, hour, minute and
    // second. A text of another length is shown as it is and not cut at the wrong places.
    if (digits.size() != 14)
        return "Zeit " + digits;
    std::string text;
    // Copies the two digits at `from`; an `after` of 0 adds no separator. From "20240314090000",
    // put(6, '.') gives "14." and put(4, '.') gives "03.", then the year follows from position 0.
    const auto put = [&text, &digits](std::size_t from, char after) {
        text.append(digits, from, 2);
        if (after != 0)
            text.push_back(after);
    };
    if (withDate) {
        put(6, '.');
        put(4, '.');
        text.append(digits, 0, 4);
    }
    if (withTime) {
        if (withDate)
            text.push_back(' ');
        put(8, ':');
        put(10, 0);
        if (digits.compare(12, 2, "00") != 0) {
            text.push_back(':');
            put(12, 0);
        }
    }
    return text;
}

// The list begins with Saturday because day 0, 30 December 1899, was one. Sunday at 1 agrees with
// kSundayRemainder in RecordCheck.cpp.
constexpr const char* kWeekdays[7] = {"Sa", "So", "Mo", "Di", "Mi", "Do", "Fr"};

// "Mo 18.03.2024" of a day number of the source's count.
std::string dayText(std::int64_t day) {
    // The remainder of a negative day is negative in C++, so 7 is added and the remainder taken
    // again to keep the index within 0 to 6: day -1 gives 6, "Fr". Day 45369 leaves 2, "Mo", and
    // is 18.03.2024.
    const std::int64_t weekday = ((day % 7) + 7) % 7;
    return std::string(kWeekdays[weekday]) + " " +
           momentText(digitsOf(static_cast<double>(day)), true, false);
}

// Writes an entry for a line: its times, its project's caption and the start
// of its comment, each text decoded from the source's Windows-1252 bytes.
class EntryText {
public:
    // Only a reference to the store is kept, so the store must outlive this object. The
    // translation table is filled once here and then serves each line.
    explicit EntryText(const Store& store) : m_store(store) {
        replaceControlCharacters(m_translation);
        // One line per finding: line ends and tabs become spaces.
        for (const unsigned char byte : {'\t', '\n', '\r'})
            m_translation.set(byte, " ");
    }

    std::string times(std::uint64_t index) const {
        const Entry& entry = m_store.entries[index];
        const std::string start = digitsOf(entry.startTime);
        const std::string end = digitsOf(entry.endTime);
        // The end repeats the date only when it falls on another day: "14.03.2024 09:00" to
        // "17:30", but both dates for work over midnight. The first 8 digits are the date, and
        // they are compared only where both texts have the full 14 digits.
        const bool sameDay =
            start.size() == 14 && end.size() == 14 && start.compare(0, 8, end, 0, 8) == 0;
        return momentText(start, true, true) + std::string(kDash) + momentText(end, !sameDay, true);
    }

    std::string describe(std::uint64_t index) const {
        const Entry& entry = m_store.entries[index];
        std::string text = times(index) + "  " + projectText(entry.project);
        if (!entry.comment.empty()) {
            constexpr std::size_t kCommentStart = 40;
            text += "  \xE2\x80\x9E";
            // The cut is made in the source's bytes, before the translation. Windows-1252 has one
            // byte a character, so 40 bytes are 40 characters and no UTF-8 sequence is split. A
            // comment of exactly 40 bytes is whole and gets no ellipsis.
            m_translation.append(text, entry.comment.substr(0, kCommentStart));
            if (entry.comment.size() > kCommentStart)
                text += "\xE2\x80\xA6";
            text += "\xE2\x80\x9C";
        }
        // Entries are indexed from 0 in the store and numbered from 1 for people; each text here
        // that names an entry adds this 1.
        return text + "  (Eintrag " + groupedCount(index + 1) + ")";
    }

private:
    std::string projectText(std::int32_t project) const {
        if (project == 0)
            return "ohne Projekt";
        // The same bounds as in checkRecords, so the projects marked here are those reported as
        // UnlistedProject. The number projectCount() itself still counts as listed.
        if (project < 0 || static_cast<std::uint64_t>(project) > m_store.projectCount())
            return "Projekt " + std::to_string(project) + " (nicht aufgef\xC3\xBChrt)";
        // Handed to projectCaption along with the number, and declared here so that it is still
        // alive when append reads the caption.
        CaptionRoom room{};
        std::string text = "\xE2\x80\x9E";
        m_translation.append(text, m_store.projectCaption(static_cast<std::size_t>(project), room));
        return text + "\xE2\x80\x9C";
    }

    const Store& m_store;
    ByteTranslation m_translation;
};

// What `other`, `seconds` and `measured` hold depends on the kind, as checkInOrderOfTime,
// WorkingDays and checkRecords fill them. The switch has no default, so that a compiler which
// checks enum switches can point out a new kind without a case.
std::string describeFinding(const Finding& finding, const EntryText& entries, const Store& store) {
    switch (finding.kind) {
    // `other` is the first of the equal records in the source: of three equal entries, the second
    // and the third both name the first.
    case FindingKind::Duplicate:
        return entries.describe(finding.entry) + ": doppelt zu Eintrag " +
               groupedCount(finding.other + 1);
    // `other` is the entry with the latest end among those that began before, which need not be
    // the direct predecessor in time. Both are written out, as they may lie far apart in the
    // source.
    case FindingKind::Overlap:
        return entries.describe(finding.entry) +
               " \xC3\xBC"
               "berschneidet sich mit " +
               entries.describe(finding.other);
    case FindingKind::TooLong:
        return entries.describe(finding.entry) + ": " + durationText(finding.seconds);
    // checkRecords stores end minus start, here below 0. The sentence already says "before", so
    // the sign is turned: -5400 reads "1:30 h".
    case FindingKind::EndBeforeStart:
        return entries.describe(finding.entry) + ": endet " + durationText(-finding.seconds) +
               " vor dem Beginn";
    // The entry's own times and project show what is wrong, and the heading in checkReportText
    // names the kind.
    case FindingKind::NoDuration:
    case FindingKind::ImplausibleDate:
    case FindingKind::UnlistedProject:
        return entries.describe(finding.entry);
    // `seconds` is the work of the whole day. `entry` is the first entry of the block that opened
    // the day, so after work over midnight it may have begun on the day before.
    case FindingKind::LongWorkday:
    case FindingKind::SundayWork:
        return dayText(finding.day) + ": " + durationText(finding.seconds) +
               " Arbeitszeit (ab Eintrag " + groupedCount(finding.entry + 1) + ")";
    case FindingKind::ShortBreak: {
        // These limits repeat kWorkBeforeLongBreak, kLongBreak and kShortBreak of RecordCheck.cpp
        // and must change with them, here and in findingDetailText. The comparison is strict: 9:00
        // h of work require 30 minutes, 9:30 h require 45. Work of 6 hours or less never gets
        // here, as finishDay then requires no break.
        const std::int64_t needed = finding.seconds > std::int64_t{9} * 3600
                                        ? std::int64_t{45} * 60
                                        : std::int64_t{30} * 60;
        return dayText(finding.day) + ": " + durationText(finding.seconds) + " Arbeitszeit, " +
               durationText(finding.measured) + " Pause, verlangt " + durationText(needed) +
               " (ab Eintrag " + groupedCount(finding.entry + 1) + ")";
    }
    case FindingKind::ShortRest: {
        // `other` is the entry whose end closed the block of work before the rest, so its end is
        // the moment from which `seconds` was measured.
        const std::string lastEnd = digitsOf(store.entries[finding.other].endTime);
        return dayText(finding.day) + ": " + durationText(finding.seconds) +
               " Ruhezeit seit dem Ende von Eintrag " + groupedCount(finding.other + 1) + " (" +
               momentText(lastEnd, true, true) + ") bis Eintrag " + groupedCount(finding.entry + 1);
    }
    }
    return {};
}

} // namespace

// Headings for the groups of checkReportText, mostly in the plural; findingKindName has the
// singular. Both return string literals, which the caller must not free.
const char* findingKindHeading(FindingKind kind) {
    switch (kind) {
    case FindingKind::Duplicate:
        return "Doppelte Eintr\xC3\xA4ge";
    case FindingKind::Overlap:
        // The literal is split because a \x escape takes in each hexadecimal digit that follows,
        // and "b" is one. Joined, the escape would run on into the word. The other split literals
        // with "b" or "c" after an escape need it too.
        return "\xC3\x9C"
               "berschneidungen";
    case FindingKind::TooLong:
        return "Zu lange Eintr\xC3\xA4ge";
    case FindingKind::EndBeforeStart:
        return "Ende vor dem Beginn";
    case FindingKind::NoDuration:
        return "Eintr\xC3\xA4ge ohne Dauer";
    case FindingKind::ImplausibleDate:
        return "Kein glaubhaftes Datum";
    case FindingKind::UnlistedProject:
        return "Projekt nicht aufgef\xC3\xBChrt";
    case FindingKind::LongWorkday:
        return "Mehr als 10 Stunden am Tag";
    case FindingKind::ShortBreak:
        return "Zu kurze Pausen";
    case FindingKind::ShortRest:
        return "Zu kurze Ruhezeit";
    case FindingKind::SundayWork:
        return "Arbeit am Sonntag";
    }
    return "";
}

const char* findingKindName(FindingKind kind) {
    switch (kind) {
    case FindingKind::Duplicate:
        return "Doppelter Eintrag";
    case FindingKind::Overlap:
        return "\xC3\x9C"
               "berschneidung";
    case FindingKind::TooLong:
        return "Zu lang";
    case FindingKind::EndBeforeStart:
        return "Ende vor dem Beginn";
    case FindingKind::NoDuration:
        return "Ohne Dauer";
    case FindingKind::ImplausibleDate:
        return "Kein glaubhaftes Datum";
    case FindingKind::UnlistedProject:
        return "Projekt nicht aufgef\xC3\xBChrt";
    case FindingKind::LongWorkday:
        return "Mehr als 10 Stunden am Tag";
    case FindingKind::ShortBreak:
        return "Zu kurze Pause";
    case FindingKind::ShortRest:
        return "Zu kurze Ruhezeit";
    case FindingKind::SundayWork:
        return "Arbeit am Sonntag";
    }
    return "";
}

// Of the options only longestHours enters the text. The 10 and 11 hours are fixed words that must
// follow kLongestWorkday and kShortestRest. A finding about a day or a rest marks a single entry,
// hence the wording "erster Eintrag".
std::string findingMarkText(FindingKind kind, const CheckOptions& options) {
    switch (kind) {
    case FindingKind::Duplicate:
        return "doppelt: gleicher Beginn, gleiches Ende, Projekt und Kommentar wie ein anderer "
               "Eintrag";
    case FindingKind::Overlap:
        return "\xC3\xBC"
               "berschneidet sich mit einem anderen Eintrag";
    case FindingKind::TooLong:
        return "dauert l\xC3\xA4nger als " + hoursText(options.longestHours) +
               " Stunden (ein weitergelaufener Zeitnehmer?)";
    case FindingKind::EndBeforeStart:
        return "endet vor seinem Beginn";
    case FindingKind::NoDuration:
        return "hat keine Dauer (Ende gleich Beginn)";
    case FindingKind::ImplausibleDate:
        return "hat kein glaubhaftes Datum (vor 1990, nach der letzten \xC3\x84nderung der "
               "Quelle oder keines)";
    case FindingKind::UnlistedProject:
        return "hat eine Projektnummer, die die Quelle nicht auff\xC3\xBChrt";
    case FindingKind::LongWorkday:
        return "erster Eintrag eines Tages mit mehr als 10 Stunden Arbeitszeit";
    case FindingKind::ShortBreak:
        return "erster Eintrag eines Tages mit zu kurzen Pausen f\xC3\xBCr die Arbeitszeit";
    case FindingKind::ShortRest:
        return "erster Eintrag nach weniger als 11 Stunden Ruhezeit";
    case FindingKind::SundayWork:
        return "erster Eintrag eines Sonntags mit Arbeit";
    }
    return {};
}

// Without the store it can give only what the finding itself carries, so a duplicate or an overlap
// does not name its partner here. "Earlier" is right for a duplicate, since the sort puts the
// lowest place first among equal records.
std::string findingDetailText(const Finding& finding) {
    switch (finding.kind) {
    case FindingKind::Duplicate:
        return "gleicher Beginn, gleiches Ende, Projekt und Kommentar wie ein fr\xC3\xBCherer "
               "Eintrag";
    case FindingKind::Overlap:
        return "\xC3\xBC"
               "berschneidet sich mit einem anderen Eintrag";
    case FindingKind::TooLong:
        return "dauert " + durationText(finding.seconds);
    case FindingKind::EndBeforeStart:
        return "endet " + durationText(-finding.seconds) + " vor dem Beginn";
    case FindingKind::NoDuration:
        return "Ende gleich Beginn";
    case FindingKind::ImplausibleDate:
        return "vor 1990, nach der letzten \xC3\x84nderung der Quelle oder kein Datum";
    case FindingKind::UnlistedProject:
        return "die Projektnummer nennt kein Projekt der Quelle";
    case FindingKind::LongWorkday:
    case FindingKind::SundayWork:
        return durationText(finding.seconds) + " Arbeitszeit";
    case FindingKind::ShortBreak: {
        // The same choice as in describeFinding, so that both texts state the same required break.
        // `measured` holds only breaks of at least 15 minutes: a day with two breaks of 10 minutes
        // shows "0:00 h".
        const std::int64_t needed = finding.seconds > std::int64_t{9} * 3600
                                        ? std::int64_t{45} * 60
                                        : std::int64_t{30} * 60;
        return durationText(finding.seconds) + " Arbeitszeit, " + durationText(finding.measured) +
               " Pause, verlangt " + durationText(needed);
    }
    case FindingKind::ShortRest:
        return durationText(finding.seconds) + " Ruhezeit seit dem Ende des Vortags";
    }
    return {};
}

// `count` is the number found, which can exceed the number of findings kept. The verb follows it
// in the cases about entries.
std::string findingCountText(FindingKind kind, std::uint64_t count, const CheckOptions& options) {
    const bool one = count == 1;
    const std::string entries = countOf(count, "Eintrag", "Eintr\xC3\xA4ge");
    // The plural is the dative that "An" requires: "An 1 Tag", "An 5 Tagen". finishDay adds at
    // most one finding of a kind for a day, so the count of findings is the count of days.
    const std::string days = countOf(count, "Tag", "Tagen");
    switch (kind) {
    case FindingKind::Duplicate:
        return entries + (one ? " ist" : " sind") +
               " doppelt: gleicher Beginn, gleiches Ende, Projekt und Kommentar wie ein "
               "fr\xC3\xBCherer Eintrag.";
    // "Earlier" means earlier in the order of start times, not in the source: the entry overlapped
    // may stand further down in the file.
    case FindingKind::Overlap:
        return entries +
               (one ? " \xC3\xBC"
                      "berschneidet"
                    : " \xC3\xBC"
                      "berschneiden") +
               " sich mit einem fr\xC3\xBCheren Eintrag.";
    case FindingKind::TooLong:
        return entries + (one ? " dauert" : " dauern") + " l\xC3\xA4nger als " +
               hoursText(options.longestHours) + " Stunden (ein weitergelaufener Zeitnehmer?).";
    case FindingKind::EndBeforeStart:
        return entries + (one ? " endet vor seinem Beginn." : " enden vor ihrem Beginn.");
    case FindingKind::NoDuration:
        return entries + (one ? " hat" : " haben") + " keine Dauer (Ende gleich Beginn).";
    case FindingKind::ImplausibleDate:
        return entries + (one ? " hat" : " haben") +
               " kein glaubhaftes Datum (vor 1990, nach der letzten \xC3\x84nderung der Quelle "
               "oder "
               "keines).";
    case FindingKind::UnlistedProject:
        return entries + (one ? " hat" : " haben") +
               " eine Projektnummer, die die Quelle nicht auff\xC3\xBChrt.";
    case FindingKind::LongWorkday:
        return "An " + days + " mehr als 10 Stunden Arbeitszeit.";
    case FindingKind::ShortBreak:
        return "An " + days +
               " zu kurze Pausen f\xC3\xBCr die Arbeitszeit (30 Minuten \xC3\xBC"
               "ber 6 Stunden, 45 \xC3\xBC"
               "ber 9).";
    case FindingKind::ShortRest:
        return countOf(count, "Ruhezeit", "Ruhezeiten") +
               " vor dem n\xC3\xA4"
               "chsten Arbeitstag k\xC3\xBCrzer als 11 Stunden.";
    case FindingKind::SundayWork:
        return "An " + countOf(count, "Sonntag", "Sonntagen") + " gearbeitet.";
    }
    return {};
}

std::vector<std::string> findingCountLines(const RecordCheck& check, const CheckOptions& options) {
    std::vector<std::string> lines;
    // The index is cast to the kind, as Findings casts the kind to the index, so the enumerators
    // must run from 0 to kFindingKindCount - 1. Kinds without a finding give no line.
    for (std::size_t kind = 0; kind < kFindingKindCount; ++kind)
        if (check.counts[kind] != 0)
            lines.push_back(
                findingCountText(static_cast<FindingKind>(kind), check.counts[kind], options));
    return lines;
}

std::string checkReportText(const RecordCheck& check, const CheckOptions& options) {
    if (!check.found())
        return std::string(kTextNothingFound) + "\n";
    std::string text;
    // Runs through check.lines across all kinds and is not reset for the next one. This works
    // because moveInto joins the findings in the order of the kinds, the order of this loop: with
    // 3 findings kept of the first kind and 2 of the next, their lines are 0 to 2 and 3 to 4.
    std::size_t next = 0;
    for (std::size_t kind = 0; kind < kFindingKindCount; ++kind) {
        const std::uint64_t count = check.counts[kind];
        if (count == 0)
            continue;
        text += std::string(findingKindHeading(static_cast<FindingKind>(kind))) + " (" +
                groupedCount(count) + "):\n";
        const std::uint64_t kept = check.kept(static_cast<FindingKind>(kind));
        // `next` advances even where there is no line. With CheckOptions::describe off,
        // checkRecords writes no lines, and the report still has its headings and counts.
        for (std::uint64_t line = 0; line < kept; ++line, ++next)
            if (next < check.lines.size())
                text += "  " + check.lines[next] + "\n";
        // Findings beyond those kept were counted but have no line: 250 found and 200 kept would
        // give 50 more.
        if (kept < count)
            text += "  \xE2\x80\xA6 und " + groupedCount(count - kept) + " weitere\n";
        text += "\n";
    }
    for (const std::string& line : findingCountLines(check, options))
        text += line + "\n";
    return text;
}

// The noun and its verb go to countOf as one phrase, so both follow `entries`: "von 1 Eintrag
// hat", "von 5" with the dative plural and "haben".
std::string legacyWithoutDatesText(std::uint64_t implausible, std::uint64_t entries) {
    return "Die Datei sieht nicht wie eine Kalvor-Datei aus: " + groupedCount(implausible) +
           " von " + countOf(entries, "Eintrag hat", "Eintr\xC3\xA4gen haben") +
           " kein glaubhaftes Datum.";
}

void describeFindings(const Store& store, const CheckOptions& /*options*/, RecordCheck& check) {
    const EntryText entries(store);
    // Old lines go first, so that a second call replaces them. After the loop line i belongs to
    // finding i, which checkReportText relies on, so the findings must be complete and in their
    // final order before this runs. Their entry indexes are used unchecked and must come from this
    // same store.
    check.lines.clear();
    check.lines.reserve(check.findings.size());
    for (const Finding& finding : check.findings)
        check.lines.push_back(describeFinding(finding, entries, store));
}

} // namespace kvconv
