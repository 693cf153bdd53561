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
TEST(TKVString, TextsSharedWithAStreamStayAsTheyWere) {
    auto Stream = std::make_unique<TMemoryStream>();
    Stream->LoadFromBytes("Besprechung mit Kunde");
    TKVString First = Stream->Share(0, 11);
    const TKVString Last = Stream->Share(16, 5);
    EXPECT_EQ(First.data(), Stream->View().data());

    // The stream writes over the shared bytes: it moves to bytes of its own.
    Stream->SetPosition(0);
    Stream->Write("XXXXXXXXXXXXXXXXXXXXX", 21);
    EXPECT_EQ(Stream->View(), "XXXXXXXXXXXXXXXXXXXXX");
    EXPECT_EQ(First, "Besprechung");

    // Changing one text leaves the other and its copies alone.
    const TKVString Copy = First;
    First.begin()[0] = 'b';
    EXPECT_EQ(First, "besprechung");
    EXPECT_EQ(Copy, "Besprechung");

    Stream.reset();
    EXPECT_EQ(Last, "Kunde");
    EXPECT_EQ(Copy, "Besprechung");
}

TEST(TKVString, ACopiedEntryIsIndependentOfTheStore) {
    TKVStore Store;
    TMemoryStream Stream;
    Stream.LoadFromBytes("Urlaub");
    TKVListItem Item;
    Item.Comment = Stream.Share(0, 6);
    Store.AddListItem(std::move(Item));
    TKVListItem Copy = Store.ItemList[0];
    Store.ItemList[0].Comment.resize(3);
    EXPECT_EQ(Store.ItemList[0].Comment, "Url");
    Store.Reset();
    Stream.Clear();
    EXPECT_EQ(Copy.Comment, "Urlaub");
}

// The changing functions keep to what a string does.
TEST(TKVString, ChangesWorkOnSharedAndOwnTexts) {
    TMemoryStream Stream;
    Stream.LoadFromBytes("abcdef");
    TKVString Text = Stream.Share(1, 3);
    Text.resize(5);
    EXPECT_EQ(Text, std::string("bcd\0\0", 5));
    EXPECT_EQ(Stream.View(), "abcdef");
    Text.assign(4, 'z');
    EXPECT_EQ(Text, "zzzz");
    Text.assign("xy", 2);
    EXPECT_EQ(Text, "xy");
    Text = std::string("lang genug, um nicht kurz zu sein");
    EXPECT_EQ(Text.size(), 33u);
    Text.resize(0);
    EXPECT_TRUE(Text.empty());
    EXPECT_EQ(Text, "");
    EXPECT_EQ(TKVString(), TKVString(""));
    TKVString Moved = TKVString("weg");
    TKVString Target = std::move(Moved);
    EXPECT_EQ(Target, "weg");
    EXPECT_TRUE(Moved.empty());
}

TEST(TKVTextPool, KeepsEveryTextAcrossBlocks) {
    std::vector<TKVString> Texts;
    std::string Long(3u << 20, 'L');
    {
        TKVTextPool Pool;
        for (int Index = 0; Index < 200000; ++Index)
            Texts.push_back(Pool.Add("Project " + std::to_string(Index)));
        Texts.push_back(Pool.Add(Long));
        Texts.push_back(Pool.Add(""));
        Texts.push_back(Pool.Add("danach"));
    }
    for (int Index = 0; Index < 200000; ++Index)
        ASSERT_EQ(Texts[static_cast<std::size_t>(Index)], "Project " + std::to_string(Index));
    EXPECT_EQ(Texts[200000], Long);
    EXPECT_TRUE(Texts[200001].empty());
    EXPECT_EQ(Texts[200002], "danach");
}

} // namespace
} // namespace kvconv
