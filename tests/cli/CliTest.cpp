// End-to-end: the built kvconv-cli on small source files made here.
#include "ChildProcess.h"
#include "SourceBuilder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// KVCONV_CLI points the tests at another build of the program, such as the Windows one under Wine.
const std::string KCli = std::getenv("KVCONV_CLI") ? std::getenv("KVCONV_CLI") : KVCONV_CLI_PATH;
const std::string KEmptyDocument = "<kvx version=\"1.0\">\r\n<data>\r\n</data>\r\n</kvx>";

using kvconv::testing::RunChild;
using kvconv::testing::TChildResult;
using kvconv::testsupport::LegacyFile;
using kvconv::testsupport::SampleContent;
using kvconv::testsupport::SampleDocument;
using kvconv::testsupport::Version1File;

std::string ExampleSource() { return Version1File(SampleContent()); }

const std::string KExampleDocument = SampleDocument();

class CliTest : public ::testing::Test {
protected:
    std::string Path(const std::string& Name) const { return Dir.File(Name); }

    static void Write(const std::string& File, const std::string& Bytes) {
        kvconv::testing::WriteBytes(File, Bytes);
    }
    static std::string Read(const std::string& File) { return kvconv::testing::ReadBytes(File); }
    // Nothing but the expected files: no temporary file of a failed write stays behind.
    std::vector<std::string> Listing() const {
        const std::set<std::string> Names = Dir.Names();
        return {Names.begin(), Names.end()};
    }

    kvconv::testing::TTempDir Dir;
};

TEST_F(CliTest, ConvertsTheExampleByteForByte) {
    Write(Path("zeit.kvf"), ExampleSource());
    const TChildResult Result = RunChild(KCli, {Path("zeit.kvf"), Path("zeit.kvx")});
    EXPECT_EQ(Result.ExitCode, 0);
    EXPECT_EQ(Result.Out, "Konvertierung fertig\n");
    EXPECT_EQ(Result.Err, "");
    EXPECT_EQ(Read(Path("zeit.kvx")), KExampleDocument);
}

TEST_F(CliTest, ConvertsALegacyFileIgnoringAnIncompleteLastRecord) {
    Write(Path("alt.kvf"), LegacyFile({{38000.375, 38000.5, "Besprechung", '\x55', '\x77'},
                                       {38001.25, 38001.75, "", '\x55', '\x77'}}) +
                               std::string(100, '\x01'));
    const TChildResult Result = RunChild(KCli, {Path("alt.kvf"), Path("alt.kvx")});
    EXPECT_EQ(Result.ExitCode, 0);
    EXPECT_EQ(Result.Out, "Konvertierung fertig\n");
    EXPECT_EQ(Read(Path("alt.kvx")),
              "<kvx version=\"1.0\">\r\n<data>\r\n"
              "<item starttime=\"20040114090000\" endtime=\"20040114120000\">\r\n"
              "<comment><![CDATA[Besprechung]]></comment>\r\n</item>\r\n"
              "<item starttime=\"20040115060000\" endtime=\"20040115180000\">\r\n"
              "<comment/>\r\n</item>\r\n"
              "</data>\r\n</kvx>");
}

TEST_F(CliTest, ShortAndUnsignedFilesAreReadAsLegacyFiles) {
    for (const std::string& Source :
         {std::string(), std::string("\x03kvf", 4), std::string("\x03kvf\x01", 5),
          std::string("\x04kvf\x01\x00", 6)}) {
        Write(Path("kurz.kvf"), Source);
        const TChildResult Result = RunChild(KCli, {Path("kurz.kvf"), Path("kurz.kvx")});
        EXPECT_EQ(Result.ExitCode, 0) << Source.size();
        EXPECT_EQ(Read(Path("kurz.kvx")), KEmptyDocument) << Source.size();
    }
}

TEST_F(CliTest, RefusesUnsupportedVersionsAndFlagsLeavingTheTargetAlone) {
    for (const std::string& Header :
         {std::string("\x03kvf\x02\x00", 6), std::string("\x03kvf\x00\x00", 6),
          std::string("\x03kvf\xFF\x00", 6), std::string("\x03kvf\x01\x01", 6),
          std::string("\x03kvf\x02\x01", 6)}) {
        Write(Path("neu.kvf"), Header + std::string(12, '\0'));
        Write(Path("alt.kvx"), "bisheriges Dokument");
        const TChildResult Result = RunChild(KCli, {Path("neu.kvf"), Path("alt.kvx")});
        EXPECT_EQ(Result.ExitCode, 1);
        EXPECT_EQ(Result.Out, "");
        EXPECT_EQ(Result.Err, "Version des Dateiformates der Datei \"" + Path("neu.kvf") +
                                  "\" wird nicht unterst\xC3\xBCtzt!\n");
        EXPECT_EQ(Read(Path("alt.kvx")), "bisheriges Dokument");
    }
}

