// The entry and project store: everything one conversion carries from the
// source file to the target document.
#pragma once

#include "system/MemoryBudget.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kvconv {

// One time entry. Its texts view bytes that the store keeps (see Store).
struct Entry {
    double startTime = 0.0; // days since 30 December 1899, time of day as the fraction
    double endTime = 0.0;
    // 0 = no project; n = the project at place n of the project list, counted from 1.
    std::int32_t project = 0;
    std::array<std::uint8_t, 4> extra{}; // carried along, never interpreted
    std::string_view comment;            // empty = no comment
};

struct Project {
    std::string_view caption; // written unchanged into the document
};

// Room for a generated caption ("Project 2147483647" at the longest).
struct CaptionRoom {
    char text[24];
};

// The store of one conversion. A comment or caption is a view of bytes that
// the store itself keeps alive: the loaded source, out of which texts are not
// copied, or copies that keepText makes. Entries and projects handed in must
// view such bytes, or bytes that outlive the store (string literals).
// Measured: copying every text instead makes a conversion of a million
// entries take more than twice as long.
class Store {
public:
    std::vector<Entry> entries;      // in file order
    std::vector<Project> projects;   // the listed projects: project n at place n - 1
    std::int32_t defaultProject = 0; // 0 = none; a number matching no project marks none
    // Projects after the listed ones up to this number are there too, with
    // the caption "Project N". They are counted, not kept: a single entry of
    // project 2^31 - 1 would otherwise cost gigabytes.
    std::int32_t generatedProjectsUpTo = 0;

    Store() = default;
    // A store moved from is empty, and its next text opens a block of its own.
    Store(Store&& other) noexcept;
    Store& operator=(Store&& other) noexcept;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Every project number from 1 to this one names a project.
    std::size_t projectCount() const {
        return generatedProjectsUpTo > 0 &&
                       static_cast<std::size_t>(generatedProjectsUpTo) > projects.size()
                   ? static_cast<std::size_t>(generatedProjectsUpTo)
                   : projects.size();
    }
    // The caption of project `number` (1 to projectCount()); a generated one
    // is made in `room` and views it.
    std::string_view projectCaption(std::size_t number, CaptionRoom& room) const;

    // Empties the lists, forgets the default project and lets go of the kept bytes.
    void clear();

    // Appends, refusing growth that the memory left cannot back (std::bad_alloc).
    void addEntry(Entry entry);
    void addProject(Project project);
    // Room for `count` more entries or projects ahead of appending them; only
    // saves copying, so a count the memory left cannot back is ignored.
    void reserveEntries(std::uint64_t count) noexcept;
    void reserveProjects(std::uint64_t count) noexcept;
    // The room reserved ahead counts as taken for the other conversions of
    // the process until the lists are filled: given back once reading ends.
    void releasePlannedMemory() noexcept {
        m_plannedEntries.release();
        m_plannedProjects.release();
    }

    // A copy of `text` that lives as long as the store's texts.
    std::string_view keepText(std::string_view text);
    // Keeps `bytes` alive for as long as the store's texts may view them.
    void keepBytes(std::shared_ptr<const char> bytes);

private:
    // Texts copied in, packed one after another into blocks, so that a
    // million short texts cost a handful of allocations.
    std::vector<std::unique_ptr<char[]>> m_textBlocks;
    std::size_t m_textBlockSize = 0;
    char* m_textCursor = nullptr;
    std::size_t m_textRoom = 0;
    std::vector<std::shared_ptr<const char>> m_keptBytes;
    MemoryReservation m_plannedEntries;
    MemoryReservation m_plannedProjects;
};

} // namespace kvconv
