/*
 * Writes legacy files of 280-byte records to a temporary directory and checks the entries the
 * reader makes of them. Nearly every case goes through loadLegacy, which forces the file to be
 * read through the buffer or mapped and passes on the head bytes already consumed, as the reader
 * must join them to the rest. The cases cover cut-off files, comment lengths, bytes without
 * effect, a store that was used before, and files of several megabytes.
 */
#include "source/LegacyReader.h"

#include "SourceBuilder.h"
#include "TestFiles.h"
#include "kvconv/Conversion.h"
#include "source/SourceFile.h"
#include "source/SourceLoader.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace kvconv {
namespace {

using namespace kvconv::testsupport;
using testing::SmallestMappedSize;
using testing::TempDir;
using testing::writeBytes;

// A file is read through a buffer or, where it is large enough, mapped;
// either way must give the same entries.
enum class Way { Read, Mapped };

void PrintTo(Way way, std::ostream* out) { *out << (way == Way::Read ? "read" : "mapped"); }

// Opens the file, reads its head as the conversion does and hands both to the reader.
void loadLegacy(Store& store, const std::string& path, Way way, std::size_t headSize = 6) {
    const SmallestMappedSize mapping(way == Way::Mapped ? 1 : UINT64_MAX);
    SourceFile file(path);
    char head[6];
    const std::size_t got = file.read(head, headSize);
    loadLegacyFile(store, file, {head, got});
}

// Besides a plain record there is an empty comment, a comment with a zero byte inside, a time
// before 1899 and one past the year 9999: the reader takes them as they are. The last two values
// fill bytes that do not reach the entry.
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

class LoadLegacyFileBySize : public ::testing::TestWithParam<std::tuple<SizeCase, Way>> {};

TEST_P(LoadLegacyFileBySize, TakesEveryCompleteRecordAndIgnoresTheRest) {
    const auto& [testCase, way] = GetParam();
    std::string file = legacyFile(threeRecords());
    file += std::string(280, '\x5A');
    // Three records are 840 bytes and the filler makes 1120, so resizing only ever cuts. The sizes
    // stop at 1119, as one byte more would complete a fourth record out of filler. The number of
    // entries is the size divided by 280, rounded down: 559 gives 1 and 560 gives 2.
    file.resize(testCase.size);
    TempDir dir;
    writeBytes(dir.file("alt.kvf"), file);
    Store store;
    loadLegacy(store, dir.file("alt.kvf"), way);
    ASSERT_EQ(store.entries.size(), testCase.entries);
    const std::vector<LegacyRecord> records = threeRecords();
    for (std::size_t index = 0; index < testCase.entries; ++index) {
        EXPECT_EQ(store.entries[index].startTime, records[index].startTime);
        EXPECT_EQ(store.entries[index].endTime, records[index].endTime);
        EXPECT_EQ(store.entries[index].comment, records[index].comment);
    }
}

// Each of the ten sizes runs both ways, twenty tests in all.
INSTANTIATE_TEST_SUITE_P(Sizes, LoadLegacyFileBySize,
                         ::testing::Combine(::testing::Values(SizeCase{0, 0}, SizeCase{1, 0},
                                                              SizeCase{279, 0}, SizeCase{280, 1},
                                                              SizeCase{559, 1}, SizeCase{560, 2},
                                                              SizeCase{561, 2}, SizeCase{839, 2},
                                                              SizeCase{840, 3}, SizeCase{1119, 3}),
                                            ::testing::Values(Way::Read, Way::Mapped)));

struct CommentCase {
    std::string name;
    std::string comment;
};

void PrintTo(const CommentCase& testCase, std::ostream* out) { *out << testCase.name; }

class LegacyComment : public ::testing::TestWithParam<CommentCase> {};

TEST_P(LegacyComment, TakesExactlyTheCountedBytes) {
    TempDir dir;
    // The filler bytes AA and BB would show in the comment if more than the counted bytes were
    // taken.
    writeBytes(dir.file("alt.kvf"), legacyRecord({1.0, 2.0, GetParam().comment, '\xAA', '\xBB'}));
    for (const Way way : {Way::Read, Way::Mapped}) {
        SCOPED_TRACE(::testing::PrintToString(way));
        Store store;
        loadLegacy(store, dir.file("alt.kvf"), way);
        ASSERT_EQ(store.entries.size(), 1u);
        EXPECT_EQ(store.entries[0].comment, GetParam().comment);
    }
}

// Gives count bytes of rising value: from 0 with 40 they include the zero byte, from 1 with 255
// they are all the values but zero.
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
                         [](const auto& info) { return info.param.name; });

