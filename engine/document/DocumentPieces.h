// How every format's document is written fast: cut into pieces of about the
// same size, formatted on all processors and handed to the sink in order.
// A format only says how each part of its document looks, as a class with
//   head(out, replaced)                       the document's beginning
//   projectStart(out, project, replaced)      a listed project's beginning
//   item(out, entry, group, index, replaced)  one entry (index: in document order;
//                                             group: its project number, or
//                                             EntryGroups::unlistedGroup() for one
//                                             of no listed project)
//   projectEnd(out)                           a listed project's end
//   tail(out)                                 the document's end
// each appending to `out` and counting replaced characters in `replaced`.
#pragma once

#include "AllocationFailure.h"
#include "EntryGroups.h"
#include "Parallel.h"
#include "StandardText.h"
#include "kvconv/DocumentFormats.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvconv {

// One piece of the document: from entry firstEntry of project firstProject up
// to entry endEntry (exclusive) of project lastProject, entries counted in
// document order. A piece that begins at the start of a group carries the
// group's project element head, one that ends at its end carries its close;
// a group is only ever cut between two of its entries.
struct Piece {
    std::size_t firstProject = 0;
    std::size_t firstEntry = 0;
    std::size_t lastProject = 0;
    std::size_t endEntry = 0;
};

// Cuts the document into pieces of about the same size (about half a MiB),
// so that they can be formatted apart and written in order. With
// skipEmptyGroups, projects without entries are passed over (for a format
// that writes nothing for them).
std::vector<Piece> cutDocument(const EntryGroups& groups, bool skipEmptyGroups = false);

// For a format that writes an element for every project: throws
// std::bad_alloc where the generated projects outnumber what the memory left
// could hold at 128 bytes each. Their captions are made as they are written,
// so this is no longer memory the conversion needs; it keeps the refusal such
// a document always met (a single entry of project 2^31 - 1 would make it
// some 80 GB of project elements).
void requireRoomForGeneratedProjects(const Store& store);

// Whether a format writes nothing for a project without entries: it says so
// with a `static constexpr bool kSkipsEmptyGroups = true`.
template <typename Format> constexpr bool skipsEmptyGroups() {
    if constexpr (requires { Format::kSkipsEmptyGroups; })
        return Format::kSkipsEmptyGroups;
    else
        return false;
}

template <typename Format>
void formatEntries(const EntryGroups& groups, const Format& format, std::size_t project,
                   std::size_t begin, std::size_t end, std::string& out, std::uint64_t& replaced) {
    // A group's entries lie scattered over the whole store, so waiting for
    // memory would dominate: the entries ahead are fetched early (the fields
    // written reach into a second cache line), and the first and last bytes
    // of their comments once the entries have arrived.
    // Measured: without it a conversion of a million entries takes 9 to 40 % longer.
    constexpr std::size_t kEntriesAhead = 16;
    constexpr std::size_t kCommentsAhead = 8;
    for (std::size_t index = begin; index < end; ++index) {
        if (index + kEntriesAhead < groups.size()) {
            const Entry& ahead = groups.entry(index + kEntriesAhead);
            __builtin_prefetch(&ahead);
            __builtin_prefetch(&ahead.comment + 1);
        }
        if (index + kCommentsAhead < groups.size()) {
            const std::string_view ahead = groups.entry(index + kCommentsAhead).comment;
            __builtin_prefetch(ahead.data());
            __builtin_prefetch(ahead.data() + ahead.size());
        }
        format.item(out, groups.entry(index), project, index, replaced);
    }
}

template <typename Format>
void formatPiece(const EntryGroups& groups, const Format& format, const Piece& piece, bool isFirst,
                 bool isLast, std::string& out, std::uint64_t& replaced) {
    if (isFirst)
        format.head(out, replaced);
    for (std::size_t project = piece.firstProject; project <= piece.lastProject;
         project = skipsEmptyGroups<Format>() ? groups.nextGroup(project + 1) : project + 1) {
        const std::size_t begin =
            project == piece.firstProject ? piece.firstEntry : groups.groupBegin(project);
        const std::size_t end =
            project == piece.lastProject ? piece.endEntry : groups.groupEnd(project);
        const bool isProject = project > 0 && project <= groups.projects();
        if (isProject && begin == groups.groupBegin(project))
            format.projectStart(out, project, replaced);
        formatEntries(groups, format, project, begin, end, out, replaced);
        if (isProject && end == groups.groupEnd(project))
            format.projectEnd(out);
    }
    if (isLast)
        format.tail(out);
}

// What a thread needs to hand on the text of the piece it formats before the
// piece is complete (deliverLongPiece): it waits for the piece's turn once
// and keeps it.
struct PieceDelivery {
    const std::string* out = nullptr;
    std::size_t index = 0;
    bool hasTurn = false;
    OrderedTurns* turns = nullptr;
    DocumentSink* sink = nullptr;
};

// Raised where a piece's turn will never come (another part failed, and its
// failure is the one reported); the thread ends quietly.
struct PieceAbandoned {};

// The delivery of the piece the calling thread formats, for as long as it lives.
class CurrentPieceDelivery {
public:
    explicit CurrentPieceDelivery(PieceDelivery& delivery);
    ~CurrentPieceDelivery();
    CurrentPieceDelivery(const CurrentPieceDelivery&) = delete;
    CurrentPieceDelivery& operator=(const CurrentPieceDelivery&) = delete;

private:
    PieceDelivery* m_earlier;
};

// The whole document in `format`, delivered to `sink`; returns the counts.
template <typename Format>
DocumentCounts writePieces(const EntryGroups& groups, const Format& format, DocumentSink& sink) {
    const std::vector<Piece> pieces = cutDocument(groups, skipsEmptyGroups<Format>());
    // Every thread formats the next piece nobody has taken yet and then waits
    // for its turn to deliver it: while one hands a piece to the system, the
    // others are already formatting.
    // Measured: with one thread a conversion of a million entries takes 16 to 31 % longer.
    constexpr std::size_t kPiecesPerThread = 4;
    std::atomic<std::size_t> nextPiece{0};
    std::atomic<std::uint64_t> replacedTotal{0};
    OrderedTurns turns;
    parallelFor(threadsFor(pieces.size(), kPiecesPerThread), [&](std::size_t) {
        std::uint64_t replaced = 0;
        try {
            std::string out;
            PieceDelivery delivery{&out, 0, false, &turns, &sink};
            const CurrentPieceDelivery current(delivery);
            for (;;) {
                const std::size_t index = nextPiece.fetch_add(1);
                if (index >= pieces.size())
                    break;
                out.clear();
                delivery.index = index;
                delivery.hasTurn = false;
                allocationPoint();
                formatPiece(groups, format, pieces[index], index == 0, index + 1 == pieces.size(),
                            out, replaced);
                if (!delivery.hasTurn && !turns.waitFor(index))
                    return;
                sink.deliver(out.data(), out.size());
                sink.entriesDelivered(pieces[index].endEntry);
                turns.pass(index);
            }
        } catch (const PieceAbandoned&) {
            return;
        } catch (...) {
            turns.abandon();
            throw;
        }
        replacedTotal += replaced;
    });
    DocumentCounts counts;
    counts.entriesWritten = groups.size();
    counts.entriesFilteredOut = groups.filteredOut();
    counts.entriesOfNoListedProject = groups.ofNoListedProject();
    counts.replacedCharacters = replacedTotal;
    counts.timesWithoutDate = groups.timesWithoutDate();
    return counts;
}

} // namespace kvconv
