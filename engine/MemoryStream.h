// A growable in-memory byte buffer with a position, as the file formats are
// read and written through it.
#pragma once

#include "KVString.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace kvconv {

class TSourceFile;

// The bytes are held in a text block, so that texts taken from them can share
// them (see Share); writing to shared bytes first copies them.
class TMemoryStream {
public:
    TMemoryStream() = default;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;
    ~TMemoryStream() { Clear(); }

    // Copies the whole file into memory and sets the position to 0.
    // Raises "Cannot open file %s", "Stream read error" or
    // "Out of memory while expanding memory stream".
    void LoadFromFile(const std::string& Path);
    // The same for a file already open, of which Head has already been read.
    void LoadFromFile(TSourceFile& File, std::string_view Head);
    // Replaces the content with the given bytes (position 0).
    void LoadFromBytes(std::string_view Bytes);

    // Copies at most Count bytes from the position and advances it by the
    // number copied, which it returns: 0 at the end and for a negative Count.
    std::int64_t Read(void* Buffer, std::int64_t Count) {
        if (Count <= 0 || Position_ >= Size_)
            return 0;
        const std::int64_t Available = Size_ - Position_;
        const std::int64_t Taken = Count < Available ? Count : Available;
        std::memcpy(Buffer, Data_ + Position_, static_cast<std::size_t>(Taken));
        Position_ += Taken;
        return Taken;
    }
    // Writes Count bytes at the position, growing the buffer as needed.
    void Write(const void* Buffer, std::int64_t Count);
    // Writes the whole content to Path; the file is replaced only once the
    // content stands complete beside it (see TTargetFile).
    void SaveToFile(const std::string& Path) const;

    std::int64_t Position() const { return Position_; }
    void SetPosition(std::int64_t Position) {
        Position_ = Position < 0 ? 0 : (Position > Size_ ? Size_ : Position);
    }
    std::int64_t Size() const { return Size_; }
    std::int64_t Remaining() const { return Position_ < Size_ ? Size_ - Position_ : 0; }
    std::string_view View() const { return {Data_, static_cast<std::size_t>(Size_)}; }
    void Clear();

    // Count bytes from Offset (both within Size()) as a text that shares them.
    TKVString Share(std::size_t Offset, std::size_t Count) const {
        if (Count == 0)
            return {};
        return Block_.Share(Data_ + Offset, Count);
    }

private:
    void Reserve(std::int64_t Capacity);

    // Sharing texts takes references from the block, which changes no byte.
    mutable TKVBlockHolder Block_;
    char* Data_ = nullptr;
    std::int64_t Size_ = 0;
    std::int64_t Capacity_ = 0;
    std::int64_t Position_ = 0;
};

} // namespace kvconv
