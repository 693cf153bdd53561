// The one way every format's pieces are written: threads take the pieces in
// the order of their numbers, each prepares its piece on its own (formats
// it, and for a spreadsheet deflates it) and hands it on in its turn, so that
// while one thread hands a piece to the system the others are preparing.
#pragma once

#include "system/AllocationFailure.h"
#include "system/MemoryBudget.h"
#include "system/Parallel.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <vector>

namespace kvconv {

// Raised where a piece's turn will never come (another piece failed, and its
// failure is the one reported); the thread ends quietly.
struct PieceAbandoned {};

// The turn of one piece: taken before its first bytes are handed on (which
// may be before the piece is complete), passed on after its last.
class PieceTurn {
public:
    PieceTurn(OrderedTurns& turns, std::size_t index) : m_turns(turns), m_index(index) {}
    PieceTurn(const PieceTurn&) = delete;
    PieceTurn& operator=(const PieceTurn&) = delete;

    std::size_t index() const { return m_index; }

    // Waits until every piece before this one has been handed on; raises
    // PieceAbandoned where that will never be.
    void take() {
        if (m_taken)
            return;
        if (!m_turns.waitFor(m_index))
            throw PieceAbandoned();
        m_taken = true;
    }

private:
    OrderedTurns& m_turns;
    std::size_t m_index;
    bool m_taken = false;
};

// A thread's own `Local`, on cache lines of its own: counters and buffers of
// several threads side by side would have the threads take the lines from
// each other at every entry.
// Measured: side by side, CSV, XML and JSON of a million entries took 5 to 13 % more
// processor time on two processors.
template <typename Local> struct alignas(64) ThreadLocal { Local local; };

// Runs piece(turn, local) for the pieces 0 .. count - 1 on as many threads
// as they keep busy: each call prepares piece turn.index(), takes its turn
// and hands the piece on; the turn passes on when the call returns. Every
// thread keeps its own `Local` (buffers, counts); they are returned.
template <typename Local, typename Piece>
std::vector<ThreadLocal<Local>> runPiecesInTurns(std::size_t count, const Piece& piece) {
    // Measured: with one thread a conversion of a million entries takes 16 to 31 % longer,
    // a workbook of a million entries 4.1 s instead of 3.3 s.
    constexpr std::size_t kPiecesPerThread = 4;
    // Each thread holds a piece's text (and a spreadsheet's deflater and deflated
    // part) while it works, a MiB or two that no budget sees: in a container
    // with little memory left, as many threads as that room holds, at least
    // one. Measured: a JSON document of a million entries took 47 MiB on one
    // thread and 62 MiB on fifteen, which a 64 MiB cgroup killed now and then.
    constexpr std::uint64_t kBytesPerThread = std::uint64_t(2) << 20;
    std::size_t threads = std::min(threadsFor(count, kPiecesPerThread),
                                   static_cast<std::size_t>(std::max<std::uint64_t>(
                                       1, availableMemoryBytes() / kBytesPerThread)));
    // Held while the pieces are written, so that the other conversions of a
    // batch do not plan with the same room; one thread goes without.
    MemoryReservation threadsRoom;
    try {
        threadsRoom = MemoryReservation((threads - 1) * kBytesPerThread);
    } catch (const std::bad_alloc&) {
        threads = 1;
    }
    std::vector<ThreadLocal<Local>> locals(threads);
    std::atomic<std::size_t> nextPiece{0};
    OrderedTurns turns;
    parallelFor(threads, [&](std::size_t thread) {
        try {
            for (;;) {
                const std::size_t index = nextPiece.fetch_add(1);
                if (index >= count)
                    break;
                PieceTurn turn(turns, index);
                allocationPoint();
                piece(turn, locals[thread].local);
                turn.take();
                turns.pass(index);
            }
        } catch (const PieceAbandoned&) {
            return;
        } catch (...) {
            turns.abandon();
            throw;
        }
    });
    return locals;
}

} // namespace kvconv
