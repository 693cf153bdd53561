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

Entry entry(std::int32_t project, const char* comment = "") {
    Entry item;
    item.project = project;
    item.comment = comment;
    return item;
}

// Indexes into ItemList of the selected entries, in selection order.
std::vector<std::size_t> selected(const Store& store, std::int32_t number) {
    EntrySelection selection;
    selection.push_back(nullptr); // a selection always starts afresh
    store.selectProjectItems(number, selection);
    std::vector<std::size_t> indexes;
    for (const Entry* item : selection)
        indexes.push_back(static_cast<std::size_t>(item - store.itemList.data()));
    return indexes;
}

struct SelectCase {
    std::vector<std::int32_t> projects; // of the entries, in ItemList order
    std::int32_t number;
    std::vector<std::size_t> expected;
};

void PrintTo(const SelectCase& testCase, std::ostream* out) {
    *out << "project " << testCase.number << " of " << ::testing::PrintToString(testCase.projects);
}

class SelectProjectItemsTable : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectProjectItemsTable, PicksMatchingEntriesInListOrder) {
    const SelectCase& testCase = GetParam();
    Store store;
    store.addProject({"A"});
    for (std::int32_t project : testCase.projects)
        store.addListItem(entry(project));
    EXPECT_EQ(selected(store, testCase.number), testCase.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectProjectItemsTable,
    ::testing::Values(SelectCase{{}, 0, {}}, SelectCase{{}, 5, {}},
                      SelectCase{{2, 0, 2}, 2, {0, 2}}, SelectCase{{2, 0, 2}, 0, {1}},
                      SelectCase{{2, 0, 2}, 1, {}},
                      // numbers that no listed project has are still found by number
                      SelectCase{{-1, 0, -1}, -1, {0, 2}}, SelectCase{{0, 9, 1}, 9, {1}},
                      SelectCase{{INT32_MIN, INT32_MAX}, INT32_MIN, {0}},
                      SelectCase{{INT32_MIN, INT32_MAX}, INT32_MAX, {1}}));

TEST(Store, AppendsCopiesThatOutliveTheCallersRecord) {
    Store store;
    Entry working = entry(3, "first");
    working.startTime = 1.5;
    working.extra = {1, 2, 3, 4};
    store.addListItem(working);
    working.comment = "second";
    working.project = 4;
    store.addListItem(working);
    working.comment.assign(100, 'x');

    Project project{"Intern"};
    store.addProject(project);
    project.caption = "Kunde";
    store.addProject(std::move(project));

    ASSERT_EQ(store.itemList.size(), 2u);
    EXPECT_EQ(store.itemList[0].comment, "first");
    EXPECT_EQ(store.itemList[0].project, 3);
    EXPECT_EQ(store.itemList[0].startTime, 1.5);
    EXPECT_EQ(store.itemList[0].extra, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(store.itemList[1].comment, "second");
    EXPECT_EQ(store.itemList[1].project, 4);
    ASSERT_EQ(store.projectList.size(), 2u);
    EXPECT_EQ(store.projectList[0].caption, "Intern");
    EXPECT_EQ(store.projectList[1].caption, "Kunde");
}

// Entries built in place in the list's spare room, from several threads, are
// taken in as built; making entries the ordinary way still gives empty ones.
TEST(Store, AdoptsEntriesBuiltInItsSpareRoom) {
    Store store;
    store.addListItem(entry(7, "before"));
    constexpr std::size_t kBuilt = 3000;
    Entry* const room = store.spareItems(kBuilt + 10);
    ASSERT_NE(room, nullptr);
    std::thread second([room] {
        for (std::size_t index = kBuilt / 2; index < kBuilt; ++index)
            ::new (static_cast<void*>(room + index)) Entry(entry(2, "zwei"));
    });
    for (std::size_t index = 0; index < kBuilt / 2; ++index)
        ::new (static_cast<void*>(room + index)) Entry(entry(1, "eins"));
    second.join();
    store.adoptBuiltItems(kBuilt);

    ASSERT_EQ(store.itemList.size(), kBuilt + 1);
    EXPECT_EQ(store.itemList[0].comment, "before");
    EXPECT_EQ(store.itemList[1].comment, "eins");
    EXPECT_EQ(store.itemList[kBuilt / 2 + 1].project, 2);
    EXPECT_EQ(store.itemList[kBuilt].comment, "zwei");
    // Growing the list later moves the adopted entries with the others...
    store.itemList.shrink_to_fit();
    store.addListItem(entry(9, "after"));
    EXPECT_EQ(store.itemList[kBuilt].comment, "zwei");
    EXPECT_EQ(store.itemList.back().comment, "after");
    // ...and entries made without a value are empty again.
    store.itemList.resize(store.itemList.size() + 2);
    EXPECT_EQ(store.itemList.back().project, 0);
    EXPECT_TRUE(store.itemList.back().comment.empty());
}

TEST(Store, SparesNoRoomThatTheMemoryLeftCannotBack) {
    Store store;
    overrideAvailableMemoryBytes(std::uint64_t(8) << 20);
    EXPECT_EQ(store.spareItems(std::uint64_t(1) << 20), nullptr);
    EXPECT_NE(store.spareItems(1000), nullptr);
    overrideAvailableMemoryBytes(0);
    EXPECT_TRUE(store.itemList.empty());
}

TEST(Store, ResetEmptiesEverything) {
    Store store;
    store.addListItem(entry(1, "x"));
    store.addProject({"A"});
    store.defaultProject = 1;
    store.reset();
    EXPECT_TRUE(store.itemList.empty());
    EXPECT_TRUE(store.projectList.empty());
    EXPECT_EQ(store.defaultProject, 0);
    EXPECT_TRUE(selected(store, 1).empty());
}

// The time list is never filled by the program, but it is a list all the same.
TEST(TimeList, GrowsCopiesAndMovesLikeAList) {
    TimeList list;
    EXPECT_TRUE(list.empty());
    for (std::uint32_t value = 0; value < 100; ++value)
        list.push_back(value * 3);
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list[99], 297u);
    TimeList copy = list;
    copy[0] = 7;
    EXPECT_EQ(list[0], 0u);
    TimeList moved = std::move(copy);
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(moved.size(), 100u);
    EXPECT_EQ(moved[0], 7u);
    moved = list;
    EXPECT_EQ(moved[0], 0u);
    std::uint32_t sum = 0;
    for (const std::uint32_t value : moved)
        sum += value;
    EXPECT_EQ(sum, 3u * 4950u);
    moved.clear();
    EXPECT_TRUE(moved.empty());
}

} // namespace
} // namespace kvconv
