#include "LegacyReader.h"

#include "AllocationHook.h"
#include "ByteOrder.h"
#include "FileAccess.h"
#include "Parallel.h"

#include <algorithm>
#include <memory>
#include <new>

namespace kvconv {

namespace {

// A record is decoded where it lies; Comment(Data, Size) gives its comment
// text, copied into a pool where the record's bytes pass, shared where they stay.
template <typename TComment>
void decodeRecord(const unsigned char* record, const TComment& comment, Entry& item) {
    item.startTime = decodeDouble(record);
    item.endTime = decodeDouble(record + 8);
    const unsigned commentLength = record[24];
    if (commentLength > 0)
        item.comment = comment(reinterpret_cast<const char*>(record + 25), commentLength);
}

// Appends an entry for every complete record in Bytes and returns the bytes
// they took. The comments are copied with the others into the pool's blocks,
// as they fill a small part of each record and the record's bytes do not stay.
std::size_t addRecords(Store& store, TextPool& comments, const unsigned char* bytes,
                       std::size_t size) {
    const auto copied = [&comments](const char* data, std::size_t count) {
        return comments.add({data, count});
    };
    std::size_t position = 0;
    for (; size - position >= kLegacyRecordSize; position += kLegacyRecordSize) {
        Entry item;
        decodeRecord(bytes + position, copied, item);
        store.addListItem(std::move(item));
    }
    return position;
}

// Appends an entry for every complete record of a file mapped whole into
// Mapped. The entries are made in place, in parts decoded by as many threads
// as pay off; their comments share the mapped bytes, which spares copying
// them into fresh memory that the system would first have to clear.
void addAllRecords(Store& store, TextBlock& Mapped) {
    constexpr std::size_t kRecordsPerPart = 32768;
    const auto* const Bytes = reinterpret_cast<const unsigned char*>(Mapped.bytes());
    const std::size_t records = Mapped.capacity() / static_cast<std::size_t>(kLegacyRecordSize);
    // As the list's own growth would be: refused where the memory left cannot back it.
    allocationPoint();
    Entry* const Room = store.spareItems(records);
    if (Room == nullptr)
        throw std::bad_alloc();
    const std::size_t Parts = threadsFor(records, kRecordsPerPart);
    runInParallel(Parts, [&](std::size_t part) {
        BlockHolder comments;
        Mapped.acquire();
        comments.hold(&Mapped);
        const auto shared = [&comments](const char* data, std::size_t count) {
            return comments.share(data, count);
        };
        const std::size_t end = records * (part + 1) / Parts;
        for (std::size_t index = records * part / Parts; index < end; ++index) {
            Entry* const item = ::new (static_cast<void*>(Room + index)) Entry;
            decodeRecord(Bytes + index * static_cast<std::size_t>(kLegacyRecordSize), shared,
                         *item);
        }
    });
    store.adoptBuiltItems(records);
}

} // namespace

bool streamAtEnd(const MemoryStream& stream) { return stream.position() >= stream.size(); }

bool loadLegacyFile(Store& store, const std::string& path) {
    store.reset();
    SourceFile file(path);
    return loadLegacyFile(store, file, {});
}

bool loadLegacyFile(Store& store, SourceFile& file, std::string_view head) {
    store.reset();
    // A large file is decoded where the system keeps it, without a copy; the
    // mapping lasts as long as the comments that share it. The list's room
    // is reserved there for the records mapped.
    if (TextBlock* const mapped = file.mapWhole(head)) {
        const std::unique_ptr<TextBlock, void (*)(TextBlock*)> held(
            mapped, [](TextBlock* block) { block->release(); });
        addAllRecords(store, *mapped);
        return true;
    }
    // The file passes through blocks of whole records, read ahead on a
    // thread of their own while the block before is decoded: it is never
    // all in memory at once, and each block is still in the processor's
    // cache when it is decoded. A cut-off last record is ignored.
    constexpr auto kBlockSize = static_cast<std::size_t>(kLegacyRecordSize) * 4096;
    store.reserveItems(std::max<std::uint64_t>(file.size(), head.size()) / kLegacyRecordSize);
    BlockReadAhead blocks(file, head, kBlockSize);
    TextPool comments;
    for (;;) {
        const std::string_view block = blocks.next();
        if (block.empty())
            break;
        addRecords(store, comments, reinterpret_cast<const unsigned char*>(block.data()),
                   block.size());
    }
    return true;
}

bool loadLegacyFile(Store& store, MemoryStream& stream) {
    store.reset();
    stream.setPosition(0);
    store.reserveItems(static_cast<std::uint64_t>(stream.size()) / kLegacyRecordSize);
    TextPool comments;
    const auto* const bytes = reinterpret_cast<const unsigned char*>(stream.view().data());
    addRecords(store, comments, bytes, static_cast<std::size_t>(stream.size()));
    stream.setPosition(stream.size());
    return true;
}

} // namespace kvconv
