#include "document/exchange/ExchangeText.h"

#include "kvconv/UserTexts.h"

#include <charconv>
#include <type_traits>

namespace kvconv {

OneLineText::OneLineText(const ByteTranslation& translation, std::string_view swapFrom,
                         std::string_view swapTo)
    : m_translation(translation) {
    for (const char space : {' ', '\t', '\n', '\r', '\v', '\f'})
        m_space[static_cast<unsigned char>(space)] = true;
    for (std::size_t index = 0; index < swapFrom.size() && index < swapTo.size(); ++index)
        m_swap[static_cast<unsigned char>(swapFrom[index])] = swapTo[index];
}

bool OneLineText::append(std::string& out, std::string_view text, ExchangeTally& tally) const {
    return appendTo(out, text, tally);
}

bool OneLineText::append(PieceText& out, std::string_view text, ExchangeTally& tally) const {
    return appendTo(out, text, tally);
}

template <typename Out>
bool OneLineText::appendTo(Out& out, std::string_view text, ExchangeTally& tally) const {
    bool wrote = false;
    std::size_t spaces = 0;   // white space since the last character written
    bool onlyOneSpace = true; // and it is a single plain space
    std::size_t index = 0;
    while (index < text.size()) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (m_space[byte]) {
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
        if (m_swap[byte] != 0) {
            out.push_back(m_swap[byte]);
            ++tally.adapted;
            wrote = true;
            ++index;
            continue;
        }
        // A run of bytes written by the translation, at most a part at a time.
        std::size_t end = index + 1;
        while (end < text.size() && end - index < kTextPart) {
            const auto next = static_cast<unsigned char>(text[end]);
            if (m_space[next] || m_swap[next] != 0)
                break;
            ++end;
        }
        tally.replaced +=
            m_translation.append(static_cast<std::string&>(out), text.substr(index, end - index));
        wrote = true;
        index = end;
        if constexpr (std::is_same_v<Out, PieceText>)
            out.deliverIfLong();
    }
    tally.adapted += spaces;
    return wrote;
}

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
    const std::size_t endLength = putDateTime(text, end, ' ');
    // The end's date only where it is another day's.
    const bool sameDay = std::string_view(start.digits, 8) == std::string_view(end.digits, 8);
    description.append(sameDay ? text + 11 : text, sameDay ? endLength - 11 : endLength);
    description += " (";
    ProjectRoom room;
    static const OneLineText plain(ByteTranslation(), "", "");
    ExchangeTally ignored;
    if (!plain.append(description, projectNameOf(store, *timed.entry, room), ignored))
        description += numberedProjectName(timed.entry->project, room);
    description += ")";
    return description;
}

void noteOverlaps(const Store& store, const TimeOrder& order, std::string_view consequence,
                  DocumentCounts& counts) {
    const OverlapFinding found = findOverlaps(order.entries);
    if (found.count == 0)
        return;
    counts.overlappingEntries = found.count;
    counts.firstOverlap = describeEntry(store, order.entries[found.first]);
    counts.earlierOverlapped = describeEntry(store, order.entries[found.earlier]);
    counts.overlapConsequence = consequence;
}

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

} // namespace kvconv
