#include "MemoryStream.h"

#include "AllocationHook.h"
#include "FileAccess.h"
#include "KVError.h"
#include "MemoryPages.h"

#include <cstdint>
#include <new>

namespace kvconv {

void TMemoryStream::Reserve(std::int64_t Capacity) {
    // Bytes that texts share are never written over: the stream moves to bytes of its own.
    const bool Shared = Block_.Get() != nullptr && Block_.Get()->IsShared();
    if (Capacity <= Capacity_ && !Shared)
        return;
    if (Capacity < Capacity_)
        Capacity = Capacity_;
    try {
        if (static_cast<std::uint64_t>(Capacity) > SIZE_MAX)
            throw std::bad_alloc();
        // An allocation the machine cannot back would be granted on credit and
        // end with the process killed (an endless source such as a device
        // does that); refuse it while the user can still be told.
        if (!FitsInAvailableMemory(static_cast<std::uint64_t>(Capacity)))
            throw std::bad_alloc();
        TKVTextBlock* const Grown = TKVTextBlock::Create(static_cast<std::size_t>(Capacity));
        AdviseLargePages(Grown->Bytes(), static_cast<std::size_t>(Capacity));
        if (Size_ > 0)
            std::memcpy(Grown->Bytes(), Data_, static_cast<std::size_t>(Size_));
        Block_.Hold(Grown);
        Data_ = Grown->Bytes();
        Capacity_ = Capacity;
    } catch (const std::bad_alloc&) {
        throw TKVError(KTextOutOfMemoryExpanding);
    }
}

void TMemoryStream::Clear() {
    Block_.Hold(nullptr);
    Data_ = nullptr;
    Size_ = Capacity_ = Position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& Path) {
    TSourceFile File(Path);
    LoadFromFile(File, {});
}

void TMemoryStream::LoadFromFile(TSourceFile& File, std::string_view Head) {
    Clear();
    // A large file is used where the system keeps it rather than copied.
    if (TKVTextBlock* const Mapped = File.MapWhole(Head)) {
        Block_.Hold(Mapped);
        Data_ = Mapped->Bytes();
        Size_ = Capacity_ = static_cast<std::int64_t>(Mapped->Capacity());
        return;
    }
    const std::uint64_t Size = File.Size();
    const std::uint64_t Expected = Size > Head.size() ? Size - Head.size() : 0;
    if (Expected > static_cast<std::uint64_t>(INT64_MAX) - Head.size())
        throw TKVError(KTextOutOfMemoryExpanding);
    Reserve(static_cast<std::int64_t>(Head.size() + Expected));
    Write(Head.data(), static_cast<std::int64_t>(Head.size()));
    if (Expected > 0) {
        const std::size_t Got = File.ReadLarge(Data_ + Size_, static_cast<std::size_t>(Expected));
        Size_ += static_cast<std::int64_t>(Got);
        // A file that shrinks while it is read cannot be read completely.
        if (Got != Expected)
            throw TKVError(KTextStreamReadError);
    }
    // Whatever lies beyond the size seen at opening (a growing file, a pipe) is read too.
    char Chunk[16384];
    for (;;) {
        const std::size_t Got = File.Read(Chunk, sizeof Chunk);
        if (Got == 0)
            break;
        Position_ = Size_;
        Write(Chunk, static_cast<std::int64_t>(Got));
    }
    Position_ = 0;
}

void TMemoryStream::LoadFromBytes(std::string_view Bytes) {
    Clear();
    Write(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
    Position_ = 0;
}

void TMemoryStream::Write(const void* Buffer, std::int64_t Count) {
    if (Count <= 0)
        return;
    const std::int64_t End = Position_ + Count;
    if (End > Capacity_)
        Reserve(End > Capacity_ * 2 ? End : Capacity_ * 2);
    else if (Block_.Get()->IsShared())
        Reserve(Capacity_);
    std::memcpy(Data_ + Position_, Buffer, static_cast<std::size_t>(Count));
    Position_ = End;
    if (End > Size_)
        Size_ = End;
}

void TMemoryStream::SaveToFile(const std::string& Path) const {
    TTargetFile File(Path);
    File.Write(Data_, static_cast<std::size_t>(Size_));
    File.Commit();
}

} // namespace kvconv
