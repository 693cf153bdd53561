// The entry and project store: everything one conversion carries from the
// source file to the target document.
#pragma once

#include "KVString.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kvconv {

using TPKVTimeList = std::vector<std::uint32_t>;

struct TKVListItem {
    double StartTime = 0.0;
    double EndTime = 0.0;
    std::int32_t Project = 0;
    std::array<std::uint8_t, 4> Extra{}; // carried along, never interpreted
    TKVString Comment;
    TPKVTimeList Times; // never filled by this program
    // Plain values the file format declares after Times; nothing reads or
    // writes them, so they are kept as opaque storage that stays zero.
    std::array<std::uint8_t, 8> Reserved{};
};

struct tprjItem {
    TKVString Caption;
};

using tTKVList = std::vector<TKVListItem>;
using tPKVList = std::vector<const TKVListItem*>;
using TprjList = std::vector<tprjItem>;

class TKVStore {
public:
    // Declaration order matters: ProjectList is released before ItemList.
    tTKVList ItemList;
    TprjList ProjectList;
    std::int32_t DefaultProject = 0;

    void Reset();
    void AddListItem(const TKVListItem& Item);
    void AddListItem(TKVListItem&& Item);
    void AddProject(const tprjItem& Project);
    void AddProject(tprjItem&& Project);
    // Fills Selection with every entry of ItemList whose Project equals
    // ProjectNumber, in ItemList order. The pointers die with any change to ItemList.
    void SelectProjectItems(std::int32_t ProjectNumber, tPKVList& Selection) const;
};

} // namespace kvconv
