#include "Conversion.h"

#include "AllocationFailure.h"
#include "ConversionError.h"
#include "MemoryBudget.h"
#include "ReferenceWriter.h"
#include "SignedFile.h"
#include "SourceBuilder.h"
#include "SourceFile.h"
#include "StreamOf.h"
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
using testing::InjectionGuard;
using testing::Messages;
using testing::readBytes;
using testing::RecordingNotifier;
using testing::SmallestMappedSize;
using testing::TempDir;
using testing::writeBytes;

const std::string kEmptyDocument = "<kvx version=\"1.0\">\r\n<data>\r\n</data>\r\n</kvx>";
const std::string kOldTarget = "an older, longer target that must stay or go entirely";
const Messages kDone = {{MessageKind::Done, "Konvertierung fertig"}};

std::string versionRefusal(const std::string& path) {
    return "Version des Dateiformates der Datei \"" + path + "\" wird nicht unterst\xC3\xBCtzt!";
}

std::string document(const std::string& items) {
    return "<kvx version=\"1.0\">\r\n<data>\r\n" + items + "</data>\r\n</kvx>";
}

std::vector<LegacyRecord> twoLegacyRecords() {
    return {{38000.25, 38000.5, "Besprechung", 1, 2}, {38001.0, 38001.125, "", 3, 4}};
}

// A legacy file whose first bytes look almost like a signature: one record
// whose times are tiny numbers, i.e. 30 December 1899 at midnight.
std::string nearlySigned(const std::string& head) {
    return head + std::string(280 - head.size(), 0);
}

const std::string kNearlySignedDocument =
    document("<item starttime=\"18991230000000\" endtime=\"18991230000000\">\r\n<comment/>\r\n"
             "</item>\r\n");

struct ConversionCase {
    std::string name;
    std::string source;
    bool written;
    std::string target; // the whole target afterwards; the old one when refused
};

void PrintTo(const ConversionCase& testCase, std::ostream* out) { *out << testCase.name; }

// Each source is converted once read and once mapped, as a large file would be.
class RunConversionTable : public ::testing::TestWithParam<std::tuple<ConversionCase, bool>> {};

TEST_P(RunConversionTable, WritesOrRefusesWithTheRightMessages) {
    const auto& [testCase, mapped] = GetParam();
    const SmallestMappedSize mapping(mapped ? 1 : UINT64_MAX);
    TempDir dir;
    const std::string source = dir.file("quelle.kvf");
    const std::string target = dir.file("ziel.kvx");
    writeBytes(source, testCase.source);
    writeBytes(target, kOldTarget);
    Store store;
    RecordingNotifier notifier;

    EXPECT_EQ(runConversion(store, notifier, source, target), testCase.written);
    const Messages refused = {{MessageKind::Refusal, versionRefusal(source)}};
    EXPECT_EQ(notifier.messages, testCase.written ? kDone : refused);
    EXPECT_EQ(readBytes(target), testCase.written ? testCase.target : kOldTarget);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"quelle.kvf", "ziel.kvx"}));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, RunConversionTable,
    ::testing::Combine(
        ::testing::Values(
            ConversionCase{"Sample", version1File(sampleContent()), true, sampleDocument()},
            ConversionCase{"HeaderOnly", signedHeader(1, 0), true, kEmptyDocument},
            ConversionCase{"EmptyFile", "", true, kEmptyDocument},
            ConversionCase{"OneByte", "\x03", true, kEmptyDocument},
            ConversionCase{"TwoBytes", "\x03k", true, kEmptyDocument},
            ConversionCase{"ThreeBytes", "\x03kv", true, kEmptyDocument},
            ConversionCase{"SignatureOnly", "\x03kvf", true, kEmptyDocument},
            ConversionCase{"SignatureAndVersion", "\x03kvf\x01", true, kEmptyDocument},
            ConversionCase{"OtherLengthByte", nearlySigned("\x04kvf\x01"), true,
                           kNearlySignedDocument},
            ConversionCase{"OtherLastLetter", nearlySigned("\x03kvg\x01"), true,
                           kNearlySignedDocument},
            ConversionCase{"CapitalLetters", nearlySigned("\x03KVF\x01"), true,
                           kNearlySignedDocument},
            ConversionCase{"Legacy", legacyFile(twoLegacyRecords()), true,
                           document("<item starttime=\"20040114060000\" endtime=\"20040114120000\">"
                                    "\r\n<comment><![CDATA[Besprechung]]></comment>\r\n</item>\r\n"
                                    "<item starttime=\"20040115000000\" endtime=\"20040115030000\">"
                                    "\r\n<comment/>\r\n</item>\r\n")},
            ConversionCase{"Version2", signedHeader(2, 0) + version1Body(sampleContent()), false,
                           ""},
            ConversionCase{"Version0", signedHeader(0, 0), false, ""},
            ConversionCase{"Flag1", signedHeader(1, 1) + version1Body(sampleContent()), false, ""},
            ConversionCase{"VersionAndFlag", signedHeader(2, 1), false, ""}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::get<0>(info.param).name + (std::get<1>(info.param) ? "Mapped" : "Read");
    });

