/*
 * Plans how a document is split and keeps long text from piling up in memory. cutDocument walks
 * the groups in order and closes a piece when its estimated units are used up. PieceText::deliver
 * empties a piece's text into the sink before the piece is complete.
 */
#include "document/DocumentPieces.h"

#include "system/MemoryBudget.h"

#include <algorithm>
#include <new>

namespace kvconv {

void PieceText::deliver() {
    // The turn comes first, so that this text cannot overtake an earlier piece's.
    m_delivery.turn->take();
    m_delivery.sink->deliver(data(), size());
    clear();
}

void requireRoomForGeneratedProjects(const Store& store) {
    constexpr std::uint64_t kBytesPerGeneratedProject = 128;
    const std::uint64_t generated = store.projectCount() - store.projects.size();
    if (generated > availableMemoryBytes() / kBytesPerGeneratedProject)
        throw std::bad_alloc();
}

std::vector<Piece> cutDocument(const EntryGroups& groups, bool skipEmptyGroups) {
    // Rough sizes: an entry's element takes about three times a project's head and close.
    constexpr std::size_t kEntryUnits = 3;
    constexpr std::size_t kProjectUnits = 1;
    constexpr std::size_t kPieceUnits = 12288;
    std::vector<Piece> pieces;
    Piece piece;
    std::size_t units = 0;
    const auto cut = [&](std::size_t project, std::size_t entry, std::size_t nextProject) {
        piece.lastProject = project;
        piece.endEntry = entry;
        allocationPoint();
        pieces.push_back(piece);
        piece.firstProject = nextProject;
        piece.firstEntry = entry;
        units = 0;
    };
    for (std::size_t project = skipEmptyGroups ? groups.nextGroup(0) : 0;
         project <= groups.unlistedGroup();
         project = skipEmptyGroups ? groups.nextGroup(project + 1) : project + 1) {
        if (project > 0 && project <= groups.projects()) {
            if (units >= kPieceUnits)
                cut(project - 1, groups.groupBegin(project), project);
            units += kProjectUnits;
        }
        std::size_t entry = groups.groupBegin(project);
        const std::size_t end = groups.groupEnd(project);
        for (;;) {
            const std::size_t room = units < kPieceUnits ? (kPieceUnits - units) / kEntryUnits : 0;
            // Taking at least one entry advances the loop and keeps a cut off the group's start,
            // where formatPiece would write its head twice.
            const std::size_t take = std::max<std::size_t>(room, 1);
            // A group that just fits stays whole, as a cut at its end would repeat its close.
            // After one head, 10000 entries go as 4095, 4096 and 1809.
            if (end - entry <= take) {
                units += (end - entry) * kEntryUnits;
                break;
            }
            entry += take;
            cut(project, entry, project);
        }
    }
    // Even without entries this leaves one piece to carry head and tail.
    cut(groups.unlistedGroup(), groups.groupEnd(groups.unlistedGroup()), 0);
    return pieces;
}

} // namespace kvconv
