// The entry and project store: everything one conversion carries from the
// source file to the target document.
#pragma once

#include "KVString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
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

// The entry list's allocator: the standard way, except that while a list
// takes over entries already built in its spare room (TKVStore::
// AdoptBuiltItems), making an entry without a value leaves it as built. A
// million entries can so be built by several threads at once, each backing
// its own share of the list with fresh pages, instead of being made one
// after another by the list itself.
template <typename T> class TItemAllocator {
public:
    using value_type = T;

    TItemAllocator() noexcept = default;
    template <typename U> TItemAllocator(const TItemAllocator<U>&) noexcept {}

    T* allocate(std::size_t Count) { return std::allocator<T>().allocate(Count); }
    void deallocate(T* Data, std::size_t Count) noexcept {
        std::allocator<T>().deallocate(Data, Count);
    }
    template <typename U, typename... TArgs> void construct(U* Place, TArgs&&... Args) {
        if constexpr (sizeof...(TArgs) == 0) {
            if (AdoptingBuilt)
                return;
        }
        ::new (static_cast<void*>(Place)) U(std::forward<TArgs>(Args)...);
    }

    // Set only around the list's growth over entries built in place, on the
    // thread that grows it.
    static inline thread_local bool AdoptingBuilt = false;

    template <typename U> friend bool operator==(const TItemAllocator&, const TItemAllocator<U>&) {
        return true;
    }
};

using tTKVList = std::vector<TKVListItem, TItemAllocator<TKVListItem>>;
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
    // Room for Count more entries at the end of ItemList, for entries built
    // there in place (with placement new, on any threads) and then taken into
    // the list by AdoptBuiltItems; null where the memory left cannot back it.
    // Any change to ItemList in between loses the room.
    TKVListItem* SpareItems(std::uint64_t Count) noexcept;
    // Appends the Count entries built first in the room, as they stand.
    void AdoptBuiltItems(std::size_t Count) noexcept;
    void AddProject(const tprjItem& Project);
    void AddProject(tprjItem&& Project);
    // Fills Selection with every entry of ItemList whose Project equals
    // ProjectNumber, in ItemList order. The pointers die with any change to ItemList.
    void SelectProjectItems(std::int32_t ProjectNumber, tPKVList& Selection) const;
};

} // namespace kvconv
