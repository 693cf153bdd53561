#include "model/Store.h"

#include "system/AllocationFailure.h"
#include "system/LargePages.h"
#include "system/MemoryBudget.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <utility>

namespace kvconv {

namespace {

// The next append would double the list: refused where the memory left cannot back that.
template <typename List> void prepareAppend(List& list) {
    // With spare capacity the append cannot reallocate, so the check costs one comparison for most
    // elements.
    if (list.size() != list.capacity())
        return;
    allocationPoint();
    if (!fitsInAvailableMemory(2 * list.capacity() * sizeof(list[0])))
        throw std::bad_alloc();
}

template <typename List>
void reserveAhead(List& list, std::uint64_t count, MemoryReservation& planned) noexcept {
    // A few elements are not worth a reservation of their own.
    constexpr std::uint64_t kWorthReserving = 1024;
    if (count < kWorthReserving || list.capacity() - list.size() >= count)
        return;
    if (count > list.max_size() - list.size())
        return;
    try {
        // Planned against the room that the other conversions of the process
        // have not planned for themselves, and in use before another program
        // reads the figures (a small list is not worth the lock).
        const std::uint64_t bytes = count * sizeof(list[0]);
        std::optional<MemoryPlanning> planning;
        if (bytes > (std::uint64_t(1) << 20))
            planning.emplace();
        MemoryReservation reservation(bytes);
        list.reserve(list.size() + static_cast<std::size_t>(count));
        planned = std::move(reservation);
        adviseLargePages(list.data(), list.capacity() * sizeof(list[0]));
        backPagesNow(list.data() + list.size(), (list.capacity() - list.size()) * sizeof(list[0]));
    } catch (const std::exception&) {
        return;
    }
}

} // namespace

Store::Store(Store&& other) noexcept { *this = std::move(other); }

Store& Store::operator=(Store&& other) noexcept {
    if (this != &other) {
        entries = std::exchange(other.entries, {});
        projects = std::exchange(other.projects, {});
        defaultProject = std::exchange(other.defaultProject, 0);
        generatedProjectsUpTo = std::exchange(other.generatedProjectsUpTo, 0);
        m_textBlocks = std::exchange(other.m_textBlocks, {});
        m_textBlockSize = std::exchange(other.m_textBlockSize, 0);
        m_textCursor = std::exchange(other.m_textCursor, nullptr);
        m_textRoom = std::exchange(other.m_textRoom, 0);
        m_keptBytes = std::exchange(other.m_keptBytes, {});
        m_plannedEntries = std::move(other.m_plannedEntries);
        m_plannedProjects = std::move(other.m_plannedProjects);
    }
    return *this;
}

// Numbers count from 1. With three projects, 4 gives "Project 4", built in room and valid only as
// long as room is; 0 wraps to the largest value, fails the test and gives "Project 0".
std::string_view Store::projectCaption(std::size_t number, CaptionRoom& room) const {
    if (number - 1 < projects.size())
        return projects[number - 1].caption;
    constexpr std::string_view kPrefix = "Project ";
    std::copy(kPrefix.begin(), kPrefix.end(), room.text);
    char* const end =
        std::to_chars(room.text + kPrefix.size(), room.text + sizeof room.text, number).ptr;
    return {room.text, static_cast<std::size_t>(end - room.text)};
}

void Store::clear() {
    // The lists' memory goes too: a store may live on for the next conversion.
    std::vector<Entry>().swap(entries);
    std::vector<Project>().swap(projects);
    defaultProject = 0;
    generatedProjectsUpTo = 0;
    std::vector<std::unique_ptr<char[]>>().swap(m_textBlocks);
    m_textBlockSize = 0;
    m_textCursor = nullptr;
    m_textRoom = 0;
    std::vector<std::shared_ptr<const char>>().swap(m_keptBytes);
}

void Store::addEntry(Entry entry) {
    prepareAppend(entries);
    entries.push_back(std::move(entry));
}

void Store::addProject(Project project) {
    prepareAppend(projects);
    projects.push_back(project);
}

void Store::reserveEntries(std::uint64_t count) noexcept {
    reserveAhead(entries, count, m_plannedEntries);
}

void Store::reserveProjects(std::uint64_t count) noexcept {
    reserveAhead(projects, count, m_plannedProjects);
}

std::string_view Store::keepText(std::string_view text) {
    if (text.empty())
        return {};
    if (m_textRoom < text.size()) {
        // Blocks grow from small to large, so that a few texts take little
        // memory and a million of them few blocks; a text larger than a block
        // gets one of its own.
        constexpr std::size_t kFirstBlockSize = std::size_t(1) << 16;
        constexpr std::size_t kLargestBlockSize = std::size_t(8) << 20;
        // Sizes run 64 KiB, 128 KiB and so on up to 8 MiB. A first text of 100 000 bytes gets a
        // block of exactly that size, and the next block is 128 KiB.
        m_textBlockSize = m_textBlocks.empty() ? kFirstBlockSize
                                               : std::min(2 * m_textBlockSize, kLargestBlockSize);
        const std::size_t size = std::max(m_textBlockSize, text.size());
        allocationPoint();
        if (!fitsInAvailableMemory(size))
            throw std::bad_alloc();
        // Reserving the slot first means emplace_back cannot throw and leak the new block.
        m_textBlocks.reserve(m_textBlocks.size() + 1);
        m_textBlocks.emplace_back(new char[size]);
        adviseLargePages(m_textBlocks.back().get(), size);
        m_textCursor = m_textBlocks.back().get();
        m_textRoom = size;
    }
    char* const place = m_textCursor;
    std::memcpy(place, text.data(), text.size());
    m_textCursor += text.size();
    m_textRoom -= text.size();
    return {place, text.size()};
}

// Shares ownership, so the bytes live at least as long as the store holds them; null is ignored.
void Store::keepBytes(std::shared_ptr<const char> bytes) {
    if (bytes != nullptr)
        m_keptBytes.push_back(std::move(bytes));
}

} // namespace kvconv
