#include "KVString.h"

#include "AllocationHook.h"
#include "MemoryPages.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kvconv {

TKVTextBlock* TKVTextBlock::Create(std::size_t Capacity) {
    AllocationPoint();
    if (Capacity > SIZE_MAX - sizeof(TKVTextBlock))
        throw std::bad_alloc();
    void* const Memory = ::operator new(sizeof(TKVTextBlock) + Capacity);
    return new (Memory)
        TKVTextBlock(static_cast<char*>(Memory) + sizeof(TKVTextBlock), Capacity, nullptr);
}

TKVTextBlock* TKVTextBlock::Wrap(char* Bytes, std::size_t Size, TFree Free) {
    try {
        return new (::operator new(sizeof(TKVTextBlock))) TKVTextBlock(Bytes, Size, Free);
    } catch (...) {
        Free(Bytes, Size);
        throw;
    }
}

void TKVTextBlock::Release(std::size_t Count) {
    if (References.fetch_sub(Count, std::memory_order_acq_rel) == Count) {
        if (Free_ != nullptr)
            Free_(Bytes_, Capacity_);
        this->~TKVTextBlock();
        ::operator delete(this);
    }
}

void TKVString::Assign(const char* Text, std::size_t Count) {
    if (Count == 0)
        return;
    TKVTextBlock* const Block = TKVTextBlock::Create(Count);
    std::memcpy(Block->Bytes(), Text, Count);
    Data_ = Block->Bytes();
    Size_ = Count;
    Block_ = Block;
}

void TKVString::assign(const char* Text, std::size_t Count) {
    TKVString Fresh;
    Fresh.Assign(Text, Count);
    Swap(Fresh);
}

void TKVString::assign(std::size_t Count, char Filler) {
    TKVString Fresh;
    if (Count > 0) {
        Fresh.Block_ = TKVTextBlock::Create(Count);
        std::memset(Fresh.Block_->Bytes(), Filler, Count);
        Fresh.Data_ = Fresh.Block_->Bytes();
        Fresh.Size_ = Count;
    }
    Swap(Fresh);
}

void TKVString::resize(std::size_t Count) {
    if (Count <= Size_) {
        // Fewer bytes of the same ones: nothing shared changes.
        Size_ = Count;
        if (Count == 0)
            clear();
        return;
    }
    TKVString Fresh;
    Fresh.Block_ = TKVTextBlock::Create(Count);
    std::memcpy(Fresh.Block_->Bytes(), Data_, Size_);
    std::memset(Fresh.Block_->Bytes() + Size_, 0, Count - Size_);
    Fresh.Data_ = Fresh.Block_->Bytes();
    Fresh.Size_ = Count;
    Swap(Fresh);
}

char* TKVString::MakeOwn() {
    if (Block_ != nullptr && Block_->IsShared()) {
        TKVString Own;
        Own.Assign(Data_, Size_);
        Swap(Own);
    }
    return const_cast<char*>(Data_);
}

TKVString TKVTextPool::Add(std::string_view Text) {
    if (Text.empty())
        return {};
    if (Block.Get() == nullptr || Block.Get()->Capacity() - Used < Text.size()) {
        // A text larger than a block gets one of its own.
        TKVTextBlock* const Fresh = TKVTextBlock::Create(std::max(NextBlockSize, Text.size()));
        AdviseLargePages(Fresh->Bytes(), Fresh->Capacity());
        NextBlockSize = std::min(2 * NextBlockSize, KLargestBlockSize);
        Block.Hold(Fresh);
        Used = 0;
    }
    char* const Place = Block.Get()->Bytes() + Used;
    std::memcpy(Place, Text.data(), Text.size());
    Used += Text.size();
    return Block.Share(Place, Text.size());
}

} // namespace kvconv
