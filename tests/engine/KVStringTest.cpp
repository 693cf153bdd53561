#include "KVString.h"
#include "MemoryStream.h"
#include "Store.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kvconv {
namespace {

// Texts taken from a stream share its bytes; neither side may see the
// other's later changes, and the texts outlive the stream.
TEST(SharedText, TextsSharedWithAStreamStayAsTheyWere) {
    auto stream = std::make_unique<MemoryStream>();
    stream->loadFromBytes("Besprechung mit Kunde");
    SharedText first = stream->share(0, 11);
    const SharedText last = stream->share(16, 5);
    EXPECT_EQ(first.data(), stream->view().data());

    // The stream writes over the shared bytes: it moves to bytes of its own.
    stream->setPosition(0);
    stream->write("XXXXXXXXXXXXXXXXXXXXX", 21);
    EXPECT_EQ(stream->view(), "XXXXXXXXXXXXXXXXXXXXX");
    EXPECT_EQ(first, "Besprechung");

    // Changing one text leaves the other and its copies alone.
    const SharedText copy = first;
    first.begin()[0] = 'b';
    EXPECT_EQ(first, "besprechung");
    EXPECT_EQ(copy, "Besprechung");

    stream.reset();
    EXPECT_EQ(last, "Kunde");
    EXPECT_EQ(copy, "Besprechung");
}

TEST(SharedText, ACopiedEntryIsIndependentOfTheStore) {
    Store store;
    MemoryStream stream;
    stream.loadFromBytes("Urlaub");
    Entry item;
    item.comment = stream.share(0, 6);
    store.addListItem(std::move(item));
    Entry copy = store.itemList[0];
    store.itemList[0].comment.resize(3);
    EXPECT_EQ(store.itemList[0].comment, "Url");
    store.reset();
    stream.clear();
    EXPECT_EQ(copy.comment, "Urlaub");
}

// The changing functions keep to what a string does.
TEST(SharedText, ChangesWorkOnSharedAndOwnTexts) {
    MemoryStream stream;
    stream.loadFromBytes("abcdef");
    SharedText text = stream.share(1, 3);
    text.resize(5);
    EXPECT_EQ(text, std::string("bcd\0\0", 5));
    EXPECT_EQ(stream.view(), "abcdef");
    text.assign(4, 'z');
    EXPECT_EQ(text, "zzzz");
    text.assign("xy", 2);
    EXPECT_EQ(text, "xy");
    text = std::string("lang genug, um nicht kurz zu sein");
    EXPECT_EQ(text.size(), 33u);
    text.resize(0);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text, "");
    EXPECT_EQ(SharedText(), SharedText(""));
    SharedText moved = SharedText("weg");
    SharedText target = std::move(moved);
    EXPECT_EQ(target, "weg");
    EXPECT_TRUE(moved.empty());
}

TEST(TextPool, KeepsEveryTextAcrossBlocks) {
    std::vector<SharedText> texts;
    std::string longText(3u << 20, 'L');
    {
        TextPool pool;
        for (int index = 0; index < 200000; ++index)
            texts.push_back(pool.add("Project " + std::to_string(index)));
        texts.push_back(pool.add(longText));
        texts.push_back(pool.add(""));
        texts.push_back(pool.add("danach"));
    }
    for (int index = 0; index < 200000; ++index)
        ASSERT_EQ(texts[static_cast<std::size_t>(index)], "Project " + std::to_string(index));
    EXPECT_EQ(texts[200000], longText);
    EXPECT_TRUE(texts[200001].empty());
    EXPECT_EQ(texts[200002], "danach");
}

} // namespace
} // namespace kvconv
