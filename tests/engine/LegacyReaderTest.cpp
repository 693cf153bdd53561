#include "LegacyReader.h"
#include "Conversion.h"
#include "SourceBuilder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace kvconv {
namespace {

using namespace kvconv::testsupport;
using testing::TRecordingNotifier;
using testing::TTempDir;
using testing::WriteBytes;

std::vector<TLegacyEntry> ThreeRecords() {
    return {{38000.25, 38000.5, "Besprechung", 'I', 'F'},
            {38001.0, 38001.125, "", '\x7F', '\xFF'},
            {-1.75, 2958466.0, std::string("a\0b", 3), 0, 0}};
}

struct TSizeCase {
    std::size_t Size;
    std::size_t Entries;
};

void PrintTo(const TSizeCase& Case, std::ostream* Out) { *Out << Case.Size << " bytes"; }

class LoadLegacyFileBySize : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(LoadLegacyFileBySize, TakesEveryCompleteRecordAndIgnoresTheRest) {
    const TSizeCase& Case = GetParam();
    std::string File = LegacyFile(ThreeRecords());
    File += std::string(280, '\x5A');
    File.resize(Case.Size);
    TTempDir Dir;
    WriteBytes(Dir.File("alt.kvf"), File);
    TKVStore Store;
    ASSERT_TRUE(LoadLegacyFile(Store, Dir.File("alt.kvf")));
    ASSERT_EQ(Store.ItemList.size(), Case.Entries);
    const std::vector<TLegacyEntry> Records = ThreeRecords();
    for (std::size_t Index = 0; Index < Case.Entries; ++Index) {
        EXPECT_EQ(Store.ItemList[Index].StartTime, Records[Index].StartTime);
        EXPECT_EQ(Store.ItemList[Index].EndTime, Records[Index].EndTime);
        EXPECT_EQ(Store.ItemList[Index].Comment, Records[Index].Comment);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LoadLegacyFileBySize,
                         ::testing::Values(TSizeCase{0, 0}, TSizeCase{1, 0}, TSizeCase{279, 0},
                                           TSizeCase{280, 1}, TSizeCase{559, 1}, TSizeCase{560, 2},
                                           TSizeCase{561, 2}, TSizeCase{839, 2}, TSizeCase{840, 3},
                                           TSizeCase{1119, 3}));

struct TCommentCase {
    std::string Name;
    std::string Comment;
};

void PrintTo(const TCommentCase& Case, std::ostream* Out) { *Out << Case.Name; }

class LegacyComment : public ::testing::TestWithParam<TCommentCase> {};

TEST_P(LegacyComment, TakesExactlyTheCountedBytes) {
    TLegacyEntry Record{1.0, 2.0, GetParam().Comment, '\xAA', '\xBB'};
    TMemoryStream Stream;
    Stream.LoadFromBytes(LegacyRecord(Record));
    TKVStore Store;
    ASSERT_TRUE(LoadLegacyFile(Store, Stream));
    ASSERT_EQ(Store.ItemList.size(), 1u);
    EXPECT_EQ(Store.ItemList[0].Comment, GetParam().Comment);
}

std::string AllBytesFrom(int First, std::size_t Count) {
    std::string Bytes;
    for (std::size_t Index = 0; Index < Count; ++Index)
        Bytes.push_back(static_cast<char>(First + static_cast<int>(Index)));
    return Bytes;
}

INSTANTIATE_TEST_SUITE_P(Lengths, LegacyComment,
                         ::testing::Values(TCommentCase{"Empty", ""}, TCommentCase{"One", "x"},
                                           TCommentCase{"WithZeroBytes", AllBytesFrom(0, 40)},
                                           TCommentCase{"FullLength", AllBytesFrom(1, 255)}),
                         [](const auto& Info) { return Info.param.Name; });

TEST(LoadLegacyFile, IgnoredBytesHaveNoEffect) {
    TLegacyEntry Quiet{38000.25, 38000.5, "abc", 0, 0};
    TLegacyEntry Noisy{38000.25, 38000.5, "abc", '\xFF', '\x31'};
    for (const TLegacyEntry& Record : {Quiet, Noisy}) {
        TMemoryStream Stream;
        Stream.LoadFromBytes(LegacyRecord(Record));
        TKVStore Store;
        ASSERT_TRUE(LoadLegacyFile(Store, Stream));
        ASSERT_EQ(Store.ItemList.size(), 1u);
        const TKVListItem& Item = Store.ItemList[0];
        EXPECT_EQ(Item.Comment, "abc");
        EXPECT_EQ(Item.Project, 0);
        EXPECT_EQ(Item.Extra, (std::array<std::uint8_t, 4>{}));
        EXPECT_EQ(Item.Reserved, (std::array<std::uint8_t, 8>{}));
        EXPECT_TRUE(Item.Times.empty());
    }
}

TEST(LoadLegacyFile, ResetsWhatAnEarlierLoadLeft) {
    TKVStore Store;
    TKVListItem Old;
    Old.Project = 2;
    Store.AddListItem(Old);
    Store.AddProject({"Intern"});
    Store.AddProject({"Kunde"});
    Store.DefaultProject = 2;
    TMemoryStream Stream;
    Stream.LoadFromBytes(LegacyFile(ThreeRecords()));
    Stream.SetPosition(100); // reading starts at the first byte whatever the position
    ASSERT_TRUE(LoadLegacyFile(Store, Stream));
    EXPECT_EQ(Store.ItemList.size(), 3u);
    for (const TKVListItem& Item : Store.ItemList)
        EXPECT_EQ(Item.Project, 0);
    EXPECT_TRUE(Store.ProjectList.empty());
    EXPECT_EQ(Store.DefaultProject, 0);
}

// Large files pass through the reader in pieces, or from a few MiB on are
// mapped and, from some 64 000 records on, decoded by more than one thread;
// every record arrives once, in order, whether the file is read by path, by
// the driver after its probe, or from memory, and comments land in more than
// one block.
class LargeLegacyFile : public ::testing::TestWithParam<int> {};

TEST_P(LargeLegacyFile, GivesEveryRecordWhicheverWayItIsRead) {
    std::vector<TLegacyEntry> Records;
    for (int Index = 0; Index < GetParam(); ++Index)
        Records.push_back(
            {38000 + Index / 24.0, 38000 + Index / 23.0,
             std::string(static_cast<std::size_t>(Index % 256), char('a' + Index % 26)), 0, 0});
    std::string File = LegacyFile(Records);
    File.append(150, '\x33');
    TTempDir Dir;
    WriteBytes(Dir.File("gross.kvf"), File);

    TKVStore ByPath;
    ASSERT_TRUE(LoadLegacyFile(ByPath, Dir.File("gross.kvf")));
    TKVStore ByDriver;
    TRecordingNotifier Notifier;
    ASSERT_TRUE(LoadSourceFile(ByDriver, Notifier, Dir.File("gross.kvf")));
    TKVStore FromMemory;
    TMemoryStream Stream;
    Stream.LoadFromBytes(File);
    ASSERT_TRUE(LoadLegacyFile(FromMemory, Stream));
    for (const TKVStore* Store : {&ByPath, &ByDriver, &FromMemory}) {
        ASSERT_EQ(Store->ItemList.size(), Records.size());
        for (std::size_t Index = 0; Index < Records.size(); ++Index) {
            const TKVListItem& Item = Store->ItemList[Index];
            ASSERT_EQ(Item.StartTime, Records[Index].StartTime) << Index;
            ASSERT_EQ(Item.EndTime, Records[Index].EndTime) << Index;
            ASSERT_EQ(Item.Comment, Records[Index].Comment) << Index;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Records, LargeLegacyFile, ::testing::Values(12000, 16000, 70000));

TEST(StreamAtEnd, ComparesPositionWithSize) {
    TMemoryStream Stream;
    EXPECT_TRUE(StreamAtEnd(Stream));
    Stream.LoadFromBytes("abc");
    EXPECT_FALSE(StreamAtEnd(Stream));
    Stream.SetPosition(2);
    EXPECT_FALSE(StreamAtEnd(Stream));
    Stream.SetPosition(3);
    EXPECT_TRUE(StreamAtEnd(Stream));
}

} // namespace
} // namespace kvconv
