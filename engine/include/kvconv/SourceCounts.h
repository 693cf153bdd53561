// What a source announced of itself and how much of that its data held: the
// readers fill it, so that a source cut short is told apart from a whole one
// without looking at any message.
#pragma once

#include <cstdint>

namespace kvconv {

struct SourceCounts {
    // Where the data ended before the source's own counts were met; None for
    // a source that holds all it announces (or announces nothing, as a
    // signed file of the header alone).
    enum class EndedIn {
        None,
        EntryCount,     // inside the count of entries
        Entries,        // before the announced entries were all there
        ProjectCount,   // after the entries, inside or before the count of projects
        Projects,       // before the announced projects were all there
        DefaultProject, // inside or before the default project's field
        LegacyRecord,   // a legacy file whose last record is short
    };
    EndedIn endedIn = EndedIn::None;

    // Entries: announced by the count (legacy files announce none), and read
    // (every entry whose fixed part arrived, as the document has it).
    std::uint64_t entriesAnnounced = 0;
    std::uint64_t entriesRead = 0;
    // The last entry read lost its comment to the end of the data.
    bool lastCommentCut = false;
    std::uint64_t projectsAnnounced = 0;
    std::uint64_t projectsRead = 0;
    // The bytes of a legacy file's short last record.
    std::uint64_t bytesOfLastRecord = 0;
    // Reading stopped because the memory ran out, not the data: what was read
    // up to then is kept, and the counts above say how far it got.
    bool memoryRanOut = false;

    bool complete() const { return endedIn == EndedIn::None && !memoryRanOut; }
};

} // namespace kvconv