TEST(RunConversion, ARefusedSourceCreatesNoTarget) {
    TempDir dir;
    writeBytes(dir.file("quelle.kvf"), signedHeader(2, 0));
    Store store;
    RecordingNotifier notifier;
    EXPECT_FALSE(runConversion(store, notifier, dir.file("quelle.kvf"), dir.file("ziel.kvx")));
    EXPECT_EQ(dir.names(), std::set<std::string>{"quelle.kvf"});
}

// The source is opened before anything else happens: a missing one leaves
// the store of the conversion before as it was.
TEST(LoadSourceFile, AMissingFileCannotBeOpenedAndTheStoreStays) {
    TempDir dir;
    const std::string path = dir.file("fehlt.kvf");
    Store store;
    store.addProject({"Intern"});
    store.defaultProject = 1;
    RecordingNotifier notifier;
    try {
        loadSourceFile(store, notifier, path);
        FAIL() << "no error";
    } catch (const ConversionError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file " + path);
    }
    EXPECT_TRUE(notifier.messages.empty());
    ASSERT_EQ(store.projects.size(), 1u);
    EXPECT_EQ(store.projects[0].caption, "Intern");
    EXPECT_EQ(store.defaultProject, 1);
}

// Reads the target at the moment the completion is announced.
class TargetWatcher final : public Notifier {
public:
    explicit TargetWatcher(std::string path) : m_path(std::move(path)) {}
    void showMessage(MessageKind kind, const std::string& text) override {
        seen.push_back({kind, text, readBytes(m_path)});
    }
    struct Seen {
        MessageKind kind;
        std::string text;
        std::string targetThen;
    };
    std::vector<Seen> seen;

private:
    std::string m_path;
};

TEST(RunConversion, AnnouncesCompletionOnlyWhenTheTargetStandsComplete) {
    TempDir dir;
    writeBytes(dir.file("quelle.kvf"), version1File(sampleContent()));
    writeBytes(dir.file("ziel.kvx"), kOldTarget);
    Store store;
    TargetWatcher watcher(dir.file("ziel.kvx"));
    ASSERT_TRUE(runConversion(store, watcher, dir.file("quelle.kvf"), dir.file("ziel.kvx")));
    ASSERT_EQ(watcher.seen.size(), 1u);
    EXPECT_EQ(watcher.seen[0].kind, MessageKind::Done);
    EXPECT_EQ(watcher.seen[0].targetThen, sampleDocument());
}

TEST(RunConversion, SourceEqualToTargetIsReplacedByTheDocument) {
    TempDir dir;
    const std::string path = dir.file("beides.kvf");
    writeBytes(path, version1File(sampleContent()));
    Store store;
    RecordingNotifier notifier;
    ASSERT_TRUE(runConversion(store, notifier, path, path));
    EXPECT_EQ(notifier.messages, kDone);
    EXPECT_EQ(readBytes(path), sampleDocument());
    EXPECT_EQ(dir.names(), std::set<std::string>{"beides.kvf"});
}

