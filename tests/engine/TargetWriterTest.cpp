/*
 * Compares whole documents byte for byte with an expected text. Small stores have their text
 * written out by hand; random and large ones are compared with definitionDocument, which goes
 * through the store once more for every project and so shares no grouping or cutting with
 * buildTargetDocument. Some of the same stores also go through writeTargetFile, so that the
 * document in memory and the one on disk are held to the same bytes. A project's number is its
 * place in the list counted from 1, and entries with number 0 stand before the first project.
 */
#include "TargetWriter.h"
#include "KVError.h"
#include "SourceBuilder.h"
#include "TestFiles.h"
#include "Version1Reader.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kvconv {
namespace {

using testing::readBytes;
using testing::RecordingNotifier;
using testing::TempDir;
using testing::writeBytes;

const std::string kHead = "<kvx version=\"1.0\">\r\n<data>\r\n";
// No line break follows the last tag; the document ends with its closing bracket.
const std::string kTail = "</data>\r\n</kvx>";

Entry entry(double start, double end, std::int32_t project, std::string comment = "") {
    Entry item;
    item.startTime = start;
    item.endTime = end;
    item.project = project;
    item.comment = std::move(comment);
    return item;
}

// Entries keep the order in which they are given. Captions get their numbers from their places, so
// the first one is project 1, and the default project 0 marks none of them.
Store storeOf(std::vector<Entry> items, std::vector<std::string> captions,
              std::int32_t defaultProject = 0) {
    Store store;
    for (auto& item : items)
        store.addListItem(std::move(item));
    for (auto& caption : captions)
        store.addProject({std::move(caption)});
    store.defaultProject = defaultProject;
    return store;
}

TEST(TargetDocument, SampleStoreGivesTheSampleDocument) {
    Store store;
    RecordingNotifier notifier;
    MemoryStream source;
    // Starts from the bytes of an old file and not from a store built by hand, so the reader and
    // the writer have to agree on what the entries mean.
    source.loadFromBytes(testsupport::version1Body(testsupport::sampleContent()));
    readVersion1Body(store, notifier, source);
    EXPECT_EQ(buildTargetDocument(store), testsupport::sampleDocument());

    TempDir dir;
    writeTargetFile(store, dir.file("ziel.kvx"));
    EXPECT_EQ(readBytes(dir.file("ziel.kvx")), testsupport::sampleDocument());
}

TEST(TargetDocument, EmptyStoreGivesTheFortyFourBytes) {
    const std::string document = buildTargetDocument(Store{});
    EXPECT_EQ(document, "<kvx version=\"1.0\">\r\n<data>\r\n</data>\r\n</kvx>");
    // The head has 29 bytes (21 for the first line and 8 for the second) and the tail 15, which
    // makes 44.
    EXPECT_EQ(document.size(), 44u);
}

// The comment element is passed in whole, because an empty comment has a form of its own,
// "<comment/>", without CDATA.
std::string itemElement(const std::string& start, const std::string& end,
                        const std::string& commentElement) {
    return "<item starttime=\"" + start + "\" endtime=\"" + end + "\">\r\n" + commentElement +
           "\r\n</item>\r\n";
}

// 06:00 to 07:00 on 14 January 2004, the time of most entries below.
constexpr double kStart = 38000.25;
// A twenty-fourth of a day has no exact binary value, and the sum falls about 0.2 microseconds
// short of 07:00. The expected "20040114070000" thus needs a time rounded to the second; cutting
// off the rest would give 06:59:59.
constexpr double kEnd = 38000.25 + 1.0 / 24;

std::string plain() { return itemElement("20040114060000", "20040114070000", "<comment/>"); }
std::string commented(const std::string& comment) {
    return itemElement("20040114060000", "20040114070000",
                       "<comment><![CDATA[" + comment + "]]></comment>");
}

// The body leaves out the head and the tail, which the test adds, so a row shows only what its
// store contributes.
struct DocumentCase {
    std::string name;
    std::vector<Entry> items;
    std::vector<std::string> captions;
    std::int32_t defaultProject;
    std::string body; // between head and tail
};

void PrintTo(const DocumentCase& testCase, std::ostream* out) { *out << testCase.name; }

class TargetDocumentTable : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(TargetDocumentTable, WritesTheStoreAsItStands) {
    const DocumentCase& testCase = GetParam();
    const Store store = storeOf(testCase.items, testCase.captions, testCase.defaultProject);
    EXPECT_EQ(buildTargetDocument(store), kHead + testCase.body + kTail);
}

std::vector<DocumentCase> documentCases() {
    const std::string a = "<project caption=\"A\">\r\n";
    const std::string b = "<project caption=\"B\">\r\n";
    const std::string bDefault = "<project caption=\"B\" default=\"1\">\r\n";
    const std::string end = "</project>\r\n";
    const std::string binaryComment = std::string("Zeile 1\r\nZeile 2 \xE4\xF6\xFC\x00\xFF", 20);
    // With the two projects A and B, only the defaults 1 and 2 can put the mark on a line; 0, -1,
    // INT32_MIN and 3 are accepted and mark nothing. Entries follow the same bounds: numbers below
    // 0 or above the last project appear nowhere, without an error.
    std::vector<DocumentCase> cases = {
        {"ProjectWithoutEntries", {}, {"A"}, 0, a + end},
        {"EmptyCaption", {}, {""}, 0, "<project caption=\"\">\r\n" + end},
        {"NoDefault", {}, {"A", "B"}, 0, a + end + b + end},
        {"NegativeDefault", {}, {"A", "B"}, -1, a + end + b + end},
        {"LowestDefault", {}, {"A", "B"}, INT32_MIN, a + end + b + end},
        {"DefaultBeyondTheProjects", {}, {"A", "B"}, 3, a + end + b + end},
        {"DefaultOnTheLastProject", {}, {"A", "B"}, 2, a + end + bDefault + end},
        {"EntriesOfNoListedProjectLeftOut",
         {entry(kStart, kEnd, -1, "minus"), entry(kStart, kEnd, 1, "eins"),
          entry(kStart, kEnd, 3, "drei"), entry(kStart, kEnd, 2, "zwei"),
          entry(kStart, kEnd, INT32_MIN, "min")},
         {"A", "B"},
         0,
         a + commented("eins") + end + b + commented("zwei") + end},
        {"ProjectZeroFirstAndListOrderKept",
         {entry(38001.5, 38001.75, 1), entry(kStart, kEnd, 1, "frueher"),
          entry(kStart, kEnd, 0, "ohne")},
         {"A"},
         0,
         commented("ohne") + a + itemElement("20040115120000", "20040115180000", "<comment/>") +
             commented("frueher") + end},
        {"SingleSpaceIsAComment", {entry(kStart, kEnd, 0, " ")}, {}, 0, commented(" ")},
        {"CommentBytesUnchanged",
         {entry(kStart, kEnd, 0, binaryComment)},
         {},
         0,
         commented(binaryComment)},
        // Later readers of these files rely on the plain copy: nothing is escaped.
        {"NothingEscaped",
         {entry(kStart, kEnd, 1, "a]]>b & <c>")},
         {"Say \"hi\" & <go>"},
         1,
         "<project caption=\"Say \"hi\" & <go>\" default=\"1\">\r\n" + commented("a]]>b & <c>") +
             end},
    };
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Stores, TargetDocumentTable, ::testing::ValuesIn(documentCases()),
                         [](const auto& Info) { return Info.param.name; });

TEST(TargetDocument, EntriesOfNoListedProjectAreNeverFormatted) {
    const double naN = std::numeric_limits<double>::quiet_NaN();
    // There is one project, so -1 and 2 both lie outside. NaN would raise an error if it were
    // formatted, so a finished document shows that these entries were not touched.
    const Store store = storeOf({entry(naN, naN, -1), entry(naN, naN, 2)}, {"A"});
    EXPECT_EQ(buildTargetDocument(store),
              kHead + "<project caption=\"A\">\r\n</project>\r\n" + kTail);
}

TEST(TargetDocument, AnUndecodableTimeRaisesTheArithmeticError) {
    // The first entry is valid and the second belongs to a listed project, so the error has to
    // come from the middle of the work and still reach the caller.
    const Store store = storeOf(
        {entry(kStart, kEnd, 0), entry(kStart, std::numeric_limits<double>::infinity(), 1)}, {"A"});
    try {
        buildTargetDocument(store);
        FAIL() << "no error";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), kTextInvalidFloat);
    }
}

