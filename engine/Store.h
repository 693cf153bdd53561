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
class TimeList {
public:
    TimeList() noexcept = default;
    TimeList(const TimeList& other);
    TimeList(TimeList&& other) noexcept : m_data(other.m_data) { other.m_data = nullptr; }
    TimeList& operator=(const TimeList& other);
    TimeList& operator=(TimeList&& other) noexcept;
    ~TimeList() {
        if (m_data != nullptr)
            clear();
    }

    bool empty() const noexcept { return size() == 0; }
    std::size_t size() const noexcept { return m_data == nullptr ? 0 : m_data->size; }
    std::uint32_t operator[](std::size_t index) const { return elements()[index]; }
    std::uint32_t& operator[](std::size_t index) { return elements()[index]; }
    const std::uint32_t* begin() const noexcept { return elements(); }
    const std::uint32_t* end() const noexcept { return elements() + size(); }
    void push_back(std::uint32_t value);
    void clear() noexcept;

private:
    struct Header {
        std::size_t size;
        std::size_t capacity;
    };
    std::uint32_t* elements() const noexcept {
        return m_data == nullptr ? nullptr : reinterpret_cast<std::uint32_t*>(m_data + 1);
    }

    Header* m_data = nullptr;
};

struct Entry {
    double startTime = 0.0;
    double endTime = 0.0;
    std::int32_t project = 0;
    std::array<std::uint8_t, 4> extra{}; // carried along, never interpreted
    SharedText comment;
    TimeList times; // never filled by this program
    // Plain values the file format declares after Times; nothing reads or
    // writes them, so they are kept as opaque storage that stays zero.
    std::array<std::uint8_t, 8> reserved{};
};
static_assert(sizeof(Entry) <= 64, "an entry fits one cache line");

struct Project {
    SharedText caption;
};

// The entry list's allocator: the standard way, except that while a list
// takes over entries already built in its spare room (Store::
// AdoptBuiltItems), making an entry without a value leaves it as built. A
// million entries can so be built by several threads at once, each backing
// its own share of the list with fresh pages, instead of being made one
// after another by the list itself.
template <typename T> class EntryAllocator {
public:
    using value_type = T;

    EntryAllocator() noexcept = default;
    template <typename U> EntryAllocator(const EntryAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* data, std::size_t count) noexcept {
        std::allocator<T>().deallocate(data, count);
    }
    template <typename U, typename... TArgs> void construct(U* place, TArgs&&... args) {
        if constexpr (sizeof...(TArgs) == 0) {
            if (adoptingBuilt)
                return;
        }
        ::new (static_cast<void*>(place)) U(std::forward<TArgs>(args)...);
    }

    // Set only around the list's growth over entries built in place, on the
    // thread that grows it.
    static inline thread_local bool adoptingBuilt = false;

    template <typename U> friend bool operator==(const EntryAllocator&, const EntryAllocator<U>&) {
        return true;
    }
};

using EntryList = std::vector<Entry, EntryAllocator<Entry>>;
using EntrySelection = std::vector<const Entry*>;
using ProjectList = std::vector<Project>;

class Store {
public:
    // Declaration order matters: ProjectList is released before ItemList.
    EntryList itemList;
    ProjectList projectList;
    std::int32_t defaultProject = 0;

    void reset();
    void addListItem(const Entry& item);
    void addListItem(Entry&& item);
    // Room for Count more entries (or projects) before they are appended,
    // which only saves copying: nothing for a few, nothing that the memory
    // left cannot back, and a reservation that fails changes nothing.
    void reserveItems(std::uint64_t count) noexcept;
    void reserveProjects(std::uint64_t count) noexcept;
    // Room for Count more entries at the end of ItemList, for entries built
    // there in place (with placement new, on any threads) and then taken into
    // the list by AdoptBuiltItems; null where the memory left cannot back it.
    // Any change to ItemList in between loses the room.
    Entry* spareItems(std::uint64_t count) noexcept;
    // Appends the Count entries built first in the room, as they stand.
    void adoptBuiltItems(std::size_t count) noexcept;
    void addProject(const Project& project);
    void addProject(Project&& project);
    // Fills Selection with every entry of ItemList whose Project equals
    // ProjectNumber, in ItemList order. The pointers die with any change to ItemList.
    void selectProjectItems(std::int32_t projectNumber, EntrySelection& selection) const;
};

} // namespace kvconv
