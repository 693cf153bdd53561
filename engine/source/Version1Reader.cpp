#include "source/Version1Reader.h"

#include "base/ProgressMeter.h"
#include "source/ByteOrder.h"
#include "system/AllocationFailure.h"

#include <algorithm>
#include <exception>
#include <new>

namespace kvconv {

namespace {

constexpr std::int64_t kEntryFixedSize = 24;

bool readUInt32(MemoryStream& stream, std::uint32_t& value) {
    unsigned char bytes[4];
    if (stream.read(bytes, 4) < 4)
        return false;
    value = decodeUInt32(bytes);
    return true;
}

bool readInt32(MemoryStream& stream, std::int32_t& value) {
    unsigned char bytes[4];
    if (stream.read(bytes, 4) < 4)
        return false;
    value = decodeInt32(bytes);
    return true;
}

// Takes a text of `length` (> 0) bytes at the position; the text views the
// loaded bytes. A length that claims more than the data still holds is
// cut-off data, not a reason to reserve it: the rest is consumed and false
// tells that no text arrived.
bool readText(MemoryStream& stream, std::int32_t length, std::string_view& text) {
    if (length > stream.remaining()) {
        stream.setPosition(stream.size());
        return false;
    }
    text = stream.view().substr(static_cast<std::size_t>(stream.position()),
                                static_cast<std::size_t>(length));
    stream.setPosition(stream.position() + length);
    return true;
}

// How often the readers tell how far they are: often enough to stop within a
// moment, rarely enough to cost nothing (a few milliseconds of entries).
constexpr std::uint64_t kRecordsPerReport = 16384;

void reportRead(ProgressMeter* progress, const MemoryStream& stream, std::uint64_t index) {
    if (progress != nullptr && index % kRecordsPerReport == 0)
        progress->sourceRead(static_cast<std::uint64_t>(stream.position()),
                             static_cast<std::uint64_t>(stream.size()));
}

// The counts are not trusted beyond what the remaining data can hold.
std::uint64_t plausible(std::uint64_t count, std::int64_t remaining, std::int64_t smallestRecord) {
    return std::min<std::uint64_t>(count, static_cast<std::uint64_t>(remaining / smallestRecord));
}

// False when the data ended before the announced entries were all there.
bool readEntries(Store& store, MemoryStream& stream, std::int32_t& highestProject,
                 SourceCounts& counts, ProgressMeter* progress) {
    std::uint32_t entryCount = 0;
    if (!readUInt32(stream, entryCount)) {
        counts.endedIn = SourceCounts::EndedIn::EntryCount;
        return false;
    }
    counts.entriesAnnounced = entryCount;
    store.reserveEntries(plausible(entryCount, stream.remaining(), kEntryFixedSize + 4));
    for (std::uint64_t index = 0; index < entryCount && stream.remaining() > 0; ++index) {
        reportRead(progress, stream, index);
        unsigned char fixed[kEntryFixedSize];
        // A cut-off entry ends the data.
        if (stream.read(fixed, kEntryFixedSize) < kEntryFixedSize)
            break;
        counts.lastCommentCut = false;
        Entry entry;
        entry.startTime = decodeDouble(fixed);
        entry.endTime = decodeDouble(fixed + 8);
        entry.project = decodeInt32(fixed + 16);
        std::copy(fixed + 20, fixed + 24, entry.extra.begin());
        // Counted before the comment, so that an entry whose comment fails still gets its project.
        highestProject = std::max(highestProject, entry.project);
        std::int32_t commentLength = 0;
        if (!readInt32(stream, commentLength)) {
            stream.setPosition(stream.size());
            counts.lastCommentCut = true;
        } else if (commentLength > 0 && !readText(stream, commentLength, entry.comment)) {
            counts.lastCommentCut = true;
        }
        store.addEntry(std::move(entry));
        ++counts.entriesRead;
    }
    // An entry that lost its comment is cut short even when it was the last one announced.
    if (counts.entriesRead < entryCount || counts.lastCommentCut) {
        counts.endedIn = SourceCounts::EndedIn::Entries;
        return false;
    }
    return true;
}

// False when the data ended before the announced projects were all there.
bool readProjects(Store& store, MemoryStream& stream, std::int64_t& projectsRead,
                  SourceCounts& counts, ProgressMeter* progress) {
    std::uint32_t projectCount = 0;
    if (!readUInt32(stream, projectCount)) {
        counts.endedIn = SourceCounts::EndedIn::ProjectCount;
        return false;
    }
    counts.projectsAnnounced = projectCount;
    store.reserveProjects(plausible(projectCount, stream.remaining(), 4));
    std::uint64_t index = 0;
    bool ended = false;
    for (; index < projectCount && stream.remaining() > 0; ++index) {
        reportRead(progress, stream, index);
        std::int32_t captionLength = 0;
        if (!readInt32(stream, captionLength)) {
            ended = true;
            continue;
        }
        // A record with a negative length holds no project; it is no end of the data.
        if (captionLength < 0)
            continue;
        Project project;
        if (captionLength > 0 && !readText(stream, captionLength, project.caption)) {
            ended = true;
            continue;
        }
        store.addProject(project);
        ++projectsRead;
    }
    counts.projectsRead = static_cast<std::uint64_t>(projectsRead);
    if (ended || index < projectCount) {
        counts.endedIn = SourceCounts::EndedIn::Projects;
        return false;
    }
    return true;
}

// The projects an entry names beyond the listed ones exist, captioned by
// their number; the store counts them rather than keeping a caption each.
void generateCaptions(Store& store, std::int64_t projectsRead, std::int32_t highestProject) {
    if (highestProject > projectsRead)
        store.generatedProjectsUpTo = highestProject;
}

} // namespace

SourceReading readVersion1Body(Store& store, MemoryStream& stream, ProgressMeter* progress) {
    store.keepBytes(stream.sharedBytes());
    SourceReading reading;
    SourceCounts& counts = reading.counts;
    // A body of nothing at all (a file of the header alone) announces nothing and lacks nothing.
    if (stream.remaining() == 0)
        return reading;
    std::int64_t projectsRead = 0;
    std::int32_t highestProject = 0;
    try {
        if (readEntries(store, stream, highestProject, counts, progress) &&
            readProjects(store, stream, projectsRead, counts, progress)) {
            std::int32_t defaultProject = 0;
            if (readInt32(stream, defaultProject))
                store.defaultProject = defaultProject;
            else
                counts.endedIn = SourceCounts::EndedIn::DefaultProject;
        }
    } catch (const std::exception&) {
        // Only memory can fail here; what was read up to that point is kept and used.
        reading.recovered = true;
        counts.memoryRanOut = true;
        counts.projectsRead = static_cast<std::uint64_t>(projectsRead);
    }
    generateCaptions(store, projectsRead, highestProject);
    return reading;
}

} // namespace kvconv