TEST(WriteItems, AppendsOneElementPerListedEntryInListOrder) {
    const Store store = storeOf(
        {entry(kStart, kEnd, 5, "x"), entry(kStart, kEnd, 5), entry(kStart, kEnd, 5, "z")}, {});
    MemoryStream stream;
    stream.loadFromBytes("before|");
    // Puts the position behind the seven bytes of "before|", so that the items are added after
    // them and do not overwrite them.
    stream.setPosition(7);
    // The order of the selection counts, not that of the store, and an entry named twice is
    // written twice.
    writeItems(stream, {&store.itemList[2], &store.itemList[1], &store.itemList[2]});
    EXPECT_EQ(stream.view(), "before|" + commented("z") + plain() + commented("z"));
    // An empty selection adds nothing, so the size stays at 7 bytes, two elements with a comment
    // and one without.
    writeItems(stream, {});
    EXPECT_EQ(stream.size(),
              static_cast<std::int64_t>(7 + 2 * commented("z").size() + plain().size()));
}

// The document as defined: the entries of project 0, then for every project
// its opening line, a fresh selection of its entries and the closing line.
std::string definitionDocument(const Store& store) {
    MemoryStream stream;
    auto append = [&stream](const std::string& text) {
        stream.write(text.data(), static_cast<std::int64_t>(text.size()));
    };
    append(kHead);
    EntrySelection selection;
    store.selectProjectItems(0, selection);
    writeItems(stream, selection);
    const auto count = static_cast<std::int32_t>(store.projectList.size());
    // Counts from 1, as project numbers do; the place in the list is one less.
    for (std::int32_t number = 1; number <= count; ++number) {
        const std::string caption =
            store.projectList[static_cast<std::size_t>(number - 1)].caption.str();
        append("<project caption=\"" + caption + "\"" +
               (number == store.defaultProject ? " default=\"1\"" : "") + ">\r\n");
        store.selectProjectItems(number, selection);
        writeItems(stream, selection);
        append("</project>\r\n");
    }
    append(kTail);
    return std::string(stream.view());
}

