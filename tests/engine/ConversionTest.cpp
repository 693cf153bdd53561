#include "kvconv/Conversion.h"
#include "source/SourceLoader.h"

#include "ReferenceWriter.h"
#include "SourceBuilder.h"
#include "StreamOf.h"
#include "TestFiles.h"
#include "base/ConversionError.h"
#include "conversion/Edge.h"
#include "document/FormatWriters.h"
#include "source/SignedFile.h"
#include "source/SourceFile.h"
#include "system/AllocationFailure.h"
#include "system/MemoryBudget.h"

#include <gtest/gtest.h>

#include <ostream>

#if !defined(_WIN32)
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kvconv {
namespace {

using namespace kvconv::testsupport;
namespace fs = std::filesystem;
using testing::InjectionGuard;
using testing::Messages;
using testing::readBytes;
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

// A single legacy record of zero bytes has the date 30 December 1899.
const std::string kOneOfOneWithoutDate = "Die Datei sieht nicht wie eine Kalvor-Datei aus: 1 von "
                                         "1 Eintrag hat kein glaubhaftes Datum.";

constexpr ConversionOutcome::Result kWritten = ConversionOutcome::Result::Written;
// Bytes that are no whole legacy record: a record cut short, written as far as it goes.
constexpr ConversionOutcome::Result kCut = ConversionOutcome::Result::Incomplete;
constexpr ConversionOutcome::Result kRefused = ConversionOutcome::Result::Refused;

struct ConversionCase {
    std::string name;
    std::string source;
    ConversionOutcome::Result result;
    std::string target; // the whole target afterwards; the old one when refused
    // The last notice, when the source does not look like a Kalvor file.
    std::string notLikeKalvor = {};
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
    const ConversionOutcome outcome = runConversion(source, target);
    const bool written = testCase.result != kRefused;
    EXPECT_EQ(outcome.result, testCase.result);
    EXPECT_EQ(outcome.messages, written ? kDone : Messages{});
    EXPECT_EQ(outcome.refusal.reason,
              written ? Refusal::Reason::None : Refusal::Reason::UnsupportedVersion);
    EXPECT_EQ(outcome.refusal.text, written ? "" : versionRefusal(source));
    EXPECT_EQ(outcome.errorText, "");
    EXPECT_EQ(outcome.notices.size(),
              (testCase.result == kCut ? 1u : 0u) + (testCase.notLikeKalvor.empty() ? 0u : 1u));
    if (!testCase.notLikeKalvor.empty() && !outcome.notices.empty()) {
        EXPECT_EQ(outcome.notices.back(), testCase.notLikeKalvor);
    }
    EXPECT_EQ(readBytes(target), written ? testCase.target : kOldTarget);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"quelle.kvf", "ziel.kvx"}));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, RunConversionTable,
    ::testing::Combine(
        ::testing::Values(
            ConversionCase{"Sample", version1File(sampleContent()), kWritten, sampleDocument()},
            ConversionCase{"HeaderOnly", signedHeader(1, 0), kWritten, kEmptyDocument},
            ConversionCase{"EmptyFile", "", kWritten, kEmptyDocument},
            ConversionCase{"OneByte", "\x03", kCut, kEmptyDocument},
            ConversionCase{"TwoBytes", "\x03k", kCut, kEmptyDocument},
            ConversionCase{"ThreeBytes", "\x03kv", kCut, kEmptyDocument},
            ConversionCase{"SignatureOnly", "\x03kvf", kCut, kEmptyDocument},
            ConversionCase{"SignatureAndVersion", "\x03kvf\x01", kCut, kEmptyDocument},
            ConversionCase{"OtherLengthByte", nearlySigned("\x04kvf\x01"), kWritten,
                           kNearlySignedDocument, kOneOfOneWithoutDate},
            ConversionCase{"OtherLastLetter", nearlySigned("\x03kvg\x01"), kWritten,
                           kNearlySignedDocument, kOneOfOneWithoutDate},
            ConversionCase{"CapitalLetters", nearlySigned("\x03KVF\x01"), kWritten,
                           kNearlySignedDocument, kOneOfOneWithoutDate},
            ConversionCase{"Legacy", legacyFile(twoLegacyRecords()), kWritten,
                           document("<item starttime=\"20040114060000\" endtime=\"20040114120000\">"
                                    "\r\n<comment><![CDATA[Besprechung]]></comment>\r\n</item>\r\n"
                                    "<item starttime=\"20040115000000\" endtime=\"20040115030000\">"
                                    "\r\n<comment/>\r\n</item>\r\n")},
            ConversionCase{"Version2", signedHeader(2, 0) + version1Body(sampleContent()), kRefused,
                           ""},
            ConversionCase{"Version0", signedHeader(0, 0), kRefused, ""},
            ConversionCase{"Flag1", signedHeader(1, 1) + version1Body(sampleContent()), kRefused,
                           ""},
            ConversionCase{"VersionAndFlag", signedHeader(2, 1), kRefused, ""}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::get<0>(info.param).name + (std::get<1>(info.param) ? "Mapped" : "Read");
    });

