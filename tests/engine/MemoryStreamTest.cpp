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

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

struct ReadCase {
    std::int64_t start;
    std::int64_t count;
    std::string expected; // bytes delivered; their number is the result
};

void PrintTo(const ReadCase& testCase, std::ostream* out) {
    *out << testCase.count << " bytes from " << testCase.start;
}

class MemoryStreamRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MemoryStreamRead, CopiesAtMostWhatIsLeftAndNeverFails) {
    const ReadCase& testCase = GetParam();
    MemoryStream stream;
    stream.loadFromBytes("abcdef");
    stream.setPosition(testCase.start);
    char buffer[16] = {};
    const std::int64_t got = stream.read(buffer, testCase.count);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), testCase.expected);
    EXPECT_EQ(stream.position(), testCase.start + got);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryStreamRead,
                         ::testing::Values(ReadCase{0, 4, "abcd"}, ReadCase{0, 6, "abcdef"},
                                           ReadCase{4, 4, "ef"}, ReadCase{6, 4, ""},
                                           ReadCase{2, 0, ""}, ReadCase{2, -1, ""},
                                           ReadCase{0, INT64_MIN, ""}));

TEST(MemoryStream, EmptyStreamReadsNothing) {
    MemoryStream stream;
    char byte = 'x';
    EXPECT_EQ(stream.read(&byte, 1), 0);
    EXPECT_EQ(stream.size(), 0);
    EXPECT_EQ(byte, 'x');
}

TEST(MemoryStream, WritesAtThePositionAndGrows) {
    MemoryStream stream;
    stream.loadFromBytes("abcdef");
    stream.setPosition(4);
    const std::string longText(5000, 'z');
    stream.write(longText.data(), static_cast<std::int64_t>(longText.size()));
    EXPECT_EQ(stream.size(), 5004);
    EXPECT_EQ(stream.view(), "abcd" + longText);
    stream.setPosition(1);
    stream.write("XY", 2);
    EXPECT_EQ(stream.position(), 3);
    EXPECT_EQ(stream.view().substr(0, 5), "aXYdz");
    EXPECT_EQ(stream.size(), 5004);
}

TEST(MemoryStream, LoadsAWholeFileIncludingZeroBytes) {
    TempDir dir;
    std::string bytes;
    for (int value = 0; value < 256 * 300; ++value)
        bytes.push_back(static_cast<char>(value * 7));
    writeBytes(dir.file("source"), bytes);
    MemoryStream stream;
    stream.loadFromBytes("stale");
    stream.setPosition(3);
    stream.loadFromFile(dir.file("source"));
    EXPECT_EQ(stream.position(), 0);
    EXPECT_EQ(stream.view(), bytes);
}

TEST(MemoryStream, MissingFileNamesThePathAsGiven) {
    TempDir dir;
    const std::string path = dir.file("sub/../missing.kvf");
    MemoryStream stream;
    try {
        stream.loadFromFile(path);
        FAIL() << "no error";
    } catch (const ConversionError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file " + path);
    }
}

TEST(MemoryStream, AFolderIsNoSourceFile) {
    TempDir dir;
    MemoryStream stream;
    EXPECT_THROW(stream.loadFromFile(dir.path().string()), ConversionError);
}

TEST(MemoryStream, SavesTheWholeContentOverALongerFile) {
    TempDir dir;
    const std::string path = dir.file("target");
    writeBytes(path, std::string(10000, 'o'));
    MemoryStream stream;
    stream.loadFromBytes(std::string("new\0content", 11));
    stream.setPosition(5);
    stream.saveToFile(path);
    EXPECT_EQ(readBytes(path), std::string("new\0content", 11));
    EXPECT_EQ(dir.names(), std::set<std::string>{"target"});
}

// A source bigger than the memory left, or one that never ends, is refused
// with the stream's own text instead of being granted on credit.
TEST(MemoryStream, RefusesToGrowBeyondTheAvailableMemory) {
    TempDir dir;
    const std::string big = dir.file("big.kvf");
    writeBytes(big, std::string(3 << 20, 'x'));
    struct Pin {
        Pin() { overrideAvailableMemoryBytes(2 << 20); }
        ~Pin() { overrideAvailableMemoryBytes(0); }
    } pin;
    std::vector<std::string> sources{big};
#if !defined(_WIN32)
    sources.push_back("/dev/zero");
#endif
    for (const std::string& source : sources) {
        MemoryStream stream;
        try {
            stream.loadFromFile(source);
            ADD_FAILURE() << source << " loaded";
        } catch (const ConversionError& error) {
            EXPECT_EQ(std::string(error.what()), "Out of memory while expanding memory stream")
                << source;
        }
    }
    MemoryStream small;
    small.loadFromBytes(std::string(1 << 20, 'y'));
    EXPECT_EQ(small.size(), 1 << 20);
}

} // namespace
} // namespace kvconv
