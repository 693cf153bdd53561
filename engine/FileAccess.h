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
class TSourceFile {
public:
    explicit TSourceFile(const std::string& Path);
    ~TSourceFile();
    TSourceFile(const TSourceFile&) = delete;
    TSourceFile& operator=(const TSourceFile&) = delete;

    // The size the file had when it was opened.
    std::uint64_t Size() const { return FileSize; }
    // Reads up to Count bytes; fewer only at the end of the file.
    std::size_t Read(char* Buffer, std::size_t Count);
    // The same for a large block: a regular file is read from more than one
    // thread at once, which also share the work of backing fresh memory.
    std::size_t ReadLarge(char* Buffer, std::size_t Count);
    // The whole file, mapped into memory as a block that is only read, where
    // it is large enough to be worth it, the system allows, and it still
    // begins with Head, what has been read of it; otherwise null and the file
    // is read on as usual. Should the file shrink while it is mapped, reading
    // the part it lost gives zero bytes instead of ending the process, and
    // SourceReadFaults() counts that.
    TKVTextBlock* MapWhole(std::string_view Head);

private:
#if defined(_WIN32)
    void* Handle = nullptr;
#else
    int Descriptor = -1;
#endif
    std::uint64_t FileSize = 0;
};

// How often a mapped source was found cut short while it was read (see
// TSourceFile::MapWhole); a conversion compares the count before and after.
std::uint64_t SourceReadFaults();

// Reads a source file ahead on a thread of its own, block after block, while
// the caller works through the block before. Every block but the last is
// full, so a caller whose records divide the block size never sees one cut.
class TReadAhead {
public:
    // Head (shorter than a block) has already been read from File; it comes first.
    TReadAhead(TSourceFile& File, std::string_view Head, std::size_t BlockSize);
    ~TReadAhead();
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    // The next block, valid until the next call; empty at the end of the file.
    // Raises what reading raised.
    std::string_view Next();

private:
    struct TBlock {
        std::unique_ptr<char[]> Bytes;
        std::size_t Size = 0;
        bool Filled = false;
    };
    std::size_t Fill(TBlock& Block, bool First);
    void Work();

    TSourceFile& File;
    std::size_t BlockSize;
    TBlock Blocks[2];
    std::size_t Taken = 0; // blocks handed to the caller
    bool Stop = false;
    bool Ended = false; // the reader has filled its last block
    std::exception_ptr Failure;
    std::mutex Lock;
    std::condition_variable Changed;
    std::thread Reader;
    std::string Head;
};

// A target file that is written completely before it replaces what stands at
// its path: the bytes go to a new file in the same folder, and Commit() moves
// that file over the target in one step. Until then an existing target stays
// as it was; without Commit() the new file is removed again.
// Creating or replacing fails with "Cannot create file %s" naming the path as
// given, writing with "Stream write error".
class TTargetFile {
public:
    explicit TTargetFile(const std::string& Path);
    ~TTargetFile();
    TTargetFile(const TTargetFile&) = delete;
    TTargetFile& operator=(const TTargetFile&) = delete;

    void Write(const char* Data, std::size_t Count);
    void Commit();

private:
    void Discard() noexcept;

    std::string UserPath;      // as the user gave it, for the messages
    std::string FinalPath;     // the file that is replaced (a link is followed)
    std::string TemporaryPath; // where the bytes go until Commit()
#if defined(_WIN32)
    void* Handle = nullptr;
#else
    int Descriptor = -1;
#endif
    bool Committed = false;
};

} // namespace kvconv
