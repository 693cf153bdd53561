/*
 * Checks what becomes of a path when a document is written to it, and what is left in the folder
 * when the writing fails or is cut short. The usual route is a small store passed through errorOf
 * or writeTargetFile into a fresh TempDir, with the bytes then compared to buildTargetDocument and
 * the folder's names to an exact set. Tests of unfinished files drive TargetFile directly, and
 * those about signals do so in a forked child. Engine settings changed by tuneEngine outlive the
 * call, so a test that changes them in its own process must put them back before the next one
 * runs.
 */
#include "saving/TargetFile.h"
#include "saving/TemporaryFiles.h"

#include "DocumentOf.h"
#include "ReferenceWriter.h"
#include "SmallDisk.h"
#include "TestFiles.h"
#include "base/ConversionError.h"
#include "source/SourceFile.h"
#include "system/Streams.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>

#if !defined(_WIN32)
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>
#endif

namespace kvconv {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;
using testsupport::buildTargetDocument;
using testsupport::writeTargetFile;

// Gives an equal store on every call, so a test can write one copy and build the expected bytes
// from another. The times are days with a fraction: 38000.375 is 09:00 and 38000.5 is 12:00 on 14
// January 2004.
Store sampleStore() {
    Store store;
    Entry entry;
    entry.startTime = 38000.375;
    entry.endTime = 38000.5;
    entry.comment = "neu";
    store.addEntry(entry);
    store.addProject({"Intern"});
    return store;
}

// A store whose document cannot be built: nothing may reach the disk.
Store unwritableStore() {
    // The index is valid because sampleStore() adds one entry. A NaN is no time that can be
    // formatted, which is where the kTextInvalidFloat expected further down comes from.
    Store store = sampleStore();
    store.entries[0].endTime = std::numeric_limits<double>::quiet_NaN();
    return store;
}

// Turns the outcome of a write into a string, so that success and failure are compared in the same
// way. Only ConversionError is caught; another exception passes through and fails the test instead
// of being mistaken for an expected message.
std::string errorOf(const Store& store, const std::string& path) {
    try {
        writeTargetFile(store, path);
    } catch (const ConversionError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(TargetFile, ReplacesALongerFileEntirely) {
    TempDir dir;
    const std::string path = dir.file("ziel.kvx");
    // Far longer than the sample document, so overwriting in place without cutting the file would
    // leave a tail of x bytes and the comparison would fail.
    writeBytes(path, std::string(100000, 'x'));
    writeTargetFile(sampleStore(), path);
    EXPECT_EQ(readBytes(path), buildTargetDocument(sampleStore()));
    EXPECT_EQ(dir.names(), std::set<std::string>{"ziel.kvx"});
}

TEST(TargetFile, AFailedDocumentLeavesTheOldTargetAndNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir.file("ziel.kvx");
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // It counts 11 characters, CR, LF, the zero and 0xFF, 15 in all, so the later comparison
    // covers the bytes after the zero too.
    const std::string old("old content\r\n\x00\xFF", 15);
    writeBytes(path, old);
    EXPECT_EQ(errorOf(unwritableStore(), path), kTextInvalidFloat);
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(dir.names(), std::set<std::string>{"ziel.kvx"});
}

// Leaving the scope without commit() must discard what was written. The first block shows this for
// a target that exists, whose old bytes stay, and the second for one that does not, where no new
// name may appear.
TEST(TargetFile, WithoutCommitNothingIsReplaced) {
    TempDir dir;
    const std::string path = dir.file("ziel.kvx");
    writeBytes(path, "old");
    {
        TargetFile file(path);
        file.write("new bytes", 9);
    }
    EXPECT_EQ(readBytes(path), "old");
    EXPECT_EQ(dir.names(), std::set<std::string>{"ziel.kvx"});
    {
        TargetFile file(dir.file("fresh.kvx"));
        file.write("new", 3);
    }
    EXPECT_EQ(dir.names(), std::set<std::string>{"ziel.kvx"});
}

TEST(TargetFile, AMissingFolderNamesThePathAsGiven) {
    TempDir dir;
    // The odd spelling with "/./" and "//" is deliberate: the message has to repeat the path
    // exactly as the caller gave it, so a version tidied up on the way would fail the comparison.
    const std::string path = dir.file("fehlt") + "/./unter//ziel.kvx";
    EXPECT_EQ(errorOf(sampleStore(), path), "Cannot create file " + path);
    EXPECT_TRUE(dir.names().empty());
}

TEST(TargetFile, AFolderCannotBeReplaced) {
    TempDir dir;
    fs::create_directory(dir.path() / "ordner");
    // The folder is given content so that the test can tell a refusal from a replacement: both the
    // folder's name and the file inside it must still be there afterwards.
    writeBytes(dir.file("ordner/inhalt"), "keep");
    const std::string path = dir.file("ordner");
    EXPECT_EQ(errorOf(sampleStore(), path), "Cannot create file " + path);
    EXPECT_EQ(readBytes(dir.file("ordner/inhalt")), "keep");
    EXPECT_EQ(dir.names(), std::set<std::string>{"ordner"});
}

#if !defined(_WIN32)

// Windows has its own limit on the whole path.
class LongTargetName : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LongTargetName, UpToTheSystemsLimitIsWritten) {
    TempDir dir;
    const std::string name(GetParam(), 'z');
    writeBytes(dir.file(name), "old");
    writeTargetFile(sampleStore(), dir.file(name));
    EXPECT_EQ(readBytes(dir.file(name)), buildTargetDocument(sampleStore()));
    EXPECT_EQ(dir.names(), std::set<std::string>{name});
}

// 255 is the longest file name common Linux file systems take. The lengths close to it matter for
// the hidden name spelled out in TheNextRunRemovesTheQuietHiddenFilesOfEndedRunsOnly, which adds
// at least 16 characters to the target's: 240 + 16 = 256 would already be too long, although the
// target itself is allowed.
INSTANTIATE_TEST_SUITE_P(Lengths, LongTargetName,
                         ::testing::Values(std::size_t{1}, std::size_t{200}, std::size_t{240},
                                           std::size_t{255}));

TEST(TargetFile, ANameBeyondTheSystemsLimitCannotBeCreated) {
    TempDir dir;
    const std::string path = dir.file(std::string(256, 'z'));
    EXPECT_EQ(errorOf(sampleStore(), path), "Cannot create file " + path);
    EXPECT_TRUE(dir.names().empty());
}

class TargetFilePermissions : public ::testing::TestWithParam<mode_t> {};

TEST_P(TargetFilePermissions, AReplacedTargetKeepsItsPermissionBits) {
    TempDir dir;
    const std::string path = dir.file("ziel.kvx");
    writeBytes(path, "old");
    // The mode is set after the old content is written, since 0444 would keep an ordinary user
    // from writing it. That mode is also expected to be replaced successfully when the caller owns
    // the file.
    ASSERT_EQ(chmod(path.c_str(), GetParam()), 0);
    writeTargetFile(sampleStore(), path);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, GetParam());
    EXPECT_EQ(readBytes(path), buildTargetDocument(sampleStore()));
}

// These modes also run through TheNamedNewFileHasNoRightsBeyondTheOldOnes, which uses the same
// fixture, so a mode added here has to hold for both tests.
INSTANTIATE_TEST_SUITE_P(Modes, TargetFilePermissions,
                         ::testing::Values(mode_t{0600}, mode_t{0640}, mode_t{0754}, mode_t{0444}));

// Uses lstat because stat would follow the link and report on the file behind it. A path that does
// not exist gives false, as the second condition is then not evaluated.
bool isLink(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

TEST(TargetFile, ALinkIsWrittenThroughAndKept) {
    TempDir dir;
    fs::create_directory(dir.path() / "daten");
    writeBytes(dir.file("daten/echt.kvx"), "old");
    ASSERT_EQ(symlink("daten/echt.kvx", dir.file("relativ.kvx").c_str()), 0);
    // Builds a chain of two links: kette.kvx leads to relativ.kvx, which leads to daten/echt.kvx.
    // The inner link is relative and so counts from the folder it lies in, not from the working
    // directory of the process. The write has to end at the last file with both links still in
    // place.
    ASSERT_EQ(symlink(dir.file("relativ.kvx").c_str(), dir.file("kette.kvx").c_str()), 0);

    writeTargetFile(sampleStore(), dir.file("kette.kvx"));
    EXPECT_TRUE(isLink(dir.file("kette.kvx")));
    EXPECT_TRUE(isLink(dir.file("relativ.kvx")));
    EXPECT_EQ(readBytes(dir.file("daten/echt.kvx")), buildTargetDocument(sampleStore()));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"daten", "kette.kvx", "relativ.kvx"}));
    EXPECT_EQ(fs::directory_iterator(dir.path() / "daten")->path().filename(), "echt.kvx");
}