TEST(RunConversion, ARefusedSourceCreatesNoTarget) {
    TempDir dir;
    writeBytes(dir.file("quelle.kvf"), signedHeader(2, 0));
    EXPECT_EQ(runConversion(dir.file("quelle.kvf"), dir.file("ziel.kvx")).result,
              ConversionOutcome::Result::Refused);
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
    try {
        loadSourceFile(store, path);
        FAIL() << "no error";
    } catch (const ConversionError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file " + path);
    }
    ASSERT_EQ(store.projects.size(), 1u);
    EXPECT_EQ(store.projects[0].caption, "Intern");
    EXPECT_EQ(store.defaultProject, 1);
}

#if !defined(_WIN32)
// A target that is the source's own file, by any path, would replace the only
// copy of the data by its document: refused before anything is read or written.
// (Windows paths: tests/windows/FileAccessWindowsTest.cpp.)
TEST(RunConversion, ATargetThatIsTheSourcesOwnFileIsRefused) {
    TempDir dir;
    const std::string path = dir.file("beides.kvf");
    const std::string data = version1File(sampleContent());
    writeBytes(path, data);
    fs::create_directory(dir.path() / "unter");
    ASSERT_EQ(symlink("beides.kvf", dir.file("link.kvx").c_str()), 0);
    ASSERT_EQ(link(path.c_str(), dir.file("hart.kvx").c_str()), 0);
    const std::set<std::string> before = dir.names();
    for (const std::string& target :
         {path, dir.file("link.kvx"), dir.file("hart.kvx"), dir.file("unter/../beides.kvf")}) {
        const ConversionOutcome outcome = runConversion(path, target);
        EXPECT_EQ(outcome.result, ConversionOutcome::Result::Refused) << target;
        EXPECT_EQ(outcome.refusal.reason, Refusal::Reason::SameFile) << target;
        EXPECT_EQ(outcome.refusal.text, "Quelle " + path + " und Ziel " + target +
                                            " sind dieselbe Datei; nichts geschrieben");
        EXPECT_EQ(outcome.errorText, "");
        EXPECT_TRUE(outcome.messages.empty());
        EXPECT_EQ(readBytes(path), data);
        EXPECT_EQ(dir.names(), before);
    }
    // A copy is another file, and so is a device read and written at once.
    writeBytes(dir.file("kopie.kvf"), data);
    EXPECT_FALSE(refusalOfLocations(dir.file("kopie.kvf"), path));
    EXPECT_FALSE(refusalOfLocations("/dev/null", "/dev/null"));
    EXPECT_FALSE(refusalOfLocations(path, dir.file("neu.kvx")));
}
#endif

// A failed conversion's outcome: its error as the error box shows it, and no message.
void expectFailure(const ConversionOutcome& outcome, const std::string& error) {
    EXPECT_EQ(outcome.result, ConversionOutcome::Result::Failed);
    EXPECT_EQ(outcome.errorText, errorBoxText(error));
    EXPECT_TRUE(outcome.messages.empty());
}

TEST(RunConversion, AMissingSourceEndsItAndLeavesTheTarget) {
    TempDir dir;
    writeBytes(dir.file("a.kvf"), version1File(sampleContent()));
    ASSERT_EQ(runConversion(dir.file("a.kvf"), dir.file("a.kvx")).result,
              ConversionOutcome::Result::Written);

    const std::string missing = dir.file("fehlt.kvf");
    expectFailure(runConversion(missing, dir.file("a.kvx")), "Cannot open file " + missing);
    EXPECT_EQ(readBytes(dir.file("a.kvx")), sampleDocument());
}

