// What the formats for other programs share: the name an entry's project
// goes by, texts on one line, the description of an entry in a notice, and
// the writing of entries in time order, in pieces on all processors.
#pragma once

#include "document/DocumentPieces.h"
#include "document/StandardText.h"
#include "document/exchange/Overlaps.h"
#include "document/exchange/TimeOrder.h"
#include "model/Store.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kvconv {

// What the texts of a thread's pieces counted, and room it reuses.
struct ExchangeTally {
    std::uint64_t replaced = 0; // written as U+FFFD
    std::uint64_t adapted = 0;  // written as other characters the target reads as meant
    std::string scratch;
};

// A text on one line, as a target reads a field that ends at the line's end:
// every run of white space (line breaks, tabs, spaces) becomes one space and
// none is left at either end; each byte of `swapFrom` is written as the
// character at its place in `swapTo`; the other bytes as `translation`
// writes them. What changes is counted as adapted, what the translation
// counts as replaced.
class OneLineText {
public:
    OneLineText(const ByteTranslation& translation, std::string_view swapFrom,
                std::string_view swapTo);

    // Appends `text`; returns whether anything was written.
    bool append(std::string& out, std::string_view text, ExchangeTally& tally) const;
    // The same into a piece, handed on to its sink whenever it grows long.
    bool append(PieceText& out, std::string_view text, ExchangeTally& tally) const;

private:
    template <typename Out>
    bool appendTo(Out& out, std::string_view text, ExchangeTally& tally) const;

    // What each byte is, and for those not copied what is written for it.
    enum class Kind : std::uint8_t { Copied, Space, Swapped, Translated };
    std::array<Kind, 256> m_kind{};
    std::array<std::array<char, 8>, 256> m_text{};
    std::array<std::uint8_t, 256> m_length{};
    std::array<bool, 256> m_counted{};
};

// The project an entry goes by: its caption; "ohne Projekt" for none;
// "Projekt N" for a number the source does not list. Views `room` or a literal.
struct ProjectRoom {
    CaptionRoom caption;
    char made[32];
};
std::string_view projectNameOf(const Store& store, const Entry& entry, ProjectRoom& room);
// "Projekt N", for a project whose caption leaves nothing to write.
std::string_view numberedProjectName(std::int32_t project, ProjectRoom& room);

// A second of TimedEntry's count in the years 1 to 9999 as
// "YYYY-MM-DD hh:mm:ss" (kDateTimeLength bytes), or as iCalendar and
// Timewarrior write a UTC moment, "YYYYMMDDThhmmssZ" (16 bytes); each
// returns the end of what it wrote.
char* putWallClock(char* out, std::int64_t second);
char* putUtcStamp(char* out, std::int64_t second);

// The names of the projects as a format writes them (its OneLineText, or
// any other way), made once for the listed projects where they are few
// enough to keep, with what making each replaced and adapted, counted
// again for every entry that uses it.
class ProjectNames {
public:
    struct Name {
        std::string text;
        std::uint64_t replaced = 0;
        std::uint64_t adapted = 0;
    };
    using Maker = std::function<Name(const Entry&)>;
    ProjectNames(const Store& store, Maker maker);
    // Appends the name of the entry's project and counts it in `tally`.
    void append(std::string& out, const Entry& entry, ExchangeTally& tally) const;

private:
    Maker m_maker;
    std::vector<Name> m_kept; // by project number, 0 to the count, where kept
};

// The name of the entry's project written by `text` on one line, "Projekt N"
// where nothing of the caption is left (an empty account or tag is refused by
// the programs that read these formats), with what writing it counted.
ProjectNames::Name oneLineProjectName(const Store& store, const Entry& entry,
                                      const OneLineText& text);

// An entry as a notice names it: "2004-03-01 09:30:00 bis 10:30:00 (Beratung)",
// the wall clock as the source shows it, the end's date only where it differs.
std::string describeEntry(const Store& store, const TimedEntry& timed);

// What every document in time order counts, put into `counts`: the groups'
// counts, with the entries written and those left out as the order has them.
void addTimeOrderCounts(const EntryGroups& groups, const TimeOrder& order,
                        const ExchangeTally& tally, DocumentCounts& counts);

// Names the first overlapping entries of `order` in the counts, with what
// the target program does with them.
void noteOverlaps(const Store& store, const TimeOrder& order, std::string_view consequence,
                  DocumentCounts& counts);

// The whole document of `order` in `format`, which says how it looks as a class with
//   head(out)                 the document's beginning
//   item(out, index, timed, tally)   one entry (index: its place in the order)
//   tail(out)                 the document's end
// each appending to `out`; the tallies of all threads are added into `total`.
template <typename Format>
void writeInTimeOrder(const TimeOrder& order, const Format& format, DocumentSink& sink,
                      ExchangeTally& total) {
    constexpr std::size_t kEntriesPerPiece = 4096;
    const std::size_t count = order.entries.size();
    const std::size_t pieces = count == 0 ? 1 : (count + kEntriesPerPiece - 1) / kEntriesPerPiece;
    struct Thread {
        std::string out;
        ExchangeTally tally;
    };
    const std::vector<ThreadLocal<Thread>> threads =
        runPiecesInTurns<Thread>(pieces, [&](PieceTurn& turn, Thread& thread) {
            const std::size_t index = turn.index();
            PieceDelivery delivery{&turn, &sink};
            PieceText out(delivery);
            out.swap(thread.out);
            out.clear();
            if (index == 0)
                format.head(out);
            const std::size_t end = std::min(count, (index + 1) * kEntriesPerPiece);
            for (std::size_t entry = index * kEntriesPerPiece; entry < end; ++entry)
                format.item(out, entry, order.entries[entry], thread.tally);
            if (index + 1 == pieces)
                format.tail(out);
            turn.take();
            sink.deliver(out.data(), out.size());
            sink.entriesDelivered(end);
            out.swap(thread.out);
        });
    for (const ThreadLocal<Thread>& thread : threads) {
        total.replaced += thread.local.tally.replaced;
        total.adapted += thread.local.tally.adapted;
    }
}

} // namespace kvconv