TEST(TargetFile, ADanglingLinkGetsItsFile) {
    TempDir dir;
    // The link's goal does not exist yet. The document must appear under neu.kvx, where the link
    // leads, instead of taking the place of the link.
    ASSERT_EQ(symlink("neu.kvx", dir.file("link.kvx").c_str()), 0);
    writeTargetFile(sampleStore(), dir.file("link.kvx"));
    EXPECT_TRUE(isLink(dir.file("link.kvx")));
    EXPECT_EQ(readBytes(dir.file("neu.kvx")), buildTargetDocument(sampleStore()));
}

struct DeviceCase {
    std::string name;
    unsigned minorNumber; // of the memory devices: 3 swallows everything, 7 is always full
    std::string error;
};

void PrintTo(const DeviceCase& testCase, std::ostream* out) { *out << testCase.name; }

class DeviceTarget : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceTarget, IsWrittenToAndStaysADevice) {
    TempDir dir;
    const std::string path = dir.file(GetParam().name);
    const dev_t device = makedev(1, GetParam().minorNumber);
    if (mknod(path.c_str(), S_IFCHR | 0666, device) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    // Making a node can succeed where opening it is forbidden, for instance on a file system
    // mounted with nodev. Without this probe such a machine would report a failure of the writer
    // instead of a skipped test.
    const int probe = open(path.c_str(), O_WRONLY);
    if (probe < 0)
        GTEST_SKIP() << "device nodes cannot be opened here: " << std::strerror(errno);
    close(probe);

    EXPECT_EQ(errorOf(sampleStore(), path), GetParam().error);
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    // Comparing the device number as well as the type shows that the node is still the same one,
    // and was neither replaced by a regular file nor made anew as another device.
    EXPECT_EQ(info.st_rdev, device);
    EXPECT_EQ(dir.names(), std::set<std::string>{GetParam().name});
}

INSTANTIATE_TEST_SUITE_P(Nodes, DeviceTarget,
                         ::testing::Values(DeviceCase{"null", 3, "(no error)"},
                                           DeviceCase{"full", 7, "Stream write error"}),
                         [](const auto& info) { return info.param.name; });

// Root passes every check of rights; the caller without them is played by
// a child that has become "nobody". It reports the outcome through its exit
// status: 0 written, 1 "Cannot create file", 2 anything else, 3 no such user.
constexpr uid_t kNobody = 65534;

int writeAsNobody(const std::string& path) {
    const pid_t child = fork();
    if (child == 0) {
        // The order is needed: once setuid has given up root, the process may no longer change its
        // groups or its group id. Dropping the extra groups first keeps root's memberships from
        // granting access that the test means to deny.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(3);
        const std::string error = errorOf(sampleStore(), path);
        _exit(error == "(no error)" ? 0 : error == "Cannot create file " + path ? 1 : 2);
    }
    int status = 0;
    // Gives -1 when the fork failed or the child did not end through _exit, a value that matches
    // none of the expected outcomes and so fails the test.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// One case of TargetRights. The owner's number is used for the user and the group alike, and
// writableByNobody states whether kNobody may write the file under that owner and mode.
struct Ownership {
    uid_t owner;
    mode_t mode;
    bool writableByNobody;
};

void PrintTo(const Ownership& testCase, std::ostream* out) {
    *out << testCase.owner << " " << std::oct << testCase.mode;
}

class TargetRights : public ::testing::TestWithParam<Ownership> {};

// The folder lets everyone in; only the target's own rights decide.
TEST_P(TargetRights, OnlyATargetTheCallerMayWriteIsReplaced) {
    if (geteuid() != 0)
        GTEST_SKIP() << "playing another user needs root";
    TempDir dir;
    // With 0777 the child may create, rename and delete names in the folder, so the system alone
    // would let it swap in a new file whatever the target's mode. A refusal therefore has to come
    // from the target's own rights.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const std::string path = dir.file("ziel.kvx");
    writeBytes(path, "fremdes Dokument");
    ASSERT_EQ(chown(path.c_str(), GetParam().owner, GetParam().owner), 0);
    ASSERT_EQ(chmod(path.c_str(), GetParam().mode), 0);

    const int outcome = writeAsNobody(path);
    if (outcome == 3)
        GTEST_SKIP() << "cannot become user " << kNobody;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(dir.names(), std::set<std::string>{"ziel.kvx"});
    if (GetParam().writableByNobody) {
        EXPECT_EQ(outcome, 0);
        EXPECT_EQ(readBytes(path), buildTargetDocument(sampleStore()));
        EXPECT_EQ(info.st_mode & 07777, GetParam().mode);
        return;
    }
    EXPECT_EQ(outcome, 1);
    EXPECT_EQ(readBytes(path), "fremdes Dokument");
    EXPECT_EQ(info.st_uid, GetParam().owner);
    EXPECT_EQ(info.st_mode & 07777, GetParam().mode);
}

// Ownership{kNobody, 0444, false} is the telling case: the caller owns the file and could change
// its mode, yet the missing write bit must be respected. The last case is the reverse, a file of
// root's that is replaced because its mode lets everyone write.
INSTANTIATE_TEST_SUITE_P(Owners, TargetRights,
                         ::testing::Values(Ownership{0, 0644, false}, Ownership{0, 0600, false},
                                           Ownership{kNobody, 0444, false},
                                           Ownership{kNobody, 0644, true},
                                           Ownership{0, 0666, true}));

// What root may write, root replaces, and the file stays the owner's.
TEST(TargetFile, RootReplacesAnotherUsersWriteProtectedFileKeepingItsOwner) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    TempDir dir;
    const std::string path = dir.file("ziel.kvx");
    writeBytes(path, "old");
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(path.c_str(), 0440), 0);
    writeTargetFile(sampleStore(), path);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(readBytes(path), buildTargetDocument(sampleStore()));
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0440u);
}