TEST(LoadLegacyFile, IgnoredBytesHaveNoEffect) {
    const LegacyRecord quiet{38000.25, 38000.5, "abc", 0, 0};
    // Differs from the quiet record only in the two bytes that must not matter; the same
    // expectations are held against both.
    const LegacyRecord noisy{38000.25, 38000.5, "abc", '\xFF', '\x31'};
    TempDir dir;
    for (const LegacyRecord& record : {quiet, noisy}) {
        writeBytes(dir.file("alt.kvf"), legacyRecord(record));
        for (const Way way : {Way::Read, Way::Mapped}) {
            SCOPED_TRACE(::testing::PrintToString(way));
            Store store;
            loadLegacy(store, dir.file("alt.kvf"), way);
            ASSERT_EQ(store.entries.size(), 1u);
            const Entry& entry = store.entries[0];
            EXPECT_EQ(entry.comment, "abc");
            EXPECT_EQ(entry.project, 0);
            EXPECT_EQ(entry.extra, (std::array<std::uint8_t, 4>{}));
        }
    }
}

TEST(LoadLegacyFile, ClearsWhatAnEarlierLoadLeft) {
    TempDir dir;
    writeBytes(dir.file("alt.kvf"), legacyFile(threeRecords()));
    for (const Way way : {Way::Read, Way::Mapped}) {
        SCOPED_TRACE(::testing::PrintToString(way));
        Store store;
        // The store starts with one entry, two projects and a default. Adding to it instead of
        // clearing would give four entries, and a default of 2 left standing would point at
        // projects that are gone.
        Entry old;
        old.project = 2;
        old.comment = store.keepText("vorher");
        store.addEntry(old);
        store.addProject({"Intern"});
        store.addProject({"Kunde"});
        store.defaultProject = 2;
        loadLegacy(store, dir.file("alt.kvf"), way);
        ASSERT_EQ(store.entries.size(), 3u);
        EXPECT_EQ(store.entries[0].comment, "Besprechung");
        for (const Entry& entry : store.entries)
            EXPECT_EQ(entry.project, 0);
        EXPECT_TRUE(store.projects.empty());
        EXPECT_EQ(store.defaultProject, 0);
    }
}

// Large files pass through the reader's buffer in pieces, or are mapped and
// decoded where the system keeps them; every record arrives once, in order,
// however much of the head was read before, and copied comments land in more
// than one block.
class LargeLegacyFile : public ::testing::TestWithParam<int> {};

TEST_P(LargeLegacyFile, GivesEveryRecordWhicheverWayItIsRead) {
    // Length and letter change from record to record: number 300 has 44 times the letter o. A
    // record that is skipped, repeated or joined wrongly at a buffer's edge is therefore noticed.
    // The 150 bytes added behind are no complete record and must give no entry.
    std::vector<LegacyRecord> records;
    for (int index = 0; index < GetParam(); ++index)
        records.push_back(
            {38000 + index / 24.0, 38000 + index / 23.0,
             std::string(static_cast<std::size_t>(index % 256), char('a' + index % 26)), 0, 0});
    std::string file = legacyFile(records);
    file.append(150, '\x33');
    TempDir dir;
    writeBytes(dir.file("gross.kvf"), file);

    std::vector<Store> stores(5);
    // The first store takes the conversion's own way in, where the file must also be recognised as
    // legacy. The other four force reading or mapping, with nothing or 6 bytes of the first record
    // already consumed.
    const SourceReading reading = loadSourceFile(stores[0], dir.file("gross.kvf"));
    EXPECT_FALSE(reading.refusal);
    EXPECT_FALSE(reading.recovered);
    loadLegacy(stores[1], dir.file("gross.kvf"), Way::Read, 0);
    loadLegacy(stores[2], dir.file("gross.kvf"), Way::Read, 6);
    loadLegacy(stores[3], dir.file("gross.kvf"), Way::Mapped, 0);
    loadLegacy(stores[4], dir.file("gross.kvf"), Way::Mapped, 6);
    for (std::size_t way = 0; way < stores.size(); ++way) {
        SCOPED_TRACE("way " + std::to_string(way));
        const Store& store = stores[way];
        ASSERT_EQ(store.entries.size(), records.size());
        for (std::size_t index = 0; index < records.size(); ++index) {
            const Entry& entry = store.entries[index];
            ASSERT_EQ(entry.startTime, records[index].startTime) << index;
            ASSERT_EQ(entry.endTime, records[index].endTime) << index;
            ASSERT_EQ(entry.comment, records[index].comment) << index;
        }
    }
}

// At 280 bytes a record these files have about 3.4, 4.5 and 19.6 million bytes.
INSTANTIATE_TEST_SUITE_P(Records, LargeLegacyFile, ::testing::Values(12000, 16000, 70000));

} // namespace
} // namespace kvconv
