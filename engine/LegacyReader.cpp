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
void DecodeRecord(const unsigned char* Record, const TComment& Comment, TKVListItem& Item) {
    Item.StartTime = DecodeDouble(Record);
    Item.EndTime = DecodeDouble(Record + 8);
    const unsigned CommentLength = Record[24];
    if (CommentLength > 0)
        Item.Comment = Comment(reinterpret_cast<const char*>(Record + 25), CommentLength);
}

// Appends an entry for every complete record in Bytes and returns the bytes
// they took. The comments are copied with the others into the pool's blocks,
// as they fill a small part of each record and the record's bytes do not stay.
std::size_t AddRecords(TKVStore& Store, TKVTextPool& Comments, const unsigned char* Bytes,
                       std::size_t Size) {
    const auto Copied = [&Comments](const char* Data, std::size_t Count) {
        return Comments.Add({Data, Count});
    };
    std::size_t Position = 0;
    for (; Size - Position >= KLegacyRecordSize; Position += KLegacyRecordSize) {
        TKVListItem Item;
        DecodeRecord(Bytes + Position, Copied, Item);
        Store.AddListItem(std::move(Item));
    }
    return Position;
}

// Appends an entry for every complete record of a file mapped whole into
// Mapped. The entries are made in place, in parts decoded by as many threads
// as pay off; their comments share the mapped bytes, which spares copying
// them into fresh memory that the system would first have to clear.
void AddAllRecords(TKVStore& Store, TKVTextBlock& Mapped) {
    constexpr std::size_t KRecordsPerPart = 32768;
    const auto* const Bytes = reinterpret_cast<const unsigned char*>(Mapped.Bytes());
    const std::size_t Records = Mapped.Capacity() / static_cast<std::size_t>(KLegacyRecordSize);
    // As the list's own growth would be: refused where the memory left cannot back it.
    AllocationPoint();
    TKVListItem* const Room = Store.SpareItems(Records);
    if (Room == nullptr)
        throw std::bad_alloc();
    const std::size_t Parts = ThreadsFor(Records, KRecordsPerPart);
    RunInParallel(Parts, [&](std::size_t Part) {
        TKVBlockHolder Comments;
        Mapped.Acquire();
        Comments.Hold(&Mapped);
        const auto Shared = [&Comments](const char* Data, std::size_t Count) {
            return Comments.Share(Data, Count);
        };
        const std::size_t End = Records * (Part + 1) / Parts;
        for (std::size_t Index = Records * Part / Parts; Index < End; ++Index) {
            TKVListItem* const Item = ::new (static_cast<void*>(Room + Index)) TKVListItem;
            DecodeRecord(Bytes + Index * static_cast<std::size_t>(KLegacyRecordSize), Shared,
                         *Item);
        }
    });
    Store.AdoptBuiltItems(Records);
}

} // namespace

bool StreamAtEnd(const TMemoryStream& Stream) { return Stream.Position() >= Stream.Size(); }

bool LoadLegacyFile(TKVStore& Store, const std::string& Path) {
    Store.Reset();
    TSourceFile File(Path);
    return LoadLegacyFile(Store, File, {});
}

bool LoadLegacyFile(TKVStore& Store, TSourceFile& File, std::string_view Head) {
    Store.Reset();
    // A large file is decoded where the system keeps it, without a copy; the
    // mapping lasts as long as the comments that share it. The list's room
    // is reserved there for the records mapped.
    if (TKVTextBlock* const Mapped = File.MapWhole(Head)) {
        const std::unique_ptr<TKVTextBlock, void (*)(TKVTextBlock*)> Held(
            Mapped, [](TKVTextBlock* Block) { Block->Release(); });
        AddAllRecords(Store, *Mapped);
        return true;
    }
    // The file passes through blocks of whole records, read ahead on a
    // thread of their own while the block before is decoded: it is never
    // all in memory at once, and each block is still in the processor's
    // cache when it is decoded. A cut-off last record is ignored.
    constexpr auto KBlockSize = static_cast<std::size_t>(KLegacyRecordSize) * 4096;
    Store.ReserveItems(std::max<std::uint64_t>(File.Size(), Head.size()) / KLegacyRecordSize);
    TReadAhead Blocks(File, Head, KBlockSize);
    TKVTextPool Comments;
    for (;;) {
        const std::string_view Block = Blocks.Next();
        if (Block.empty())
            break;
        AddRecords(Store, Comments, reinterpret_cast<const unsigned char*>(Block.data()),
                   Block.size());
    }
    return true;
}

bool LoadLegacyFile(TKVStore& Store, TMemoryStream& Stream) {
    Store.Reset();
    Stream.SetPosition(0);
    Store.ReserveItems(static_cast<std::uint64_t>(Stream.Size()) / KLegacyRecordSize);
    TKVTextPool Comments;
    const auto* const Bytes = reinterpret_cast<const unsigned char*>(Stream.View().data());
    AddRecords(Store, Comments, Bytes, static_cast<std::size_t>(Stream.Size()));
    Stream.SetPosition(Stream.Size());
    return true;
}

} // namespace kvconv
