/*
 * Checks how a source file is opened, read in sequence and mapped whole, each time against a real
 * file on disk. Written files hold computed bytes, so whatever comes back can be compared with the
 * same string that was written. The mapping cases first read a head through the same object and
 * then hand it to mapWhole, which compares it with the file before giving out any bytes.
 */
#include "source/SourceFile.h"

#include "TestFiles.h"
#include "base/ConversionError.h"

#include <gtest/gtest.h>

#include <atomic>

#include <ostream>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace kvconv {
namespace {

using testing::SmallestMappedSize;
using testing::TempDir;
using testing::writeBytes;

// The factor 131 alone would repeat every 256 bytes; adding index / 977 shifts later stretches, so
// bytes from a wrong offset show up. Byte 0 is 0, byte 4096 is 4.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t index = 0; index < size; ++index)
        bytes[index] = static_cast<char>((index * 131 + index / 977) & 0xFF);
    return bytes;
}

// A successful open gives "(no error)", which matches no expected message. Exceptions of other
// types pass through and fail the test.
std::string openError(const std::string& path) {
    try {
        SourceFile file(path);
    } catch (const ConversionError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(SourceFile, AMissingFileCannotBeOpenedAndIsNamedAsGiven) {
    TempDir dir;
    for (const std::string& path : {dir.file("quelle.kvf"), dir.file("sub/../missing.kvf")})
        EXPECT_EQ(openError(path), "Cannot open file " + path);
}

TEST(SourceFile, AFolderIsNoSourceFile) {
    TempDir dir;
    // On POSIX systems a read-only open() of a folder succeeds, so this holds the constructor to
    // refusing it before any read.
    const std::string path = dir.path().string();
    EXPECT_EQ(openError(path), "Cannot open file " + path);
}

TEST(SourceFile, ReadsToTheEndInAsManyCallsAsWanted) {
    TempDir dir;
    const std::string content = pattern(100000);
    writeBytes(dir.file("quelle.kvf"), content);
    SourceFile file(dir.file("quelle.kvf"));
    EXPECT_EQ(file.size(), content.size());
    // The ten spare bytes let the last call ask for more than is left: 100004 bytes from offset 6
    // end exactly at the buffer's 100010, and 99994 arrive.
    std::string read(content.size() + 10, '\0');
    ASSERT_EQ(file.read(read.data(), 6), 6u);
    ASSERT_EQ(file.read(read.data() + 6, 0), 0u);
    ASSERT_EQ(file.read(read.data() + 6, content.size() + 4), content.size() - 6);
    read.resize(content.size());
    EXPECT_TRUE(read == content);
    char more = 0;
    EXPECT_EQ(file.read(&more, 1), 0u);
}

#if !defined(_WIN32)
// Reading the first page of this process's memory file fails with an I/O
// error, which reaches the caller as the read error.
TEST(SourceFile, PassesAReadErrorOnToTheCaller) {
    if (access("/proc/self/mem", R_OK) != 0)
        GTEST_SKIP() << "no /proc/self/mem to read from";
    SourceFile file("/proc/self/mem");
    // A reported size of 0 must not be taken for the end of the file, or the read below would
    // never meet its error.
    EXPECT_EQ(file.size(), 0u);
    char buffer[4096];
    try {
        file.read(buffer, sizeof buffer);
        ADD_FAILURE() << "the read error was lost";
    } catch (const ConversionError& error) {
        EXPECT_EQ(std::string(error.what()), "Stream read error");
    }
}
#endif

#if defined(__linux__)
struct MapCase {
    const char* name;
    std::size_t fileSize;
    std::size_t headSize;
    bool headDiffers;
    std::uint64_t smallestMapped;
    bool mapped;
};

void PrintTo(const MapCase& testCase, std::ostream* out) { *out << testCase.name; }

class MapWhole : public ::testing::TestWithParam<MapCase> {};

// A file is mapped whole only where it is worth it and still begins with the
// head that was read of it; otherwise it is left to be read on.
TEST_P(MapWhole, GivesTheWholeFileOrNothing) {
    const MapCase& testCase = GetParam();
    TempDir dir;
    const std::string content = pattern(testCase.fileSize);
    writeBytes(dir.file("quelle.kvf"), content);
    const SmallestMappedSize mapping(testCase.smallestMapped);
    // Declared before the file, which holds its address, so that it is destroyed after it.
    std::atomic<std::uint64_t> lostReads{0};
    SourceFile file(dir.file("quelle.kvf"), &lostReads);
    std::string head(testCase.headSize, '\0');
    ASSERT_EQ(file.read(head.data(), head.size()), head.size());
    if (testCase.headDiffers)
        head[0] = static_cast<char>(head[0] ^ 1);
    const std::shared_ptr<const char> bytes = file.mapWhole(head);
    ASSERT_EQ(bytes != nullptr, testCase.mapped);
    if (bytes != nullptr) {
        // The pointer carries no length, and the pattern contains zero bytes, so the size has to
        // come from the content.
        EXPECT_TRUE(std::string_view(bytes.get(), content.size()) == content);
    }
    EXPECT_EQ(lostReads.load(), 0u);
}

// The limit is inclusive: 10000 bytes are mapped at 10000 but not at 10001. A smallestMapped of 0
// stands for the usual limit, which the last two cases place above 10000 and at no more than
// 4194305 bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, MapWhole,
    ::testing::Values(MapCase{"Small", 10000, 6, false, 1, true},
                      MapCase{"WithoutHead", 10000, 0, false, 1, true},
                      MapCase{"OneByte", 1, 1, false, 1, true},
                      MapCase{"Empty", 0, 0, false, 1, false},
                      MapCase{"HeadChanged", 10000, 6, true, 1, false},
                      MapCase{"BelowTheSmallestMapped", 10000, 6, false, 10001, false},
                      MapCase{"AtTheSmallestMapped", 10000, 6, false, 10000, true},
                      MapCase{"UsualSizeSmallFile", 10000, 6, false, 0, false},
                      MapCase{"UsualSizeLargeFile", (std::size_t(4) << 20) + 1, 6, false, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

} // namespace
} // namespace kvconv