TEST(RunConversion, ATargetInAMissingFolderEndsItWithoutCompletion) {
    TempDir dir;
    writeBytes(dir.file("a.kvf"), version1File(sampleContent()));
    const std::string target = dir.file("fehlt") + "/ziel.kvx";
    const ConversionOutcome outcome = runConversion(dir.file("a.kvf"), target);
    expectFailure(outcome, "Cannot create file " + target);
    EXPECT_EQ(outcome.entriesRead, 3u);
    EXPECT_EQ(dir.names(), std::set<std::string>{"a.kvf"});
}

TEST(RunConversion, AnUndecodableTimeEndsItAndLeavesTheTarget) {
    Version1Content content = sampleContent();
    content.entries[1].endTime = 1e300;
    TempDir dir;
    writeBytes(dir.file("a.kvf"), version1File(content));
    writeBytes(dir.file("a.kvx"), kOldTarget);
    expectFailure(runConversion(dir.file("a.kvf"), dir.file("a.kvx")),
                  "Invalid floating point operation");
    EXPECT_EQ(readBytes(dir.file("a.kvx")), kOldTarget);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"a.kvf", "a.kvx"}));
}

TEST(RunConversion, CaptionsThatCannotFitEndItWithOutOfMemoryAndWriteNothing) {
    Version1Content content = sampleContent();
    content.entries[0].project = INT32_MAX;
    TempDir dir;
    writeBytes(dir.file("a.kvf"), version1File(content));
    writeBytes(dir.file("a.kvx"), kOldTarget);
    InjectionGuard guard;
    tuneEngine(&EngineTuning::availableMemoryBytes, 64u << 20);
    expectFailure(runConversion(dir.file("a.kvf"), dir.file("a.kvx")), "Out of memory");
    EXPECT_EQ(readBytes(dir.file("a.kvx")), kOldTarget);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"a.kvf", "a.kvx"}));
}

// Generated captions are made as they are written: a project number of two
// billion costs no memory by its size, so the CSV document (one row) is
// written within a budget that could never hold a caption for each number.
TEST(RunConversion, AHugeProjectNumberConvertsToCsvInASmallMemory) {
    Version1Content content;
    content.captions = {"Intern"};
    content.entries = {{38000.375, 38000.5, 2000000000, "", {}, {}},
                       {38001.375, 38001.5, 1, "x", {}, {}}};
    content.defaultProject = 2000000000;
    TempDir dir;
    writeBytes(dir.file("a.kvf"), version1File(content));
    InjectionGuard guard;
    tuneEngine(&EngineTuning::availableMemoryBytes, 4u << 20);
    DocumentOptions options;
    options.format = findDocumentFormat("csv");
    const ConversionOutcome outcome = runConversion(dir.file("a.kvf"), dir.file("a.csv"), options);
    EXPECT_EQ(outcome.result, ConversionOutcome::Result::Written) << outcome.errorText;
    EXPECT_EQ(readBytes(dir.file("a.csv")),
              "\xEF\xBB\xBFProjektnummer;Projekt;Standardprojekt;Datum;Beginn;Ende;Dauer;Stunden;"
              "Kommentar\r\n"
              "1;\"Intern\";0;2004-01-15;2004-01-15 09:00:00;2004-01-15 12:00:00;3:00:00;3,000000;"
              "\"x\"\r\n"
              "2000000000;\"Project 2000000000\";1;2004-01-14;2004-01-14 09:00:00;"
              "2004-01-14 12:00:00;3:00:00;3,000000;\"\"\r\n");
}

#if defined(__linux__)
// Memory that runs out inside the body, and then the document's project
// elements cannot fit: the recovery message would speak of a document that
// is never written, so the failure comes alone. (The source must be mapped to
// fit in the memory left, which only Linux does.)
TEST(RunConversion, ARecoveryThatEndsInAFailureReportsTheFailureAlone) {
    Version1Content content;
    content.entries.assign(200000, SourceEntry{38000.375, 38000.5, 0, "", {}, {}});
    content.entries.front().project = INT32_MAX;
    TempDir dir;
    writeBytes(dir.file("a.kvf"), version1File(content));
    writeBytes(dir.file("a.kvx"), kOldTarget);
    InjectionGuard guard;
    // Room for the source (mapped) but not for all of its entries.
    tuneEngine(&EngineTuning::availableMemoryBytes, 4u << 20);
    // What the reader meets: the recovery; the failure comes with writing.
    Store store;
    SourceReading reading;
    EXPECT_NO_THROW(reading = loadSourceFile(store, dir.file("a.kvf")));
    EXPECT_TRUE(reading.recovered);
    expectFailure(runConversion(dir.file("a.kvf"), dir.file("a.kvx")), "Out of memory");
    EXPECT_EQ(readBytes(dir.file("a.kvx")), kOldTarget);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"a.kvf", "a.kvx"}));
}
#endif