std::string errorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const ConversionError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(RunConversion, AMissingSourceEndsItAndKeepsTheStore) {
    TempDir dir;
    writeBytes(dir.file("a.kvf"), version1File(sampleContent()));
    Store store;
    RecordingNotifier notifier;
    ASSERT_TRUE(runConversion(store, notifier, dir.file("a.kvf"), dir.file("a.kvx")));
    notifier.messages.clear();

    const std::string missing = dir.file("fehlt.kvf");
    EXPECT_EQ(errorText([&] { runConversion(store, notifier, missing, dir.file("a.kvx")); }),
              "Cannot open file " + missing);
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_EQ(store.entries.size(), 3u);
    EXPECT_EQ(store.projects.size(), 3u);
    EXPECT_EQ(readBytes(dir.file("a.kvx")), sampleDocument());
}

TEST(RunConversion, ATargetInAMissingFolderEndsItWithoutCompletion) {
    TempDir dir;
    writeBytes(dir.file("a.kvf"), version1File(sampleContent()));
    const std::string target = dir.file("fehlt") + "/ziel.kvx";
    Store store;
    RecordingNotifier notifier;
    EXPECT_EQ(errorText([&] { runConversion(store, notifier, dir.file("a.kvf"), target); }),
              "Cannot create file " + target);
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_EQ(store.entries.size(), 3u);
    EXPECT_EQ(dir.names(), std::set<std::string>{"a.kvf"});
}

TEST(RunConversion, AnUndecodableTimeEndsItAndLeavesTheTarget) {
    Version1Content content = sampleContent();
    content.entries[1].endTime = 1e300;
    TempDir dir;
    writeBytes(dir.file("a.kvf"), version1File(content));
    writeBytes(dir.file("a.kvx"), kOldTarget);
    Store store;
    RecordingNotifier notifier;
    EXPECT_EQ(
        errorText([&] { runConversion(store, notifier, dir.file("a.kvf"), dir.file("a.kvx")); }),
        "Invalid floating point operation");
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_EQ(readBytes(dir.file("a.kvx")), kOldTarget);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"a.kvf", "a.kvx"}));
}

TEST(RunConversion, CaptionsThatCannotFitEndItWithOutOfMemoryAndWriteNothing) {
    Version1Content content = sampleContent();
    content.entries[0].project = INT32_MAX;
    TempDir dir;
    writeBytes(dir.file("a.kvf"), version1File(content));
    writeBytes(dir.file("a.kvx"), kOldTarget);
    Store store;
    RecordingNotifier notifier;
    InjectionGuard guard;
    overrideAvailableMemoryBytes(64u << 20);
    EXPECT_EQ(
        errorText([&] { runConversion(store, notifier, dir.file("a.kvf"), dir.file("a.kvx")); }),
        "Out of memory");
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_EQ(readBytes(dir.file("a.kvx")), kOldTarget);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"a.kvf", "a.kvx"}));
}

#if !defined(_WIN32)
// A source without end would fill the entry list until the system kills the
// process; the list stops growing where the memory left cannot back it.
TEST(RunConversion, AnEndlessSourceEndsWithOutOfMemoryAndWritesNothing) {
    TempDir dir;
    writeBytes(dir.file("a.kvx"), kOldTarget);
    Store store;
    RecordingNotifier notifier;
    InjectionGuard guard;
    overrideAvailableMemoryBytes(32u << 20);
    EXPECT_EQ(errorText([&] { runConversion(store, notifier, "/dev/zero", dir.file("a.kvx")); }),
              "Out of memory");
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_EQ(readBytes(dir.file("a.kvx")), kOldTarget);
}
#endif

