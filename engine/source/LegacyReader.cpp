#include "source/LegacyReader.h"

#include "base/ProgressMeter.h"
#include "source/ByteOrder.h"
#include "source/SourceFile.h"
#include "system/AllocationFailure.h"
#include "system/MemoryBudget.h"
#include "system/Parallel.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace kvconv {

namespace {

constexpr auto kRecordSize = static_cast<std::size_t>(kLegacyRecordSize);

// A record holds its times, then at byte 24 the comment's length and the comment.
Entry decodeRecord(const unsigned char* record) {
    Entry entry;
    entry.startTime = decodeDouble(record);
    entry.endTime = decodeDouble(record + 8);
    entry.comment = {reinterpret_cast<const char*>(record + 25), record[24]};
    return entry;
}

} // namespace

SourceReading loadLegacyFile(Store& store, SourceFile& file, std::string_view head,
                             ProgressMeter* progress) {
    store.clear();
    SourceReading reading;
    SourceCounts& counts = reading.counts;
    // The format announces no count: only a short last record shows that the data was cut.
    const auto noteLeftOver = [&counts, &store](std::uint64_t bytes) {
        counts.entriesRead = store.entries.size();
        counts.bytesOfLastRecord = bytes;
        if (bytes != 0)
            counts.endedIn = SourceCounts::EndedIn::LegacyRecord;
    };
    // A large file is decoded where the system keeps it, and the comments
    // view it there; the store keeps the mapping as long as they do.
    if (const std::shared_ptr<const char> mapped = file.mapWhole(head)) {
        store.keepBytes(mapped);
        const auto* const bytes = reinterpret_cast<const unsigned char*>(mapped.get());
        const std::size_t records = static_cast<std::size_t>(file.size()) / kRecordSize;
        // The list's growth would be refused the same way, only later.
        allocationPoint();
        if (!fitsInAvailableMemory(records * sizeof(Entry)))
            throw std::bad_alloc();
        store.reserveEntries(records);
        store.entries.resize(records);
        // The records are decoded in parts, one per processor, each filling its own share of the
        // list. Measured: with one thread a conversion of a million records takes 8 % longer.
        constexpr std::size_t kRecordsPerPart = 32768;
        const std::size_t parts = threadsFor(records, kRecordsPerPart);
        // A stop is looked for in every part, on its own thread, every so many records.
        constexpr std::size_t kRecordsPerCheck = 16384;
        parallelFor(parts, [&](std::size_t part) {
            const std::size_t end = records * (part + 1) / parts;
            for (std::size_t index = records * part / parts; index < end; ++index) {
                if (progress != nullptr && index % kRecordsPerCheck == 0)
                    progress->checkStop();
                store.entries[index] = decodeRecord(bytes + index * kRecordSize);
            }
        });
        if (progress != nullptr)
            progress->sourceRead(file.size(), file.size());
        noteLeftOver(file.size() % kRecordSize);
        return reading;
    }
    // Otherwise the file passes through a buffer of whole records, never all
    // in memory at once; the comments are copied into the store.
    store.reserveEntries(std::max<std::uint64_t>(file.size(), head.size()) / kRecordSize);
    constexpr std::size_t kBufferRecords = 4096;
    const std::unique_ptr<char[]> buffer(new char[kBufferRecords * kRecordSize]);
    std::memcpy(buffer.get(), head.data(), head.size());
    std::size_t filled = head.size();
    std::uint64_t bytesRead = 0;
    for (;;) {
        if (progress != nullptr)
            progress->sourceRead(bytesRead, file.size());
        filled += file.read(buffer.get() + filled, kBufferRecords * kRecordSize - filled);
        bytesRead += filled;
        const auto* const bytes = reinterpret_cast<const unsigned char*>(buffer.get());
        std::size_t offset = 0;
        for (; filled - offset >= kRecordSize; offset += kRecordSize) {
            Entry entry = decodeRecord(bytes + offset);
            entry.comment = store.keepText(entry.comment);
            store.addEntry(std::move(entry));
        }
        if (filled < kBufferRecords * kRecordSize) {
            noteLeftOver(filled - offset);
            return reading;
        }
        filled = 0;
    }
}

} // namespace kvconv