// Builds the same store again for the same state of the generator. What a distribution makes of a
// seed is left to the standard library, so a seed from a failure message may give a different
// store on another platform. maxComment must be at least 1, since the range for a comment's length
// starts there.
Store randomStore(std::mt19937& random, int maxProjects, int maxEntries, int maxComment) {
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    Store store;
    const int projects = pick(0, maxProjects);
    for (int project = 0; project < projects; ++project)
        store.addProject(
            {std::string(static_cast<std::size_t>(pick(0, 12)), static_cast<char>(pick(32, 255)))});
    const int entries = pick(0, maxEntries);
    for (int index = 0; index < entries; ++index) {
        Entry item;
        item.startTime = pick(-700000, 3000000) + pick(0, 86399) / 86400.0;
        item.endTime = item.startTime + pick(0, 1000) / 1440.0;
        // Reaches two below 0 and two beyond the last project, so that some entries belong to no
        // listed project. The default project below goes one too far in both directions for the
        // same reason.
        item.project = pick(-2, projects + 2);
        // About one comment in four is empty, to keep the short form of the element in play; the
        // others get arbitrary bytes, zero included.
        item.comment.resize(static_cast<std::size_t>(pick(0, 3) == 0 ? 0 : pick(1, maxComment)));
        for (char& byte : item.comment)
            byte = static_cast<char>(pick(0, 255));
        store.addListItem(std::move(item));
    }
    store.defaultProject = pick(-1, projects + 1);
    return store;
}

TEST(TargetDocument, GroupedWritingMatchesTheDefinitionForRandomStores) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 random(seed);
        const Store store = randomStore(random, 12, 300, 60);
        ASSERT_EQ(buildTargetDocument(store), definitionDocument(store)) << "seed " << seed;
    }
}

