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
class TextBlock {
public:
    // Raises std::bad_alloc (through an allocation point) when memory is short.
    static TextBlock* create(std::size_t capacity);
    // Bytes that something else provides and that are only read (a file
    // mapped into memory); Free gives them back when the last holder lets go.
    using Free = void (*)(char* bytes, std::size_t size) noexcept;
    static TextBlock* wrap(char* bytes, std::size_t size, Free free);

    char* bytes() { return m_bytes; }
    std::size_t capacity() const { return m_capacity; }

    void acquire(std::size_t count = 1) {
        m_references.fetch_add(count, std::memory_order_relaxed);
    }
    void release(std::size_t count = 1);
    // False only for bytes of the heap that one holder alone sees and may change.
    bool isShared() const {
        return m_free != nullptr || m_references.load(std::memory_order_acquire) != 1;
    }

private:
    TextBlock(char* bytes, std::size_t capacity, Free free)
        : m_bytes(bytes), m_capacity(capacity), m_free(free) {}

    std::atomic<std::size_t> m_references{1};
    char* m_bytes;
    std::size_t m_capacity;
    Free m_free;
};

class SharedText {
public:
    SharedText() noexcept = default;
    SharedText(std::string_view text) { assignFresh(text.data(), text.size()); }
    SharedText(const std::string& text) : SharedText(std::string_view(text)) {}
    SharedText(const char* text) : SharedText(std::string_view(text)) {}
    // Size bytes at Data inside Block, shared rather than copied.
    SharedText(TextBlock& block, const char* data, std::size_t size) noexcept
        : SharedText(adopt(block, data, size)) {
        block.acquire();
    }
    // The same, taking over a reference to Block that the caller has acquired.
    static SharedText adopt(TextBlock& block, const char* data, std::size_t size) noexcept {
        SharedText text;
        text.m_data = data;
        text.m_size = size;
        text.m_block = &block;
        return text;
    }

    SharedText(const SharedText& other) noexcept
        : m_data(other.m_data), m_size(other.m_size), m_block(other.m_block) {
        if (m_block != nullptr)
            m_block->acquire();
    }
    SharedText(SharedText&& other) noexcept
        : m_data(other.m_data), m_size(other.m_size), m_block(other.m_block) {
        other.m_data = "";
        other.m_size = 0;
        other.m_block = nullptr;
    }
    SharedText& operator=(const SharedText& other) noexcept {
        SharedText copy(other);
        swap(copy);
        return *this;
    }
    SharedText& operator=(SharedText&& other) noexcept {
        SharedText taken(std::move(other));
        swap(taken);
        return *this;
    }
    SharedText& operator=(std::string_view text) {
        assign(text.data(), text.size());
        return *this;
    }
    SharedText& operator=(const std::string& text) { return *this = std::string_view(text); }
    SharedText& operator=(const char* text) { return *this = std::string_view(text); }
    ~SharedText() {
        if (m_block != nullptr)
            m_block->release();
    }

    const char* data() const noexcept { return m_data; }
    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    const char* begin() const noexcept { return m_data; }
    const char* end() const noexcept { return m_data + m_size; }
    operator std::string_view() const noexcept { return {m_data, m_size}; }
    std::string str() const { return {m_data, m_size}; }

    // Writable bytes: shared ones are copied first.
    char* begin() { return makeOwn(); }
    char* end() { return makeOwn() + m_size; }

    void assign(const char* text, std::size_t count);
    void assign(std::size_t count, char filler);
    // Bytes added at the end are zero.
    void resize(std::size_t count);
    void clear() noexcept { *this = SharedText(); }

    friend bool operator==(const SharedText& left, const SharedText& right) noexcept {
        return std::string_view(left) == std::string_view(right);
    }
    friend bool operator==(const SharedText& left, std::string_view right) noexcept {
        return std::string_view(left) == right;
    }
    friend bool operator==(const SharedText& left, const std::string& right) noexcept {
        return std::string_view(left) == std::string_view(right);
    }
    friend bool operator==(const SharedText& left, const char* right) noexcept {
        return std::string_view(left) == std::string_view(right);
    }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& text) {
        return out << std::string_view(text);
    }

private:
    void swap(SharedText& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_block, other.m_block);
    }
    void assignFresh(const char* text, std::size_t count);
    char* makeOwn();

    const char* m_data = "";
    std::size_t m_size = 0;
    TextBlock* m_block = nullptr;
};

// One holder's reference to a block, from which it hands out texts that
// share the block's bytes. A reader hands out a text per entry, a million in
// a row: references for them are taken from the block in batches rather than
// one atomic step at a time.
class BlockHolder {
public:
    BlockHolder() = default;
    BlockHolder(const BlockHolder&) = delete;
    BlockHolder& operator=(const BlockHolder&) = delete;
    ~BlockHolder() { hold(nullptr); }

    // Holds Block, taking over the one reference to it that the caller had,
    // and lets go of the block held before.
    void hold(TextBlock* block) noexcept {
        if (m_block != nullptr)
            m_block->release(1 + m_spareReferences);
        m_block = block;
        m_spareReferences = 0;
    }
    TextBlock* get() const noexcept { return m_block; }

    // Size bytes at Data inside the held block.
    SharedText share(const char* data, std::size_t size) {
        if (m_spareReferences == 0) {
            m_block->acquire(kReferenceBatch);
            m_spareReferences = kReferenceBatch;
        }
        --m_spareReferences;
        return SharedText::adopt(*m_block, data, size);
    }

private:
    static constexpr std::size_t kReferenceBatch = 4096;

    TextBlock* m_block = nullptr;
    std::size_t m_spareReferences = 0;
};

// Puts many short texts one after another into large shared blocks, so that
// a million generated captions or comments cost a handful of allocations.
class TextPool {
public:
    SharedText add(std::string_view text);

private:
    // Blocks grow from small to large, so that a few texts take little memory
    // and a million of them few blocks, each backed by large pages.
    static constexpr std::size_t kFirstBlockSize = std::size_t(1) << 16;
    static constexpr std::size_t kLargestBlockSize = std::size_t(8) << 20;

    BlockHolder m_block;
    std::size_t m_used = 0;
    std::size_t m_nextBlockSize = kFirstBlockSize;
};

} // namespace kvconv