TEST(TargetFile, ALoopOfLinksCannotBeCreatedAndStaysALoop) {
    TempDir dir;
    ASSERT_EQ(symlink("b.kvx", dir.file("a.kvx").c_str()), 0);
    ASSERT_EQ(symlink("a.kvx", dir.file("b.kvx").c_str()), 0);
    EXPECT_EQ(errorOf(sampleStore(), dir.file("a.kvx")), "Cannot create file " + dir.file("a.kvx"));
    EXPECT_TRUE(isLink(dir.file("a.kvx")));
    EXPECT_TRUE(isLink(dir.file("b.kvx")));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"a.kvx", "b.kvx"}));
}

// Returns the first word of the file without the line end. A file that cannot be read gives an
// empty string, so on a system without this setting the caller's comparison with "1" fails and the
// test is skipped.
std::string readSetting(const std::string& path) {
    std::ifstream file(path);
    std::string value;
    file >> value;
    return value;
}

// In a shared sticky folder the system refuses to follow another user's
// link for root; the converter must not step around that.
TEST(TargetFile, TheSystemsProtectionOfLinksInSharedFoldersHolds) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to plant another user's link";
    if (readSetting("/proc/sys/fs/protected_symlinks") != "1")
        GTEST_SKIP() << "fs.protected_symlinks is off here";
    TempDir dir;
    fs::create_directory(dir.path() / "geteilt");
    // Linux refuses to follow a link in a sticky folder that everyone may write to, unless the
    // link belongs to the one following it or to the folder's owner. Here the folder and the
    // caller are root's and the link is kNobody's, so neither exception applies.
    ASSERT_EQ(chmod(dir.file("geteilt").c_str(), 01777), 0);
    writeBytes(dir.file("wichtig"), "root's own file");
    const std::string link = dir.file("geteilt/ziel.kvx");
    ASSERT_EQ(symlink(dir.file("wichtig").c_str(), link.c_str()), 0);
    // lchown changes the link itself; chown would follow it and give away the file it leads to.
    ASSERT_EQ(lchown(link.c_str(), kNobody, kNobody), 0);

    EXPECT_EQ(errorOf(sampleStore(), link), "Cannot create file " + link);
    EXPECT_EQ(readBytes(dir.file("wichtig")), "root's own file");
    EXPECT_TRUE(isLink(link));
    EXPECT_EQ(fs::directory_iterator(dir.path() / "geteilt")->path().filename(), "ziel.kvx");
}