TEST_F(CliTest, MissingSourceEndsWithTheOpenErrorAndWritesNothing) {
    const TChildResult Result = RunChild(KCli, {Path("fehlt.kvf"), Path("ziel.kvx")});
    EXPECT_EQ(Result.ExitCode, 2);
    EXPECT_EQ(Result.Out, "");
    EXPECT_EQ(Result.Err, "Cannot open file " + Path("fehlt.kvf") + ".\n");
    EXPECT_TRUE(Listing().empty());
}

TEST_F(CliTest, TargetInAMissingFolderEndsWithTheCreateError) {
    Write(Path("zeit.kvf"), ExampleSource());
    const std::string Target = Path("gibtsnicht/ziel.kvx");
    const TChildResult Result = RunChild(KCli, {Path("zeit.kvf"), Target});
    EXPECT_EQ(Result.ExitCode, 2);
    EXPECT_EQ(Result.Out, "");
    EXPECT_EQ(Result.Err, "Cannot create file " + Target + ".\n");
    EXPECT_EQ(Listing(), std::vector<std::string>{"zeit.kvf"});
}

TEST_F(CliTest, SourceEqualToTargetIsReplacedByTheDocument) {
    Write(Path("zeit.kvf"), ExampleSource());
    const TChildResult Result = RunChild(KCli, {Path("zeit.kvf"), Path("zeit.kvf")});
    EXPECT_EQ(Result.ExitCode, 0);
    EXPECT_EQ(Read(Path("zeit.kvf")), KExampleDocument);
    EXPECT_EQ(Listing(), std::vector<std::string>{"zeit.kvf"});
}

TEST_F(CliTest, ALongerExistingTargetIsReplacedEntirely) {
    Write(Path("leer.kvf"), std::string("\x03kvf\x01\x00", 6));
    Write(Path("ziel.kvx"), std::string(5000, 'x'));
    const TChildResult Result = RunChild(KCli, {Path("leer.kvf"), Path("ziel.kvx")});
    EXPECT_EQ(Result.ExitCode, 0);
    EXPECT_EQ(Read(Path("ziel.kvx")), KEmptyDocument);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"leer.kvf", "ziel.kvx"}));
}

TEST_F(CliTest, PathsAreUsedUnchangedIncludingSpacesAndUmlauts) {
    fs::create_directory(Dir.Path() / "\xC3\x9C"
                                      "berstunden 2004");
    const std::string Source = Path("\xC3\x9C"
                                    "berstunden 2004/ -Woche 3.kvf");
    const std::string Target = Path("\xC3\x9C"
                                    "berstunden 2004/ -Woche 3.kvx");
    Write(Source, ExampleSource());
    const TChildResult Result = RunChild(KCli, {Source, Target});
    EXPECT_EQ(Result.ExitCode, 0);
    EXPECT_EQ(Read(Target), KExampleDocument);
}

TEST_F(CliTest, ALeadingDashNeedsTheEndOfOptions) {
    Write(Path("-q.kvf"), std::string("\x03kvf\x01\x00", 6));
    const fs::path Before = fs::current_path();
    fs::current_path(Dir.Path());
    const int Plain = RunChild(KCli, {"-q.kvf", "z.kvx"}).ExitCode;
    const int Ended = RunChild(KCli, {"--", "-q.kvf", "z.kvx"}).ExitCode;
    fs::current_path(Before);
    EXPECT_EQ(Plain, 64);
    EXPECT_EQ(Ended, 0);
    EXPECT_EQ(Read(Path("z.kvx")), KEmptyDocument);
}

TEST_F(CliTest, WrongCallsShowTheUsageAndExit64) {
    for (const std::vector<std::string>& Arguments : std::vector<std::vector<std::string>>{
             {}, {"eins"}, {"eins", "zwei", "drei"}, {"--hilfe"}}) {
        const TChildResult Result = RunChild(KCli, Arguments);
        EXPECT_EQ(Result.ExitCode, 64);
        EXPECT_EQ(Result.Out, "");
        EXPECT_NE(Result.Err.find("Aufruf: kvconv-cli QUELLE ZIEL"), std::string::npos);
    }
}

TEST_F(CliTest, HelpAndVersion) {
    const TChildResult Help = RunChild(KCli, {"--help"});
    EXPECT_EQ(Help.ExitCode, 0);
    EXPECT_NE(Help.Out.find("Aufruf: kvconv-cli QUELLE ZIEL"), std::string::npos);
    const TChildResult Version = RunChild(KCli, {"--version"});
    EXPECT_EQ(Version.ExitCode, 0);
    EXPECT_EQ(Version.Out, "kvconv-cli 1.1.2004.419\n");
}

} // namespace
