#include "source/MemoryStream.h"

#include "base/ConversionError.h"
#include "source/SourceFile.h"
#include "system/AllocationFailure.h"
#include "system/LargePages.h"
#include "system/MemoryBudget.h"

#include <cstdint>
#include <new>

namespace kvconv {

void MemoryStream::reserve(std::int64_t capacity) {
    // Bytes that others still view are never written over: the stream moves to bytes of its own.
    const bool shared = m_ownBytes == nullptr || m_bytes.use_count() > 1;
    if (capacity <= m_capacity && !shared)
        return;
    if (capacity < m_capacity)
        capacity = m_capacity;
    try {
        allocationPoint();
        if (static_cast<std::uint64_t>(capacity) > SIZE_MAX ||
            !fitsInAvailableMemory(static_cast<std::uint64_t>(capacity)))
            throw std::bad_alloc();
        const auto bytes = static_cast<std::size_t>(capacity);
        std::shared_ptr<char> grown(new char[bytes], std::default_delete<char[]>());
        adviseLargePages(grown.get(), bytes);
        if (m_size > 0)
            std::memcpy(grown.get(), m_data, static_cast<std::size_t>(m_size));
        m_ownBytes = grown.get();
        m_data = m_ownBytes;
        m_bytes = std::move(grown);
        m_capacity = capacity;
    } catch (const std::bad_alloc&) {
        throw ConversionError(kTextOutOfMemoryExpanding);
    }
}

void MemoryStream::loadFromFile(SourceFile& file, std::string_view head) {
    *this = MemoryStream();
    // A large file is used where the system keeps it rather than copied.
    if (std::shared_ptr<const char> mapped = file.mapWhole(head)) {
        m_data = mapped.get();
        m_bytes = std::move(mapped);
        m_size = m_capacity = static_cast<std::int64_t>(file.size());
        return;
    }
    const std::uint64_t size = file.size();
    const std::uint64_t expected = size > head.size() ? size - head.size() : 0;
    if (expected > static_cast<std::uint64_t>(INT64_MAX) - head.size())
        throw ConversionError(kTextOutOfMemoryExpanding);
    reserve(static_cast<std::int64_t>(head.size() + expected));
    write(head.data(), static_cast<std::int64_t>(head.size()));
    if (expected > 0) {
        const std::size_t got = file.read(m_ownBytes + m_size, static_cast<std::size_t>(expected));
        m_size += static_cast<std::int64_t>(got);
        // A file that shrinks while it is read cannot be read completely.
        if (got != expected)
            throw ConversionError(kTextStreamReadError, FileError::Step::ReadSource, 0);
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

void MemoryStream::write(const void* buffer, std::int64_t count) {
    if (count <= 0)
        return;
    const std::int64_t end = m_position + count;
    if (end > m_capacity)
        reserve(end > m_capacity * 2 ? end : m_capacity * 2);
    else
        reserve(m_capacity);
    std::memcpy(m_ownBytes + m_position, buffer, static_cast<std::size_t>(count));
    m_position = end;
    if (end > m_size)
        m_size = end;
}

} // namespace kvconv