// Reads everything that arrives on a descriptor, on a thread of its own.
class Reader {
public:
    // The descriptor is opened on the new thread, so an open that waits, as that of a named pipe
    // does until a writer comes, does not hold up the test. The loop ends at the end of the data
    // or at an error, and a failed open leaves bytes empty.
    explicit Reader(std::function<int()> open)
        : m_thread([this, open = std::move(open)] {
              const int descriptor = open();
              char buffer[4096];
              for (ssize_t got;
                   descriptor >= 0 && (got = read(descriptor, buffer, sizeof buffer)) > 0;)
                  bytes.append(buffer, static_cast<std::size_t>(got));
              if (descriptor >= 0)
                  close(descriptor);
          }) {}
    // Joins first, so the bytes are read only after the thread has stopped appending. Every write
    // end of the pipe must be closed before this call, or the thread never sees the end of the
    // data. It can be called once, as a second join would throw.
    std::string take() {
        m_thread.join();
        return bytes;
    }
    // Covers a test that leaves before take(): destroying a std::thread that is still joinable
    // would end the whole process.
    ~Reader() {
        if (m_thread.joinable())
            m_thread.join();
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    std::string bytes;

private:
    // Declared after bytes on purpose. Members are initialised in the order of their declaration,
    // so the string exists before the thread that appends to it starts.
    std::thread m_thread;
};

// A store big enough that its document does not fit in a pipe's buffer.
Store largeStore() {
    Store store = sampleStore();
    for (int index = 0; index < 5000; ++index)
        store.addEntry(store.entries[0]);
    return store;
}

TEST(TargetFile, APipeGivenAsDevFdIsWrittenInPlaceInOrder) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int readEnd = ends[0];
    // The reader has to be running before the write starts: the document is larger than the pipe's
    // buffer, and without someone emptying it the writer would block for ever.
    Reader reader([readEnd] { return readEnd; });
    const std::string path = "/dev/fd/" + std::to_string(ends[1]);
    const Store store = largeStore();
    EXPECT_EQ(errorOf(store, path), "(no error)");
    // The test still holds its own write end after the document is written. Only closing it gives
    // the reader its end of data, so it has to come before take().
    close(ends[1]);
    EXPECT_TRUE(reader.take() == buildTargetDocument(store));
}

