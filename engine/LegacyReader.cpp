#include "LegacyReader.h"

#include "AllocationHook.h"
#include "ByteOrder.h"

#include <exception>

namespace kvconv {

bool StreamAtEnd(const TMemoryStream& Stream) { return Stream.Position() >= Stream.Size(); }

bool LoadLegacyFile(TKVStore& Store, const std::string& Path) {
    Store.Reset();
    TMemoryStream Stream;
    Stream.LoadFromFile(Path);
    return LoadLegacyFile(Store, Stream);
}

bool LoadLegacyFile(TKVStore& Store, TMemoryStream& Stream) {
    Store.Reset();
    Stream.SetPosition(0);
    try {
        Store.ItemList.reserve(static_cast<std::size_t>(Stream.Size() / KLegacyRecordSize));
        AdviseLargePages(Store.ItemList.data(), Store.ItemList.capacity() * sizeof(TKVListItem));
    } catch (const std::exception&) {
        // Only a head start; the list grows as usual without it.
    }
    // Records are decoded where they lie in the loaded bytes: copying each
    // out first would move the whole file once more. A cut-off last record
    // is consumed and ignored.
    const auto* const Bytes = reinterpret_cast<const unsigned char*>(Stream.View().data());
    const auto Size = static_cast<std::size_t>(Stream.Size());
    std::size_t Position = 0;
    try {
        for (; Size - Position >= KLegacyRecordSize; Position += KLegacyRecordSize) {
            const unsigned char* const Record = Bytes + Position;
            TKVListItem Item;
            Item.StartTime = DecodeDouble(Record);
            Item.EndTime = DecodeDouble(Record + 8);
            const unsigned CommentLength = Record[24];
            if (CommentLength > 0) {
                AllocationPoint();
                Item.Comment.assign(reinterpret_cast<const char*>(Record + 25), CommentLength);
            }
            Store.AddListItem(std::move(Item));
        }
    } catch (...) {
        Stream.SetPosition(static_cast<std::int64_t>(Position));
        throw;
    }
    Stream.SetPosition(Stream.Size());
    return true;
}

} // namespace kvconv
