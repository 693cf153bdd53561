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

using testing::ReadBytes;
using testing::TRecordingNotifier;
using testing::TTempDir;
using testing::WriteBytes;

const std::string KHead = "<kvx version=\"1.0\">\r\n<data>\r\n";
const std::string KTail = "</data>\r\n</kvx>";

TKVListItem Entry(double Start, double End, std::int32_t Project, std::string Comment = "") {
    TKVListItem Item;
    Item.StartTime = Start;
    Item.EndTime = End;
    Item.Project = Project;
    Item.Comment = std::move(Comment);
    return Item;
}

TKVStore StoreOf(std::vector<TKVListItem> Items, std::vector<std::string> Captions,
                 std::int32_t DefaultProject = 0) {
    TKVStore Store;
    for (auto& Item : Items)
        Store.AddListItem(std::move(Item));
    for (auto& Caption : Captions)
        Store.AddProject({std::move(Caption)});
    Store.DefaultProject = DefaultProject;
    return Store;
}

TEST(TargetDocument, SampleStoreGivesTheSampleDocument) {
    TKVStore Store;
    TRecordingNotifier Notifier;
    TMemoryStream Source;
    Source.LoadFromBytes(testsupport::Version1Body(testsupport::SampleContent()));
    ReadVersion1Body(Store, Notifier, Source);
    EXPECT_EQ(BuildTargetDocument(Store), testsupport::SampleDocument());

    TTempDir Dir;
    WriteTargetFile(Store, Dir.File("ziel.kvx"));
    EXPECT_EQ(ReadBytes(Dir.File("ziel.kvx")), testsupport::SampleDocument());
}

TEST(TargetDocument, EmptyStoreGivesTheFortyFourBytes) {
    const std::string Document = BuildTargetDocument(TKVStore{});
    EXPECT_EQ(Document, "<kvx version=\"1.0\">\r\n<data>\r\n</data>\r\n</kvx>");
    EXPECT_EQ(Document.size(), 44u);
}

std::string ItemElement(const std::string& Start, const std::string& End,
                        const std::string& CommentElement) {
    return "<item starttime=\"" + Start + "\" endtime=\"" + End + "\">\r\n" + CommentElement +
           "\r\n</item>\r\n";
}

// 06:00 to 07:00 on 14 January 2004, the time of most entries below.
constexpr double KStart = 38000.25;
constexpr double KEnd = 38000.25 + 1.0 / 24;

std::string Plain() { return ItemElement("20040114060000", "20040114070000", "<comment/>"); }
std::string Commented(const std::string& Comment) {
    return ItemElement("20040114060000", "20040114070000",
                       "<comment><![CDATA[" + Comment + "]]></comment>");
}

struct TDocumentCase {
    std::string Name;
    std::vector<TKVListItem> Items;
    std::vector<std::string> Captions;
    std::int32_t DefaultProject;
    std::string Body; // between head and tail
};

void PrintTo(const TDocumentCase& Case, std::ostream* Out) { *Out << Case.Name; }

class TargetDocumentTable : public ::testing::TestWithParam<TDocumentCase> {};

TEST_P(TargetDocumentTable, WritesTheStoreAsItStands) {
    const TDocumentCase& Case = GetParam();
    const TKVStore Store = StoreOf(Case.Items, Case.Captions, Case.DefaultProject);
    EXPECT_EQ(BuildTargetDocument(Store), KHead + Case.Body + KTail);
}

std::vector<TDocumentCase> DocumentCases() {
    const std::string A = "<project caption=\"A\">\r\n";
    const std::string B = "<project caption=\"B\">\r\n";
    const std::string BDefault = "<project caption=\"B\" default=\"1\">\r\n";
    const std::string End = "</project>\r\n";
    const std::string BinaryComment = std::string("Zeile 1\r\nZeile 2 \xE4\xF6\xFC\x00\xFF", 20);
    std::vector<TDocumentCase> Cases = {
        {"ProjectWithoutEntries", {}, {"A"}, 0, A + End},
        {"EmptyCaption", {}, {""}, 0, "<project caption=\"\">\r\n" + End},
        {"NoDefault", {}, {"A", "B"}, 0, A + End + B + End},
        {"NegativeDefault", {}, {"A", "B"}, -1, A + End + B + End},
        {"LowestDefault", {}, {"A", "B"}, INT32_MIN, A + End + B + End},
        {"DefaultBeyondTheProjects", {}, {"A", "B"}, 3, A + End + B + End},
        {"DefaultOnTheLastProject", {}, {"A", "B"}, 2, A + End + BDefault + End},
        {"EntriesOfNoListedProjectLeftOut",
         {Entry(KStart, KEnd, -1, "minus"), Entry(KStart, KEnd, 1, "eins"),
          Entry(KStart, KEnd, 3, "drei"), Entry(KStart, KEnd, 2, "zwei"),
          Entry(KStart, KEnd, INT32_MIN, "min")},
         {"A", "B"},
         0,
         A + Commented("eins") + End + B + Commented("zwei") + End},
        {"ProjectZeroFirstAndListOrderKept",
         {Entry(38001.5, 38001.75, 1), Entry(KStart, KEnd, 1, "frueher"),
          Entry(KStart, KEnd, 0, "ohne")},
         {"A"},
         0,
         Commented("ohne") + A + ItemElement("20040115120000", "20040115180000", "<comment/>") +
             Commented("frueher") + End},
        {"SingleSpaceIsAComment", {Entry(KStart, KEnd, 0, " ")}, {}, 0, Commented(" ")},
        {"CommentBytesUnchanged",
         {Entry(KStart, KEnd, 0, BinaryComment)},
         {},
         0,
         Commented(BinaryComment)},
        // Later readers of these files rely on the plain copy: nothing is escaped.
        {"NothingEscaped",
         {Entry(KStart, KEnd, 1, "a]]>b & <c>")},
         {"Say \"hi\" & <go>"},
         1,
         "<project caption=\"Say \"hi\" & <go>\" default=\"1\">\r\n" + Commented("a]]>b & <c>") +
             End},
    };
    return Cases;
}

