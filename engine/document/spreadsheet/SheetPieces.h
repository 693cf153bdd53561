// A sheet's rows cut into pieces that are formatted and deflated on all
// processors and handed to the zip archive in order.
#pragma once

#include "document/PieceTurns.h"
#include "document/spreadsheet/ZipArchive.h"
#include "kvconv/DocumentFormats.h"
#include "system/AllocationFailure.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kvconv {

// A run of rows of one sheet, formatted and deflated as one part of its member.
struct SheetPiece {
    std::size_t sheet = 0;
    std::size_t begin = 0; // rows below the header, counted from 0 within the sheet
    std::size_t end = 0;
    bool first = false;
    bool last = false;
};

// Pieces of about this many bytes of XML keep every processor busy and
// bound what a thread holds.
inline constexpr std::uint64_t kSheetPieceBytes = std::uint64_t(1) << 20;

// Cuts rows 0 .. rows - 1 of sheet `sheet` into pieces by rowBound(row), the
// most bytes a row takes.
template <typename RowBound>
void cutSheet(std::size_t sheet, std::size_t rows, const RowBound& rowBound,
              std::vector<SheetPiece>& pieces) {
    constexpr std::uint64_t kHeadBytes = 2048;
    std::uint64_t bytes = kHeadBytes;
    SheetPiece piece{sheet, 0, 0, true, false};
    for (std::size_t row = 0; row < rows; ++row) {
        const std::uint64_t bound = rowBound(row);
        if (bytes + bound > kSheetPieceBytes && row > piece.begin) {
            piece.end = row;
            allocationPoint();
            pieces.push_back(piece);
            piece = SheetPiece{sheet, row, row, false, false};
            bytes = 0;
        }
        bytes += bound;
    }
    piece.end = rows;
    piece.last = true;
    allocationPoint();
    pieces.push_back(piece);
}

// Writes the pieces in order: each is formatted by format(piece, out, local)
// and deflated on whichever thread takes it, and handed to the archive in
// its turn, the first piece of a sheet beginning its member (members[sheet])
// and the last one ending it; the sink is then told of the entries
// done(piece) says are delivered. Every thread keeps its own `Local`; they
// are returned.
template <typename Local, typename Format, typename EntriesDone>
std::vector<Local> writeSheetPieces(ZipArchive& archive, DocumentSink& sink,
                                    const std::vector<SheetPiece>& pieces,
                                    const std::vector<std::string>& members, const Format& format,
                                    const EntriesDone& done) {
    struct Thread {
        PartDeflater deflater;
        std::string out;
        MemberPart part;
        Local local;
    };
    std::vector<ThreadLocal<Thread>> threads =
        runPiecesInTurns<Thread>(pieces.size(), [&](PieceTurn& turn, Thread& thread) {
            const SheetPiece& piece = pieces[turn.index()];
            thread.out.clear();
            format(piece, thread.out, thread.local);
            thread.deflater.deflate(thread.out, piece.last, thread.part);
            turn.take();
            if (piece.first)
                archive.beginMember(members[piece.sheet]);
            archive.append(thread.part);
            if (piece.last)
                archive.endMember();
            sink.entriesDelivered(done(piece));
        });
    std::vector<Local> locals;
    locals.reserve(threads.size());
    for (ThreadLocal<Thread>& thread : threads)
        locals.push_back(std::move(thread.local.local));
    return locals;
}

} // namespace kvconv
