#include "Version1Reader.h"

#include "AllocationHook.h"
#include "ByteOrder.h"
#include "MemoryPages.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <new>

namespace kvconv {

namespace {

constexpr std::int64_t kEntryFixedSize = 24;
// How far ahead of the entry at hand the loaded bytes are fetched.
constexpr std::size_t kReadAhead = 2048;
// How many entries ahead of the one appended the list is fetched for writing.
constexpr std::size_t kWriteAhead = 16;
// What one generated caption may cost: its record and text in the project
// list, its share of the writer's grouping and its element in the document.
constexpr std::uint64_t kBytesPerGeneratedCaption = 128;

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

// Takes a text of Length (> 0) bytes at Position; the text shares the loaded
// bytes. A length that claims more than the data still holds is cut-off data,
// not a reason to reserve it: the rest is consumed and false tells that no
// text arrived.
bool takeText(const MemoryStream& stream, std::size_t size, std::size_t& position,
              std::int32_t length, SharedText& text) {
    if (static_cast<std::size_t>(length) > size - position) {
        position = size;
        return false;
    }
    text = stream.share(position, static_cast<std::size_t>(length));
    position += static_cast<std::size_t>(length);
    return true;
}

bool readText(MemoryStream& stream, std::int32_t length, SharedText& text) {
    auto position = static_cast<std::size_t>(stream.position());
    const bool taken =
        takeText(stream, static_cast<std::size_t>(stream.size()), position, length, text);
    stream.setPosition(static_cast<std::int64_t>(position));
    return taken;
}

// The counts are not trusted beyond what the remaining data can hold.
std::uint64_t plausible(std::uint64_t count, std::int64_t remaining, std::int64_t smallestRecord) {
    return std::min<std::uint64_t>(count, static_cast<std::uint64_t>(remaining / smallestRecord));
}

void readEntries(Store& store, MemoryStream& stream, std::int32_t& highestProject) {
    std::uint32_t entryCount = 0;
    if (!readUInt32(stream, entryCount))
        return;
    store.reserveItems(plausible(entryCount, stream.remaining(), kEntryFixedSize + 4));
    const PageBacking prefault(store.itemList.data() + store.itemList.size(),
                               (store.itemList.capacity() - store.itemList.size()) * sizeof(Entry));
    // Entries are decoded where they lie in the loaded bytes, which saves
    // copying each one out first; the stream's position follows at the end.
    const auto* const bytes = reinterpret_cast<const unsigned char*>(stream.view().data());
    const auto size = static_cast<std::size_t>(stream.size());
    auto position = static_cast<std::size_t>(stream.position());
    try {
        for (std::uint64_t index = 0; index < entryCount && position < size; ++index) {
            // A cut-off entry ends the data.
            if (size - position < kEntryFixedSize) {
                position = size;
                break;
            }
            // The entries come one after another, each a few dozen bytes:
            // fetching well ahead keeps the reading from waiting at the start
            // of every page.
            if (size - position > kReadAhead)
                __builtin_prefetch(bytes + position + kReadAhead);
            const unsigned char* const fixed = bytes + position;
            position += kEntryFixedSize;
            Entry item;
            item.startTime = decodeDouble(fixed);
            item.endTime = decodeDouble(fixed + 8);
            item.project = decodeInt32(fixed + 16);
            std::copy(fixed + 20, fixed + 24, item.extra.begin());
            // Counted before the comment, so that an entry whose comment fails still gets its
            // project.
            highestProject = std::max(highestProject, item.project);
            if (size - position < 4) {
                position = size;
            } else {
                const std::int32_t commentLength = decodeInt32(bytes + position);
                position += 4;
                if (commentLength > 0)
                    takeText(stream, size, position, commentLength, item.comment);
            }
            store.addListItem(std::move(item));
            // The list's next places are fetched for writing ahead as well,
            // so that appending does not wait for each of their cache lines.
            if (store.itemList.capacity() - store.itemList.size() > kWriteAhead)
                __builtin_prefetch(store.itemList.data() + store.itemList.size() + kWriteAhead, 1);
        }
    } catch (...) {
        stream.setPosition(static_cast<std::int64_t>(position));
        throw;
    }
    stream.setPosition(static_cast<std::int64_t>(position));
}

void readProjects(Store& store, MemoryStream& stream, std::int64_t& projectsRead) {
    std::uint32_t projectCount = 0;
    if (!readUInt32(stream, projectCount))
        return;
    store.reserveProjects(plausible(projectCount, stream.remaining(), 4));
    for (std::uint64_t index = 0; index < projectCount; ++index) {
        if (stream.remaining() == 0)
            break;
        std::int32_t captionLength = 0;
        if (!readInt32(stream, captionLength) || captionLength < 0)
            continue;
        Project project;
        if (captionLength > 0 && !readText(stream, captionLength, project.caption))
            continue;
        store.addProject(std::move(project));
        ++projectsRead;
    }
}

void generateCaptions(Store& store, std::int64_t projectsRead, std::int32_t highestProject) {
    if (highestProject <= projectsRead)
        return;
    const auto missing = static_cast<std::uint64_t>(highestProject - projectsRead);
    // Up to 2^31 captions may be asked for. Where they and the document made
    // from them cannot fit, say so now rather than let the system kill the process.
    if (missing > availableMemoryBytes() / kBytesPerGeneratedCaption)
        throw std::bad_alloc();
    allocationPoint();
    store.projectList.reserve(store.projectList.size() + missing);
    adviseLargePages(store.projectList.data(), store.projectList.capacity() * sizeof(Project));
    // Up to 2^31 captions: each is put together in one buffer and kept with
    // the others in a few large blocks rather than allocated one by one.
    TextPool pool;
    char caption[32] = "Project ";
    constexpr std::size_t kPrefixLength = 8;
    for (std::int64_t number = projectsRead + 1; number <= highestProject; ++number) {
        char* const end =
            std::to_chars(caption + kPrefixLength, caption + sizeof caption, number).ptr;
        store.addProject(Project{pool.add({caption, static_cast<std::size_t>(end - caption)})});
    }
}

} // namespace

void readVersion1Body(Store& store, Notifier& notifier, MemoryStream& stream) {
    std::int64_t projectsRead = 0;
    std::int32_t highestProject = 0;
    try {
        readEntries(store, stream, highestProject);
        readProjects(store, stream, projectsRead);
        std::int32_t defaultProject = 0;
        if (readInt32(stream, defaultProject))
            store.defaultProject = defaultProject;
    } catch (const std::exception&) {
        // Only memory can fail here; what was read up to that point is kept and used.
        notifier.showMessage(MessageKind::Recovery, kTextRecovery);
    }
    generateCaptions(store, projectsRead, highestProject);
}

} // namespace kvconv
