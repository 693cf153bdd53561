// A growable in-memory byte buffer with a position, through which a signed
// source is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace kvconv {

class SourceFile;

class MemoryStream {
public:
    MemoryStream() = default;
    // A stream moved from is empty; it never writes to bytes it gave away.
    MemoryStream(MemoryStream&& other) noexcept { *this = std::move(other); }
    MemoryStream& operator=(MemoryStream&& other) noexcept {
        m_bytes = std::exchange(other.m_bytes, nullptr);
        m_data = std::exchange(other.m_data, nullptr);
        m_ownBytes = std::exchange(other.m_ownBytes, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_position = std::exchange(other.m_position, 0);
        return *this;
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // The rest of an open file, of which `head` has already been read, as the
    // whole content (position 0). Fails with "Stream read error" or "Out of
    // memory while expanding memory stream".
    void loadFromFile(SourceFile& file, std::string_view head);

    // Copies at most `count` bytes from the position and advances it by the
    // number copied, which it returns: 0 at the end and for a negative count.
    std::int64_t read(void* buffer, std::int64_t count) {
        if (count <= 0 || m_position >= m_size)
            return 0;
        const std::int64_t taken = count < m_size - m_position ? count : m_size - m_position;
        std::memcpy(buffer, m_data + m_position, static_cast<std::size_t>(taken));
        m_position += taken;
        return taken;
    }
    // Writes `count` bytes at the position, growing the buffer as needed.
    void write(const void* buffer, std::int64_t count);

    std::int64_t position() const { return m_position; }
    void setPosition(std::int64_t position) {
        m_position = position < 0 ? 0 : (position > m_size ? m_size : position);
    }
    std::int64_t size() const { return m_size; }
    std::int64_t remaining() const { return m_position < m_size ? m_size - m_position : 0; }
    std::string_view view() const { return {m_data, static_cast<std::size_t>(m_size)}; }
    // The bytes, for whoever keeps views of them beyond the stream's life.
    // While they are shared, the stream writes to bytes of its own.
    std::shared_ptr<const char> sharedBytes() const { return m_bytes; }

private:
    void reserve(std::int64_t capacity);

    std::shared_ptr<const char> m_bytes;
    const char* m_data = nullptr;
    char* m_ownBytes = nullptr; // m_data where the stream may write to it (not a mapped file)
    std::int64_t m_size = 0;
    std::int64_t m_capacity = 0;
    std::int64_t m_position = 0;
};

} // namespace kvconv
