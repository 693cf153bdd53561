// The entry and project store: everything one conversion carries from the
// source file to the target document.
#pragma once

#include "KVString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvconv {

// A dynamic array of 4-byte values in the room of one pointer. Every entry
// has one and this program never fills it, so its empty state costs 8 bytes
// where a standard vector's takes 24: a million entries then fit a third less
// memory, and each entry in one cache line.
class TPKVTimeList {
public:
    TPKVTimeList() noexcept = default;
    TPKVTimeList(const TPKVTimeList& Other);
    TPKVTimeList(TPKVTimeList&& Other) noexcept : Data(Other.Data) { Other.Data = nullptr; }
    TPKVTimeList& operator=(const TPKVTimeList& Other);
    TPKVTimeList& operator=(TPKVTimeList&& Other) noexcept;
    ~TPKVTimeList() {
        if (Data != nullptr)
            clear();
    }

    bool empty() const noexcept { return size() == 0; }
    std::size_t size() const noexcept { return Data == nullptr ? 0 : Data->Size; }
    std::uint32_t operator[](std::size_t Index) const { return Elements()[Index]; }
    std::uint32_t& operator[](std::size_t Index) { return Elements()[Index]; }
    const std::uint32_t* begin() const noexcept { return Elements(); }
    const std::uint32_t* end() const noexcept { return Elements() + size(); }
    void push_back(std::uint32_t Value);
    void clear() noexcept;

private:
    struct THeader {
        std::size_t Size;
        std::size_t Capacity;
    };
    std::uint32_t* Elements() const noexcept {
        return Data == nullptr ? nullptr : reinterpret_cast<std::uint32_t*>(Data + 1);
    }

    THeader* Data = nullptr;
};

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
static_assert(sizeof(TKVListItem) <= 64, "an entry fits one cache line");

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
    // Room for Count more entries (or projects) before they are appended,
    // which only saves copying: nothing for a few, nothing that the memory
    // left cannot back, and a reservation that fails changes nothing.
    void ReserveItems(std::uint64_t Count) noexcept;
    void ReserveProjects(std::uint64_t Count) noexcept;
    void AddProject(const tprjItem& Project);
    void AddProject(tprjItem&& Project);
    // Fills Selection with every entry of ItemList whose Project equals
    // ProjectNumber, in ItemList order. The pointers die with any change to ItemList.
    void SelectProjectItems(std::int32_t ProjectNumber, tPKVList& Selection) const;
};

} // namespace kvconv
