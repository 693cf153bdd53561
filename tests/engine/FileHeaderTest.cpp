/*
 * Checks how the head of a source file decides whether it is loaded. The first table feeds
 * readFileHeader from memory: four signature bytes, then version and flag. The others write real
 * files and call loadCurrentFile, which has three outcomes: it fills the store, it returns false
 * with one Refusal message, or it throws when the file cannot be opened. In all of them the
 * store's earlier content must be gone, so the tests put old entries in before loading wherever
 * that matters.
 */
#include "FileHeader.h"
#include "KVError.h"
#include "SourceBuilder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace kvconv {
namespace {

using namespace kvconv::testsupport;
using testing::Messages;
using testing::RecordingNotifier;
using testing::TempDir;
using testing::writeBytes;

// Takes ints so that values above 127, such as 0xFF, can be listed without a narrowing error where
// char is signed. Zero bytes are kept too, which a plain string literal would cut off.
std::string bytes(std::initializer_list<int> values) {
    std::string result;
    for (int value : values)
        result.push_back(static_cast<char>(value));
    return result;
}

// version and flag count only where isSigned is true; for refused streams the test makes no demand
// on them.
struct HeaderCase {
    std::string stream;
    bool isSigned;
    int version;
    int flag;
};

// Shows the stream quoted and with escapes, as its bytes are largely unprintable.
void PrintTo(const HeaderCase& testCase, std::ostream* out) {
    *out << ::testing::PrintToString(testCase.stream);
}

class ReadFileHeaderTable : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ReadFileHeaderTable, RecognisesTheSignatureAndReadsVersionAndFlag) {
    const HeaderCase& testCase = GetParam();
    MemoryStream stream;
    stream.loadFromBytes(testCase.stream);
    std::uint8_t version = 0;
    std::uint8_t flag = 0;
    ASSERT_EQ(readFileHeader(stream, version, flag), testCase.isSigned);
    if (testCase.isSigned) {
        EXPECT_EQ(version, testCase.version);
        EXPECT_EQ(flag, testCase.flag);
        // Four signature bytes, version and flag make 6, the place where the body starts. The last
        // case has a seventh byte, which must remain unread.
        EXPECT_EQ(stream.position(), 6);
    }
}

// Covers each length too short for a header, from 0 to 5 bytes, then headers of full length with a
// wrong byte, with capital letters and with zeros only. The last case shows that both values are
// unsigned: 0x80 arrives as 128, not as -128.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadFileHeaderTable,
    ::testing::Values(HeaderCase{"", false, 0, 0}, HeaderCase{bytes({3}), false, 0, 0},
                      HeaderCase{bytes({3, 0x6B}), false, 0, 0},
                      HeaderCase{bytes({3, 0x6B, 0x76}), false, 0, 0},
                      HeaderCase{bytes({3, 0x6B, 0x76, 0x66}), false, 0, 0},
                      HeaderCase{bytes({3, 0x6B, 0x76, 0x66, 1}), false, 0, 0},
                      HeaderCase{bytes({4, 0x6B, 0x76, 0x66, 1, 0}), false, 0, 0},
                      HeaderCase{bytes({3, 0x6B, 0x76, 0x67, 1, 0}), false, 0, 0},
                      HeaderCase{bytes({3, 0x4B, 0x56, 0x46, 1, 0}), false, 0, 0},
                      HeaderCase{bytes({0, 0, 0, 0, 0, 0, 0}), false, 0, 0},
                      HeaderCase{bytes({3, 0x6B, 0x76, 0x66, 1, 0}), true, 1, 0},
                      HeaderCase{bytes({3, 0x6B, 0x76, 0x66, 0xFF, 0x80, 9}), true, 255, 128}));

struct LoadCase {
    std::string name;
    std::string file;
    bool accepted;
};

void PrintTo(const LoadCase& testCase, std::ostream* out) { *out << testCase.name; }

class LoadCurrentFileTable : public ::testing::TestWithParam<LoadCase> {};