#if !defined(_WIN32)
// A source without end would fill the entry list until the system kills the
// process; the list stops growing where the memory left cannot back it.
TEST(RunConversion, AnEndlessSourceEndsWithOutOfMemoryAndWritesNothing) {
    TempDir dir;
    writeBytes(dir.file("a.kvx"), kOldTarget);
    InjectionGuard guard;
    tuneEngine(&EngineTuning::availableMemoryBytes, 32u << 20);
    expectFailure(runConversion("/dev/zero", dir.file("a.kvx")), "Out of memory");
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
        ConversionOutcome outcome;
        std::int64_t passed = 0;
        // What the reader gives with the same allocation failing: loading
        // comes first in a conversion, so it meets the same failure.
        Store store;
        {
            InjectionGuard guard;
            clearAllocationPointCounter();
            failAllocationAfter(skip);
            outcome = runConversion(source, target);
            passed = allocationPointsPassed();
            clearAllocationPointCounter();
            failAllocationAfter(skip);
            try {
                loadSourceFile(store, source);
            } catch (const std::bad_alloc&) {
            } catch (const ConversionError&) {
            }
        }
        if (passed <= skip) {
            // Nothing failed any more: the plain conversion.
            EXPECT_EQ(outcome.result, ConversionOutcome::Result::Written);
            EXPECT_EQ(outcome.messages, kDone);
            EXPECT_EQ(readBytes(target), buildTargetDocument(store));
            break;
        }
        if (!outcome.messages.empty() && outcome.messages[0].first == MessageKind::Recovery) {
            ++recovered;
            EXPECT_EQ(outcome.result, ConversionOutcome::Result::Incomplete);
            EXPECT_EQ(outcome.errorText, "");
            EXPECT_EQ(outcome.messages,
                      (Messages{{MessageKind::Recovery,
                                 "Fehler beim \xC3\x96"
                                 "ffnen. Datei wurde bis zur fehlerhaften Stelle gelesen."},
                                kDone[0]}));
            // What was read before the failure, in file order, and a line of how far it got.
            EXPECT_EQ(outcome.entriesRead, store.entries.size());
            EXPECT_TRUE(outcome.source.memoryRanOut);
            const std::string howFar =
                outcome.entriesRead < content.entries.size()
                    ? memoryRanOutInEntriesText(outcome.entriesRead, content.entries.size())
                    : memoryRanOutInProjectsText(store.projects.size(), content.captions.size());
            EXPECT_EQ(outcome.notices, std::vector<std::string>{howFar});
            ASSERT_LE(store.entries.size(), content.entries.size());
            for (std::size_t index = 0; index < store.entries.size(); ++index)
                EXPECT_EQ(store.entries[index].startTime, content.entries[index].startTime);
            EXPECT_EQ(readBytes(target), buildTargetDocument(store));
        } else {
            EXPECT_EQ(outcome.result, ConversionOutcome::Result::Failed);
            EXPECT_TRUE(outcome.errorText == "Out of memory." ||
                        outcome.errorText == "Out of memory while expanding memory stream.")
                << outcome.errorText;
            EXPECT_TRUE(outcome.messages.empty());
            EXPECT_EQ(readBytes(target), kOldTarget);
        }
        EXPECT_EQ(dir.names(), (std::set<std::string>{"a.kvf", "a.kvx"}));
    }
    EXPECT_GE(recovered, 2);
}

