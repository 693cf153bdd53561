/*
 * Makes the text that export formats share: names on one line, calendar times, and the wording of
 * notices. A project's name goes from the store's caption, or from its number where there is none,
 * through a byte table that puts it on one line, and is kept with its counts for reuse. Tables and
 * kept names are filled in constructors; after that the append methods are const and count into
 * the caller's tally, so threads with a tally each can share one object. The totals go into the
 * document's counts last, once writing has filled the tally.
 */
#include "document/exchange/ExchangeText.h"

#include "texts/ConversionTexts.h"

#include <algorithm>
#include <charconv>
#include <type_traits>

namespace kvconv {

// The three passes run from weakest to strongest: a swap overrides the translation of its byte,
// and white space overrides both. Bytes no pass touches keep the zero value, Copied.
OneLineText::OneLineText(const ByteTranslation& translation, std::string_view swapFrom,
                         std::string_view swapTo) {
    // One table for the one pass over a text: each byte's translation asked once.
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char character = static_cast<char>(byte);
        std::string text;
        const bool counted = translation.append(text, {&character, 1}) > 0;
        if (text.size() == 1 && text.front() == character)
            continue;
        m_kind[byte] = Kind::Translated;
        m_counted[byte] = counted;
        m_length[byte] = static_cast<std::uint8_t>(text.size());
        // A translation must fit the eight bytes a table row has.
        std::copy(text.begin(), text.end(), m_text[byte].begin());
    }
    // Characters without a partner in the other string are ignored; a byte listed twice takes its
    // last partner.
    for (std::size_t index = 0; index < swapFrom.size() && index < swapTo.size(); ++index) {
        const auto byte = static_cast<unsigned char>(swapFrom[index]);
        m_kind[byte] = Kind::Swapped;
        m_text[byte][0] = swapTo[index];
        m_length[byte] = 1;
    }
    for (const char space : {' ', '\t', '\n', '\r', '\v', '\f'})
        m_kind[static_cast<unsigned char>(space)] = Kind::Space;
}

bool OneLineText::append(std::string& out, std::string_view text, ExchangeTally& tally) const {
    return appendTo(out, text, tally);
}

bool OneLineText::append(PieceText& out, std::string_view text, ExchangeTally& tally) const {
    return appendTo(out, text, tally);
}

// White space is held back until another character follows, so none reaches either end. For "  a
// \t b " the result is "a b" and adapted grows by 6: two leading bytes, three between the words,
// one trailing.
template <typename Out>
bool OneLineText::appendTo(Out& out, std::string_view text, ExchangeTally& tally) const {
    bool wrote = false;
    std::size_t spaces = 0;   // white space since the last character written
    bool onlyOneSpace = true; // and it is a single plain space
    std::size_t index = 0;
    while (index < text.size()) {
        const auto byte = static_cast<unsigned char>(text[index]);
        const Kind kind = m_kind[byte];
        if (kind == Kind::Space) {
            onlyOneSpace = onlyOneSpace && byte == ' ';
            ++spaces;
            ++index;
            continue;
        }
        if (spaces > 0) {
            if (wrote)
                out.push_back(' ');
            // Every byte of white space counts, but a single space between words.
            tally.adapted += wrote && spaces == 1 && onlyOneSpace ? 0 : spaces;
            spaces = 0;
            onlyOneSpace = true;
        }
        wrote = true;
        if (kind == Kind::Copied) {
            // A run of bytes copied as they are, at most a part at a time.
            std::size_t end = index + 1;
            // The limit on a run gives a long text in a piece the chance to be handed on between
            // parts.
            while (end < text.size() && end - index < kTextPart &&
                   m_kind[static_cast<unsigned char>(text[end])] == Kind::Copied)
                ++end;
            out.append(text.data() + index, end - index);
            index = end;
            if constexpr (std::is_same_v<Out, PieceText>)
                out.deliverIfLong();
            continue;
        }
        out.append(m_text[byte].data(), m_length[byte]);
        if (kind == Kind::Swapped)
            ++tally.adapted;
        else if (m_counted[byte])
            ++tally.replaced;
        ++index;
    }
    // White space at the end is counted though not written; a text of nothing else returns false.
    tally.adapted += spaces;
    return wrote;
}

