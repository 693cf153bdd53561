#include "Conversion.h"
#include "AllocationHook.h"
#include "FileHeader.h"
#include "KVError.h"
#include "LegacyReader.h"
#include "SourceBuilder.h"
#include "TargetWriter.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <ostream>

#if !defined(_WIN32)
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kvconv {
namespace {

using namespace kvconv::testsupport;
using testing::ReadBytes;
using testing::TMessages;
using testing::TRecordingNotifier;
using testing::TTempDir;
using testing::WriteBytes;

const std::string KEmptyDocument = "<kvx version=\"1.0\">\r\n<data>\r\n</data>\r\n</kvx>";
const std::string KOldTarget = "an older, longer target that must stay or go entirely";
const TMessages KDone = {{TMessageKind::Done, "Konvertierung fertig"}};

std::string VersionRefusal(const std::string& Path) {
    return "Version des Dateiformates der Datei \"" + Path + "\" wird nicht unterst\xC3\xBCtzt!";
}

std::string Document(const std::string& Items) {
    return "<kvx version=\"1.0\">\r\n<data>\r\n" + Items + "</data>\r\n</kvx>";
}

std::vector<TLegacyEntry> TwoLegacyRecords() {
    return {{38000.25, 38000.5, "Besprechung", 1, 2}, {38001.0, 38001.125, "", 3, 4}};
}

// A legacy file whose first bytes look almost like a signature: one record
// whose times are tiny numbers, i.e. 30 December 1899 at midnight.
std::string NearlySigned(const std::string& Head) {
    return Head + std::string(280 - Head.size(), 0);
}

const std::string KNearlySignedDocument =
    Document("<item starttime=\"18991230000000\" endtime=\"18991230000000\">\r\n<comment/>\r\n"
             "</item>\r\n");

struct TConversionCase {
    std::string Name;
    std::string Source;
    bool Written;
    std::string Target; // the whole target afterwards; the old one when refused
};

void PrintTo(const TConversionCase& Case, std::ostream* Out) { *Out << Case.Name; }

class RunConversionTable : public ::testing::TestWithParam<TConversionCase> {};

TEST_P(RunConversionTable, WritesOrRefusesWithTheRightMessages) {
    const TConversionCase& Case = GetParam();
    TTempDir Dir;
    const std::string Source = Dir.File("quelle.kvf");
    const std::string Target = Dir.File("ziel.kvx");
    WriteBytes(Source, Case.Source);
    WriteBytes(Target, KOldTarget);
    TKVStore Store;
    TRecordingNotifier Notifier;

    EXPECT_EQ(RunConversion(Store, Notifier, Source, Target), Case.Written);
    const TMessages Refused = {{TMessageKind::Refusal, VersionRefusal(Source)}};
    EXPECT_EQ(Notifier.Messages, Case.Written ? KDone : Refused);
    EXPECT_EQ(ReadBytes(Target), Case.Written ? Case.Target : KOldTarget);
    EXPECT_EQ(Dir.Names(), (std::set<std::string>{"quelle.kvf", "ziel.kvx"}));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, RunConversionTable,
    ::testing::Values(
        TConversionCase{"Sample", Version1File(SampleContent()), true, SampleDocument()},
        TConversionCase{"HeaderOnly", SignedHeader(1, 0), true, KEmptyDocument},
        TConversionCase{"EmptyFile", "", true, KEmptyDocument},
        TConversionCase{"OneByte", "\x03", true, KEmptyDocument},
        TConversionCase{"TwoBytes", "\x03k", true, KEmptyDocument},
        TConversionCase{"ThreeBytes", "\x03kv", true, KEmptyDocument},
        TConversionCase{"SignatureOnly", "\x03kvf", true, KEmptyDocument},
        TConversionCase{"SignatureAndVersion", "\x03kvf\x01", true, KEmptyDocument},
        TConversionCase{"OtherLengthByte", NearlySigned("\x04kvf\x01"), true,
                        KNearlySignedDocument},
        TConversionCase{"OtherLastLetter", NearlySigned("\x03kvg\x01"), true,
                        KNearlySignedDocument},
        TConversionCase{"CapitalLetters", NearlySigned("\x03KVF\x01"), true, KNearlySignedDocument},
        TConversionCase{"Legacy", LegacyFile(TwoLegacyRecords()), true,
                        Document("<item starttime=\"20040114060000\" endtime=\"20040114120000\">"
                                 "\r\n<comment><![CDATA[Besprechung]]></comment>\r\n</item>\r\n"
                                 "<item starttime=\"20040115000000\" endtime=\"20040115030000\">"
                                 "\r\n<comment/>\r\n</item>\r\n")},
        TConversionCase{"Version2", SignedHeader(2, 0) + Version1Body(SampleContent()), false, ""},
        TConversionCase{"Version0", SignedHeader(0, 0), false, ""},
        TConversionCase{"Flag1", SignedHeader(1, 1) + Version1Body(SampleContent()), false, ""},
        TConversionCase{"VersionAndFlag", SignedHeader(2, 1), false, ""}),
    [](const auto& Info) { return Info.param.Name; });

TEST(RunConversion, ARefusedSourceCreatesNoTarget) {
    TTempDir Dir;
    WriteBytes(Dir.File("quelle.kvf"), SignedHeader(2, 0));
    TKVStore Store;
    TRecordingNotifier Notifier;
    EXPECT_FALSE(RunConversion(Store, Notifier, Dir.File("quelle.kvf"), Dir.File("ziel.kvx")));
    EXPECT_EQ(Dir.Names(), std::set<std::string>{"quelle.kvf"});
}

struct TProbeCase {
    std::string Name;
    std::string Bytes;
    bool Legacy;
};

void PrintTo(const TProbeCase& Case, std::ostream* Out) { *Out << Case.Name; }

class IsLegacyFileTable : public ::testing::TestWithParam<TProbeCase> {};

TEST_P(IsLegacyFileTable, SignedExactlyWithSixBytesBeginningWithTheSignature) {
    TTempDir Dir;
    WriteBytes(Dir.File("probe"), GetParam().Bytes);
    EXPECT_EQ(IsLegacyFile(Dir.File("probe")), GetParam().Legacy);
}

INSTANTIATE_TEST_SUITE_P(
    Files, IsLegacyFileTable,
    ::testing::Values(TProbeCase{"Empty", "", true}, TProbeCase{"One", "\x03", true},
                      TProbeCase{"Two", "\x03k", true}, TProbeCase{"Three", "\x03kv", true},
                      TProbeCase{"Four", "\x03kvf", true}, TProbeCase{"Five", "\x03kvf\x01", true},
                      TProbeCase{"Six", SignedHeader(1, 0), false},
                      TProbeCase{"SixUnsupported", SignedHeader(9, 7), false},
                      TProbeCase{"SignedWithBody", Version1File(SampleContent()), false},
                      TProbeCase{"LengthByte", "\x04kvf\x01\x00", true},
                      TProbeCase{"LastLetter", "\x03kvg\x01\x00", true},
                      TProbeCase{"Capitals", "\x03KVF\x01\x00", true},
                      TProbeCase{"Legacy", LegacyFile(TwoLegacyRecords()), true}),
    [](const auto& Info) { return Info.param.Name; });

TEST(IsLegacyFile, AMissingFileCannotBeOpened) {
    TTempDir Dir;
    const std::string Path = Dir.File("fehlt.kvf");
    try {
        IsLegacyFile(Path);
        FAIL() << "no error";
    } catch (const TKVError& Error) {
        EXPECT_EQ(std::string(Error.what()), "Cannot open file " + Path);
    }
}

// Reads the target at the moment the completion is announced.
class TTargetWatcher final : public TNotifier {
public:
    explicit TTargetWatcher(std::string Path) : Path(std::move(Path)) {}
    void ShowMessage(TMessageKind Kind, const std::string& Text) override {
        Seen.push_back({Kind, Text, ReadBytes(Path)});
    }
    struct TSeen {
        TMessageKind Kind;
        std::string Text;
        std::string TargetThen;
    };
    std::vector<TSeen> Seen;

private:
    std::string Path;
};

TEST(RunConversion, AnnouncesCompletionOnlyWhenTheTargetStandsComplete) {
    TTempDir Dir;
    WriteBytes(Dir.File("quelle.kvf"), Version1File(SampleContent()));
    WriteBytes(Dir.File("ziel.kvx"), KOldTarget);
    TKVStore Store;
    TTargetWatcher Watcher(Dir.File("ziel.kvx"));
    ASSERT_TRUE(RunConversion(Store, Watcher, Dir.File("quelle.kvf"), Dir.File("ziel.kvx")));
    ASSERT_EQ(Watcher.Seen.size(), 1u);
    EXPECT_EQ(Watcher.Seen[0].Kind, TMessageKind::Done);
    EXPECT_EQ(Watcher.Seen[0].TargetThen, SampleDocument());
}

TEST(RunConversion, SourceEqualToTargetIsReplacedByTheDocument) {
    TTempDir Dir;
    const std::string Path = Dir.File("beides.kvf");
    WriteBytes(Path, Version1File(SampleContent()));
    TKVStore Store;
    TRecordingNotifier Notifier;
    ASSERT_TRUE(RunConversion(Store, Notifier, Path, Path));
    EXPECT_EQ(Notifier.Messages, KDone);
    EXPECT_EQ(ReadBytes(Path), SampleDocument());
    EXPECT_EQ(Dir.Names(), std::set<std::string>{"beides.kvf"});
}

std::string ErrorText(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const TKVError& Error) {
        return Error.what();
    }
    return "(no error)";
}

TEST(RunConversion, AMissingSourceEndsItAndKeepsTheStore) {
    TTempDir Dir;
    WriteBytes(Dir.File("a.kvf"), Version1File(SampleContent()));
    TKVStore Store;
    TRecordingNotifier Notifier;
    ASSERT_TRUE(RunConversion(Store, Notifier, Dir.File("a.kvf"), Dir.File("a.kvx")));
    Notifier.Messages.clear();

    const std::string Missing = Dir.File("fehlt.kvf");
    EXPECT_EQ(ErrorText([&] { RunConversion(Store, Notifier, Missing, Dir.File("a.kvx")); }),
              "Cannot open file " + Missing);
    EXPECT_TRUE(Notifier.Messages.empty());
    EXPECT_EQ(Store.ItemList.size(), 3u);
    EXPECT_EQ(Store.ProjectList.size(), 3u);
    EXPECT_EQ(ReadBytes(Dir.File("a.kvx")), SampleDocument());
}

TEST(RunConversion, ATargetInAMissingFolderEndsItWithoutCompletion) {
    TTempDir Dir;
    WriteBytes(Dir.File("a.kvf"), Version1File(SampleContent()));
    const std::string Target = Dir.File("fehlt") + "/ziel.kvx";
    TKVStore Store;
    TRecordingNotifier Notifier;
    EXPECT_EQ(ErrorText([&] { RunConversion(Store, Notifier, Dir.File("a.kvf"), Target); }),
              "Cannot create file " + Target);
    EXPECT_TRUE(Notifier.Messages.empty());
    EXPECT_EQ(Store.ItemList.size(), 3u);
    EXPECT_EQ(Dir.Names(), std::set<std::string>{"a.kvf"});
}

TEST(RunConversion, AnUndecodableTimeEndsItAndLeavesTheTarget) {
    TVersion1Content Content = SampleContent();
    Content.Entries[1].EndTime = 1e300;
    TTempDir Dir;
    WriteBytes(Dir.File("a.kvf"), Version1File(Content));
    WriteBytes(Dir.File("a.kvx"), KOldTarget);
    TKVStore Store;
    TRecordingNotifier Notifier;
    EXPECT_EQ(
        ErrorText([&] { RunConversion(Store, Notifier, Dir.File("a.kvf"), Dir.File("a.kvx")); }),
        "Invalid floating point operation");
    EXPECT_TRUE(Notifier.Messages.empty());
    EXPECT_EQ(ReadBytes(Dir.File("a.kvx")), KOldTarget);
    EXPECT_EQ(Dir.Names(), (std::set<std::string>{"a.kvf", "a.kvx"}));
}

// Switches every injected failure off again, whatever the test did.
struct TInjectionGuard {
    ~TInjectionGuard() {
        FailAllocationAfter(-1);
        OverrideAvailableMemoryBytes(0);
    }
};

TEST(RunConversion, CaptionsThatCannotFitEndItWithOutOfMemoryAndWriteNothing) {
    TVersion1Content Content = SampleContent();
    Content.Entries[0].Project = INT32_MAX;
    TTempDir Dir;
    WriteBytes(Dir.File("a.kvf"), Version1File(Content));
    WriteBytes(Dir.File("a.kvx"), KOldTarget);
    TKVStore Store;
    TRecordingNotifier Notifier;
    TInjectionGuard Guard;
    OverrideAvailableMemoryBytes(64u << 20);
    EXPECT_EQ(
        ErrorText([&] { RunConversion(Store, Notifier, Dir.File("a.kvf"), Dir.File("a.kvx")); }),
        "Out of memory");
    EXPECT_TRUE(Notifier.Messages.empty());
    EXPECT_EQ(ReadBytes(Dir.File("a.kvx")), KOldTarget);
    EXPECT_EQ(Dir.Names(), (std::set<std::string>{"a.kvf", "a.kvx"}));
}

#if !defined(_WIN32)
// A source without end would fill the entry list until the system kills the
// process; the list stops growing where the memory left cannot back it.
TEST(RunConversion, AnEndlessSourceEndsWithOutOfMemoryAndWritesNothing) {
    TTempDir Dir;
    WriteBytes(Dir.File("a.kvx"), KOldTarget);
    TKVStore Store;
    TRecordingNotifier Notifier;
    TInjectionGuard Guard;
    OverrideAvailableMemoryBytes(32u << 20);
    EXPECT_EQ(ErrorText([&] { RunConversion(Store, Notifier, "/dev/zero", Dir.File("a.kvx")); }),
              "Out of memory");
    EXPECT_TRUE(Notifier.Messages.empty());
    EXPECT_EQ(ReadBytes(Dir.File("a.kvx")), KOldTarget);
}
#endif

// Every place where the conversion asks for memory is made to fail in turn.
// Inside the body the reader reports it and the conversion still completes;
// anywhere else the conversion ends with an out-of-memory error and the old
// target stays.
TEST(RunConversion, AFailureInsideTheBodyIsReportedBeforeCompletion) {
    TVersion1Content Content = SampleContent();
    Content.Entries[1].Comment = "zweiter Eintrag";
    Content.Entries[2].Comment = "dritter Eintrag";
    TTempDir Dir;
    const std::string Source = Dir.File("a.kvf");
    const std::string Target = Dir.File("a.kvx");
    WriteBytes(Source, Version1File(Content));
    int Recovered = 0;
    for (std::int64_t Skip = 0; Skip < 1000; ++Skip) {
        SCOPED_TRACE("failing allocation " + std::to_string(Skip));
        WriteBytes(Target, KOldTarget);
        TKVStore Store;
        TRecordingNotifier Notifier;
        std::string Error;
        std::int64_t Passed = 0;
        {
            TInjectionGuard Guard;
            ClearAllocationPointCounter();
            FailAllocationAfter(Skip);
            Error = ErrorText([&] { RunConversion(Store, Notifier, Source, Target); });
            Passed = AllocationPointsPassed();
        }
        if (Passed <= Skip) {
            // Nothing failed any more: the plain conversion.
            EXPECT_EQ(Error, "(no error)");
            EXPECT_EQ(Notifier.Messages, KDone);
            EXPECT_EQ(ReadBytes(Target), BuildTargetDocument(Store));
            break;
        }
        if (!Notifier.Messages.empty() && Notifier.Messages[0].first == TMessageKind::Recovery) {
            ++Recovered;
            EXPECT_EQ(Error, "(no error)");
            EXPECT_EQ(Notifier.Messages,
                      (TMessages{{TMessageKind::Recovery,
                                  "Fehler beim \xC3\x96"
                                  "ffnen. Datei wurde bis zur fehlerhaften Stelle gelesen."},
                                 KDone[0]}));
            // What was read before the failure, in file order.
            ASSERT_LE(Store.ItemList.size(), Content.Entries.size());
            for (std::size_t Index = 0; Index < Store.ItemList.size(); ++Index)
                EXPECT_EQ(Store.ItemList[Index].StartTime, Content.Entries[Index].StartTime);
            EXPECT_EQ(ReadBytes(Target), BuildTargetDocument(Store));
        } else {
            EXPECT_TRUE(Error == "Out of memory" ||
                        Error == "Out of memory while expanding memory stream")
                << Error;
            EXPECT_TRUE(Notifier.Messages.empty());
            EXPECT_EQ(ReadBytes(Target), KOldTarget);
        }
        EXPECT_EQ(Dir.Names(), (std::set<std::string>{"a.kvf", "a.kvx"}));
    }
    EXPECT_GE(Recovered, 2);
}

#if !defined(_WIN32)

// Feeds bytes through a named pipe, which can be read only once and shows
// whether its reader waited for the end. Without a reader that comes back,
// nothing here waits forever: a reader stuck in a second open is let go with
// an empty pipe after a while, and that is recorded.
class TPipeSource {
public:
    TPipeSource(std::string Path, std::string Bytes, bool KeepOpen)
        : Path(std::move(Path)), Bytes(std::move(Bytes)), KeepOpen(KeepOpen) {
        std::signal(SIGPIPE, SIG_IGN);
        Created = mkfifo(this->Path.c_str(), 0600) == 0;
        if (Created)
            Writer = std::thread([this] { Feed(); });
    }
    ~TPipeSource() {
        Release();
        if (Writer.joinable())
            Writer.join();
    }
    TPipeSource(const TPipeSource&) = delete;
    TPipeSource& operator=(const TPipeSource&) = delete;

    // The reader is done with the pipe.
    void Release() {
        std::lock_guard<std::mutex> Lock(Mutex);
        Released = true;
        Changed.notify_all();
    }
    bool Created = false;
    // The pipe was closed while its reader still had it: the reader waited for the end.
    bool ClosedUnderTheReader = false;
    // A second open of the pipe had to be let go.
    bool OpenedAgain = false;

private:
    void Feed() {
        const int Descriptor = open(Path.c_str(), O_WRONLY);
        if (Descriptor < 0)
            return;
        if (write(Descriptor, Bytes.data(), Bytes.size()) != static_cast<ssize_t>(Bytes.size()))
            ADD_FAILURE() << "short write into the pipe";
        if (!KeepOpen)
            close(Descriptor);
        std::unique_lock<std::mutex> Lock(Mutex);
        while (!Changed.wait_for(Lock, std::chrono::seconds(10), [this] { return Released; })) {
            if (KeepOpen) {
                ClosedUnderTheReader = true;
                close(Descriptor);
                KeepOpen = false;
                continue;
            }
            // Succeeds only when someone is waiting to read the pipe once more.
            const int Again = open(Path.c_str(), O_WRONLY | O_NONBLOCK);
            if (Again >= 0) {
                OpenedAgain = true;
                close(Again);
            }
        }
        if (KeepOpen)
            close(Descriptor);
    }

    std::string Path;
    std::string Bytes;
    bool KeepOpen;
    std::thread Writer;
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Released = false;
};

TEST(IsLegacyFile, ReadsOnlyTheHeadOfTheFile) {
    for (const bool Signed : {true, false}) {
        TTempDir Dir;
        const std::string Content =
            Signed ? Version1File(SampleContent()) : LegacyFile(TwoLegacyRecords());
        TPipeSource Pipe(Dir.File("pipe"), Content, true);
        ASSERT_TRUE(Pipe.Created);
        EXPECT_EQ(IsLegacyFile(Dir.File("pipe")), !Signed);
        Pipe.Release();
        EXPECT_FALSE(Pipe.ClosedUnderTheReader) << "the probe waited for the end of the file";
    }
}

// A large source is mapped into memory rather than read; what it converts to
// stays what the same bytes give when they are loaded from memory.
TEST(RunConversion, LargeSourcesGiveWhatTheirBytesGiveFromMemory) {
    TVersion1Content Content;
    for (int Index = 0; Index < 60000; ++Index)
        Content.Entries.push_back(
            {38000 + Index / 50.0,
             38000 + Index / 49.0,
             Index % 7,
             std::string(static_cast<std::size_t>(40 + Index % 60), char('A' + Index % 26)),
             {},
             std::nullopt});
    Content.Captions = {"Eins", "Zwei", "Drei"};
    std::vector<TLegacyEntry> Records;
    for (int Index = 0; Index < 16000; ++Index)
        Records.push_back({38000 + Index / 24.0, 38000 + Index / 23.0,
                           std::string(static_cast<std::size_t>(Index % 200), 'x'), 0, 0});
    for (const std::string& Source : {Version1File(Content), LegacyFile(Records)}) {
        ASSERT_GT(Source.size(), std::size_t(4) << 20);
        TKVStore FromMemory;
        TRecordingNotifier Quiet;
        TMemoryStream Stream;
        Stream.LoadFromBytes(Source);
        const bool Loaded = Source[0] == '\x03'
                                ? LoadCurrentFile(FromMemory, Quiet, "memory", Stream)
                                : LoadLegacyFile(FromMemory, Stream);
        ASSERT_TRUE(Loaded);
        TTempDir Dir;
        WriteBytes(Dir.File("gross.kvf"), Source);
        TKVStore Store;
        TRecordingNotifier Notifier;
        ASSERT_TRUE(RunConversion(Store, Notifier, Dir.File("gross.kvf"), Dir.File("gross.kvx")));
        EXPECT_TRUE(ReadBytes(Dir.File("gross.kvx")) == BuildTargetDocument(FromMemory));
    }
}

// A large source is mapped, not loaded into fresh memory; the entries made
// from it still have to fit in the memory left. A signed file's body then
// ends early with the recovery message; a legacy file ends the conversion.
TEST(RunConversion, ALargeSourceWhoseEntriesCannotFitIsCutOrRefused) {
    TVersion1Content Content;
    for (int Index = 0; Index < 60000; ++Index)
        Content.Entries.push_back({38000 + Index / 50.0,
                                   38000 + Index / 49.0,
                                   0,
                                   std::string(60, 'k'),
                                   {},
                                   std::nullopt});
    std::vector<TLegacyEntry> Records(40000, TLegacyEntry{38000.5, 38000.75, "alt", 0, 0});
    TTempDir Dir;
    WriteBytes(Dir.File("neu.kvf"), Version1File(Content));
    WriteBytes(Dir.File("alt.kvf"), LegacyFile(Records));
    WriteBytes(Dir.File("alt.kvx"), KOldTarget);
    TInjectionGuard Guard;
    OverrideAvailableMemoryBytes(2u << 20);

    TKVStore Store;
    TRecordingNotifier Notifier;
    ASSERT_TRUE(RunConversion(Store, Notifier, Dir.File("neu.kvf"), Dir.File("neu.kvx")));
    EXPECT_EQ(Notifier.Messages, (TMessages{{TMessageKind::Recovery, KTextRecovery},
                                            {TMessageKind::Done, KTextConversionDone}}));
    EXPECT_GT(Store.ItemList.size(), 0u);
    EXPECT_LT(Store.ItemList.size(), Content.Entries.size());

    TRecordingNotifier LegacyNotifier;
    EXPECT_EQ(ErrorText([&] {
                  RunConversion(Store, LegacyNotifier, Dir.File("alt.kvf"), Dir.File("alt.kvx"));
              }),
              "Out of memory");
    EXPECT_TRUE(LegacyNotifier.Messages.empty());
    EXPECT_TRUE(ReadBytes(Dir.File("alt.kvx")) == KOldTarget);
}

#if defined(__linux__)
// Another program cuts the source short while it is being converted: the
// bytes it lost read as zeros instead of ending the process, and the
// conversion fails as for a file that shrinks while it is read, leaving the
// target alone. The cut comes while the reader reports a failed caption.
class TCuttingNotifier final : public TNotifier {
public:
    explicit TCuttingNotifier(std::string Source) : Source(std::move(Source)) {}
    void ShowMessage(TMessageKind Kind, const std::string& Text) override {
        if (Kind == TMessageKind::Recovery) {
            EXPECT_EQ(truncate(Source.c_str(), 0), 0);
        }
        Messages.emplace_back(Kind, Text);
    }
    std::string Source;
    TMessages Messages;
};

TEST(RunConversion, ASourceCutShortUnderTheConversionFailsWithAReadError) {
#if defined(__SANITIZE_THREAD__)
    // The bytes change under the writer's threads on purpose here, which the
    // thread checker rightly reports; the other builds run this test.
    GTEST_SKIP() << "the source is changed under the conversion's threads on purpose";
#endif
    TVersion1Content Content;
    for (int Index = 0; Index < 60000; ++Index)
        Content.Entries.push_back({38000 + Index / 50.0,
                                   38000 + Index / 49.0,
                                   1,
                                   std::string(80, char('a' + Index % 26)),
                                   {},
                                   std::nullopt});
    Content.Captions = {"Eins"};
    TTempDir Dir;
    WriteBytes(Dir.File("gross.kvf"), Version1File(Content));
    WriteBytes(Dir.File("gross.kvx"), KOldTarget);
    TKVStore Store;
    TCuttingNotifier Notifier(Dir.File("gross.kvf"));
    {
        TInjectionGuard Guard;
        // The entry list is reserved at once; the first memory asked for later is the caption's.
        FailAllocationAfter(0);
        EXPECT_EQ(ErrorText([&] {
                      RunConversion(Store, Notifier, Dir.File("gross.kvf"), Dir.File("gross.kvx"));
                  }),
                  "Stream read error");
    }
    ASSERT_EQ(Notifier.Messages.size(), 1u);
    EXPECT_EQ(Notifier.Messages[0].first, TMessageKind::Recovery);
    EXPECT_EQ(ReadBytes(Dir.File("gross.kvx")), KOldTarget);
    EXPECT_EQ(Dir.Names(), (std::set<std::string>{"gross.kvf", "gross.kvx"}));
}
#endif

TEST(RunConversion, ReadsTheSourceOnce) {
    for (const std::string& Content :
         {Version1File(SampleContent()), LegacyFile(TwoLegacyRecords())}) {
        TTempDir Dir;
        TPipeSource Pipe(Dir.File("pipe"), Content, false);
        ASSERT_TRUE(Pipe.Created);
        WriteBytes(Dir.File("file.kvf"), Content);
        TKVStore Store;
        TRecordingNotifier Notifier;
        ASSERT_TRUE(RunConversion(Store, Notifier, Dir.File("file.kvf"), Dir.File("file.kvx")));
        ASSERT_TRUE(RunConversion(Store, Notifier, Dir.File("pipe"), Dir.File("pipe.kvx")));
        Pipe.Release();
        EXPECT_FALSE(Pipe.OpenedAgain) << "the source was opened a second time";
        EXPECT_EQ(ReadBytes(Dir.File("pipe.kvx")), ReadBytes(Dir.File("file.kvx")));
    }
}

#endif

struct TSequenceCase {
    std::string Name;
    std::string First;
    std::string Second;
};

void PrintTo(const TSequenceCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ConversionsInOneRun : public ::testing::TestWithParam<TSequenceCase> {};

TEST_P(ConversionsInOneRun, TheSecondFileGivesWhatItGivesAlone) {
    const TSequenceCase& Case = GetParam();
    TTempDir Dir;
    WriteBytes(Dir.File("a.kvf"), Case.First);
    WriteBytes(Dir.File("b.kvf"), Case.Second);
    TKVStore Fresh;
    TRecordingNotifier Notifier;
    RunConversion(Fresh, Notifier, Dir.File("b.kvf"), Dir.File("alone.kvx"));

    TKVStore Store;
    RunConversion(Store, Notifier, Dir.File("a.kvf"), Dir.File("first.kvx"));
    RunConversion(Store, Notifier, Dir.File("b.kvf"), Dir.File("second.kvx"));
    EXPECT_EQ(ReadBytes(Dir.File("second.kvx")), ReadBytes(Dir.File("alone.kvx")));
    EXPECT_EQ(Store.ItemList.size(), Fresh.ItemList.size());
    EXPECT_EQ(Store.ProjectList.size(), Fresh.ProjectList.size());
    EXPECT_EQ(Store.DefaultProject, Fresh.DefaultProject);
}

TVersion1Content OtherContent() {
    TVersion1Content Content;
    Content.Entries = {{38100.5, 38100.75, 1, "anders", {}, {}}};
    Content.Captions = {"Eigenes"};
    Content.DefaultProject = 1;
    return Content;
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, ConversionsInOneRun,
    ::testing::Values(TSequenceCase{"SignedThenLegacy", Version1File(SampleContent()),
                                    LegacyFile(TwoLegacyRecords())},
                      TSequenceCase{"LegacyThenSigned", LegacyFile(TwoLegacyRecords()),
                                    Version1File(SampleContent())},
                      TSequenceCase{"SignedThenSigned", Version1File(SampleContent()),
                                    Version1File(OtherContent())},
                      TSequenceCase{"SignedThenEmpty", Version1File(SampleContent()), ""},
                      TSequenceCase{"SignedThenHeaderOnly", Version1File(SampleContent()),
                                    SignedHeader()}),
    [](const auto& Info) { return Info.param.Name; });

TEST(RunConversion, ARefusedFileEmptiesTheStore) {
    TTempDir Dir;
    WriteBytes(Dir.File("a.kvf"), Version1File(SampleContent()));
    WriteBytes(Dir.File("b.kvf"), SignedHeader(1, 1));
    TKVStore Store;
    TRecordingNotifier Notifier;
    ASSERT_TRUE(RunConversion(Store, Notifier, Dir.File("a.kvf"), Dir.File("a.kvx")));
    ASSERT_FALSE(RunConversion(Store, Notifier, Dir.File("b.kvf"), Dir.File("b.kvx")));
    EXPECT_TRUE(Store.ItemList.empty());
    EXPECT_TRUE(Store.ProjectList.empty());
    EXPECT_EQ(Store.DefaultProject, 0);
}

struct TBoxCase {
    std::string Message;
    std::string Shown;
};

void PrintTo(const TBoxCase& Case, std::ostream* Out) {
    *Out << ::testing::PrintToString(Case.Message);
}

class ErrorBoxTextTable : public ::testing::TestWithParam<TBoxCase> {};

TEST_P(ErrorBoxTextTable, AddsAFullStopAfterCharactersAboveIt) {
    EXPECT_EQ(ErrorBoxText(GetParam().Message), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxTextTable,
    ::testing::Values(TBoxCase{"", ""}, TBoxCase{"Stream write error", "Stream write error."},
                      TBoxCase{"Cannot open file /tmp/a.kvf", "Cannot open file /tmp/a.kvf."},
                      TBoxCase{"Cannot open file /tmp/", "Cannot open file /tmp/."},
                      TBoxCase{"Cannot open file a0", "Cannot open file a0."},
                      TBoxCase{"Cannot create file x.", "Cannot create file x."},
                      TBoxCase{"Cannot create file x-", "Cannot create file x-"},
                      TBoxCase{"Cannot create file x ", "Cannot create file x "},
                      TBoxCase{"Cannot create file (x)", "Cannot create file (x)"},
                      TBoxCase{"Cannot create file x!", "Cannot create file x!"},
                      TBoxCase{"Cannot open file \xC3\x96", "Cannot open file \xC3\x96."},
                      TBoxCase{"~", "~."}));

} // namespace
} // namespace kvconv