TEST(TargetDocument, LargeDocumentsMatchTheDefinitionAcrossChunkBorders) {
    std::mt19937 random(2004);
    Store store = randomStore(random, 40, 20000, 200);
    // The number of projects is random and may be 0. Project 1 has to exist, or the long comment
    // at the end of the list would be left out of the document.
    ASSERT_FALSE(store.projectList.empty());
    // Comments longer than any buffer the writer might keep, one of them at the very start.
    store.itemList.front().comment.assign((std::size_t(1) << 20) + 3, 'k');
    // As the first entry of the list and without a project, it comes right after the head.
    store.itemList.front().project = 0;
    store.itemList.back().comment.assign((std::size_t(3) << 20) - 7, 'q');
    store.itemList.back().project = 1;
    const std::string expected = definitionDocument(store);
    // The two long comments make 4194300 bytes, 4 short of 4 MiB; head and tail alone carry the
    // document past that.
    ASSERT_GT(expected.size(), std::size_t(4) << 20);
    EXPECT_EQ(buildTargetDocument(store), expected);

    TempDir dir;
    writeTargetFile(store, dir.file("gross.kvx"));
    EXPECT_TRUE(readBytes(dir.file("gross.kvx")) == expected);
}

// Large documents are cut into pieces that are formatted apart and written
// in order, and large stores are grouped in parts; these shapes put the cuts
// inside groups, between projects, next to empty projects and in the group
// of entries without a project.
struct ShapeCase {
    // projectOf gives the project number for the entry at an index. It may return 0, or numbers
    // outside the list, where the shape calls for entries that are left out.
    const char* name;
    int projects;
    std::function<std::int32_t(int index)> projectOf;
    int entries;
};

void PrintTo(const ShapeCase& testCase, std::ostream* out) { *out << testCase.name; }

class PiecedDocument : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PiecedDocument, MatchesTheDefinition) {
    const ShapeCase& testCase = GetParam();
    Store store;
    for (int project = 1; project <= testCase.projects; ++project)
        store.addProject({std::to_string(project) + "P"});
    for (int index = 0; index < testCase.entries; ++index) {
        Entry item;
        // Times differ from entry to entry, and four of five comments carry the index, so an entry
        // that is lost, doubled or moved changes the bytes.
        item.startTime = 38000 + index / 97.0;
        item.endTime = item.startTime + 0.01;
        item.project = testCase.projectOf(index);
        if (index % 5 != 0)
            item.comment = std::to_string(index) + "E";
        store.addListItem(std::move(item));
    }
    // Puts the mark on the last project, whose opening line stands near the end of the document.
    store.defaultProject = testCase.projects;
    const std::string expected = definitionDocument(store);
    EXPECT_EQ(buildTargetDocument(store), expected);
    TempDir dir;
    writeTargetFile(store, dir.file("stuecke.kvx"));
    EXPECT_TRUE(readBytes(dir.file("stuecke.kvx")) == expected);
}

// In the shape with 12000 projects, indexes divisible by 3 go to project 0. The others go to
// (Index * 7) % 12000 + 1, so index 1 gives project 8 and index 2 gives 15; projects 1, 4, 7 and
// so on, 4000 in all, stay empty. AlreadyInOrder gives 50000 entries to project 0, 50000 to
// project 1, 40000 to project 2 and none to project 3. In UnlistedProjectsLeftOut, half of the
// entries get -1 or 6, both outside the five projects.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PiecedDocument,
    ::testing::Values(
        ShapeCase{"OneLargeGroup", 3, [](int) { return 2; }, 30000},
        ShapeCase{"AllWithoutProject", 2, [](int) { return 0; }, 30000},
        ShapeCase{"ManySmallProjectsAndEmptyOnes", 12000,
                  [](int Index) { return Index % 3 == 0 ? 0 : (Index * 7) % 12000 + 1; }, 20000},
        ShapeCase{"ProjectsOnlyNoEntries", 50000, [](int) { return 0; }, 0},
        // Entries already in document order are written as they stand; halves
        // that are each in order but not together are not.
        ShapeCase{"AlreadyInOrder", 3, [](int Index) { return Index / 50000; }, 140000},
        ShapeCase{"HalvesInOrderButNotTogether", 3, [](int Index) { return Index < 70000 ? 2 : 1; },
                  140000},
        ShapeCase{"UnlistedProjectsLeftOut", 5,
                  [](int Index) { return Index % 4 == 0 ? -1 : (Index % 4 == 1 ? 6 : Index % 6); },
                  40000}),
    [](const ::testing::TestParamInfo<ShapeCase>& Info) { return Info.param.name; });

} // namespace
} // namespace kvconv