// Every place where the conversion asks for memory is made to fail in turn.
// Inside the body the reader reports it and the conversion still completes;
// anywhere else the conversion ends with an out-of-memory error and the old
// target stays.
TEST(RunConversion, AFailureInsideTheBodyIsReportedBeforeCompletion) {
    Version1Content content = sampleContent();
    content.entries[1].comment = "zweiter Eintrag";
    content.entries[2].comment = "dritter Eintrag";
    TempDir dir;
    const std::string source = dir.file("a.kvf");
    const std::string target = dir.file("a.kvx");
    writeBytes(source, version1File(content));
    int recovered = 0;
    for (std::int64_t skip = 0; skip < 1000; ++skip) {
        SCOPED_TRACE("failing allocation " + std::to_string(skip));
        writeBytes(target, kOldTarget);
        Store store;
        RecordingNotifier notifier;
        std::string error;
        std::int64_t passed = 0;
        {
            InjectionGuard guard;
            clearAllocationPointCounter();
            failAllocationAfter(skip);
            error = errorText([&] { runConversion(store, notifier, source, target); });
            passed = allocationPointsPassed();
        }
        if (passed <= skip) {
            // Nothing failed any more: the plain conversion.
            EXPECT_EQ(error, "(no error)");
            EXPECT_EQ(notifier.messages, kDone);
            EXPECT_EQ(readBytes(target), buildTargetDocument(store));
            break;
        }
        if (!notifier.messages.empty() && notifier.messages[0].first == MessageKind::Recovery) {
            ++recovered;
            EXPECT_EQ(error, "(no error)");
            EXPECT_EQ(notifier.messages,
                      (Messages{{MessageKind::Recovery,
                                 "Fehler beim \xC3\x96"
                                 "ffnen. Datei wurde bis zur fehlerhaften Stelle gelesen."},
                                kDone[0]}));
            // What was read before the failure, in file order.
            ASSERT_LE(store.entries.size(), content.entries.size());
            for (std::size_t index = 0; index < store.entries.size(); ++index)
                EXPECT_EQ(store.entries[index].startTime, content.entries[index].startTime);
            EXPECT_EQ(readBytes(target), buildTargetDocument(store));
        } else {
            EXPECT_TRUE(error == "Out of memory" ||
                        error == "Out of memory while expanding memory stream")
                << error;
            EXPECT_TRUE(notifier.messages.empty());
            EXPECT_EQ(readBytes(target), kOldTarget);
        }
        EXPECT_EQ(dir.names(), (std::set<std::string>{"a.kvf", "a.kvx"}));
    }
    EXPECT_GE(recovered, 2);
}

#if !defined(_WIN32)

// Feeds bytes through a named pipe, which can be read only once. Without a
// reader that comes back, nothing here waits forever: a reader stuck in a
// second open is let go with an empty pipe after a while, and that is recorded.
class PipeSource {
public:
    PipeSource(std::string path, std::string bytes)
        : m_path(std::move(path)), m_bytes(std::move(bytes)) {
        std::signal(SIGPIPE, SIG_IGN);
        created = mkfifo(this->m_path.c_str(), 0600) == 0;
        if (created)
            m_writer = std::thread([this] { feed(); });
    }
    ~PipeSource() {
        release();
        if (m_writer.joinable())
            m_writer.join();
    }
    PipeSource(const PipeSource&) = delete;
    PipeSource& operator=(const PipeSource&) = delete;

    // The reader is done with the pipe.
    void release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    bool created = false;
    // A second open of the pipe had to be let go.
    bool openedAgain = false;

private:
    void feed() {
        const int descriptor = open(m_path.c_str(), O_WRONLY);
        if (descriptor < 0)
            return;
        if (write(descriptor, m_bytes.data(), m_bytes.size()) !=
            static_cast<ssize_t>(m_bytes.size()))
            ADD_FAILURE() << "short write into the pipe";
        close(descriptor);
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; })) {
            // Succeeds only when someone is waiting to read the pipe once more.
            const int again = open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
            if (again >= 0) {
                openedAgain = true;
                close(again);
            }
        }
    }

    std::string m_path;
    std::string m_bytes;
    std::thread m_writer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
};

