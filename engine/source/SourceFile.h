// A source file open for reading: the engine's one way into the file system
// for sources. Paths are the caller's bytes, used unchanged; on Windows they
// are UTF-8 and reach the wide-character API.
#pragma once

#include "kvconv/FileLocation.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kvconv {

class SourceFile {
public:
    // Fails with "Cannot open file %s". Standard input is read as it comes,
    // for as long as its writer takes. `lostReads`, when given, counts the
    // parts of this file's mapping found lost (see mapWhole); it must outlive
    // the mapping.
    explicit SourceFile(const FileLocation& location,
                        std::atomic<std::uint64_t>* lostReads = nullptr);
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // The size the file had when it was opened; 0 for what is no regular file.
    std::uint64_t size() const { return m_size; }
    // Reads up to `count` bytes; fewer only at the end. Fails with "Stream read error".
    std::size_t read(char* buffer, std::size_t count);
    // The whole file (size() bytes) mapped into memory and only read, where it
    // is large enough to be worth it, the system allows, and it still begins
    // with `head` (what has been read of it); otherwise null, and the file is
    // read on as usual. Should the file shrink while it is mapped, the part
    // it lost reads as zero bytes instead of ending the process, and the
    // count given to the constructor counts that.
    std::shared_ptr<const char> mapWhole(std::string_view head);

private:
#if defined(_WIN32)
    void* m_handle = nullptr;
#else
    int m_descriptor = -1;
#endif
    std::uint64_t m_size = 0;
#if !defined(_WIN32)
    std::atomic<std::uint64_t>* m_lostReads = nullptr; // only a mapping can lose its bytes
#endif
};

} // namespace kvconv
