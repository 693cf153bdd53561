/*
 * Keeps the conversion's entries and projects in two vectors and tests the available memory before
 * growing them. Single appends pass through prepareAppend, which throws when memory is short,
 * while bulk reservations pass through reserveRoom, which returns false instead. Entries built in
 * place take their room from spareItems and join the list through adoptBuiltItems. TimeList
 * manages its one heap block, a header followed by the values, by hand.
 */
#include "Store.h"

#include "AllocationHook.h"
#include "MemoryPages.h"

#include <cstring>
#include <exception>
#include <new>
#include <utility>

namespace kvconv {

namespace {
// Growth that the machine cannot back would be granted on credit and end with
// the process killed (an endless source does that): refuse it while the user
// can still be told.
template <typename TList> void prepareAppend(TList& list) {
    if (list.size() != list.capacity())
        return;
    allocationPoint();
    // A full list of 1000 elements is tested for a block of 2000, while the old block is still
    // held.
    if (!fitsInAvailableMemory(2 * list.capacity() * sizeof(list[0])))
        throw std::bad_alloc();
}

// Room for Count more elements, unless the memory left cannot back it; false
// (and the list unchanged) then.
template <typename TList> bool reserveRoom(TList& list, std::uint64_t count) noexcept {
    if (list.capacity() - list.size() >= count)
        return true;
    // The max_size test comes first, so that a huge count can overflow neither this product nor
    // the sum given to reserve.
    if (count > list.max_size() - list.size() || !fitsInAvailableMemory(count * sizeof(list[0])))
        return false;
    try {
        list.reserve(list.size() + static_cast<std::size_t>(count));
    } catch (const std::exception&) {
        return false;
    }
    adviseLargePages(list.data(), list.capacity() * sizeof(list[0]));
    return true;
}

template <typename TList> void reserveAhead(TList& list, std::uint64_t count) noexcept {
    constexpr std::uint64_t kWorthReserving = 1024;
    if (count >= kWorthReserving)
        reserveRoom(list, count);
}
} // namespace

TimeList::TimeList(const TimeList& other) {
    for (const std::uint32_t value : other)
        push_back(value);
}

TimeList& TimeList::operator=(const TimeList& other) {
    if (this != &other) {
        // Copied before this list changes, so that a failed allocation leaves it as it was.
        TimeList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TimeList& TimeList::operator=(TimeList&& other) noexcept {
    if (this != &other) {
        clear();
        m_data = other.m_data;
        other.m_data = nullptr;
    }
    return *this;
}

void TimeList::push_back(std::uint32_t value) {
    if (m_data == nullptr || m_data->size == m_data->capacity) {
        // Capacities run 4, 8, 16: the fifth value allocates room for 8 and copies the four before
        // it.
        const std::size_t capacity = m_data == nullptr ? 4 : 2 * m_data->capacity;
        auto* const grown =
            static_cast<Header*>(::operator new(sizeof(Header) + capacity * sizeof(std::uint32_t)));
        grown->size = size();
        grown->capacity = capacity;
        if (m_data != nullptr)
            std::memcpy(grown + 1, m_data + 1, m_data->size * sizeof(std::uint32_t));
        // The old block may go only after its values are copied.
        clear();
        m_data = grown;
    }
    elements()[m_data->size++] = value;
}

void TimeList::clear() noexcept {
    ::operator delete(m_data);
    m_data = nullptr;
}

void Store::reserveItems(std::uint64_t count) noexcept { reserveAhead(itemList, count); }

void Store::reserveProjects(std::uint64_t count) noexcept { reserveAhead(projectList, count); }

Entry* Store::spareItems(std::uint64_t count) noexcept {
    return reserveRoom(itemList, count) ? itemList.data() + itemList.size() : nullptr;
}

void Store::adoptBuiltItems(std::size_t count) noexcept {
    // Within the capacity the list neither moves nor allocates.
    EntryAllocator<Entry>::adoptingBuilt = true;
    // The count must stay within the room from spareItems: beyond the capacity, resize would move
    // the list and leave the built entries behind.
    itemList.resize(itemList.size() + count);
    EntryAllocator<Entry>::adoptingBuilt = false;
}

void Store::reset() {
    itemList.clear();
    // Clearing alone keeps the capacity, so the list is also asked to give its memory back.
    itemList.shrink_to_fit();
    projectList.clear();
    projectList.shrink_to_fit();
    defaultProject = 0;
}

void Store::addListItem(const Entry& item) {
    prepareAppend(itemList);
    itemList.push_back(item);
}

void Store::addListItem(Entry&& item) {
    // A refusal is thrown before the move, so the caller's item keeps its contents.
    prepareAppend(itemList);
    itemList.push_back(std::move(item));
}

void Store::addProject(const Project& project) {
    prepareAppend(projectList);
    projectList.push_back(project);
}

void Store::addProject(Project&& project) {
    prepareAppend(projectList);
    projectList.push_back(std::move(project));
}

void Store::selectProjectItems(std::int32_t projectNumber, EntrySelection& selection) const {
    // Without this, a reused selection would keep its earlier entries; a number that matches
    // nothing leaves it empty.
    selection.clear();
    for (const Entry& item : itemList)
        if (item.project == projectNumber)
            selection.push_back(&item);
}

} // namespace kvconv
