#include "MemoryStream.h"
#include "AllocationHook.h"
#include "KVError.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <string>
#include <vector>

namespace kvconv {
namespace {

using testing::ReadBytes;
using testing::TTempDir;
using testing::WriteBytes;

struct TReadCase {
    std::int64_t Start;
    std::int64_t Count;
    std::string Expected; // bytes delivered; their number is the result
};

void PrintTo(const TReadCase& Case, std::ostream* Out) {
    *Out << Case.Count << " bytes from " << Case.Start;
}

class MemoryStreamRead : public ::testing::TestWithParam<TReadCase> {};

TEST_P(MemoryStreamRead, CopiesAtMostWhatIsLeftAndNeverFails) {
    const TReadCase& Case = GetParam();
    TMemoryStream Stream;
    Stream.LoadFromBytes("abcdef");
    Stream.SetPosition(Case.Start);
    char Buffer[16] = {};
    const std::int64_t Got = Stream.Read(Buffer, Case.Count);
    EXPECT_EQ(std::string(Buffer, static_cast<std::size_t>(Got)), Case.Expected);
    EXPECT_EQ(Stream.Position(), Case.Start + Got);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryStreamRead,
                         ::testing::Values(TReadCase{0, 4, "abcd"}, TReadCase{0, 6, "abcdef"},
                                           TReadCase{4, 4, "ef"}, TReadCase{6, 4, ""},
                                           TReadCase{2, 0, ""}, TReadCase{2, -1, ""},
                                           TReadCase{0, INT64_MIN, ""}));

TEST(MemoryStream, EmptyStreamReadsNothing) {
    TMemoryStream Stream;
    char Byte = 'x';
    EXPECT_EQ(Stream.Read(&Byte, 1), 0);
    EXPECT_EQ(Stream.Size(), 0);
    EXPECT_EQ(Byte, 'x');
}

TEST(MemoryStream, WritesAtThePositionAndGrows) {
    TMemoryStream Stream;
    Stream.LoadFromBytes("abcdef");
    Stream.SetPosition(4);
    const std::string Long(5000, 'z');
    Stream.Write(Long.data(), static_cast<std::int64_t>(Long.size()));
    EXPECT_EQ(Stream.Size(), 5004);
    EXPECT_EQ(Stream.View(), "abcd" + Long);
    Stream.SetPosition(1);
    Stream.Write("XY", 2);
    EXPECT_EQ(Stream.Position(), 3);
    EXPECT_EQ(Stream.View().substr(0, 5), "aXYdz");
    EXPECT_EQ(Stream.Size(), 5004);
}

TEST(MemoryStream, LoadsAWholeFileIncludingZeroBytes) {
    TTempDir Dir;
    std::string Bytes;
    for (int Value = 0; Value < 256 * 300; ++Value)
        Bytes.push_back(static_cast<char>(Value * 7));
    WriteBytes(Dir.File("source"), Bytes);
    TMemoryStream Stream;
    Stream.LoadFromBytes("stale");
    Stream.SetPosition(3);
    Stream.LoadFromFile(Dir.File("source"));
    EXPECT_EQ(Stream.Position(), 0);
    EXPECT_EQ(Stream.View(), Bytes);
}

TEST(MemoryStream, MissingFileNamesThePathAsGiven) {
    TTempDir Dir;
    const std::string Path = Dir.File("sub/../missing.kvf");
    TMemoryStream Stream;
    try {
        Stream.LoadFromFile(Path);
        FAIL() << "no error";
    } catch (const TKVError& Error) {
        EXPECT_EQ(std::string(Error.what()), "Cannot open file " + Path);
    }
}

TEST(MemoryStream, AFolderIsNoSourceFile) {
    TTempDir Dir;
    TMemoryStream Stream;
    EXPECT_THROW(Stream.LoadFromFile(Dir.Path().string()), TKVError);
}

TEST(MemoryStream, SavesTheWholeContentOverALongerFile) {
    TTempDir Dir;
    const std::string Path = Dir.File("target");
    WriteBytes(Path, std::string(10000, 'o'));
    TMemoryStream Stream;
    Stream.LoadFromBytes(std::string("new\0content", 11));
    Stream.SetPosition(5);
    Stream.SaveToFile(Path);
    EXPECT_EQ(ReadBytes(Path), std::string("new\0content", 11));
    EXPECT_EQ(Dir.Names(), std::set<std::string>{"target"});
}

// A source bigger than the memory left, or one that never ends, is refused
// with the stream's own text instead of being granted on credit.
TEST(MemoryStream, RefusesToGrowBeyondTheAvailableMemory) {
    TTempDir Dir;
    const std::string Big = Dir.File("big.kvf");
    WriteBytes(Big, std::string(3 << 20, 'x'));
    struct TPin {
        TPin() { OverrideAvailableMemoryBytes(2 << 20); }
        ~TPin() { OverrideAvailableMemoryBytes(0); }
    } Pin;
    std::vector<std::string> Sources{Big};
#if !defined(_WIN32)
    Sources.push_back("/dev/zero");
#endif
    for (const std::string& Source : Sources) {
        TMemoryStream Stream;
        try {
            Stream.LoadFromFile(Source);
            ADD_FAILURE() << Source << " loaded";
        } catch (const TKVError& Error) {
            EXPECT_EQ(std::string(Error.what()), "Out of memory while expanding memory stream")
                << Source;
        }
    }
    TMemoryStream Small;
    Small.LoadFromBytes(std::string(1 << 20, 'y'));
    EXPECT_EQ(Small.Size(), 1 << 20);
}

} // namespace
} // namespace kvconv