namespace {

// The civil date of a day counted from 1 January 1970 (the proleptic Gregorian calendar).
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    // Moves day 0 to 1 March of year 0, so that a leap day is the last day of its shifted year.
    // Day 0 of 1970 becomes 719468: era 4, day of era 135080, year of era 369, day of year 306,
    // shifted month 10, which gives 1 January 1970.
    days += 719468;
    // Division truncates toward zero, so negative days are lowered first to round down; this keeps
    // the day of the era within 0 to 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // January and February close the shifted year but belong to the next calendar year.
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

// Fills a fixed width from the right with leading zeros: 7 in two places is "07". Digits beyond
// the width are dropped.
char* putDigits(char* out, std::uint64_t number, int count) {
    for (int place = count - 1; place >= 0; --place) {
        out[place] = static_cast<char>('0' + number % 10);
        number /= 10;
    }
    return out + count;
}

// The fields of a second with the separators of the date, before the time,
// of the time and after it (0: none).
char* putCalendarTime(char* out, std::int64_t second, const char (&separators)[4]) {
    // 1 January 1970 in the count where 1 January of year 1 is day 1.
    constexpr std::int64_t kUnixEpochDay = 719163;
    constexpr std::int64_t kSecondsPerDay = 86400;
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    // The second must not be negative, or quotient and remainder would be wrong. 62135717400 is
    // day 719163 and 34200 seconds, hence 1970-01-01 09:30:00.
    civilFromDays(second / kSecondsPerDay - kUnixEpochDay, year, month, day);
    const auto ofDay = static_cast<std::uint64_t>(second % kSecondsPerDay);
    const auto separate = [&out](char separator) {
        if (separator != 0)
            *out++ = separator;
    };
    out = putDigits(out, static_cast<std::uint64_t>(year), 4);
    separate(separators[0]);
    out = putDigits(out, month, 2);
    separate(separators[0]);
    out = putDigits(out, day, 2);
    separate(separators[1]);
    out = putDigits(out, ofDay / 3600, 2);
    separate(separators[2]);
    out = putDigits(out, ofDay / 60 % 60, 2);
    separate(separators[2]);
    out = putDigits(out, ofDay % 60, 2);
    separate(separators[3]);
    return out;
}

} // namespace

char* putWallClock(char* out, std::int64_t second) {
    return putCalendarTime(out, second, {'-', ' ', ':', 0});
}

// Converts no zone: the second must already be in UTC. No terminating zero is written.
char* putUtcStamp(char* out, std::int64_t second) {
    return putCalendarTime(out, second, {0, 'T', 0, 'Z'});
}

ProjectNames::ProjectNames(const Store& store, Maker maker) : m_maker(std::move(maker)) {
    // Measured: made for every entry, a million entries of 50 projects took 4 to 6 % longer
    // and 9 to 22 % more processor time.
    constexpr std::size_t kKeptProjects = std::size_t(1) << 16;
    if (store.projectCount() >= kKeptProjects)
        return;
    // Slot 0 is for entries without a project, so 50 projects keep 51 names. The maker runs here
    // with only the project number set, so its result may depend on nothing else in the entry, and
    // whatever it captures must already be initialised.
    for (std::size_t project = 0; project <= store.projectCount(); ++project) {
        Entry entry;
        entry.project = static_cast<std::int32_t>(project);
        m_kept.push_back(m_maker(entry));
    }
}

void ProjectNames::append(std::string& out, const Entry& entry, ExchangeTally& tally) const {
    const auto count = [&](const Name& name) {
        out.append(name.text);
        tally.replaced += name.replaced;
        tally.adapted += name.adapted;
    };
    // Unlisted numbers, and every number when nothing was kept, call the maker anew, possibly from
    // several threads at once.
    if (entry.project >= 0 && static_cast<std::size_t>(entry.project) < m_kept.size())
        count(m_kept[static_cast<std::size_t>(entry.project)]);
    else
        count(m_maker(entry));
}

