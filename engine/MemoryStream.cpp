#include "MemoryStream.h"

#include "AllocationHook.h"
#include "FileAccess.h"
#include "KVError.h"
#include "MemoryPages.h"

#include <cstdint>
#include <new>

namespace kvconv {

void MemoryStream::reserve(std::int64_t capacity) {
    // Bytes that texts share are never written over: the stream moves to bytes of its own.
    const bool shared = m_block.get() != nullptr && m_block.get()->isShared();
    if (capacity <= m_capacity && !shared)
        return;
    if (capacity < m_capacity)
        capacity = m_capacity;
    try {
        if (static_cast<std::uint64_t>(capacity) > SIZE_MAX)
            throw std::bad_alloc();
        // An allocation the machine cannot back would be granted on credit and
        // end with the process killed (an endless source such as a device
        // does that); refuse it while the user can still be told.
        if (!fitsInAvailableMemory(static_cast<std::uint64_t>(capacity)))
            throw std::bad_alloc();
        TextBlock* const grown = TextBlock::create(static_cast<std::size_t>(capacity));
        adviseLargePages(grown->bytes(), static_cast<std::size_t>(capacity));
        if (m_size > 0)
            std::memcpy(grown->bytes(), m_data, static_cast<std::size_t>(m_size));
        m_block.hold(grown);
        m_data = grown->bytes();
        m_capacity = capacity;
    } catch (const std::bad_alloc&) {
        throw ConversionError(kTextOutOfMemoryExpanding);
    }
}

void MemoryStream::clear() {
    m_block.hold(nullptr);
    m_data = nullptr;
    m_size = m_capacity = m_position = 0;
}

void MemoryStream::loadFromFile(const std::string& path) {
    SourceFile file(path);
    loadFromFile(file, {});
}

void MemoryStream::loadFromFile(SourceFile& file, std::string_view head) {
    clear();
    // A large file is used where the system keeps it rather than copied.
    if (TextBlock* const mapped = file.mapWhole(head)) {
        m_block.hold(mapped);
        m_data = mapped->bytes();
        m_size = m_capacity = static_cast<std::int64_t>(mapped->capacity());
        return;
    }
    const std::uint64_t size = file.size();
    const std::uint64_t expected = size > head.size() ? size - head.size() : 0;
    if (expected > static_cast<std::uint64_t>(INT64_MAX) - head.size())
        throw ConversionError(kTextOutOfMemoryExpanding);
    reserve(static_cast<std::int64_t>(head.size() + expected));
    write(head.data(), static_cast<std::int64_t>(head.size()));
    if (expected > 0) {
        const std::size_t got = file.readLarge(m_data + m_size, static_cast<std::size_t>(expected));
        m_size += static_cast<std::int64_t>(got);
        // A file that shrinks while it is read cannot be read completely.
        if (got != expected)
            throw ConversionError(kTextStreamReadError);
    }
    // Whatever lies beyond the size seen at opening (a growing file, a pipe) is read too.
    char chunk[16384];
    for (;;) {
        const std::size_t got = file.read(chunk, sizeof chunk);
        if (got == 0)
            break;
        m_position = m_size;
        write(chunk, static_cast<std::int64_t>(got));
    }
    m_position = 0;
}

void MemoryStream::loadFromBytes(std::string_view bytes) {
    clear();
    write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    m_position = 0;
}

void MemoryStream::write(const void* buffer, std::int64_t count) {
    if (count <= 0)
        return;
    const std::int64_t end = m_position + count;
    if (end > m_capacity)
        reserve(end > m_capacity * 2 ? end : m_capacity * 2);
    else if (m_block.get()->isShared())
        reserve(m_capacity);
    std::memcpy(m_data + m_position, buffer, static_cast<std::size_t>(count));
    m_position = end;
    if (end > m_size)
        m_size = end;
}

void MemoryStream::saveToFile(const std::string& path) const {
    TargetFile file(path);
    file.write(m_data, static_cast<std::size_t>(m_size));
    file.commit();
}

} // namespace kvconv