// A large source is mapped into memory rather than read; what it converts to
// stays what the same bytes give when they are read: a signed file's from
// memory, a legacy file's through the reader's buffer.
TEST(RunConversion, LargeSourcesGiveWhatTheirBytesGiveWhenRead) {
    Version1Content content;
    for (int index = 0; index < 60000; ++index)
        content.entries.push_back(
            {38000 + index / 50.0,
             38000 + index / 49.0,
             index % 7,
             std::string(static_cast<std::size_t>(40 + index % 60), char('A' + index % 26)),
             {},
             std::nullopt});
    content.captions = {"Eins", "Zwei", "Drei"};
    std::vector<LegacyRecord> records;
    for (int index = 0; index < 16000; ++index)
        records.push_back({38000 + index / 24.0, 38000 + index / 23.0,
                           std::string(static_cast<std::size_t>(index % 200), 'x'), 0, 0});
    for (const std::string& source : {version1File(content), legacyFile(records)}) {
        ASSERT_GT(source.size(), std::size_t(4) << 20);
        TempDir dir;
        writeBytes(dir.file("gross.kvf"), source);
        Store fromMemory;
        RecordingNotifier quiet;
        if (hasSignedHeader(source)) {
            MemoryStream stream = streamOf(source);
            ASSERT_TRUE(loadSignedFile(fromMemory, quiet, "memory", stream));
        } else {
            const SmallestMappedSize neverMapped(UINT64_MAX);
            ASSERT_TRUE(loadSourceFile(fromMemory, quiet, dir.file("gross.kvf")));
        }
        EXPECT_TRUE(quiet.messages.empty());
        Store store;
        RecordingNotifier notifier;
        ASSERT_TRUE(runConversion(store, notifier, dir.file("gross.kvf"), dir.file("gross.kvx")));
        EXPECT_TRUE(readBytes(dir.file("gross.kvx")) == buildTargetDocument(fromMemory));
    }
}

// A large source is mapped, not loaded into fresh memory; the entries made
// from it still have to fit in the memory left. A signed file's body then
// ends early with the recovery message; a legacy file ends the conversion.
TEST(RunConversion, ALargeSourceWhoseEntriesCannotFitIsCutOrRefused) {
    const Version1Content content = contentTooLargeForTwoMebibytes();
    std::vector<LegacyRecord> records(60000, LegacyRecord{38000.5, 38000.75, "alt", 0, 0});
    constexpr std::uint64_t kMemoryLeft = 2u << 20;
    ASSERT_GT(content.entries.size() * sizeof(Entry), kMemoryLeft);
    ASSERT_GT(records.size() * sizeof(Entry), kMemoryLeft);
    TempDir dir;
    writeBytes(dir.file("neu.kvf"), version1File(content));
    writeBytes(dir.file("alt.kvf"), legacyFile(records));
    writeBytes(dir.file("alt.kvx"), kOldTarget);
    InjectionGuard guard;
    overrideAvailableMemoryBytes(kMemoryLeft);

    Store store;
    RecordingNotifier notifier;
    ASSERT_TRUE(runConversion(store, notifier, dir.file("neu.kvf"), dir.file("neu.kvx")));
    EXPECT_EQ(notifier.messages, (Messages{{MessageKind::Recovery, kTextRecovery},
                                           {MessageKind::Done, kTextConversionDone}}));
    EXPECT_GT(store.entries.size(), 0u);
    EXPECT_LT(store.entries.size(), content.entries.size());

    RecordingNotifier legacyNotifier;
    EXPECT_EQ(errorText([&] {
                  runConversion(store, legacyNotifier, dir.file("alt.kvf"), dir.file("alt.kvx"));
              }),
              "Out of memory");
    EXPECT_TRUE(legacyNotifier.messages.empty());
    EXPECT_TRUE(readBytes(dir.file("alt.kvx")) == kOldTarget);
}

