/*
 * Holds the document writer to its exact bytes, first with small stores against literal texts,
 * then with large ones against a second, plainer way of building the same document. That second
 * way, testsupport's selection and item functions, is tested here on its own with small hand-made
 * cases, since the random, large and oddly shaped stores are compared with definitionDocument and
 * not with literals. Most tests build a Store through addItem or storeOf and compare the returned
 * string; some also write a file and read its bytes back. The last test looks at the threads and
 * the order of the pieces alone.
 */
#include "document/DocumentWriter.h"

#include "DocumentOf.h"
#include "ReferenceWriter.h"
#include "SourceBuilder.h"
#include "StreamOf.h"
#include "TestFiles.h"
#include "base/ConversionError.h"
#include "document/PieceTurns.h"
#include "source/Version1Reader.h"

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
using testing::TempDir;
using testsupport::buildTargetDocument;
using testsupport::definitionDocument;
using testsupport::writeTargetFile;

// Head and tail are the whole fixed frame: 29 bytes and 15 bytes, together the 44 of an empty
// store. The last line carries no line break, so text added behind it would show in every
// comparison.
const std::string kHead = "<kvx version=\"1.0\">\r\n<data>\r\n";
const std::string kTail = "</data>\r\n</kvx>";

// An entry as a test states it; the store gets its own copy of the comment.
struct Item {
    double startTime;
    double endTime;
    std::int32_t project;
    std::string comment;
};

Item item(double start, double end, std::int32_t project, std::string comment = "") {
    return {start, end, project, std::move(comment)};
}

// Fields of Entry that an Item does not state keep their defaults. The text goes through keepText,
// so the Item may be a temporary.
void addItem(Store& store, const Item& source) {
    Entry entry;
    entry.startTime = source.startTime;
    entry.endTime = source.endTime;
    entry.project = source.project;
    entry.comment = store.keepText(source.comment);
    store.addEntry(entry);
}

// Projects are numbered from 1 in the order of the captions, while 0 means no project. Entry
// numbers and the default are not checked against the captions, which lets a case state numbers
// that no project has.
Store storeOf(const std::vector<Item>& items, const std::vector<std::string>& captions,
              std::int32_t defaultProject = 0) {
    Store store;
    for (const Item& source : items)
        addItem(store, source);
    for (const std::string& caption : captions)
        store.addProject({store.keepText(caption)});
    store.defaultProject = defaultProject;
    return store;
}

TEST(TargetDocument, SampleStoreGivesTheSampleDocument) {
    Store store;
    MemoryStream source =
        testsupport::streamOf(testsupport::version1Body(testsupport::sampleContent()));
    readVersion1Body(store, source);
    EXPECT_EQ(buildTargetDocument(store), testsupport::sampleDocument());

    TempDir dir;
    // The same store goes through the file path as well, which must give the same bytes as the
    // string in memory.
    writeTargetFile(store, dir.file("ziel.kvx"));
    EXPECT_EQ(readBytes(dir.file("ziel.kvx")), testsupport::sampleDocument());
}

TEST(TargetDocument, EmptyStoreGivesTheFortyFourBytes) {
    const std::string document = buildTargetDocument(Store{});
    EXPECT_EQ(document, "<kvx version=\"1.0\">\r\n<data>\r\n</data>\r\n</kvx>");
    EXPECT_EQ(document.size(), 44u);
}

std::string itemElement(const std::string& start, const std::string& end,
                        const std::string& commentElement) {
    return "<item starttime=\"" + start + "\" endtime=\"" + end + "\">\r\n" + commentElement +
           "\r\n</item>\r\n";
}

// 06:00 to 07:00 on 14 January 2004, the time of most entries below.
constexpr double kStart = 38000.25;
// 38000 is 14 January 2004 counted from 30 December 1899 and .25 is a quarter of a day, 06:00;
// adding 1/24 gives 07:00.
constexpr double kEnd = 38000.25 + 1.0 / 24;

std::string plain() { return itemElement("20040114060000", "20040114070000", "<comment/>"); }
std::string commented(const std::string& comment) {
    return itemElement("20040114060000", "20040114070000",
                       "<comment><![CDATA[" + comment + "]]></comment>");
}