// The view lasts as long as `room` and until its next use. The prefix and the longest number take
// 19 of the 32 bytes.
std::string_view numberedProjectName(std::int32_t project, ProjectRoom& room) {
    constexpr std::string_view kPrefix = "Projekt ";
    char* cursor = putBytes(room.made, kPrefix);
    cursor = std::to_chars(cursor, room.made + sizeof room.made, project).ptr;
    return {room.made, static_cast<std::size_t>(cursor - room.made)};
}

std::string_view projectNameOf(const Store& store, const Entry& entry, ProjectRoom& room) {
    if (entry.project == 0)
        return kTextWithoutProject;
    if (entry.project > 0 && static_cast<std::size_t>(entry.project) <= store.projectCount())
        return store.projectCaption(static_cast<std::size_t>(entry.project), room.caption);
    return numberedProjectName(entry.project, room);
}

std::string describeEntry(const Store& store, const TimedEntry& timed) {
    const ShownTime start = showTime(timed.entry->startTime);
    const ShownTime end = showTime(timed.entry->endTime);
    char text[kDateTimeLength];
    std::string description(text, putDateTime(text, start, ' '));
    description += " bis ";
    // Overwrites the buffer, which is possible because the start has already been copied into the
    // description.
    const std::size_t endLength = putDateTime(text, end, ' ');
    // The end's date only where it is another day's.
    const bool sameDay = std::string_view(start.digits, 8) == std::string_view(end.digits, 8);
    // Skips the ten characters of the date and the separator, leaving "10:30:00".
    description.append(sameDay ? text + 11 : text, sameDay ? endLength - 11 : endLength);
    description += " (";
    ProjectRoom room;
    static const OneLineText plain(ByteTranslation(), "", "");
    ExchangeTally ignored;
    // The result tells of this call alone, so the text already in the description does not hide a
    // blank caption.
    if (!plain.append(description, projectNameOf(store, *timed.entry, room), ignored))
        description += numberedProjectName(timed.entry->project, room);
    description += ")";
    return description;
}

void noteOverlaps(const Store& store, const TimeOrder& order, std::string_view consequence,
                  DocumentCounts& counts) {
    const OverlapFinding found = findOverlaps(order.entries);
    // Without overlaps the counts stay untouched.
    if (found.count == 0)
        return;
    counts.overlappingEntries = found.count;
    counts.firstOverlap = describeEntry(store, order.entries[found.first]);
    counts.earlierOverlapped = describeEntry(store, order.entries[found.earlier]);
    counts.overlapConsequence = consequence;
}

// Sets its fields rather than adding to them, and leaves those of the overlaps alone, so it may
// run before or after noteOverlaps.
void addTimeOrderCounts(const EntryGroups& groups, const TimeOrder& order,
                        const ExchangeTally& tally, DocumentCounts& counts) {
    const DocumentCounts ofGroups = groupCounts(groups);
    counts.entriesWritten = order.entries.size();
    counts.entriesFilteredOut = ofGroups.entriesFilteredOut;
    counts.entriesOfNoListedProject = ofGroups.entriesOfNoListedProject;
    // Entries with a time outside the years 1 to 9999 are left out, not written empty.
    counts.entriesWithoutDate = order.withoutDate;
    counts.entriesEndBeforeStart = order.endBeforeStart;
    counts.replacedCharacters = tally.replaced;
    counts.adaptedCharacters = tally.adapted;
}

ProjectNames::Name oneLineProjectName(const Store& store, const Entry& entry,
                                      const OneLineText& text) {
    ProjectNames::Name name;
    ExchangeTally tally;
    ProjectRoom room;
    // A caption of two spaces for project 7 gives "Projekt 7", still with 2 adapted for the spaces
    // dropped.
    if (!text.append(name.text, projectNameOf(store, entry, room), tally))
        name.text = numberedProjectName(entry.project, room);
    name.replaced = tally.replaced;
    name.adapted = tally.adapted;
    return name;
}

} // namespace kvconv