// Sets how long the engine waits at a pipe for the other side, for the length of a scope. The
// destructor restores the setting even when an ASSERT leaves the test early.
class PipeWait {
public:
    explicit PipeWait(int milliseconds) {
        tuneEngine(&EngineTuning::pipeWaitMilliseconds, milliseconds);
    }
    ~PipeWait() { restoreEngineTuning(&EngineTuning::pipeWaitMilliseconds); }
    PipeWait(const PipeWait&) = delete;
    PipeWait& operator=(const PipeWait&) = delete;
};

TEST(TargetFile, ANamedPipeIsWrittenWhenItsReaderComesAndRefusedWithoutOne) {
    TempDir dir;
    const std::string path = dir.file("rohr");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    PipeWait wait(300);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf(sampleStore(), path), "Cannot create file " + path);
    // A generous bound, well above the 300 ms set, so that a slow machine passes while a wait
    // without end or with a much longer limit is noticed.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    const Store store = largeStore();
    Reader reader([&path] {
        // The reader comes 50 ms late, well inside the 300 ms, so the writer meets a pipe without
        // a reader at first and has to keep trying.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return open(path.c_str(), O_RDONLY);
    });
    EXPECT_EQ(errorOf(store, path), "(no error)");
    EXPECT_TRUE(reader.take() == buildTargetDocument(store));
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(dir.names(), std::set<std::string>{"rohr"});
}