// Only version 1 with flag 0 is accepted. Anything else is refused with the same text, whichever
// of the two is wrong, and exactly one message is sent.
TEST_P(LoadCurrentFileTable, RefusesAnyOtherVersionOrFlagWithOneMessage) {
    const LoadCase& testCase = GetParam();
    TempDir dir;
    // The blank in the name has to appear unchanged between the quotes of the message.
    const std::string path = dir.file("Zeiten 2004.kvf");
    writeBytes(path, testCase.file);
    Store store;
    // What an earlier load left must be gone either way.
    store.addListItem({});
    store.addProject({"old"});
    store.defaultProject = 1;
    RecordingNotifier notifier;

    EXPECT_EQ(loadCurrentFile(store, notifier, path), testCase.accepted);
    if (testCase.accepted) {
        EXPECT_TRUE(notifier.messages.empty());
    } else {
        // The two escaped bytes are the UTF-8 form of the u with two dots, so the text is compared
        // byte by byte, whatever encoding the compiler assumes for the source.
        const std::string text =
            "Version des Dateiformates der Datei \"" + path + "\" wird nicht unterst\xC3\xBCtzt!";
        EXPECT_EQ(notifier.messages, (Messages{{MessageKind::Refusal, text}}));
    }
    // Holds for the accepted case as well, because its file is a bare header without entries or
    // projects.
    EXPECT_TRUE(store.itemList.empty());
    EXPECT_TRUE(store.projectList.empty());
    EXPECT_EQ(store.defaultProject, 0);
}

// Version2WithBody carries a body that is well formed for version 1. It is still refused, and
// nothing of it may reach the store.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadCurrentFileTable,
    ::testing::Values(LoadCase{"EmptyBody", signedHeader(1, 0), true},
                      LoadCase{"Version2", signedHeader(2, 0), false},
                      LoadCase{"Version0", signedHeader(0, 0), false},
                      LoadCase{"Version255", signedHeader(255, 0), false},
                      LoadCase{"Flag1", signedHeader(1, 1), false},
                      LoadCase{"Flag255", signedHeader(1, 255), false},
                      LoadCase{"VersionAndFlag", signedHeader(2, 1), false},
                      LoadCase{"Version2WithBody",
                               signedHeader(2, 0) + version1Body(sampleContent()), false}),
    [](const auto& Info) { return Info.param.name; });

// Counterpart to the table, whose accepted file is empty: here the body after the header must
// really arrive, with its default project.
TEST(LoadCurrentFile, ReadsTheBodyOfAnAcceptedFile) {
    TempDir dir;
    writeBytes(dir.file("a.kvf"), version1File(sampleContent()));
    Store store;
    RecordingNotifier notifier;
    ASSERT_TRUE(loadCurrentFile(store, notifier, dir.file("a.kvf")));
    EXPECT_EQ(store.itemList.size(), 3u);
    EXPECT_EQ(store.projectList.size(), 3u);
    EXPECT_EQ(store.defaultProject, 2);
    EXPECT_TRUE(notifier.messages.empty());
}

TEST(LoadCurrentFile, AFileWithoutTheSignatureGetsTheFormatMessage) {
    TempDir dir;
    const std::string path = dir.file("x.kvf");
    // Fails in two ways, with 4 instead of 3 as its first byte and with only 5 of the 6 header
    // bytes. The message speaks of the format and not of its version.
    writeBytes(path, "\x04kvf\x01");
    Store store;
    store.addProject({"old"});
    RecordingNotifier notifier;
    EXPECT_FALSE(loadCurrentFile(store, notifier, path));
    EXPECT_EQ(notifier.messages,
              (Messages{{MessageKind::Refusal, "Dateiformat der Datei \"" + path +
                                                   "\" wird nicht unterst\xC3\xBCtzt!"}}));
    EXPECT_TRUE(store.projectList.empty());
}

// A file that cannot be opened is reported by an exception and not through the notifier. The empty
// project list shows that the store is reset even when opening fails, so a caller cannot count on
// its old content after the error.
TEST(LoadCurrentFile, AMissingFileRaisesAfterTheStoreWasReset) {
    TempDir dir;
    const std::string path = dir.file("missing.kvf");
    Store store;
    store.addProject({"old"});
    RecordingNotifier notifier;
    try {
        loadCurrentFile(store, notifier, path);
        FAIL() << "no error";
    } catch (const ConversionError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file " + path);
    }
    EXPECT_TRUE(store.projectList.empty());
    EXPECT_TRUE(notifier.messages.empty());
}

} // namespace
} // namespace kvconv