// A workbook is deflated in pieces on several threads: wherever its memory
// runs out, the conversion ends with the error, the threads waiting for
// their turn give up, the old target stays and nothing is left beside it.
TEST(RunConversion, AWorkbookWhoseMemoryRunsOutLeavesTheTargetAsItWas) {
    const DocumentFormat* workbook = findDocumentFormat("xlsx");
    ASSERT_NE(workbook, nullptr);
    if (!workbook->writable())
        GTEST_SKIP() << "this build cannot write the workbook";
    // Enough rows for several pieces, of two projects and a few months.
    Version1Content content;
    content.captions = {"Projekt A", "Projekt B"};
    for (int index = 0; index < 6000; ++index)
        content.entries.push_back({38000.0 + index / 40.0,
                                   38000.0 + index / 40.0 + 0.02,
                                   1 + index % 2,
                                   std::string(300, static_cast<char>('a' + index % 26)),
                                   {},
                                   {}});
    TempDir dir;
    const std::string source = dir.file("a.kvf");
    const std::string target = dir.file("a.xlsx");
    writeBytes(source, version1File(content));
    DocumentOptions options;
    options.format = workbook;
    ASSERT_EQ(runConversion(source, target, options).result, ConversionOutcome::Result::Written);
    const std::string whole = readBytes(target);
    int writerFailures = 0;
    for (std::int64_t skip = 0;; ++skip) {
        SCOPED_TRACE("failing allocation " + std::to_string(skip));
        writeBytes(target, kOldTarget);
        ConversionOutcome outcome;
        std::int64_t passed = 0;
        {
            InjectionGuard guard;
            clearAllocationPointCounter();
            failAllocationAfter(skip);
            outcome = runConversion(source, target, options);
            passed = allocationPointsPassed();
        }
        EXPECT_EQ(dir.names(), (std::set<std::string>{"a.kvf", "a.xlsx"}));
        if (passed <= skip) {
            EXPECT_EQ(outcome.result, ConversionOutcome::Result::Written);
            EXPECT_TRUE(readBytes(target) == whole);
            break;
        }
        // The reader's recoveries are another test's; here the writer's failures.
        if (outcome.result == ConversionOutcome::Result::Incomplete)
            continue;
        EXPECT_EQ(outcome.result, ConversionOutcome::Result::Failed);
        EXPECT_EQ(readBytes(target), kOldTarget);
        // Reading the source has its own text for it.
        if (outcome.errorText == "Out of memory.")
            ++writerFailures;
        else
            EXPECT_EQ(outcome.errorText, "Out of memory while expanding memory stream.");
    }
    EXPECT_GE(writerFailures, 4);
}

#if !defined(_WIN32)

// Feeds bytes through a named pipe, which can be read only once. Without a
// reader that comes back, nothing here waits forever: a reader stuck in a
// second open is let go with an empty pipe after a while, and that is recorded.
// A gated pipe feeds its bytes only once open() is called, so that a
// conversion reading it is surely running meanwhile.
class PipeSource {
public:
    PipeSource(std::string path, std::string bytes, bool gated = false)
        : m_path(std::move(path)), m_bytes(std::move(bytes)), m_open(!gated) {
        std::signal(SIGPIPE, SIG_IGN);
        created = mkfifo(this->m_path.c_str(), 0600) == 0;
        if (created)
            m_writer = std::thread([this] { feed(); });
    }
    ~PipeSource() {
        open();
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
    void waitForReader() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_readerCame; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool created = false;
    // A second open of the pipe had to be let go.
    bool openedAgain = false;

private:
    void feed() {
        // Returns once the reader has opened the pipe.
        const int descriptor = ::open(m_path.c_str(), O_WRONLY);
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_readerCame = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_open; });
        }
        if (descriptor < 0)
            return;
        if (write(descriptor, m_bytes.data(), m_bytes.size()) !=
            static_cast<ssize_t>(m_bytes.size()))
            ADD_FAILURE() << "short write into the pipe";
        close(descriptor);
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; })) {
            // Succeeds only when someone is waiting to read the pipe once more.
            const int again = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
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
    bool m_readerCame = false;
    bool m_open;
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
        SourceReading reading;
        if (hasSignedHeader(source)) {
            MemoryStream stream = streamOf(source);
            reading = loadSignedFile(fromMemory, "memory", stream);
        } else {
            const SmallestMappedSize neverMapped(UINT64_MAX);
            reading = loadSourceFile(fromMemory, dir.file("gross.kvf"));
        }
        ASSERT_FALSE(reading.refusal);
        EXPECT_FALSE(reading.recovered);
        ASSERT_EQ(runConversion(dir.file("gross.kvf"), dir.file("gross.kvx")).result,
                  ConversionOutcome::Result::Written);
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
    tuneEngine(&EngineTuning::availableMemoryBytes, kMemoryLeft);

    const ConversionOutcome cut = runConversion(dir.file("neu.kvf"), dir.file("neu.kvx"));
    EXPECT_EQ(cut.result, ConversionOutcome::Result::Incomplete);
    EXPECT_EQ(cut.messages, (Messages{{MessageKind::Recovery, kTextRecovery},
                                      {MessageKind::Done, kTextConversionDone}}));
    EXPECT_GT(cut.entriesRead, 0u);
    EXPECT_LT(cut.entriesRead, content.entries.size());
    EXPECT_EQ(cut.notices, std::vector<std::string>{
                               memoryRanOutInEntriesText(cut.entriesRead, content.entries.size())});

    expectFailure(runConversion(dir.file("alt.kvf"), dir.file("alt.kvx")), "Out of memory");
    EXPECT_TRUE(readBytes(dir.file("alt.kvx")) == kOldTarget);
}

