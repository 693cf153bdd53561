#include "TargetFile.h"

#include "ConversionError.h"
#include "DocumentWriter.h"
#include "ReferenceWriter.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <limits>
#include <set>
#include <string>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace kvconv {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;
using testsupport::buildTargetDocument;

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
    Store store = sampleStore();
    store.entries[0].endTime = std::numeric_limits<double>::quiet_NaN();
    return store;
}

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
    writeBytes(path, std::string(100000, 'x'));
    writeTargetFile(sampleStore(), path);
    EXPECT_EQ(readBytes(path), buildTargetDocument(sampleStore()));
    EXPECT_EQ(dir.names(), std::set<std::string>{"ziel.kvx"});
}

TEST(TargetFile, AFailedDocumentLeavesTheOldTargetAndNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir.file("ziel.kvx");
    const std::string old("old content\r\n\x00\xFF", 15);
    writeBytes(path, old);
    EXPECT_EQ(errorOf(unwritableStore(), path), kTextInvalidFloat);
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(dir.names(), std::set<std::string>{"ziel.kvx"});
}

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
    const std::string path = dir.file("fehlt") + "/./unter//ziel.kvx";
    EXPECT_EQ(errorOf(sampleStore(), path), "Cannot create file " + path);
    EXPECT_TRUE(dir.names().empty());
}

TEST(TargetFile, AFolderCannotBeReplaced) {
    TempDir dir;
    fs::create_directory(dir.path() / "ordner");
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
    ASSERT_EQ(chmod(path.c_str(), GetParam()), 0);
    writeTargetFile(sampleStore(), path);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, GetParam());
    EXPECT_EQ(readBytes(path), buildTargetDocument(sampleStore()));
}

INSTANTIATE_TEST_SUITE_P(Modes, TargetFilePermissions,
                         ::testing::Values(mode_t{0600}, mode_t{0640}, mode_t{0754}, mode_t{0444}));

bool isLink(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

TEST(TargetFile, ALinkIsWrittenThroughAndKept) {
    TempDir dir;
    fs::create_directory(dir.path() / "daten");
    writeBytes(dir.file("daten/echt.kvx"), "old");
    ASSERT_EQ(symlink("daten/echt.kvx", dir.file("relativ.kvx").c_str()), 0);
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
    const int probe = open(path.c_str(), O_WRONLY);
    if (probe < 0)
        GTEST_SKIP() << "device nodes cannot be opened here: " << std::strerror(errno);
    close(probe);

    EXPECT_EQ(errorOf(sampleStore(), path), GetParam().error);
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(info.st_rdev, device);
    EXPECT_EQ(dir.names(), std::set<std::string>{GetParam().name});
}

INSTANTIATE_TEST_SUITE_P(Nodes, DeviceTarget,
                         ::testing::Values(DeviceCase{"null", 3, "(no error)"},
                                           DeviceCase{"full", 7, "Stream write error"}),
                         [](const auto& info) { return info.param.name; });

// A file system of 64 KiB mounted for one test, so that a full disk is real.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& where) : m_path(where) {
        if (geteuid() != 0) {
            reason = "mounting a small file system needs root";
            return;
        }
        fs::create_directory(m_path);
        if (mount("tmpfs", m_path.c_str(), "tmpfs", 0, "size=64k") != 0) {
            reason = "cannot mount a tmpfs here: " + std::string(std::strerror(errno));
            return;
        }
        mounted = true;
    }
    ~SmallDisk() {
        if (mounted)
            umount2(m_path.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted = false;
    std::string reason;

private:
    std::string m_path;
};

TEST(TargetFile, AFullDiskLeavesTheOldTargetAndNoTemporaryFile) {
    TempDir dir;
    const std::string diskPath = dir.file("klein");
    SmallDisk disk(diskPath);
    if (!disk.mounted)
        GTEST_SKIP() << disk.reason;

    const std::string path = diskPath + "/ziel.kvx";
    const std::string old = "the previous document";
    writeBytes(path, old);
    Store store = sampleStore();
    // Large enough to be formatted in pieces by more than one thread.
    for (int index = 0; index < 40000; ++index)
        store.addEntry(store.entries[0]);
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
