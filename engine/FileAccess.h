// The engine's one layer over the file system. Paths are the caller's bytes,
// used unchanged; on Windows they are UTF-8 and reach the wide-character API.
#pragma once

#include "KVString.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace kvconv {

// A source file open for reading. Opening fails with "Cannot open file %s",
// reading with "Stream read error".
class SourceFile {
public:
    explicit SourceFile(const std::string& path);
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // The size the file had when it was opened.
    std::uint64_t size() const { return m_fileSize; }
    // Reads up to Count bytes; fewer only at the end of the file.
    std::size_t read(char* buffer, std::size_t count);
    // The same for a large block: a regular file is read from more than one
    // thread at once, which also share the work of backing fresh memory.
    std::size_t readLarge(char* buffer, std::size_t count);
    // The whole file, mapped into memory as a block that is only read, where
    // it is large enough to be worth it, the system allows, and it still
    // begins with Head, what has been read of it; otherwise null and the file
    // is read on as usual. Should the file shrink while it is mapped, reading
    // the part it lost gives zero bytes instead of ending the process, and
    // SourceReadFaults() counts that.
    TextBlock* mapWhole(std::string_view head);

private:
#if defined(_WIN32)
    void* m_handle = nullptr;
#else
    int m_descriptor = -1;
#endif
    std::uint64_t m_fileSize = 0;
};

// How often a mapped source was found cut short while it was read (see
// SourceFile::MapWhole); a conversion compares the count before and after.
std::uint64_t sourceReadFaults();

// Reads a source file ahead on a thread of its own, block after block, while
// the caller works through the block before. Every block but the last is
// full, so a caller whose records divide the block size never sees one cut.
class BlockReadAhead {
public:
    // Head (shorter than a block) has already been read from File; it comes first.
    BlockReadAhead(SourceFile& file, std::string_view head, std::size_t blockSize);
    ~BlockReadAhead();
    BlockReadAhead(const BlockReadAhead&) = delete;
    BlockReadAhead& operator=(const BlockReadAhead&) = delete;

    // The next block, valid until the next call; empty at the end of the file.
    // Raises what reading raised.
    std::string_view next();

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
        bool filled = false;
    };
    std::size_t fill(Block& block, bool first);
    void work();

    SourceFile& m_file;
    std::size_t m_blockSize;
    Block m_blocks[2];
    std::size_t m_taken = 0; // blocks handed to the caller
    bool m_stop = false;
    bool m_ended = false; // the reader has filled its last block
    std::exception_ptr m_failure;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::thread m_reader;
    std::string m_head;
};

// A target file that is written completely before it replaces what stands at
// its path: the bytes go to a new file in the same folder, and Commit() moves
// that file over the target in one step. Until then an existing target stays
// as it was; without Commit() the new file is removed again.
// Creating or replacing fails with "Cannot create file %s" naming the path as
// given, writing with "Stream write error".
class TargetFile {
public:
    explicit TargetFile(const std::string& path);
    ~TargetFile();
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    void write(const char* data, std::size_t count);
    void commit();

private:
    void discard() noexcept;

    std::string m_userPath;      // as the user gave it, for the messages
    std::string m_finalPath;     // the file that is replaced (a link is followed)
    std::string m_temporaryPath; // where the bytes go until Commit()
#if defined(_WIN32)
    void* m_handle = nullptr;
#else
    int m_descriptor = -1;
#endif
    bool m_committed = false;
};

} // namespace kvconv