// A reader that goes away early: the write fails with its error, and the
// process (the window, say) lives on.
TEST(TargetFile, APipeWhoseReaderLeavesGivesTheWriteError) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int readEnd = ends[0];
    std::thread reader([readEnd] {
        char start[100];
        const ssize_t got = read(readEnd, start, sizeof start);
        (void)got;
        close(readEnd);
    });
    const std::string path = "/dev/fd/" + std::to_string(ends[1]);
    // The reader takes at most 100 bytes and closes its end. As the rest of the large document
    // does not fit in the pipe's buffer, the writer is still at work then and meets a pipe without
    // readers.
    EXPECT_EQ(errorOf(largeStore(), path), "Stream write error");
    reader.join();
    close(ends[1]);
    // Such a write raises SIGPIPE, which by default ends the process, so getting here shows that
    // it did not. This check adds that the signal is not merely blocked and left pending, ready to
    // strike once it is unblocked.
    sigset_t pending;
    sigemptyset(&pending);
    ASSERT_EQ(sigpending(&pending), 0);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(SourceFile, ANamedPipeWithoutWriterIsNotWaitedForForEver) {
    TempDir dir;
    const std::string path = dir.file("rohr");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    PipeWait wait(300);
    std::string error = "(no error)";
    try {
        SourceFile file(path);
    } catch (const ConversionError& caught) {
        error = caught.what();
    }
    EXPECT_EQ(error, "Cannot open file " + path);

    // With a writer it is read as usual, also when the writer comes a little later.
    std::thread writer([&path] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int descriptor = open(path.c_str(), O_WRONLY);
        if (descriptor >= 0) {
            const ssize_t put = ::write(descriptor, "Quelle", 6);
            (void)put;
            close(descriptor);
        }
    });
    // Must come before the join: the writer's open waits until someone opens the pipe for reading,
    // so joining first would block both sides for ever.
    SourceFile file(path);
    char bytes[16] = {};
    EXPECT_EQ(file.read(bytes, sizeof bytes), 6u);
    EXPECT_EQ(std::string(bytes, 6), "Quelle");
    writer.join();
}

// Where the system has no unnamed files the hidden file has a name; a
// program's handler of the signals that end a run from outside removes it
// through removeTemporaryFiles() before the process ends. The engine itself
// leaves every signal as it found it.
class NamedTemporaryOnSignal : public ::testing::TestWithParam<int> {};

extern "C" void removeTemporaryFilesAndEnd(int signal) {
    removeTemporaryFiles();
    // The default action is restored before the signal is raised again, as otherwise this handler
    // would only be called anew. Ending by the signal itself, not by an exit status, is what the
    // parent checks with WIFSIGNALED.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A child that has written half a document to `target`, then lets `prepare`
// set its signals up and waits to be ended; returned once it is ready (-1
// when it could not be started or ended before).
pid_t startHalfWrittenChild(const std::string& target, bool unnamed,
                            const std::function<void()>& prepare) {
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        // Set after the fork, so the change stays in the child and the parent's engine keeps its
        // own setting.
        tuneEngine(&EngineTuning::unnamedTemporaryFiles, unnamed);
        TargetFile file(target);
        file.write("half a document", 15);
        prepare();
        // The byte goes out only after prepare() has returned. A parent that has read it therefore
        // knows that half the document is written and the handlers are in place, and may send the
        // signal without a race.
        const ssize_t put = ::write(ready[1], "x", 1);
        (void)put;
        for (;;)
            pause();
    }
    // With the parent's copy of the write end closed, a child that dies early makes the read
    // return 0 instead of waiting for ever, and the caller gets -1.
    close(ready[1]);
    char byte = 0;
    const bool started = child > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    return started ? child : -1;
}

