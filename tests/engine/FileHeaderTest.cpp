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
using testing::TMessages;
using testing::TRecordingNotifier;
using testing::TTempDir;
using testing::WriteBytes;

std::string Bytes(std::initializer_list<int> Values) {
    std::string Result;
    for (int Value : Values)
        Result.push_back(static_cast<char>(Value));
    return Result;
}

struct THeaderCase {
    std::string Stream;
    bool Signed;
    int Version;
    int Flag;
};

void PrintTo(const THeaderCase& Case, std::ostream* Out) {
    *Out << ::testing::PrintToString(Case.Stream);
}

class ReadFileHeaderTable : public ::testing::TestWithParam<THeaderCase> {};

TEST_P(ReadFileHeaderTable, RecognisesTheSignatureAndReadsVersionAndFlag) {
    const THeaderCase& Case = GetParam();
    TMemoryStream Stream;
    Stream.LoadFromBytes(Case.Stream);
    std::uint8_t Version = 0;
    std::uint8_t Flag = 0;
    ASSERT_EQ(ReadFileHeader(Stream, Version, Flag), Case.Signed);
    if (Case.Signed) {
        EXPECT_EQ(Version, Case.Version);
        EXPECT_EQ(Flag, Case.Flag);
        EXPECT_EQ(Stream.Position(), 6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadFileHeaderTable,
    ::testing::Values(THeaderCase{"", false, 0, 0}, THeaderCase{Bytes({3}), false, 0, 0},
                      THeaderCase{Bytes({3, 0x6B}), false, 0, 0},
                      THeaderCase{Bytes({3, 0x6B, 0x76}), false, 0, 0},
                      THeaderCase{Bytes({3, 0x6B, 0x76, 0x66}), false, 0, 0},
                      THeaderCase{Bytes({3, 0x6B, 0x76, 0x66, 1}), false, 0, 0},
                      THeaderCase{Bytes({4, 0x6B, 0x76, 0x66, 1, 0}), false, 0, 0},
                      THeaderCase{Bytes({3, 0x6B, 0x76, 0x67, 1, 0}), false, 0, 0},
                      THeaderCase{Bytes({3, 0x4B, 0x56, 0x46, 1, 0}), false, 0, 0},
                      THeaderCase{Bytes({0, 0, 0, 0, 0, 0, 0}), false, 0, 0},
                      THeaderCase{Bytes({3, 0x6B, 0x76, 0x66, 1, 0}), true, 1, 0},
                      THeaderCase{Bytes({3, 0x6B, 0x76, 0x66, 0xFF, 0x80, 9}), true, 255, 128}));

struct TLoadCase {
    std::string Name;
    std::string File;
    bool Accepted;
};

void PrintTo(const TLoadCase& Case, std::ostream* Out) { *Out << Case.Name; }

class LoadCurrentFileTable : public ::testing::TestWithParam<TLoadCase> {};

TEST_P(LoadCurrentFileTable, RefusesAnyOtherVersionOrFlagWithOneMessage) {
    const TLoadCase& Case = GetParam();
    TTempDir Dir;
    const std::string Path = Dir.File("Zeiten 2004.kvf");
    WriteBytes(Path, Case.File);
    TKVStore Store;
    // What an earlier load left must be gone either way.
    Store.AddListItem({});
    Store.AddProject({"old"});
    Store.DefaultProject = 1;
    TRecordingNotifier Notifier;

    EXPECT_EQ(LoadCurrentFile(Store, Notifier, Path), Case.Accepted);
    if (Case.Accepted) {
        EXPECT_TRUE(Notifier.Messages.empty());
    } else {
        const std::string Text =
            "Version des Dateiformates der Datei \"" + Path + "\" wird nicht unterst\xC3\xBCtzt!";
        EXPECT_EQ(Notifier.Messages, (TMessages{{TMessageKind::Refusal, Text}}));
    }
    EXPECT_TRUE(Store.ItemList.empty());
    EXPECT_TRUE(Store.ProjectList.empty());
    EXPECT_EQ(Store.DefaultProject, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadCurrentFileTable,
    ::testing::Values(TLoadCase{"EmptyBody", SignedHeader(1, 0), true},
                      TLoadCase{"Version2", SignedHeader(2, 0), false},
                      TLoadCase{"Version0", SignedHeader(0, 0), false},
                      TLoadCase{"Version255", SignedHeader(255, 0), false},
                      TLoadCase{"Flag1", SignedHeader(1, 1), false},
                      TLoadCase{"Flag255", SignedHeader(1, 255), false},
                      TLoadCase{"VersionAndFlag", SignedHeader(2, 1), false},
                      TLoadCase{"Version2WithBody",
                                SignedHeader(2, 0) + Version1Body(SampleContent()), false}),
    [](const auto& Info) { return Info.param.Name; });

TEST(LoadCurrentFile, ReadsTheBodyOfAnAcceptedFile) {
    TTempDir Dir;
    WriteBytes(Dir.File("a.kvf"), Version1File(SampleContent()));
    TKVStore Store;
    TRecordingNotifier Notifier;
    ASSERT_TRUE(LoadCurrentFile(Store, Notifier, Dir.File("a.kvf")));
    EXPECT_EQ(Store.ItemList.size(), 3u);
    EXPECT_EQ(Store.ProjectList.size(), 3u);
    EXPECT_EQ(Store.DefaultProject, 2);
    EXPECT_TRUE(Notifier.Messages.empty());
}

TEST(LoadCurrentFile, AFileWithoutTheSignatureGetsTheFormatMessage) {
    TTempDir Dir;
    const std::string Path = Dir.File("x.kvf");
    WriteBytes(Path, "\x04kvf\x01");
    TKVStore Store;
    Store.AddProject({"old"});
    TRecordingNotifier Notifier;
    EXPECT_FALSE(LoadCurrentFile(Store, Notifier, Path));
    EXPECT_EQ(Notifier.Messages,
              (TMessages{{TMessageKind::Refusal, "Dateiformat der Datei \"" + Path +
                                                     "\" wird nicht unterst\xC3\xBCtzt!"}}));
    EXPECT_TRUE(Store.ProjectList.empty());
}

TEST(LoadCurrentFile, AMissingFileRaisesAfterTheStoreWasReset) {
    TTempDir Dir;
    const std::string Path = Dir.File("missing.kvf");
    TKVStore Store;
    Store.AddProject({"old"});
    TRecordingNotifier Notifier;
    try {
        LoadCurrentFile(Store, Notifier, Path);
        FAIL() << "no error";
    } catch (const TKVError& Error) {
        EXPECT_EQ(std::string(Error.what()), "Cannot open file " + Path);
    }
    EXPECT_TRUE(Store.ProjectList.empty());
    EXPECT_TRUE(Notifier.Messages.empty());
}

} // namespace
} // namespace kvconv