INSTANTIATE_TEST_SUITE_P(Stores, TargetDocumentTable, ::testing::ValuesIn(DocumentCases()),
                         [](const auto& Info) { return Info.param.Name; });

TEST(TargetDocument, EntriesOfNoListedProjectAreNeverFormatted) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const TKVStore Store = StoreOf({Entry(NaN, NaN, -1), Entry(NaN, NaN, 2)}, {"A"});
    EXPECT_EQ(BuildTargetDocument(Store),
              KHead + "<project caption=\"A\">\r\n</project>\r\n" + KTail);
}

TEST(TargetDocument, AnUndecodableTimeRaisesTheArithmeticError) {
    const TKVStore Store = StoreOf(
        {Entry(KStart, KEnd, 0), Entry(KStart, std::numeric_limits<double>::infinity(), 1)}, {"A"});
    try {
        BuildTargetDocument(Store);
        FAIL() << "no error";
    } catch (const TKVError& Error) {
        EXPECT_STREQ(Error.what(), KTextInvalidFloat);
    }
}

TEST(WriteItems, AppendsOneElementPerListedEntryInListOrder) {
    const TKVStore Store = StoreOf(
        {Entry(KStart, KEnd, 5, "x"), Entry(KStart, KEnd, 5), Entry(KStart, KEnd, 5, "z")}, {});
    TMemoryStream Stream;
    Stream.LoadFromBytes("before|");
    Stream.SetPosition(7);
    WriteItems(Stream, {&Store.ItemList[2], &Store.ItemList[1], &Store.ItemList[2]});
    EXPECT_EQ(Stream.View(), "before|" + Commented("z") + Plain() + Commented("z"));
    WriteItems(Stream, {});
    EXPECT_EQ(Stream.Size(),
              static_cast<std::int64_t>(7 + 2 * Commented("z").size() + Plain().size()));
}

// The document as defined: the entries of project 0, then for every project
// its opening line, a fresh selection of its entries and the closing line.
std::string DefinitionDocument(const TKVStore& Store) {
    TMemoryStream Stream;
    auto Append = [&Stream](const std::string& Text) {
        Stream.Write(Text.data(), static_cast<std::int64_t>(Text.size()));
    };
    Append(KHead);
    tPKVList Selection;
    Store.SelectProjectItems(0, Selection);
    WriteItems(Stream, Selection);
    const auto Count = static_cast<std::int32_t>(Store.ProjectList.size());
    for (std::int32_t Number = 1; Number <= Count; ++Number) {
        const std::string Caption =
            Store.ProjectList[static_cast<std::size_t>(Number - 1)].Caption.str();
        Append("<project caption=\"" + Caption + "\"" +
               (Number == Store.DefaultProject ? " default=\"1\"" : "") + ">\r\n");
        Store.SelectProjectItems(Number, Selection);
        WriteItems(Stream, Selection);
        Append("</project>\r\n");
    }
    Append(KTail);
    return std::string(Stream.View());
}

TKVStore RandomStore(std::mt19937& Random, int MaxProjects, int MaxEntries, int MaxComment) {
    auto Pick = [&Random](int Low, int High) {
        return std::uniform_int_distribution<int>(Low, High)(Random);
    };
    TKVStore Store;
    const int Projects = Pick(0, MaxProjects);
    for (int Project = 0; Project < Projects; ++Project)
        Store.AddProject(
            {std::string(static_cast<std::size_t>(Pick(0, 12)), static_cast<char>(Pick(32, 255)))});
    const int Entries = Pick(0, MaxEntries);
    for (int Index = 0; Index < Entries; ++Index) {
        TKVListItem Item;
        Item.StartTime = Pick(-700000, 3000000) + Pick(0, 86399) / 86400.0;
        Item.EndTime = Item.StartTime + Pick(0, 1000) / 1440.0;
        Item.Project = Pick(-2, Projects + 2);
        Item.Comment.resize(static_cast<std::size_t>(Pick(0, 3) == 0 ? 0 : Pick(1, MaxComment)));
        for (char& Byte : Item.Comment)
            Byte = static_cast<char>(Pick(0, 255));
        Store.AddListItem(std::move(Item));
    }
    Store.DefaultProject = Pick(-1, Projects + 1);
    return Store;
}