TEST_P(NamedTemporaryOnSignal, IsRemovedAndTheSignalStillEndsTheProcess) {
    TempDir dir;
    const std::string path = dir.file("ziel.kvx");
    writeBytes(path, "old");
    const int signal = GetParam();
    const pid_t child = startHalfWrittenChild(path, false, [signal] {
        struct sigaction engineLeft {};
        sigaction(signal, nullptr, &engineLeft);
        // Checked while a TargetFile is open, so it shows that the engine has set no handler of
        // its own. Otherwise the child exits before it reports ready, and the caller's ASSERT_GT
        // on the child's number fails.
        if (engineLeft.sa_handler != SIG_DFL)
            _exit(3);
        std::signal(signal, removeTemporaryFilesAndEnd);
    });
    ASSERT_GT(child, 0);
    EXPECT_EQ(dir.names().size(), 2u) << "the hidden file has a name while it is written";
    ASSERT_EQ(kill(child, GetParam()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam());
    EXPECT_EQ(dir.names(), std::set<std::string>{"ziel.kvx"});
    EXPECT_EQ(readBytes(path), "old");
}

INSTANTIATE_TEST_SUITE_P(Signals, NamedTemporaryOnSignal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The file the system makes through a dangling link is as much the run's own
// as the hidden one: a run that fails or is ended by a signal leaves the link
// dangling as it was, with or without unnamed files.
class DanglingLinkOnSignal : public ::testing::TestWithParam<int> {};

TEST_P(DanglingLinkOnSignal, TheFileMadeThroughItIsRemoved) {
    for (const bool unnamed : {true, false}) {
        TempDir dir;
        ASSERT_EQ(symlink("neu.kvx", dir.file("link.kvx").c_str()), 0);
        const int signal = GetParam();
        const pid_t child = startHalfWrittenChild(dir.file("link.kvx"), unnamed, [signal] {
            std::signal(signal, removeTemporaryFilesAndEnd);
        });
        ASSERT_GT(child, 0);
        EXPECT_TRUE(fs::exists(dir.path() / "neu.kvx")) << "made where the link leads";
        ASSERT_EQ(kill(child, GetParam()), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam());
        EXPECT_EQ(dir.names(), std::set<std::string>{"link.kvx"}) << unnamed;
        EXPECT_TRUE(isLink(dir.file("link.kvx")));

        // A failure, as a write error or an exception of the document's, removes it too.
        tuneEngine(&EngineTuning::unnamedTemporaryFiles, unnamed);
        {
            TargetFile file(dir.file("link.kvx"));
            file.write("half", 4);
        }
        // Put back before the checks, so the committed document below is written with unnamed
        // files allowed in both rounds of the loop.
        tuneEngine(&EngineTuning::unnamedTemporaryFiles, true);
        EXPECT_EQ(dir.names(), std::set<std::string>{"link.kvx"}) << unnamed;
        // Committed, the document stays there: a later signal removes nothing.
        {
            TargetFile file(dir.file("link.kvx"));
            file.write("ganz", 4);
            file.commit();
        }
        // Called here in the test's own process and not in a handler, so
        // resumeMakingTemporaryFiles() has to follow before the next round creates another
        // TargetFile.
        removeTemporaryFiles();
        resumeMakingTemporaryFiles();
        EXPECT_EQ(readBytes(dir.file("neu.kvx")), "ganz");
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, DanglingLinkOnSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Where the new file has a name while it is written, nobody may read it whom
// the old file keeps out: it never has rights beyond the old file's.
TEST_P(TargetFilePermissions, TheNamedNewFileHasNoRightsBeyondTheOldOnes) {
    TempDir dir;
    const std::string path = dir.file("ziel.kvx");
    writeBytes(path, "old");
    ASSERT_EQ(chmod(path.c_str(), GetParam()), 0);
    tuneEngine(&EngineTuning::unnamedTemporaryFiles, false);
    TargetFile file(path);
    // The setting is needed only while the file is being created. Restoring it at once means that
    // an ASSERT further down cannot leave it switched off for later tests.
    tuneEngine(&EngineTuning::unnamedTemporaryFiles, true);
    file.write("new", 3);
    const std::set<std::string> names = dir.names();
    ASSERT_EQ(names.size(), 2u);
    const std::string hidden = *names.begin() == "ziel.kvx" ? *names.rbegin() : *names.begin();
    struct stat info {};
    ASSERT_EQ(stat(dir.file(hidden).c_str(), &info), 0);
    // Keeps only the bits the old file lacks. With an old mode of 0640, a hidden file of 0600
    // gives 0, while 0644 would leave 0004, a right to read that the old file denies to others.
    EXPECT_EQ(info.st_mode & 07777 & ~GetParam(), 0u) << std::oct << info.st_mode;
}

TEST(TargetFile, AnUnnamedTemporaryFileLeavesNoNameBehindWhileWritten) {
    TempDir dir;
    const std::string path = dir.file("ziel.kvx");
    writeBytes(path, "old");
    {
        TargetFile file(path);
        file.write("half", 4);
        EXPECT_EQ(dir.names(), std::set<std::string>{"ziel.kvx"});
    }
    tuneEngine(&EngineTuning::unnamedTemporaryFiles, false);
    writeTargetFile(sampleStore(), path);
    tuneEngine(&EngineTuning::unnamedTemporaryFiles, true);
    EXPECT_EQ(readBytes(path), buildTargetDocument(sampleStore()));
    EXPECT_EQ(dir.names(), std::set<std::string>{"ziel.kvx"});
}

// A run killed outright while its file had a hidden name leaves that file;
// the next run that replaces the same target removes it, and nothing that
// may still be written or belongs to someone else.
TEST(TargetFile, TheNextRunRemovesTheQuietHiddenFilesOfEndedRunsOnly) {
    TempDir dir;
    const std::string path = dir.file("ziel.kvx");
    writeBytes(path, "old");
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    // Waiting for the child matters beyond tidiness: until it is collected, an ended process still
    // holds its number and would look as if it existed.
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    // Spells out the hidden name the engine uses, which has to stay in step with it: for process
    // 1234 and attempt 0 it is ".ziel.kvx.kvconv-1234-0.tmp".
    const auto hidden = [](const std::string& target, pid_t maker, int attempt) {
        return "." + target + ".kvconv-" + std::to_string(maker) + "-" + std::to_string(attempt) +
               ".tmp";
    };
    // A quiet file is one last changed two minutes ago. The time is set after the content is
    // written, as writing would bring it back to now.
    const auto leave = [&](const std::string& name, bool quiet) {
        writeBytes(dir.file(name), "ein Rest");
        if (quiet)
            fs::last_write_time(dir.file(name),
                                fs::file_time_type::clock::now() - std::chrono::minutes(2));
    };
    leave(hidden("ziel.kvx", ended, 0), true);
    leave(hidden("ziel.kvx", ended, 1), true);
    std::set<std::string> kept{"ziel.kvx"};
    const auto keep = [&](const std::string& name, bool quiet) {
        leave(name, quiet);
        kept.insert(name);
    };
    keep(hidden("ziel.kvx", ended, 2), false);    // written a moment ago
    keep(hidden("ziel.kvx", getppid(), 0), true); // its process still runs
    keep(hidden("anderes.kvx", ended, 0), true);  // another target's
    keep(hidden("ziel.kvx", ended, 3) + ".bak", true);
    keep(".ziel.kvx.kvconv-x-0.tmp", true);
    // A folder whose name, age and maker all fit the pattern still has to stay, as only files are
    // remains of a run.
    const std::string folder = hidden("ziel.kvx", ended, 4);
    fs::create_directory(dir.file(folder));
    fs::last_write_time(dir.file(folder),
                        fs::file_time_type::clock::now() - std::chrono::minutes(2));
    kept.insert(folder);
    // Only root can give a file to another user, so this case is left out for other callers. The
    // file fits in every other respect and must be kept for its owner alone.
    if (geteuid() == 0) {
        const std::string othersFile = hidden("ziel.kvx", ended, 5);
        keep(othersFile, true);
        ASSERT_EQ(chown(dir.file(othersFile).c_str(), 65534, 65534), 0);
    }

    writeTargetFile(sampleStore(), path);
    EXPECT_EQ(readBytes(path), buildTargetDocument(sampleStore()));
    EXPECT_EQ(dir.names(), kept);
}

TEST(TargetFile, AFullDiskLeavesTheOldTargetAndNoTemporaryFile) {
    TempDir dir;
    const std::string diskPath = dir.file("klein");
    fs::create_directory(diskPath);
    testsupport::SmallDisk disk(diskPath, std::size_t{64} * 1024);
    if (!disk.ready())
        GTEST_SKIP() << disk.why();

    const std::string path = diskPath + "/ziel.kvx";
    const std::string old = "the previous document";
    writeBytes(path, old);
    Store store = sampleStore();
    // Large enough to be formatted in pieces by more than one thread.
    for (int index = 0; index < 40000; ++index)
        store.addEntry(store.entries[0]);
    // Makes sure the case is a real one: the document must exceed 4 x 65536 = 262144 bytes, four
    // times the disk's size, so it cannot fit even with the old target out of the way.
    ASSERT_GT(buildTargetDocument(store).size(), std::size_t(4) * 64 * 1024);

    EXPECT_EQ(errorOf(store, path), "Stream write error");
    EXPECT_EQ(readBytes(path), old);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(diskPath))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"ziel.kvx"});
}

#endif

} // namespace
} // namespace kvconv
