#include "Store.h"

#include "AllocationHook.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <new>
#include <thread>
#include <vector>

namespace kvconv {
namespace {

TKVListItem Entry(std::int32_t Project, const char* Comment = "") {
    TKVListItem Item;
    Item.Project = Project;
    Item.Comment = Comment;
    return Item;
}

// Indexes into ItemList of the selected entries, in selection order.
std::vector<std::size_t> Selected(const TKVStore& Store, std::int32_t Number) {
    tPKVList Selection;
    Selection.push_back(nullptr); // a selection always starts afresh
    Store.SelectProjectItems(Number, Selection);
    std::vector<std::size_t> Indexes;
    for (const TKVListItem* Item : Selection)
        Indexes.push_back(static_cast<std::size_t>(Item - Store.ItemList.data()));
    return Indexes;
}

struct TSelectCase {
    std::vector<std::int32_t> Projects; // of the entries, in ItemList order
    std::int32_t Number;
    std::vector<std::size_t> Expected;
};

void PrintTo(const TSelectCase& Case, std::ostream* Out) {
    *Out << "project " << Case.Number << " of " << ::testing::PrintToString(Case.Projects);
}

class SelectProjectItemsTable : public ::testing::TestWithParam<TSelectCase> {};

TEST_P(SelectProjectItemsTable, PicksMatchingEntriesInListOrder) {
    const TSelectCase& Case = GetParam();
    TKVStore Store;
    Store.AddProject({"A"});
    for (std::int32_t Project : Case.Projects)
        Store.AddListItem(Entry(Project));
    EXPECT_EQ(Selected(Store, Case.Number), Case.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectProjectItemsTable,
    ::testing::Values(TSelectCase{{}, 0, {}}, TSelectCase{{}, 5, {}},
                      TSelectCase{{2, 0, 2}, 2, {0, 2}}, TSelectCase{{2, 0, 2}, 0, {1}},
                      TSelectCase{{2, 0, 2}, 1, {}},
                      // numbers that no listed project has are still found by number
                      TSelectCase{{-1, 0, -1}, -1, {0, 2}}, TSelectCase{{0, 9, 1}, 9, {1}},
                      TSelectCase{{INT32_MIN, INT32_MAX}, INT32_MIN, {0}},
                      TSelectCase{{INT32_MIN, INT32_MAX}, INT32_MAX, {1}}));

TEST(Store, AppendsCopiesThatOutliveTheCallersRecord) {
    TKVStore Store;
    TKVListItem Working = Entry(3, "first");
    Working.StartTime = 1.5;
    Working.Extra = {1, 2, 3, 4};
    Store.AddListItem(Working);
    Working.Comment = "second";
    Working.Project = 4;
    Store.AddListItem(Working);
    Working.Comment.assign(100, 'x');

    tprjItem Project{"Intern"};
    Store.AddProject(Project);
    Project.Caption = "Kunde";
    Store.AddProject(std::move(Project));

    ASSERT_EQ(Store.ItemList.size(), 2u);
    EXPECT_EQ(Store.ItemList[0].Comment, "first");
    EXPECT_EQ(Store.ItemList[0].Project, 3);
    EXPECT_EQ(Store.ItemList[0].StartTime, 1.5);
    EXPECT_EQ(Store.ItemList[0].Extra, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(Store.ItemList[1].Comment, "second");
    EXPECT_EQ(Store.ItemList[1].Project, 4);
    ASSERT_EQ(Store.ProjectList.size(), 2u);
    EXPECT_EQ(Store.ProjectList[0].Caption, "Intern");
    EXPECT_EQ(Store.ProjectList[1].Caption, "Kunde");
}

// Entries built in place in the list's spare room, from several threads, are
// taken in as built; making entries the ordinary way still gives empty ones.
TEST(Store, AdoptsEntriesBuiltInItsSpareRoom) {
    TKVStore Store;
    Store.AddListItem(Entry(7, "before"));
    constexpr std::size_t KBuilt = 3000;
    TKVListItem* const Room = Store.SpareItems(KBuilt + 10);
    ASSERT_NE(Room, nullptr);
    std::thread Second([Room] {
        for (std::size_t Index = KBuilt / 2; Index < KBuilt; ++Index)
            ::new (static_cast<void*>(Room + Index)) TKVListItem(Entry(2, "zwei"));
    });
    for (std::size_t Index = 0; Index < KBuilt / 2; ++Index)
        ::new (static_cast<void*>(Room + Index)) TKVListItem(Entry(1, "eins"));
    Second.join();
    Store.AdoptBuiltItems(KBuilt);

    ASSERT_EQ(Store.ItemList.size(), KBuilt + 1);
    EXPECT_EQ(Store.ItemList[0].Comment, "before");
    EXPECT_EQ(Store.ItemList[1].Comment, "eins");
    EXPECT_EQ(Store.ItemList[KBuilt / 2 + 1].Project, 2);
    EXPECT_EQ(Store.ItemList[KBuilt].Comment, "zwei");
    // Growing the list later moves the adopted entries with the others...
    Store.ItemList.shrink_to_fit();
    Store.AddListItem(Entry(9, "after"));
    EXPECT_EQ(Store.ItemList[KBuilt].Comment, "zwei");
    EXPECT_EQ(Store.ItemList.back().Comment, "after");
    // ...and entries made without a value are empty again.
    Store.ItemList.resize(Store.ItemList.size() + 2);
    EXPECT_EQ(Store.ItemList.back().Project, 0);
    EXPECT_TRUE(Store.ItemList.back().Comment.empty());
}

TEST(Store, SparesNoRoomThatTheMemoryLeftCannotBack) {
    TKVStore Store;
    OverrideAvailableMemoryBytes(std::uint64_t(8) << 20);
    EXPECT_EQ(Store.SpareItems(std::uint64_t(1) << 20), nullptr);
    EXPECT_NE(Store.SpareItems(1000), nullptr);
    OverrideAvailableMemoryBytes(0);
    EXPECT_TRUE(Store.ItemList.empty());
}

TEST(Store, ResetEmptiesEverything) {
    TKVStore Store;
    Store.AddListItem(Entry(1, "x"));
    Store.AddProject({"A"});
    Store.DefaultProject = 1;
    Store.Reset();
    EXPECT_TRUE(Store.ItemList.empty());
    EXPECT_TRUE(Store.ProjectList.empty());
    EXPECT_EQ(Store.DefaultProject, 0);
    EXPECT_TRUE(Selected(Store, 1).empty());
}

// The time list is never filled by the program, but it is a list all the same.
TEST(TPKVTimeList, GrowsCopiesAndMovesLikeAList) {
    TPKVTimeList List;
    EXPECT_TRUE(List.empty());
    for (std::uint32_t Value = 0; Value < 100; ++Value)
        List.push_back(Value * 3);
    ASSERT_EQ(List.size(), 100u);
    EXPECT_EQ(List[99], 297u);
    TPKVTimeList Copy = List;
    Copy[0] = 7;
    EXPECT_EQ(List[0], 0u);
    TPKVTimeList Moved = std::move(Copy);
    EXPECT_TRUE(Copy.empty());
    EXPECT_EQ(Moved.size(), 100u);
    EXPECT_EQ(Moved[0], 7u);
    Moved = List;
    EXPECT_EQ(Moved[0], 0u);
    std::uint32_t Sum = 0;
    for (const std::uint32_t Value : Moved)
        Sum += Value;
    EXPECT_EQ(Sum, 3u * 4950u);
    Moved.clear();
    EXPECT_TRUE(Moved.empty());
}

} // namespace
} // namespace kvconv