TEST(TargetDocument, GroupedWritingMatchesTheDefinitionForRandomStores) {
    for (unsigned Seed = 1; Seed <= 60; ++Seed) {
        std::mt19937 Random(Seed);
        const TKVStore Store = RandomStore(Random, 12, 300, 60);
        ASSERT_EQ(BuildTargetDocument(Store), DefinitionDocument(Store)) << "seed " << Seed;
    }
}

TEST(TargetDocument, LargeDocumentsMatchTheDefinitionAcrossChunkBorders) {
    std::mt19937 Random(2004);
    TKVStore Store = RandomStore(Random, 40, 20000, 200);
    ASSERT_FALSE(Store.ProjectList.empty());
    // Comments longer than any buffer the writer might keep, one of them at the very start.
    Store.ItemList.front().Comment.assign((std::size_t(1) << 20) + 3, 'k');
    Store.ItemList.front().Project = 0;
    Store.ItemList.back().Comment.assign((std::size_t(3) << 20) - 7, 'q');
    Store.ItemList.back().Project = 1;
    const std::string Expected = DefinitionDocument(Store);
    ASSERT_GT(Expected.size(), std::size_t(4) << 20);
    EXPECT_EQ(BuildTargetDocument(Store), Expected);

    TTempDir Dir;
    WriteTargetFile(Store, Dir.File("gross.kvx"));
    EXPECT_TRUE(ReadBytes(Dir.File("gross.kvx")) == Expected);
}

// Large documents are cut into pieces that are formatted apart and written
// in order, and large stores are grouped in parts; these shapes put the cuts
// inside groups, between projects, next to empty projects and in the group
// of entries without a project.
struct TShapeCase {
    const char* Name;
    int Projects;
    std::function<std::int32_t(int Index)> ProjectOf;
    int Entries;
};

void PrintTo(const TShapeCase& Case, std::ostream* Out) { *Out << Case.Name; }

class PiecedDocument : public ::testing::TestWithParam<TShapeCase> {};

TEST_P(PiecedDocument, MatchesTheDefinition) {
    const TShapeCase& Case = GetParam();
    TKVStore Store;
    for (int Project = 1; Project <= Case.Projects; ++Project)
        Store.AddProject({std::to_string(Project) + "P"});
    for (int Index = 0; Index < Case.Entries; ++Index) {
        TKVListItem Item;
        Item.StartTime = 38000 + Index / 97.0;
        Item.EndTime = Item.StartTime + 0.01;
        Item.Project = Case.ProjectOf(Index);
        if (Index % 5 != 0)
            Item.Comment = std::to_string(Index) + "E";
        Store.AddListItem(std::move(Item));
    }
    Store.DefaultProject = Case.Projects;
    const std::string Expected = DefinitionDocument(Store);
    EXPECT_EQ(BuildTargetDocument(Store), Expected);
    TTempDir Dir;
    WriteTargetFile(Store, Dir.File("stuecke.kvx"));
    EXPECT_TRUE(ReadBytes(Dir.File("stuecke.kvx")) == Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PiecedDocument,
    ::testing::Values(
        TShapeCase{"OneLargeGroup", 3, [](int) { return 2; }, 30000},
        TShapeCase{"AllWithoutProject", 2, [](int) { return 0; }, 30000},
        TShapeCase{"ManySmallProjectsAndEmptyOnes", 12000,
                   [](int Index) { return Index % 3 == 0 ? 0 : (Index * 7) % 12000 + 1; }, 20000},
        TShapeCase{"ProjectsOnlyNoEntries", 50000, [](int) { return 0; }, 0},
        // Entries already in document order are written as they stand; halves
        // that are each in order but not together are not.
        TShapeCase{"AlreadyInOrder", 3, [](int Index) { return Index / 50000; }, 140000},
        TShapeCase{"HalvesInOrderButNotTogether", 3,
                   [](int Index) { return Index < 70000 ? 2 : 1; }, 140000},
        TShapeCase{"UnlistedProjectsLeftOut", 5,
                   [](int Index) { return Index % 4 == 0 ? -1 : (Index % 4 == 1 ? 6 : Index % 6); },
                   40000}),
    [](const ::testing::TestParamInfo<TShapeCase>& Info) { return Info.param.Name; });

} // namespace
} // namespace kvconv