// One row of the table: the store's parts as storeOf takes them, and the text expected between
// kHead and kTail.
struct DocumentCase {
    std::string name;
    std::vector<Item> items;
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
    // The default is a project number counted from 1: with A and B, 2 marks B, while 0, negative
    // numbers and 3 mark none. Entries without a project come before the first project element,
    // then each project follows with its own entries in list order. An entry numbered -1 or 3
    // beside two projects appears nowhere, not even among those without a project.
    std::vector<DocumentCase> cases = {
        {"ProjectWithoutEntries", {}, {"A"}, 0, a + end},
        {"EmptyCaption", {}, {""}, 0, "<project caption=\"\">\r\n" + end},
        {"NoDefault", {}, {"A", "B"}, 0, a + end + b + end},
        {"NegativeDefault", {}, {"A", "B"}, -1, a + end + b + end},
        {"LowestDefault", {}, {"A", "B"}, INT32_MIN, a + end + b + end},
        {"DefaultBeyondTheProjects", {}, {"A", "B"}, 3, a + end + b + end},
        {"DefaultOnTheLastProject", {}, {"A", "B"}, 2, a + end + bDefault + end},
        {"EntriesOfNoListedProjectLeftOut",
         {item(kStart, kEnd, -1, "minus"), item(kStart, kEnd, 1, "eins"),
          item(kStart, kEnd, 3, "drei"), item(kStart, kEnd, 2, "zwei"),
          item(kStart, kEnd, INT32_MIN, "min")},
         {"A", "B"},
         0,
         a + commented("eins") + end + b + commented("zwei") + end},
        {"ProjectZeroFirstAndListOrderKept",
         {item(38001.5, 38001.75, 1), item(kStart, kEnd, 1, "frueher"),
          item(kStart, kEnd, 0, "ohne")},
         {"A"},
         0,
         commented("ohne") + a + itemElement("20040115120000", "20040115180000", "<comment/>") +
             commented("frueher") + end},
        {"SingleSpaceIsAComment", {item(kStart, kEnd, 0, " ")}, {}, 0, commented(" ")},
        {"CommentBytesUnchanged",
         {item(kStart, kEnd, 0, binaryComment)},
         {},
         0,
         commented(binaryComment)},
        // Later readers of these files rely on the plain copy: nothing is escaped.
        {"NothingEscaped",
         {item(kStart, kEnd, 1, "a]]>b & <c>")},
         {"Say \"hi\" & <go>"},
         1,
         "<project caption=\"Say \"hi\" & <go>\" default=\"1\">\r\n" + commented("a]]>b & <c>") +
             end},
    };
    return cases;
}

// The name field becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Stores, TargetDocumentTable, ::testing::ValuesIn(documentCases()),
                         [](const auto& info) { return info.param.name; });

TEST(TargetDocument, EntriesOfNoListedProjectAreNeverFormatted) {
    const double naN = std::numeric_limits<double>::quiet_NaN();
    // A time that is not finite cannot be formatted, so the writer gets through this store only if
    // it drops both entries before it looks at their times: -1 lies below the list and 2 lies past
    // its single project.
    const Store store = storeOf({item(naN, naN, -1), item(naN, naN, 2)}, {"A"});
    EXPECT_EQ(buildTargetDocument(store),
              kHead + "<project caption=\"A\">\r\n</project>\r\n" + kTail);
}

class CountingSink final : public DocumentSink {
public:
    // The bytes themselves are dropped; the sum is enough to tell whether anything was delivered.
    void deliver(const char*, std::size_t count) override { delivered += count; }
    std::size_t delivered = 0;
};

TEST(TargetDocument, AnUndecodableTimeRaisesTheArithmeticErrorBeforeAnyDelivery) {
    // The bad time sits in the last entry to be written, behind a good one without a project. A
    // writer that delivered as it went would already have passed on the head and the first item,
    // and delivered would not be 0.
    const Store store = storeOf(
        {item(kStart, kEnd, 0), item(kStart, std::numeric_limits<double>::infinity(), 1)}, {"A"});
    CountingSink sink;
    try {
        writeDocument(store, sink);
        FAIL() << "no error";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), kTextInvalidFloat);
    }
    EXPECT_EQ(sink.delivered, 0u);
}

// The definition the writer is held against: its selection and its elements.
std::vector<std::size_t> selected(const Store& store, std::int32_t number) {
    testsupport::EntrySelection selection;
    selection.push_back(nullptr); // a selection always starts afresh
    testsupport::selectProjectItems(store, number, selection);
    std::vector<std::size_t> indexes;
    // Entry pointers become indexes by their distance from the start of store.entries. This holds
    // only while the vector is unchanged, and the null put in above must be gone by now.
    for (const Entry* entry : selection)
        indexes.push_back(static_cast<std::size_t>(entry - store.entries.data()));
    return indexes;
}

struct SelectCase {
    std::vector<std::int32_t> projects; // of the entries, in store order
    std::int32_t number;
    std::vector<std::size_t> expected;
};

void PrintTo(const SelectCase& testCase, std::ostream* out) {
    *out << "project " << testCase.number << " of " << ::testing::PrintToString(testCase.projects);
}

class DefinitionSelection : public ::testing::TestWithParam<SelectCase> {};

