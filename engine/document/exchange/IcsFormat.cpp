// The iCalendar calendar (RFC 5545): one event per entry, in time order,
// start and end in UTC (absolute moments every calendar shows in its own
// zone, with no VTIMEZONE whose rules a reader might resolve otherwise: the
// source's wall clock is turned into UTC once, here, by RFC 5545's rule);
// the project's caption as SUMMARY and CATEGORIES, the comment as
// DESCRIPTION; a UID made of the entry's own data and a DTSTAMP taken from
// its end, so that the same source gives the same bytes and a calendar that
// imports the file twice keeps one copy. CR LF line ends, lines folded at 75
// octets between characters.
#include "document/FormatWriters.h"
#include "document/exchange/ExchangeText.h"
#include "document/exchange/ZoneClock.h"

#include <cstring>
#include <type_traits>
#include <vector>

namespace kvconv {

namespace {

// TEXT values: "\" ";" "," and line breaks escaped; control characters
// other than tab, which a TEXT value may not hold, become U+FFFD.
ByteTranslation icsTextTranslation() {
    ByteTranslation translation;
    replaceControlCharacters(translation);
    translation.set('\\', "\\\\");
    translation.set(';', "\\;");
    translation.set(',', "\\,");
    translation.set('\n', "\\n");
    translation.set('\r', "\\n");
    return translation;
}

// Appends `text` as a TEXT value; a CR LF pair is one line break.
std::uint64_t appendIcsText(std::string& out, std::string_view text) {
    static const ByteTranslation translation = icsTextTranslation();
    std::uint64_t replaced = 0;
    for (;;) {
        const std::size_t pair = text.find("\r\n");
        if (pair == std::string_view::npos)
            return replaced + translation.append(out, text);
        replaced += translation.append(out, text.substr(0, pair));
        text.remove_prefix(pair + 1);
    }
}

// A content line, folded: no line longer than 75 octets, each continuation
// begun with a space, never inside a UTF-8 sequence.
template <typename Out> void appendFolded(Out& out, std::string_view line) {
    constexpr std::size_t kOctetsPerLine = 75;
    std::size_t room = kOctetsPerLine;
    while (line.size() > room) {
        std::size_t cut = room;
        while ((static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(line.data(), cut);
        out.append("\r\n ");
        line.remove_prefix(cut);
        room = kOctetsPerLine - 1;
        if constexpr (std::is_same_v<Out, PieceText>)
            out.deliverIfLong();
    }
    out.append(line);
    out.append("\r\n");
}

// 128 bits of a hash of everything that makes an entry the one it is, for
// a UID that is the same on every run and machine: two lanes that mix in the
// bytes eight at a time, read in little-endian order on every processor.
// Measured: mixed in byte by byte, the calendar of a million entries took as long and 13 %
// more processor time.
struct EntryHash {
    std::uint64_t high = 0x9E3779B97F4A7C15ULL;
    std::uint64_t low = 0xC2B2AE3D27D4EB4FULL;

    void add(std::string_view bytes) {
        std::size_t index = 0;
        for (; index + 8 <= bytes.size(); index += 8)
            mix(word(bytes.data() + index, 8));
        // The rest, and the field's length, which ends it.
        mix(word(bytes.data() + index, bytes.size() - index) ^
            (static_cast<std::uint64_t>(bytes.size()) << 56));
    }

private:
    static std::uint64_t word(const char* bytes, std::size_t count) {
        std::uint64_t value = 0;
        for (std::size_t index = 0; index < count; ++index)
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[index]))
                     << (8 * index);
        return value;
    }
    void mix(std::uint64_t value) {
        high = (high ^ value) * 0xFF51AFD7ED558CCDULL;
        high ^= high >> 32;
        low = (low ^ value) * 0xC4CEB9FE1A85EC53ULL;
        low ^= low >> 29;
    }
};

EntryHash hashOf(const Entry& entry) {
    EntryHash hash;
    char digits[kMaxTimestampLength];
    char number[kNumberLength];
    hash.add({number, static_cast<std::size_t>(putSignedNumber(number, entry.project) - number)});
    hash.add({digits, formatTimestampTo(entry.startTime, digits)});
    hash.add({digits, formatTimestampTo(entry.endTime, digits)});
    hash.add(entry.comment);
    return hash;
}

bool sameTexts(const Entry& one, const Entry& other) {
    return one.project == other.project && one.startTime == other.startTime &&
           one.endTime == other.endTime && one.comment == other.comment;
}

char* putHex(char* out, std::uint64_t number) {
    constexpr std::string_view kHex = "0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4)
        *out++ = kHex[(number >> shift) & 15];
    return out;
}

// The SUMMARY and CATEGORIES lines of a project, folded.
ProjectNames::Name projectLines(std::string_view project) {
    ProjectNames::Name made;
    for (const std::string_view property : {"SUMMARY:", "CATEGORIES:"}) {
        std::string line(property);
        made.replaced += appendIcsText(line, project);
        appendFolded(made.text, line);
    }
    return made;
}

class IcsFormat {
public:
    explicit IcsFormat(const Store& store)
        : m_store(store), m_projectLines(store, [this](const Entry& entry) {
              ProjectRoom room;
              std::string_view project = projectNameOf(m_store, entry, room);
              if (project.empty())
                  project = numberedProjectName(entry.project, room);
              return projectLines(project);
          }) {}
    // Its project names call back into it.
    IcsFormat(const IcsFormat&) = delete;
    IcsFormat& operator=(const IcsFormat&) = delete;

