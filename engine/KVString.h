// The store's string values. A text read from a source shares the bytes that
// were loaded from it instead of being copied out entry by entry, and a copy
// of a text shares its bytes too; changing a text through its own functions
// first gives it bytes of its own, so every copy stays independent.
#pragma once

#include <atomic>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace kvconv {

// Bytes that any number of texts (and a memory stream) may share; the last
// one to let go releases them. Counted atomically, as the writer reads the
// store from more than one thread.
class TKVTextBlock {
public:
    // Raises std::bad_alloc (through an allocation point) when memory is short.
    static TKVTextBlock* Create(std::size_t Capacity);
    // Bytes that something else provides and that are only read (a file
    // mapped into memory); Free gives them back when the last holder lets go.
    using TFree = void (*)(char* Bytes, std::size_t Size) noexcept;
    static TKVTextBlock* Wrap(char* Bytes, std::size_t Size, TFree Free);

    char* Bytes() { return Bytes_; }
    std::size_t Capacity() const { return Capacity_; }

    void Acquire(std::size_t Count = 1) { References.fetch_add(Count, std::memory_order_relaxed); }
    void Release(std::size_t Count = 1);
    // False only for bytes of the heap that one holder alone sees and may change.
    bool IsShared() const {
        return Free_ != nullptr || References.load(std::memory_order_acquire) != 1;
    }

private:
    TKVTextBlock(char* Bytes, std::size_t Capacity, TFree Free)
        : Bytes_(Bytes), Capacity_(Capacity), Free_(Free) {}

    std::atomic<std::size_t> References{1};
    char* Bytes_;
    std::size_t Capacity_;
    TFree Free_;
};

class TKVString {
public:
    TKVString() noexcept = default;
    TKVString(std::string_view Text) { Assign(Text.data(), Text.size()); }
    TKVString(const std::string& Text) : TKVString(std::string_view(Text)) {}
    TKVString(const char* Text) : TKVString(std::string_view(Text)) {}
    // Size bytes at Data inside Block, shared rather than copied.
    TKVString(TKVTextBlock& Block, const char* Data, std::size_t Size) noexcept
        : TKVString(Adopt(Block, Data, Size)) {
        Block.Acquire();
    }
    // The same, taking over a reference to Block that the caller has acquired.
    static TKVString Adopt(TKVTextBlock& Block, const char* Data, std::size_t Size) noexcept {
        TKVString Text;
        Text.Data_ = Data;
        Text.Size_ = Size;
        Text.Block_ = &Block;
        return Text;
    }

    TKVString(const TKVString& Other) noexcept
        : Data_(Other.Data_), Size_(Other.Size_), Block_(Other.Block_) {
        if (Block_ != nullptr)
            Block_->Acquire();
    }
    TKVString(TKVString&& Other) noexcept
        : Data_(Other.Data_), Size_(Other.Size_), Block_(Other.Block_) {
        Other.Data_ = "";
        Other.Size_ = 0;
        Other.Block_ = nullptr;
    }
    TKVString& operator=(const TKVString& Other) noexcept {
        TKVString Copy(Other);
        Swap(Copy);
        return *this;
    }
    TKVString& operator=(TKVString&& Other) noexcept {
        TKVString Taken(std::move(Other));
        Swap(Taken);
        return *this;
    }
    TKVString& operator=(std::string_view Text) {
        assign(Text.data(), Text.size());
        return *this;
    }
    TKVString& operator=(const std::string& Text) { return *this = std::string_view(Text); }
    TKVString& operator=(const char* Text) { return *this = std::string_view(Text); }
    ~TKVString() {
        if (Block_ != nullptr)
            Block_->Release();
    }

    const char* data() const noexcept { return Data_; }
    std::size_t size() const noexcept { return Size_; }
    bool empty() const noexcept { return Size_ == 0; }
    const char* begin() const noexcept { return Data_; }
    const char* end() const noexcept { return Data_ + Size_; }
    operator std::string_view() const noexcept { return {Data_, Size_}; }
    std::string str() const { return {Data_, Size_}; }

    // Writable bytes: shared ones are copied first.
    char* begin() { return MakeOwn(); }
    char* end() { return MakeOwn() + Size_; }

    void assign(const char* Text, std::size_t Count);
    void assign(std::size_t Count, char Filler);
    // Bytes added at the end are zero.
    void resize(std::size_t Count);
    void clear() noexcept { *this = TKVString(); }

    friend bool operator==(const TKVString& Left, const TKVString& Right) noexcept {
        return std::string_view(Left) == std::string_view(Right);
    }
    friend bool operator==(const TKVString& Left, std::string_view Right) noexcept {
        return std::string_view(Left) == Right;
    }
    friend bool operator==(const TKVString& Left, const std::string& Right) noexcept {
        return std::string_view(Left) == std::string_view(Right);
    }
    friend bool operator==(const TKVString& Left, const char* Right) noexcept {
        return std::string_view(Left) == std::string_view(Right);
    }
    friend std::ostream& operator<<(std::ostream& Out, const TKVString& Text) {
        return Out << std::string_view(Text);
    }

private:
    void Swap(TKVString& Other) noexcept {
        std::swap(Data_, Other.Data_);
        std::swap(Size_, Other.Size_);
        std::swap(Block_, Other.Block_);
    }
    void Assign(const char* Text, std::size_t Count);
    char* MakeOwn();

    const char* Data_ = "";
    std::size_t Size_ = 0;
    TKVTextBlock* Block_ = nullptr;
};

// One holder's reference to a block, from which it hands out texts that
// share the block's bytes. A reader hands out a text per entry, a million in
// a row: references for them are taken from the block in batches rather than
// one atomic step at a time.
class TKVBlockHolder {
public:
    TKVBlockHolder() = default;
    TKVBlockHolder(const TKVBlockHolder&) = delete;
    TKVBlockHolder& operator=(const TKVBlockHolder&) = delete;
    ~TKVBlockHolder() { Hold(nullptr); }

    // Holds Block, taking over the one reference to it that the caller had,
    // and lets go of the block held before.
    void Hold(TKVTextBlock* Block) noexcept {
        if (Block_ != nullptr)
            Block_->Release(1 + SpareReferences);
        Block_ = Block;
        SpareReferences = 0;
    }
    TKVTextBlock* Get() const noexcept { return Block_; }

    // Size bytes at Data inside the held block.
    TKVString Share(const char* Data, std::size_t Size) {
        if (SpareReferences == 0) {
            Block_->Acquire(KReferenceBatch);
            SpareReferences = KReferenceBatch;
        }
        --SpareReferences;
        return TKVString::Adopt(*Block_, Data, Size);
    }

private:
    static constexpr std::size_t KReferenceBatch = 4096;

    TKVTextBlock* Block_ = nullptr;
    std::size_t SpareReferences = 0;
};

// Puts many short texts one after another into large shared blocks, so that
// a million generated captions or comments cost a handful of allocations.
class TKVTextPool {
public:
    TKVString Add(std::string_view Text);

private:
    // Blocks grow from small to large, so that a few texts take little memory
    // and a million of them few blocks, each backed by large pages.
    static constexpr std::size_t KFirstBlockSize = std::size_t(1) << 16;
    static constexpr std::size_t KLargestBlockSize = std::size_t(8) << 20;

    TKVBlockHolder Block;
    std::size_t Used = 0;
    std::size_t NextBlockSize = KFirstBlockSize;
};

} // namespace kvconv
