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
// each appending to `out` (a PieceText, which the text helpers hand on to
// the sink when it grows long) and counting replaced characters in `replaced`.
// A format that keeps something from entry to entry on the thread that
// formats them declares a `struct ThreadState`; item() then gets that thread's
// as its last argument, made for this document and gone with it.
#pragma once

#include "document/DocumentSink.h"
#include "document/EntryGroups.h"
#include "document/PieceTurns.h"
#include "document/StandardText.h"
#include "kvconv/DocumentFormats.h"
#include "system/AllocationFailure.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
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

// What a thread needs to hand on the text of the piece it formats before the
// piece is complete: the piece's turn, which it takes once and keeps.
struct PieceDelivery {
    PieceTurn* turn = nullptr;
    DocumentSink* sink = nullptr;
};

// The text of the piece a thread is formatting, with its delivery: the text
// helpers that may make it long are given it, and so the way to the sink.
class PieceText : public std::string {
public:
    explicit PieceText(PieceDelivery& delivery) : m_delivery(delivery) {}

    // Hands the text on to the sink and empties it once it has reached
    // kPieceBound, so that one long comment or a long list of captions never
    // takes more memory than that; the piece keeps its turn until it is complete.
    void deliverIfLong() {
        if (size() >= kPieceBound)
            deliver();
    }

private:
    void deliver();

    PieceDelivery& m_delivery;
};

struct NoThreadState {};

template <typename Format> auto threadStateOf() {
    if constexpr (requires { typename Format::ThreadState; })
        return typename Format::ThreadState{};
    else
        return NoThreadState{};
}

// What a format keeps on each thread that formats its pieces.
template <typename Format> using ThreadStateOf = decltype(threadStateOf<Format>());

template <typename Format>
void formatEntries(const EntryGroups& groups, const Format& format, std::size_t project,
                   std::size_t begin, std::size_t end, PieceText& out, std::uint64_t& replaced,
                   ThreadStateOf<Format>& state) {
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
        if constexpr (std::is_same_v<ThreadStateOf<Format>, NoThreadState>)
            format.item(out, groups.entry(index), project, index, replaced);
        else
            format.item(out, groups.entry(index), project, index, replaced, state);
    }
}

template <typename Format>
void formatPiece(const EntryGroups& groups, const Format& format, const Piece& piece, bool isFirst,
                 bool isLast, PieceText& out, std::uint64_t& replaced,
                 ThreadStateOf<Format>& state) {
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
        formatEntries(groups, format, project, begin, end, out, replaced, state);
        if (isProject && end == groups.groupEnd(project))
            format.projectEnd(out);
    }
    if (isLast)
        format.tail(out);
}

// The whole document in `format`, delivered to `sink`; returns the counts.
template <typename Format>
DocumentCounts writePieces(const EntryGroups& groups, const Format& format, DocumentSink& sink) {
    const std::vector<Piece> pieces = cutDocument(groups, skipsEmptyGroups<Format>());
    struct Thread {
        std::string out;
        std::uint64_t replaced = 0;
        ThreadStateOf<Format> state;
    };
    const std::vector<ThreadLocal<Thread>> threads =
        runPiecesInTurns<Thread>(pieces.size(), [&](PieceTurn& turn, Thread& thread) {
            const std::size_t index = turn.index();
            PieceDelivery delivery{&turn, &sink};
            PieceText out(delivery);
            // The thread's buffer, and with it the room it has grown to, goes on to the next piece.
            out.swap(thread.out);
            out.clear();
            formatPiece(groups, format, pieces[index], index == 0, index + 1 == pieces.size(), out,
                        thread.replaced, thread.state);
            turn.take();
            sink.deliver(out.data(), out.size());
            sink.entriesDelivered(pieces[index].endEntry);
            out.swap(thread.out);
        });
    std::uint64_t replacedTotal = 0;
    for (const ThreadLocal<Thread>& thread : threads)
        replacedTotal += thread.local.replaced;
    DocumentCounts counts = groupCounts(groups);
    counts.replacedCharacters = replacedTotal;
    return counts;
}

} // namespace kvconv