#if defined(__linux__)
// Content large enough to be mapped as a large file would be, with long comments.
Version1Content contentOfLongComments(int entries) {
    Version1Content content;
    for (int index = 0; index < entries; ++index)
        content.entries.push_back({38000 + index / 50.0,
                                   38000 + index / 49.0,
                                   1,
                                   std::string(80, char('a' + index % 26)),
                                   {},
                                   std::nullopt});
    content.captions = {"Eins"};
    return content;
}

// Another program cuts the source short while it is being converted: the
// bytes it lost read as zeros instead of ending the process, and that
// source's own count shows it, so that its conversion fails as for a file
// that shrinks while it is read. The file is small, and mapped as a large one
// would be.
TEST(LoadSourceFile, AMappedSourceCutShortCountsItsLostReadsInItsOwnCount) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the source is changed under the writer's threads on purpose";
#endif
    TempDir dir;
    writeBytes(dir.file("gross.kvf"), version1File(contentOfLongComments(3000)));
    writeBytes(dir.file("heil.kvf"), version1File(contentOfLongComments(3000)));
    const SmallestMappedSize mapping(1);
    std::atomic<std::uint64_t> cutLostReads{0};
    std::atomic<std::uint64_t> intactLostReads{0};
    Store cut;
    Store intact;
    ASSERT_FALSE(loadSourceFile(cut, dir.file("gross.kvf"), &cutLostReads).refusal);
    ASSERT_FALSE(loadSourceFile(intact, dir.file("heil.kvf"), &intactLostReads).refusal);
    // Both files hold the same bytes: before the cut both give this document.
    const std::string beforeTheCut = buildTargetDocument(intact);
    ASSERT_EQ(truncate(dir.file("gross.kvf").c_str(), 0), 0);
    // The comments are views of the mapped bytes: writing reads the lost pages.
    const std::string written = buildTargetDocument(cut);
    EXPECT_GT(cutLostReads.load(), 0u);
    EXPECT_TRUE(written != beforeTheCut);
    // The other mapping lost nothing and still gives what it gave before.
    EXPECT_TRUE(buildTargetDocument(intact) == beforeTheCut);
    EXPECT_EQ(intactLostReads.load(), 0u);
}

// Two conversions side by side: one source is cut under its conversion while
// the other, intact and slow, is still being read. Only the cut one fails.
TEST(RunConversion, ASourceCutUnderOneConversionFailsThatOneAlone) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the source is changed under the writer's threads on purpose";
#endif
    TempDir dir;
    writeBytes(dir.file("gross.kvf"), version1File(contentOfLongComments(3000)));
    PipeSource slow(dir.file("langsam.kvf"), version1File(sampleContent()), true);
    ASSERT_TRUE(slow.created);
    const SmallestMappedSize mapping(1);
    ConversionOutcome slowOutcome;
    std::thread slowConversion(
        [&] { slowOutcome = runConversion(dir.file("langsam.kvf"), dir.file("langsam.kvx")); });
    slow.waitForReader();

    std::atomic<std::uint64_t> lostReads{0};
    Store store;
    ASSERT_FALSE(loadSourceFile(store, dir.file("gross.kvf"), &lostReads).refusal);
    ASSERT_EQ(truncate(dir.file("gross.kvf").c_str(), 0), 0);
    buildTargetDocument(store);
    EXPECT_GT(lostReads.load(), 0u);

    slow.open();
    slowConversion.join();
    slow.release();
    EXPECT_EQ(slowOutcome.result, ConversionOutcome::Result::Written) << slowOutcome.errorText;
    EXPECT_EQ(readBytes(dir.file("langsam.kvx")), sampleDocument());
}
#endif

