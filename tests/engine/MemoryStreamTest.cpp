/*
 * Checks the byte stream in memory that sources are loaded into: reading and writing at its
 * position, loading a whole file behind a head already read, and refusing to outgrow the memory
 * left. Each test compares contents, size and position, since later reads depend on all three.
 */
#include "source/MemoryStream.h"

#include "StreamOf.h"
#include "TestFiles.h"
#include "base/ConversionError.h"
#include "source/SourceFile.h"
#include "system/MemoryBudget.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <string>
#include <vector>

namespace kvconv {
namespace {

using testing::SmallestMappedSize;
using testing::TempDir;
using testing::writeBytes;
using testsupport::streamOf;

struct ReadCase {
    std::int64_t start;
    std::int64_t count;
    std::string expected; // bytes delivered; their number is the result
};

void PrintTo(const ReadCase& testCase, std::ostream* out) {
    *out << testCase.count << " bytes from " << testCase.start;
}

class MemoryStreamRead : public ::testing::TestWithParam<ReadCase> {};

// A read gives the smaller of the count and what is left, and moves the position by just that: 4
// bytes asked for at position 4 of 6 give "ef" and leave nothing. A count of zero or less reads
// nothing and keeps the position, even INT64_MIN, which has no positive counterpart.
TEST_P(MemoryStreamRead, CopiesAtMostWhatIsLeftAndNeverFails) {
    const ReadCase& testCase = GetParam();
    MemoryStream stream = streamOf("abcdef");
    stream.setPosition(testCase.start);
    char buffer[16] = {};
    const std::int64_t got = stream.read(buffer, testCase.count);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), testCase.expected);
    EXPECT_EQ(stream.position(), testCase.start + got);
    EXPECT_EQ(stream.remaining(), 6 - stream.position());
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
    EXPECT_EQ(stream.remaining(), 0);
    EXPECT_EQ(byte, 'x');
}

TEST(MemoryStream, WritesAtThePositionAndGrows) {
    MemoryStream stream = streamOf("abcdef");
    // The write replaces "ef" and runs on past the old end: 4 bytes kept and 5000 written make
    // 5004. The second write lies inside the contents, so only the position changes, from 1 to 3,
    // and not the size.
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

// The file's rest after the head that was read is loaded behind that head,
// whether the file is read or mapped.
TEST(MemoryStream, LoadsAWholeFileIncludingZeroBytes) {
    TempDir dir;
    // 76,800 bytes in which each run of 256 holds all byte values once, as 7 is odd; a block that
    // is shifted or dropped would not compare equal.
    std::string bytes;
    for (int value = 0; value < 256 * 300; ++value)
        bytes.push_back(static_cast<char>(value * 7));
    writeBytes(dir.file("source"), bytes);
    for (const std::uint64_t smallestMapped : {UINT64_MAX, std::uint64_t{1}}) {
        for (const std::size_t headSize : {0, 6}) {
            SCOPED_TRACE("head " + std::to_string(headSize) + ", mapped from " +
                         std::to_string(smallestMapped));
            const SmallestMappedSize mapping(smallestMapped);
            SourceFile file(dir.file("source"));
            char head[6];
            ASSERT_EQ(file.read(head, headSize), headSize);
            // Old contents and a position other than 0 must both be gone after the load.
            MemoryStream stream = streamOf("stale");
            stream.setPosition(3);
            stream.loadFromFile(file, {head, headSize});
            EXPECT_EQ(stream.position(), 0);
            EXPECT_EQ(stream.size(), static_cast<std::int64_t>(bytes.size()));
            EXPECT_TRUE(stream.view() == bytes);
        }
    }
}

// A source bigger than the memory left, or one that never ends, is refused
// with the stream's own text instead of being granted on credit.
TEST(MemoryStream, RefusesToGrowBeyondTheAvailableMemory) {
    TempDir dir;
    const std::string big = dir.file("big.kvf");
    writeBytes(big, std::string(3 << 20, 'x'));
    // The destructor puts the setting back however the test ends, so the 2 MiB limit does not
    // reach later tests.
    struct Pin {
        Pin() { tuneEngine(&EngineTuning::availableMemoryBytes, 2 << 20); }
        ~Pin() { restoreEngineTuning(&EngineTuning::availableMemoryBytes); }
    } pin;
    std::vector<std::string> sources{big};
#if !defined(_WIN32)
    // This device never reports an end, so the refusal has to come while the stream grows and
    // cannot rest on a file size known beforehand.
    sources.push_back("/dev/zero");
#endif
    for (const std::string& source : sources) {
        SourceFile file(source);
        MemoryStream stream;
        try {
            stream.loadFromFile(file, {});
            ADD_FAILURE() << source << " loaded";
        } catch (const ConversionError& error) {
            EXPECT_EQ(std::string(error.what()), "Out of memory while expanding memory stream")
                << source;
        }
    }
    // The limit is still in force here: 1 MiB fits into the 2 MiB, so the refusal depends on the
    // size asked for.
    MemoryStream small = streamOf(std::string(1 << 20, 'y'));
    EXPECT_EQ(small.size(), 1 << 20);
}

} // namespace
} // namespace kvconv