// Only project A is listed, yet numbers such as 9 or -1 are looked up like others: the selection
// compares numbers and does not ask the project list. With entries of 2, 0, 2, number 2 gives
// indexes 0 and 2, and number 1 gives none.
TEST_P(DefinitionSelection, PicksMatchingEntriesInStoreOrder) {
    const SelectCase& testCase = GetParam();
    Store store;
    store.addProject({"A"});
    for (std::int32_t project : testCase.projects)
        addItem(store, item(kStart, kEnd, project));
    EXPECT_EQ(selected(store, testCase.number), testCase.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefinitionSelection,
    ::testing::Values(SelectCase{{}, 0, {}}, SelectCase{{}, 5, {}},
                      SelectCase{{2, 0, 2}, 2, {0, 2}}, SelectCase{{2, 0, 2}, 0, {1}},
                      SelectCase{{2, 0, 2}, 1, {}},
                      // numbers that no listed project has are still found by number
                      SelectCase{{-1, 0, -1}, -1, {0, 2}}, SelectCase{{0, 9, 1}, 9, {1}},
                      SelectCase{{INT32_MIN, INT32_MAX}, INT32_MIN, {0}},
                      SelectCase{{INT32_MIN, INT32_MAX}, INT32_MAX, {1}}));

TEST(DefinitionItems, AppendsOneElementPerSelectedEntryInSelectionOrder) {
    const Store store = storeOf(
        {item(kStart, kEnd, 5, "x"), item(kStart, kEnd, 5), item(kStart, kEnd, 5, "z")}, {});
    std::string out = "before|";
    // Entry 2 is selected twice and out of store order, so sorting or merging in writeItems would
    // show. The text already in out must stay in front; it is the 7 bytes counted below, where the
    // empty selection adds nothing.
    testsupport::writeItems(out, {&store.entries[2], &store.entries[1], &store.entries[2]});
    EXPECT_EQ(out, "before|" + commented("z") + plain() + commented("z"));
    testsupport::writeItems(out, {});
    EXPECT_EQ(out.size(), 7 + 2 * commented("z").size() + plain().size());
}

// Builds a store from the generator's draws alone. The values drawn for a seed may differ between
// standard libraries, so tests must compare with a document built from the same store and not with
// fixed text. maxComment must be at least 1.
Store randomStore(std::mt19937& random, int maxProjects, int maxEntries, int maxComment) {
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    Store store;
    const int projects = pick(0, maxProjects);
    for (int project = 0; project < projects; ++project)
        store.addProject({store.keepText(
            std::string(static_cast<std::size_t>(pick(0, 12)), static_cast<char>(pick(32, 255))))});
    const int entries = pick(0, maxEntries);
    for (int index = 0; index < entries; ++index) {
        Item source;
        // Days reach from long before 1899 to beyond the year 9999, with a time of day in whole
        // seconds. The end lies 0 to 1000 minutes later, so many entries cross midnight.
        source.startTime = pick(-700000, 3000000) + pick(0, 86399) / 86400.0;
        source.endTime = source.startTime + pick(0, 1000) / 1440.0;
        // Goes two past the list on both sides, so entries without a project, listed ones and ones
        // to be left out all occur.
        source.project = pick(-2, projects + 2);
        // About a quarter of the comments are empty, which the writer puts as a short element of
        // its own; the rest have 1 to maxComment bytes of arbitrary value.
        source.comment.resize(static_cast<std::size_t>(pick(0, 3) == 0 ? 0 : pick(1, maxComment)));
        for (char& byte : source.comment)
            byte = static_cast<char>(pick(0, 255));
        addItem(store, source);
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
    // The last entry is given project 1 below; without a listed project it would be left out of
    // the document and its long comment with it.
    ASSERT_FALSE(store.projects.empty());
    // Comments longer than any buffer the writer might keep, one of them at the very start.
    store.entries.front().comment = store.keepText(std::string((std::size_t(1) << 20) + 3, 'k'));
    // Entries without a project are written first and in list order, so the first entry of the
    // store with number 0 opens the document.
    store.entries.front().project = 0;
    store.entries.back().comment = store.keepText(std::string((std::size_t(3) << 20) - 7, 'q'));
    store.entries.back().project = 1;
    const std::string expected = definitionDocument(store);
    // The two long comments have 1,048,579 and 3,145,721 bytes, together 4 bytes short of 4 MiB;
    // the text around them takes the document over that size.
    ASSERT_GT(expected.size(), std::size_t(4) << 20);
    EXPECT_EQ(buildTargetDocument(store), expected);

    TempDir dir;
    writeTargetFile(store, dir.file("gross.kvx"));
    // Compared as a plain truth value, so a failure does not print megabytes of text.
    EXPECT_TRUE(readBytes(dir.file("gross.kvx")) == expected);
}

// Large documents are cut into pieces that are formatted apart and written
// in order, and large stores are grouped in parts; these shapes put the cuts
// inside groups, between projects, next to empty projects and in the group
// of entries without a project.
struct ShapeCase {
    const char* name;
    int projects;
    // Gives the project number of the entry at an index, which may be 0 or a number outside the
    // list.
    std::function<std::int32_t(int index)> projectOf;
    int entries;
};

void PrintTo(const ShapeCase& testCase, std::ostream* out) { *out << testCase.name; }

class PiecedDocument : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PiecedDocument, MatchesTheDefinition) {
    const ShapeCase& testCase = GetParam();
    Store store;
    for (int project = 1; project <= testCase.projects; ++project)
        store.addProject({store.keepText(std::to_string(project) + "P")});
    for (int index = 0; index < testCase.entries; ++index) {
        // Starts lie 1/97 of a day apart and comments carry the index, so an entry that is lost,
        // doubled or moved at a cut changes the text. Every fifth entry has no comment.
        const double start = 38000 + index / 97.0;
        addItem(store, item(start, start + 0.01, testCase.projectOf(index),
                            index % 5 != 0 ? std::to_string(index) + "E" : ""));
    }
    store.defaultProject = testCase.projects;
    const std::string expected = definitionDocument(store);
    EXPECT_EQ(buildTargetDocument(store), expected);
    TempDir dir;
    writeTargetFile(store, dir.file("stuecke.kvx"));
    EXPECT_TRUE(readBytes(dir.file("stuecke.kvx")) == expected);
}

// In ManySmallProjectsAndEmptyOnes the entry at index 1 goes to project 8 and that at index 2 to
// 15; indexes divisible by 3 get no project, which leaves projects 1, 4, 7 and so on empty.
// AlreadyInOrder counts 0, 1, 2 in steps of 50000 entries and leaves project 3 empty.
// UnlistedProjectsLeftOut gives -1 or 6 to half of its 40000 entries, just outside its five
// projects, and spreads the others over 0 to 5.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PiecedDocument,
    ::testing::Values(
        ShapeCase{"OneLargeGroup", 3, [](int) { return 2; }, 30000},
        ShapeCase{"AllWithoutProject", 2, [](int) { return 0; }, 30000},
        ShapeCase{"ManySmallProjectsAndEmptyOnes", 12000,
                  [](int index) { return index % 3 == 0 ? 0 : (index * 7) % 12000 + 1; }, 20000},
        ShapeCase{"ProjectsOnlyNoEntries", 50000, [](int) { return 0; }, 0},
        // Entries already in document order are written as they stand; halves
        // that are each in order but not together are not.
        ShapeCase{"AlreadyInOrder", 3, [](int index) { return index / 50000; }, 140000},
        ShapeCase{"HalvesInOrderButNotTogether", 3, [](int index) { return index < 70000 ? 2 : 1; },
                  140000},
        ShapeCase{"UnlistedProjectsLeftOut", 5,
                  [](int index) { return index % 4 == 0 ? -1 : (index % 4 == 1 ? 6 : index % 6); },
                  40000}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

// A piece's thread holds its text while it works, memory that no budget
// sees: with little memory left the pieces take fewer threads, and with none
// to spare still one, and every piece is written in its turn.
TEST(PieceThreads, AsManyAsTheMemoryLeftHasRoomFor) {
    const auto threadsAndOrder = [](std::uint64_t available) {
        const testing::InjectionGuard guard;
        tuneEngine(&EngineTuning::availableMemoryBytes, available);
        std::vector<std::size_t> order;
        // The pieces append to one shared vector without a lock: take() lets a piece go on only
        // when its turn has come, so the order seen must be 0 to 63. The number of locals returned
        // is taken as the number of threads.
        const auto locals = runPiecesInTurns<int>(64, [&](PieceTurn& turn, int&) {
            turn.take();
            order.push_back(turn.index());
        });
        std::vector<std::size_t> expected(64);
        for (std::size_t index = 0; index < expected.size(); ++index)
            expected[index] = index;
        EXPECT_EQ(order, expected) << available;
        return locals.size();
    };
    // With 1 MiB left there is one thread, with 5 MiB two, and with 1 TiB sixteen, the most
    // expected for these 64 pieces. A machine with fewer processors lowers the last two.
    EXPECT_EQ(threadsAndOrder(std::uint64_t(1) << 20), 1u);
    EXPECT_EQ(threadsAndOrder(std::uint64_t(5) << 20), std::min<std::size_t>(2, processorCount()));
    EXPECT_EQ(threadsAndOrder(std::uint64_t(1) << 40), std::min<std::size_t>(16, processorCount()));
}

} // namespace
} // namespace kvconv
