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

class SourceFile;

// The bytes are held in a text block, so that texts taken from them can share
// them (see Share); writing to shared bytes first copies them.
class MemoryStream {
public:
    MemoryStream() = default;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    ~MemoryStream() { clear(); }

    // Copies the whole file into memory and sets the position to 0.
    // Raises "Cannot open file %s", "Stream read error" or
    // "Out of memory while expanding memory stream".
    void loadFromFile(const std::string& path);
    // The same for a file already open, of which Head has already been read.
    void loadFromFile(SourceFile& file, std::string_view head);
    // Replaces the content with the given bytes (position 0).
    void loadFromBytes(std::string_view bytes);

    // Copies at most Count bytes from the position and advances it by the
    // number copied, which it returns: 0 at the end and for a negative Count.
    std::int64_t read(void* buffer, std::int64_t count) {
        if (count <= 0 || m_position >= m_size)
            return 0;
        const std::int64_t available = m_size - m_position;
        const std::int64_t taken = count < available ? count : available;
        std::memcpy(buffer, m_data + m_position, static_cast<std::size_t>(taken));
        m_position += taken;
        return taken;
    }
    // Writes Count bytes at the position, growing the buffer as needed.
    void write(const void* buffer, std::int64_t count);
    // Writes the whole content to Path; the file is replaced only once the
    // content stands complete beside it (see TargetFile).
    void saveToFile(const std::string& path) const;

    std::int64_t position() const { return m_position; }
    void setPosition(std::int64_t position) {
        m_position = position < 0 ? 0 : (position > m_size ? m_size : position);
    }
    std::int64_t size() const { return m_size; }
    std::int64_t remaining() const { return m_position < m_size ? m_size - m_position : 0; }
    std::string_view view() const { return {m_data, static_cast<std::size_t>(m_size)}; }
    void clear();

    // Count bytes from Offset (both within Size()) as a text that shares them.
    SharedText share(std::size_t offset, std::size_t count) const {
        if (count == 0)
            return {};
        return m_block.share(m_data + offset, count);
    }

private:
    void reserve(std::int64_t capacity);

    // Sharing texts takes references from the block, which changes no byte.
    mutable BlockHolder m_block;
    char* m_data = nullptr;
    std::int64_t m_size = 0;
    std::int64_t m_capacity = 0;
    std::int64_t m_position = 0;
};

} // namespace kvconv