    void head(PieceText& out) const {
        out.append("BEGIN:VCALENDAR\r\n"
                   "VERSION:2.0\r\n"
                   "PRODID:-//kvconv//Kalvor Converter//DE\r\n"
                   "CALSCALE:GREGORIAN\r\n");
    }

    void item(PieceText& out, std::size_t, const TimedEntry& timed, ExchangeTally& tally) const {
        const Entry& entry = *timed.entry;
        char line[200];
        char* cursor = putBytes(line, "BEGIN:VEVENT\r\nUID:");
        const EntryHash hash = hashOf(entry);
        cursor = putHex(cursor, hash.high);
        cursor = putHex(cursor, hash.low);
        if (timed.twin > 0) {
            *cursor++ = '-';
            cursor = putSignedNumber(cursor, timed.twin);
        }
        // The end is the last the entry tells of itself: its stamp.
        char end[16];
        putUtcStamp(end, timed.end);
        cursor = putBytes(cursor, "@kvconv\r\nDTSTAMP:");
        cursor = putBytes(cursor, {end, sizeof end});
        cursor = putBytes(cursor, "\r\nDTSTART:");
        cursor = putUtcStamp(cursor, timed.start);
        cursor = putBytes(cursor, "\r\nDTEND:");
        cursor = putBytes(cursor, {end, sizeof end});
        cursor = putBytes(cursor, "\r\n");
        out.append(line, static_cast<std::size_t>(cursor - line));
        m_projectLines.append(out, entry, tally);
        if (!entry.comment.empty()) {
            tally.scratch.assign("DESCRIPTION:");
            tally.replaced += appendIcsText(tally.scratch, entry.comment);
            appendFolded(out, tally.scratch);
        }
        out.append("END:VEVENT\r\n");
    }

    void tail(PieceText& out) const { out.append("END:VCALENDAR\r\n"); }

private:
    const Store& m_store;
    ProjectNames m_projectLines;
};

} // namespace

DocumentCounts writeIcsDocument(const Store& store, const EntryGroups& groups,
                                const DocumentOptions& options, DocumentSink& sink) {
    const ZoneClock clock(options.timeZone);
    DocumentCounts counts;
    TimeOrder order = orderInUtc(groups, clock, counts);
    numberTwins(
        order, [](const Entry& entry) { return hashOf(entry).high; }, sameTexts);
    const IcsFormat format(store);
    ExchangeTally tally;
    writeInTimeOrder(order, format, sink, tally);
    addTimeOrderCounts(groups, order, tally, counts);
    return counts;
}

} // namespace kvconv