#if defined(__linux__)
// Another program cuts the source short while it is being converted: the
// bytes it lost read as zeros instead of ending the process, and the
// conversion fails as for a file that shrinks while it is read, leaving the
// target alone. The cut comes while the reader reports a failed caption. The
// file is small, and mapped as a large one would be.
class CuttingNotifier final : public Notifier {
public:
    explicit CuttingNotifier(std::string source) : source(std::move(source)) {}
    void showMessage(MessageKind kind, const std::string& text) override {
        if (kind == MessageKind::Recovery) {
            EXPECT_EQ(truncate(source.c_str(), 0), 0);
        }
        messages.emplace_back(kind, text);
    }
    std::string source;
    Messages messages;
};

TEST(RunConversion, ASourceCutShortUnderTheConversionFailsWithAReadError) {
#if defined(__SANITIZE_THREAD__)
    // The bytes change under the writer's threads on purpose here, which the
    // thread checker rightly reports; the other builds run this test.
    GTEST_SKIP() << "the source is changed under the conversion's threads on purpose";
#endif
    Version1Content content;
    for (int index = 0; index < 3000; ++index)
        content.entries.push_back({38000 + index / 50.0,
                                   38000 + index / 49.0,
                                   1,
                                   std::string(80, char('a' + index % 26)),
                                   {},
                                   std::nullopt});
    content.captions = {"Eins"};
    TempDir dir;
    writeBytes(dir.file("gross.kvf"), version1File(content));
    writeBytes(dir.file("gross.kvx"), kOldTarget);
    Store store;
    CuttingNotifier notifier(dir.file("gross.kvf"));
    {
        const SmallestMappedSize mapping(1);
        InjectionGuard guard;
        // The entry list is reserved at once; the first memory asked for later is the caption's.
        failAllocationAfter(0);
        EXPECT_EQ(errorText([&] {
                      runConversion(store, notifier, dir.file("gross.kvf"), dir.file("gross.kvx"));
                  }),
                  "Stream read error");
    }
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].first, MessageKind::Recovery);
    EXPECT_EQ(readBytes(dir.file("gross.kvx")), kOldTarget);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"gross.kvf", "gross.kvx"}));
}
#endif

TEST(RunConversion, ReadsTheSourceOnce) {
    for (const std::string& content :
         {version1File(sampleContent()), legacyFile(twoLegacyRecords())}) {
        TempDir dir;
        PipeSource pipe(dir.file("pipe"), content);
        ASSERT_TRUE(pipe.created);
        writeBytes(dir.file("file.kvf"), content);
        Store store;
        RecordingNotifier notifier;
        ASSERT_TRUE(runConversion(store, notifier, dir.file("file.kvf"), dir.file("file.kvx")));
        ASSERT_TRUE(runConversion(store, notifier, dir.file("pipe"), dir.file("pipe.kvx")));
        pipe.release();
        EXPECT_FALSE(pipe.openedAgain) << "the source was opened a second time";
        EXPECT_EQ(readBytes(dir.file("pipe.kvx")), readBytes(dir.file("file.kvx")));
    }
}

#endif

struct SequenceCase {
    std::string name;
    std::string first;
    std::string second;
    bool firstWritten = true; // false: refused
    bool secondWritten = true;
};

void PrintTo(const SequenceCase& testCase, std::ostream* out) { *out << testCase.name; }

class ConversionsInOneRun : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ConversionsInOneRun, TheSecondFileGivesWhatItGivesAlone) {
    const SequenceCase& testCase = GetParam();
    TempDir dir;
    writeBytes(dir.file("a.kvf"), testCase.first);
    writeBytes(dir.file("b.kvf"), testCase.second);
    Store fresh;
    RecordingNotifier notifier;
    EXPECT_EQ(runConversion(fresh, notifier, dir.file("b.kvf"), dir.file("alone.kvx")),
              testCase.secondWritten);

