#include "model/Store.h"

#include "StreamOf.h"
#include "system/MemoryBudget.h"
#include "system/Tuning.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvconv {
namespace {

using testsupport::streamOf;

Entry entry(std::int32_t project, std::string_view comment = {}) {
    Entry result;
    result.project = project;
    result.comment = comment;
    return result;
}

// Switches the pinned memory figure off again, whatever the test did.
struct MemoryPin {
    explicit MemoryPin(std::uint64_t bytes) {
        tuneEngine(&EngineTuning::availableMemoryBytes, bytes);
    }
    ~MemoryPin() { restoreEngineTuning(&EngineTuning::availableMemoryBytes); }
};

TEST(Store, AppendsCopiesThatOutliveTheCallersRecord) {
    Store store;
    Entry working = entry(3, "first");
    working.startTime = 1.5;
    working.extra = {1, 2, 3, 4};
    store.addEntry(working);
    working.comment = "second";
    working.project = 4;
    store.addEntry(working);
    working.comment = "changed afterwards";
    working.project = 5;

    Project project{"Intern"};
    store.addProject(project);
    project.caption = "Kunde";
    store.addProject(project);
    project.caption = "Urlaub";

    ASSERT_EQ(store.entries.size(), 2u);
    EXPECT_EQ(store.entries[0].comment, "first");
    EXPECT_EQ(store.entries[0].project, 3);
    EXPECT_EQ(store.entries[0].startTime, 1.5);
    EXPECT_EQ(store.entries[0].extra, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(store.entries[1].comment, "second");
    EXPECT_EQ(store.entries[1].project, 4);
    ASSERT_EQ(store.projects.size(), 2u);
    EXPECT_EQ(store.projects[0].caption, "Intern");
    EXPECT_EQ(store.projects[1].caption, "Kunde");
}

// Growth that the memory left cannot back is refused while the user can still
// be told; what was appended before stays.
TEST(Store, RefusesGrowthTheMemoryLeftCannotBack) {
    Store store;
    const MemoryPin pin(std::uint64_t(8) << 20);
    bool refused = false;
    try {
        for (int index = 0; index < (1 << 20); ++index)
            store.addEntry(entry(index, "x"));
    } catch (const std::bad_alloc&) {
        refused = true;
    }
    ASSERT_TRUE(refused);
    EXPECT_GT(store.entries.size(), 0u);
    EXPECT_LE(store.entries.size() * sizeof(Entry), std::size_t(8) << 20);
    for (std::size_t index = 0; index < store.entries.size(); ++index)
        ASSERT_EQ(store.entries[index].project, static_cast<std::int32_t>(index));
}

TEST(Store, ReservesOnlyRoomTheMemoryLeftCanBack) {
    Store store;
    const MemoryPin pin(std::uint64_t(8) << 20);
    store.reserveEntries(std::uint64_t(1) << 20);
    EXPECT_LT(store.entries.capacity(), std::size_t(1) << 20);
    store.reserveEntries(3000);
    EXPECT_GE(store.entries.capacity(), 3000u);
    store.reserveProjects(UINT64_MAX);
    EXPECT_EQ(store.projects.capacity(), 0u);
    EXPECT_TRUE(store.entries.empty());
}

TEST(Store, ClearEmptiesEverything) {
    Store store;
    store.addEntry(entry(1, store.keepText("x")));
    store.addProject({"A"});
    store.defaultProject = 1;
    store.clear();
    EXPECT_TRUE(store.entries.empty());
    EXPECT_TRUE(store.projects.empty());
    EXPECT_EQ(store.defaultProject, 0);
    // The store is as good as new afterwards.
    store.addEntry(entry(2, store.keepText("y")));
    ASSERT_EQ(store.entries.size(), 1u);
    EXPECT_EQ(store.entries[0].comment, "y");
}

// A kept text is the store's own copy: the caller's string may change or go,
// entries and projects copied out of the store stay independent of it, and
// moving the store moves no text.
TEST(Store, KeptTextsAreTheStoresOwnCopies) {
    Store store;
    {
        std::string comment = "Urlaub";
        std::string caption = "Intern";
        store.addEntry(entry(1, store.keepText(comment)));
        store.addProject({store.keepText(caption)});
        comment.assign(100, 'x');
        caption.clear();
    }
    EXPECT_TRUE(store.keepText("").empty());
    Entry entryCopy = store.entries[0];
    const Project projectCopy = store.projects[0];
    store.entries[0].comment = store.entries[0].comment.substr(0, 3);
    store.projects[0].caption = "Kunde";
    entryCopy.project = 9;
    EXPECT_EQ(store.entries[0].comment, "Url");
    EXPECT_EQ(store.entries[0].project, 1);
    EXPECT_EQ(store.projects[0].caption, "Kunde");

    const Store moved = std::move(store);
    EXPECT_EQ(entryCopy.comment, "Urlaub");
    EXPECT_EQ(projectCopy.caption, "Intern");
    EXPECT_EQ(moved.entries[0].comment, "Url");
}

TEST(Store, KeepsEveryTextAcrossBlocks) {
    const std::string longText(3u << 20, 'L');
    std::vector<std::string_view> texts;
    Store store;
    for (int index = 0; index < 200000; ++index)
        texts.push_back(store.keepText("Project " + std::to_string(index)));
    texts.push_back(store.keepText(longText));
    texts.push_back(store.keepText(""));
    texts.push_back(store.keepText("danach"));
    const Store moved = std::move(store);
    for (int index = 0; index < 200000; ++index)
        ASSERT_EQ(texts[static_cast<std::size_t>(index)], "Project " + std::to_string(index));
    EXPECT_EQ(texts[200000], longText);
    EXPECT_TRUE(texts[200001].empty());
    EXPECT_EQ(texts[200002], "danach");
}

// Texts that view a source's bytes live on when the source is gone, as the
// store keeps the bytes; a source that writes after sharing them moves to
// bytes of its own and leaves the texts as they were.
TEST(Store, TextsOfKeptBytesOutliveTheirSource) {
    Store store;
    auto stream = std::make_unique<MemoryStream>(streamOf("Besprechung mit Kunde"));
    store.keepBytes(stream->sharedBytes());
    store.keepBytes(nullptr);
    const std::string_view bytes = stream->view();
    store.addEntry(entry(0, bytes.substr(0, 11)));
    store.addProject({bytes.substr(16, 5)});

    stream->setPosition(0);
    stream->write("XXXXXXXXXXXXXXXXXXXXX", 21);
    EXPECT_EQ(stream->view(), "XXXXXXXXXXXXXXXXXXXXX");
    EXPECT_NE(stream->view().data(), bytes.data());
    stream.reset();

    const Entry entryCopy = store.entries[0];
    const Store moved = std::move(store);
    EXPECT_EQ(moved.entries[0].comment, "Besprechung");
    EXPECT_EQ(entryCopy.comment, "Besprechung");
    EXPECT_EQ(moved.projects[0].caption, "Kunde");
}

} // namespace
} // namespace kvconv