TEST(RunConversion, ReadsTheSourceOnce) {
    for (const std::string& content :
         {version1File(sampleContent()), legacyFile(twoLegacyRecords())}) {
        TempDir dir;
        PipeSource pipe(dir.file("pipe"), content);
        ASSERT_TRUE(pipe.created);
        writeBytes(dir.file("file.kvf"), content);
        ASSERT_TRUE(runConversion(dir.file("file.kvf"), dir.file("file.kvx")).written());
        ASSERT_TRUE(runConversion(dir.file("pipe"), dir.file("pipe.kvx")).written());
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
    const ConversionOutcome alone = runConversion(dir.file("b.kvf"), dir.file("alone.kvx"));
    EXPECT_EQ(alone.written(), testCase.secondWritten);

    EXPECT_EQ(runConversion(dir.file("a.kvf"), dir.file("first.kvx")).written(),
              testCase.firstWritten);
    const ConversionOutcome second = runConversion(dir.file("b.kvf"), dir.file("second.kvx"));
    EXPECT_EQ(second.written(), testCase.secondWritten);
    EXPECT_EQ(readBytes(dir.file("second.kvx")), readBytes(dir.file("alone.kvx")));
    EXPECT_EQ(second.entriesRead, alone.entriesRead);
    EXPECT_EQ(second.messages.size(), alone.messages.size());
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

// Whatever a writer throws ends the conversion as a failure with its text;
// nothing leaves runConversion, and the old target stays.
TEST(RunConversion, AnyExceptionAtItsEdgeIsAFailureWithItsText) {
    struct Thrown {
        const char* name;
        DocumentWriterFunction write;
        std::string errorText;
    };
    const std::vector<Thrown> cases = {
        {"runtime_error",
         [](const Store&, const EntryGroups&, const DocumentOptions&,
            DocumentSink&) -> DocumentCounts { throw std::runtime_error("Disk on fire"); },
         "Disk on fire."},
        {"logic_error",
         [](const Store&, const EntryGroups&, const DocumentOptions&,
            DocumentSink&) -> DocumentCounts { throw std::out_of_range("Index 7!"); },
         "Index 7!"},
        {"length_error",
         [](const Store&, const EntryGroups&, const DocumentOptions&,
            DocumentSink&) -> DocumentCounts { throw std::length_error("vector::reserve"); },
         "Out of memory."},
        {"no exception class",
         [](const Store&, const EntryGroups&, const DocumentOptions&,
            DocumentSink&) -> DocumentCounts { throw 42; },
         "Unknown error."},
    };
    TempDir dir;
    writeBytes(dir.file("a.kvf"), version1File(sampleContent()));
    for (const Thrown& each : cases) {
        writeBytes(dir.file("a.kvx"), kOldTarget);
        DocumentFormat throwing = kvxDocumentFormat();
        const DocumentWriter writer{each.write};
        throwing.writer = &writer;
        DocumentOptions options;
        options.format = &throwing;
        ConversionOutcome outcome;
        EXPECT_NO_THROW(outcome = runConversion(dir.file("a.kvf"), dir.file("a.kvx"), options))
            << each.name;
        expectFailure(outcome, each.errorText);
        EXPECT_FALSE(outcome.refusal) << each.name;
        EXPECT_TRUE(outcome.notices.empty()) << each.name;
        EXPECT_EQ(readBytes(dir.file("a.kvx")), kOldTarget) << each.name;
        EXPECT_EQ(dir.names(), (std::set<std::string>{"a.kvf", "a.kvx"})) << each.name;
    }
}

// The one mapping of an error to its text, shared by the conversion and the window.
TEST(ExceptionText, NamesEveryKindOfError) {
    const auto textOf = [](auto thrown) { return exceptionText(std::make_exception_ptr(thrown)); };
    EXPECT_EQ(textOf(std::bad_alloc()), "Out of memory");
    EXPECT_EQ(textOf(std::length_error("basic_string::_M_create")), "Out of memory");
    EXPECT_EQ(textOf(ConversionError("Stream read error")), "Stream read error");
    EXPECT_EQ(textOf(std::invalid_argument("stoi")), "stoi");
    EXPECT_EQ(textOf(3.5), "Unknown error");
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