    Store store;
    EXPECT_EQ(runConversion(store, notifier, dir.file("a.kvf"), dir.file("first.kvx")),
              testCase.firstWritten);
    EXPECT_EQ(runConversion(store, notifier, dir.file("b.kvf"), dir.file("second.kvx")),
              testCase.secondWritten);
    EXPECT_EQ(readBytes(dir.file("second.kvx")), readBytes(dir.file("alone.kvx")));
    EXPECT_EQ(store.entries.size(), fresh.entries.size());
    EXPECT_EQ(store.projects.size(), fresh.projects.size());
    EXPECT_EQ(store.defaultProject, fresh.defaultProject);
}

Version1Content otherContent() {
    Version1Content content;
    content.entries = {{38100.5, 38100.75, 1, "anders", {}, {}}};
    content.captions = {"Eigenes"};
    content.defaultProject = 1;
    return content;
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, ConversionsInOneRun,
    ::testing::Values(SequenceCase{"SignedThenLegacy", version1File(sampleContent()),
                                   legacyFile(twoLegacyRecords())},
                      SequenceCase{"LegacyThenSigned", legacyFile(twoLegacyRecords()),
                                   version1File(sampleContent())},
                      SequenceCase{"SignedThenSigned", version1File(sampleContent()),
                                   version1File(otherContent())},
                      SequenceCase{"SignedThenEmpty", version1File(sampleContent()), ""},
                      SequenceCase{"SignedThenHeaderOnly", version1File(sampleContent()),
                                   signedHeader()},
                      SequenceCase{"RefusedThenSigned", signedHeader(2, 0),
                                   version1File(sampleContent()), false, true},
                      SequenceCase{"SignedThenRefused", version1File(sampleContent()),
                                   signedHeader(1, 1), true, false}),
    [](const auto& info) { return info.param.name; });

TEST(RunConversion, ARefusedFileEmptiesTheStore) {
    TempDir dir;
    writeBytes(dir.file("a.kvf"), version1File(sampleContent()));
    writeBytes(dir.file("b.kvf"), signedHeader(1, 1));
    Store store;
    RecordingNotifier notifier;
    ASSERT_TRUE(runConversion(store, notifier, dir.file("a.kvf"), dir.file("a.kvx")));
    ASSERT_FALSE(runConversion(store, notifier, dir.file("b.kvf"), dir.file("b.kvx")));
    EXPECT_TRUE(store.entries.empty());
    EXPECT_TRUE(store.projects.empty());
    EXPECT_EQ(store.defaultProject, 0);
}

struct BoxCase {
    std::string message;
    std::string shown;
};

void PrintTo(const BoxCase& testCase, std::ostream* out) {
    *out << ::testing::PrintToString(testCase.message);
}

class ErrorBoxTextTable : public ::testing::TestWithParam<BoxCase> {};

TEST_P(ErrorBoxTextTable, AddsAFullStopAfterCharactersAboveIt) {
    EXPECT_EQ(errorBoxText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxTextTable,
    ::testing::Values(BoxCase{"", ""}, BoxCase{"Stream write error", "Stream write error."},
                      BoxCase{"Cannot open file /tmp/a.kvf", "Cannot open file /tmp/a.kvf."},
                      BoxCase{"Cannot open file /tmp/", "Cannot open file /tmp/."},
                      BoxCase{"Cannot open file a0", "Cannot open file a0."},
                      BoxCase{"Cannot create file x.", "Cannot create file x."},
                      BoxCase{"Cannot create file x-", "Cannot create file x-"},
                      BoxCase{"Cannot create file x ", "Cannot create file x "},
                      BoxCase{"Cannot create file (x)", "Cannot create file (x)"},
                      BoxCase{"Cannot create file x!", "Cannot create file x!"},
                      BoxCase{"Cannot open file \xC3\x96", "Cannot open file \xC3\x96."},
                      BoxCase{"~", "~."}));

} // namespace
} // namespace kvconv
