/*
 * Manages the counted blocks behind shared texts and packs short texts into them. A text that
 * needs new bytes fills a fresh block first and then swaps it in, so a failed allocation leaves
 * the old value intact.
 */
#include "KVString.h"

#include "AllocationHook.h"
#include "MemoryPages.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kvconv {

TextBlock* TextBlock::create(std::size_t capacity) {
    allocationPoint();
    // Header and bytes are one allocation, whose total size must not wrap round.
    if (capacity > SIZE_MAX - sizeof(TextBlock))
        throw std::bad_alloc();
    void* const memory = ::operator new(sizeof(TextBlock) + capacity);
    return new (memory)
        TextBlock(static_cast<char*>(memory) + sizeof(TextBlock), capacity, nullptr);
}

// Takes over the bytes even on failure: they are given back before the exception goes on.
TextBlock* TextBlock::wrap(char* bytes, std::size_t size, Free free) {
    try {
        return new (::operator new(sizeof(TextBlock))) TextBlock(bytes, size, free);
    } catch (...) {
        free(bytes, size);
        throw;
    }
}

void TextBlock::release(std::size_t count) {
    // fetch_sub returns the count before subtracting, so equality means these were the last
    // references: releasing 4097 of 4097 frees the block.
    if (m_references.fetch_sub(count, std::memory_order_acq_rel) == count) {
        if (m_free != nullptr)
            m_free(m_bytes, m_capacity);
        this->~TextBlock();
        ::operator delete(this);
    }
}

// Expects an empty text: a block already held would be overwritten without being released.
void SharedText::assignFresh(const char* text, std::size_t count) {
    if (count == 0)
        return;
    TextBlock* const block = TextBlock::create(count);
    std::memcpy(block->bytes(), text, count);
    m_data = block->bytes();
    m_size = count;
    m_block = block;
}

void SharedText::assign(const char* text, std::size_t count) {
    // Text may point into this text's own bytes, which stay alive until the swapped-out value is
    // destroyed.
    SharedText fresh;
    fresh.assignFresh(text, count);
    swap(fresh);
}

void SharedText::assign(std::size_t count, char filler) {
    SharedText fresh;
    if (count > 0) {
        fresh.m_block = TextBlock::create(count);
        std::memset(fresh.m_block->bytes(), filler, count);
        fresh.m_data = fresh.m_block->bytes();
        fresh.m_size = count;
    }
    swap(fresh);
}

void SharedText::resize(std::size_t count) {
    if (count <= m_size) {
        // Fewer bytes of the same ones: nothing shared changes.
        m_size = count;
        if (count == 0)
            clear();
        return;
    }
    SharedText fresh;
    fresh.m_block = TextBlock::create(count);
    std::memcpy(fresh.m_block->bytes(), m_data, m_size);
    std::memset(fresh.m_block->bytes() + m_size, 0, count - m_size);
    fresh.m_data = fresh.m_block->bytes();
    fresh.m_size = count;
    swap(fresh);
}

char* SharedText::makeOwn() {
    // Wrapped bytes count as shared even with one holder, so they are copied before a change.
    if (m_block != nullptr && m_block->isShared()) {
        SharedText own;
        own.assignFresh(m_data, m_size);
        swap(own);
    }
    return const_cast<char*>(m_data);
}

SharedText TextPool::add(std::string_view text) {
    if (text.empty())
        return {};
    // With 65,530 of 65,536 bytes used, a 10-byte text starts a new block and the last 6 stay
    // unused.
    if (m_block.get() == nullptr || m_block.get()->capacity() - m_used < text.size()) {
        // A text larger than a block gets one of its own.
        TextBlock* const fresh = TextBlock::create(std::max(m_nextBlockSize, text.size()));
        adviseLargePages(fresh->bytes(), fresh->capacity());
        m_nextBlockSize = std::min(2 * m_nextBlockSize, kLargestBlockSize);
        // Drops only the pool's references; texts handed out earlier keep the old block alive.
        m_block.hold(fresh);
        m_used = 0;
    }
    char* const place = m_block.get()->bytes() + m_used;
    std::memcpy(place, text.data(), text.size());
    m_used += text.size();
    return m_block.share(place, text.size());
}

} // namespace kvconv
