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
using testing::RecordingNotifier;
using testing::TempDir;
using testing::writeBytes;

std::vector<LegacyRecord> threeRecords() {
    return {{38000.25, 38000.5, "Besprechung", 'I', 'F'},
            {38001.0, 38001.125, "", '\x7F', '\xFF'},
            {-1.75, 2958466.0, std::string("a\0b", 3), 0, 0}};
}

struct SizeCase {
    std::size_t size;
    std::size_t entries;
};

void PrintTo(const SizeCase& testCase, std::ostream* out) { *out << testCase.size << " bytes"; }

class LoadLegacyFileBySize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(LoadLegacyFileBySize, TakesEveryCompleteRecordAndIgnoresTheRest) {
    const SizeCase& testCase = GetParam();
    std::string file = legacyFile(threeRecords());
    file += std::string(280, '\x5A');
    file.resize(testCase.size);
    TempDir dir;
    writeBytes(dir.file("alt.kvf"), file);
    Store store;
    ASSERT_TRUE(loadLegacyFile(store, dir.file("alt.kvf")));
    ASSERT_EQ(store.itemList.size(), testCase.entries);
    const std::vector<LegacyRecord> records = threeRecords();
    for (std::size_t index = 0; index < testCase.entries; ++index) {
        EXPECT_EQ(store.itemList[index].startTime, records[index].startTime);
        EXPECT_EQ(store.itemList[index].endTime, records[index].endTime);
        EXPECT_EQ(store.itemList[index].comment, records[index].comment);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LoadLegacyFileBySize,
                         ::testing::Values(SizeCase{0, 0}, SizeCase{1, 0}, SizeCase{279, 0},
                                           SizeCase{280, 1}, SizeCase{559, 1}, SizeCase{560, 2},
                                           SizeCase{561, 2}, SizeCase{839, 2}, SizeCase{840, 3},
                                           SizeCase{1119, 3}));

struct CommentCase {
    std::string name;
    std::string comment;
};

void PrintTo(const CommentCase& testCase, std::ostream* out) { *out << testCase.name; }

class LegacyComment : public ::testing::TestWithParam<CommentCase> {};

TEST_P(LegacyComment, TakesExactlyTheCountedBytes) {
    LegacyRecord record{1.0, 2.0, GetParam().comment, '\xAA', '\xBB'};
    MemoryStream stream;
    stream.loadFromBytes(legacyRecord(record));
    Store store;
    ASSERT_TRUE(loadLegacyFile(store, stream));
    ASSERT_EQ(store.itemList.size(), 1u);
    EXPECT_EQ(store.itemList[0].comment, GetParam().comment);
}

std::string allBytesFrom(int first, std::size_t count) {
    std::string bytes;
    for (std::size_t index = 0; index < count; ++index)
        bytes.push_back(static_cast<char>(first + static_cast<int>(index)));
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Lengths, LegacyComment,
                         ::testing::Values(CommentCase{"Empty", ""}, CommentCase{"One", "x"},
                                           CommentCase{"WithZeroBytes", allBytesFrom(0, 40)},
                                           CommentCase{"FullLength", allBytesFrom(1, 255)}),
                         [](const auto& Info) { return Info.param.name; });

TEST(LoadLegacyFile, IgnoredBytesHaveNoEffect) {
    LegacyRecord quiet{38000.25, 38000.5, "abc", 0, 0};
    LegacyRecord noisy{38000.25, 38000.5, "abc", '\xFF', '\x31'};
    for (const LegacyRecord& record : {quiet, noisy}) {
        MemoryStream stream;
        stream.loadFromBytes(legacyRecord(record));
        Store store;
        ASSERT_TRUE(loadLegacyFile(store, stream));
        ASSERT_EQ(store.itemList.size(), 1u);
        const Entry& item = store.itemList[0];
        EXPECT_EQ(item.comment, "abc");
        EXPECT_EQ(item.project, 0);
        EXPECT_EQ(item.extra, (std::array<std::uint8_t, 4>{}));
        EXPECT_EQ(item.reserved, (std::array<std::uint8_t, 8>{}));
        EXPECT_TRUE(item.times.empty());
    }
}

TEST(LoadLegacyFile, ResetsWhatAnEarlierLoadLeft) {
    Store store;
    Entry old;
    old.project = 2;
    store.addListItem(old);
    store.addProject({"Intern"});
    store.addProject({"Kunde"});
    store.defaultProject = 2;
    MemoryStream stream;
    stream.loadFromBytes(legacyFile(threeRecords()));
    stream.setPosition(100); // reading starts at the first byte whatever the position
    ASSERT_TRUE(loadLegacyFile(store, stream));
    EXPECT_EQ(store.itemList.size(), 3u);
    for (const Entry& item : store.itemList)
        EXPECT_EQ(item.project, 0);
    EXPECT_TRUE(store.projectList.empty());
    EXPECT_EQ(store.defaultProject, 0);
}

// Large files pass through the reader in pieces, or from a few MiB on are
// mapped and, from some 64 000 records on, decoded by more than one thread;
// every record arrives once, in order, whether the file is read by path, by
// the driver after its probe, or from memory, and comments land in more than
// one block.
class LargeLegacyFile : public ::testing::TestWithParam<int> {};

TEST_P(LargeLegacyFile, GivesEveryRecordWhicheverWayItIsRead) {
    std::vector<LegacyRecord> records;
    for (int index = 0; index < GetParam(); ++index)
        records.push_back(
            {38000 + index / 24.0, 38000 + index / 23.0,
             std::string(static_cast<std::size_t>(index % 256), char('a' + index % 26)), 0, 0});
    std::string file = legacyFile(records);
    file.append(150, '\x33');
    TempDir dir;
    writeBytes(dir.file("gross.kvf"), file);

    Store byPath;
    ASSERT_TRUE(loadLegacyFile(byPath, dir.file("gross.kvf")));
    Store byDriver;
    RecordingNotifier notifier;
    ASSERT_TRUE(loadSourceFile(byDriver, notifier, dir.file("gross.kvf")));
    Store fromMemory;
    MemoryStream stream;
    stream.loadFromBytes(file);
    ASSERT_TRUE(loadLegacyFile(fromMemory, stream));
    for (const Store* store : {&byPath, &byDriver, &fromMemory}) {
        ASSERT_EQ(store->itemList.size(), records.size());
        for (std::size_t index = 0; index < records.size(); ++index) {
            const Entry& item = store->itemList[index];
            ASSERT_EQ(item.startTime, records[index].startTime) << index;
            ASSERT_EQ(item.endTime, records[index].endTime) << index;
            ASSERT_EQ(item.comment, records[index].comment) << index;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Records, LargeLegacyFile, ::testing::Values(12000, 16000, 70000));

TEST(StreamAtEnd, ComparesPositionWithSize) {
    MemoryStream stream;
    EXPECT_TRUE(streamAtEnd(stream));
    stream.loadFromBytes("abc");
    EXPECT_FALSE(streamAtEnd(stream));
    stream.setPosition(2);
    EXPECT_FALSE(streamAtEnd(stream));
    stream.setPosition(3);
    EXPECT_TRUE(streamAtEnd(stream));
}

} // namespace
} // namespace kvconv
