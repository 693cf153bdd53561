/*
 * Runs the reading of source files and the replacing of target files against the real file system.
 * Apart from the one that reads /proc/self/mem, the tests work in a TTempDir of their own. On the
 * writing side a sample store goes through WriteTargetFile, and the target must then equal what
 * BuildTargetDocument gives for an equal store. Writes that may fail go through ErrorOf, which
 * turns the exception into text; afterwards the old bytes and the folder listing show whether
 * anything was changed or left behind. Permission bits, links, devices and a full disk are tested
 * outside Windows only.
 */
#include "FileAccess.h"
#include "KVError.h"
#include "SourceBuilder.h"
#include "TargetWriter.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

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
using testing::ReadBytes;
using testing::TTempDir;
using testing::WriteBytes;

// Makes content in which misplaced bytes show. The product alone would repeat after 256 bytes, so
// the quotient shifts it by one after each 977: byte 209 is 243, while byte 977, which has the
// same product modulo 256, is 244. The whole repeats after 977 * 256 = 250112 bytes, which is no
// divisor of a power-of-two block size.
std::string Pattern(std::size_t Size) {
    std::string Bytes(Size, '\0');
    for (std::size_t Index = 0; Index < Size; ++Index)
        Bytes[Index] = static_cast<char>((Index * 131 + Index / 977) & 0xFF);
    return Bytes;
}

// A large block of a file is read by more than one thread; what arrives and
// where the file stands afterwards are as with one plain read.
TEST(SourceFile, ReadLargeGivesWhatReadGives) {
    TTempDir Dir;
    // The 123 bytes beyond 40 MiB keep the end of the file off any round block boundary.
    const std::string Content = Pattern((std::size_t(40) << 20) + 123);
    WriteBytes(Dir.File("gross.kvf"), Content);
    TSourceFile File(Dir.File("gross.kvf"));
    // Ten bytes of room beyond the content let the large read ask for more than the file holds: 6
    // + (size + 4) fills this buffer exactly.
    std::string Read(Content.size() + 10, '\0');
    ASSERT_EQ(File.Read(Read.data(), 6), 6u);
    // Six bytes are already consumed, so size - 6 are left. Reaching the end early gives a short
    // count and no error.
    ASSERT_EQ(File.ReadLarge(Read.data() + 6, Content.size() + 4), Content.size() - 6);
    Read.resize(Content.size());
    EXPECT_TRUE(Read == Content);
    char More = 0;
    // Zero bytes here prove that the large read left the file position at the end, not merely that
    // the bytes arrived.
    EXPECT_EQ(File.Read(&More, 1), 0u);
}

// HeadSize may be neither above 6, the size of the test's head buffer, nor above FileSize, since
// the head is really read from the file.
struct TAheadCase {
    const char* Name;
    std::size_t FileSize;
    std::size_t HeadSize;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const TAheadCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ReadAhead : public ::testing::TestWithParam<TAheadCase> {};

// The head counts as part of the first block: with a head of 6, that block takes 994 more bytes
// from the file. A file of 10500 bytes therefore gives ten blocks of 1000 and one of 500, and an
// empty file gives none.
TEST_P(ReadAhead, DeliversTheFileInFullBlocksAfterItsHead) {
    const TAheadCase& Case = GetParam();
    constexpr std::size_t KBlock = 1000;
    TTempDir Dir;
    const std::string Content = Pattern(Case.FileSize);
    WriteBytes(Dir.File("quelle.kvf"), Content);
    TSourceFile File(Dir.File("quelle.kvf"));
    char Head[6];
    ASSERT_EQ(File.Read(Head, Case.HeadSize), Case.HeadSize);
    TReadAhead Blocks(File, {Head, Case.HeadSize}, KBlock);
    std::string Joined;
    std::vector<std::size_t> Sizes;
    // An empty view marks the end. Each block is copied into Joined before the next call, so the
    // test does not depend on how long a view stays valid.
    for (std::string_view Block = Blocks.Next(); !Block.empty(); Block = Blocks.Next()) {
        Sizes.push_back(Block.size());
        Joined.append(Block);
    }
    EXPECT_TRUE(Joined == Content);
    // Only the last block may be short. The test is written as Index + 1 < size because size - 1
    // would wrap around to a huge number when there are no blocks.
    for (std::size_t Index = 0; Index + 1 < Sizes.size(); ++Index)
        EXPECT_EQ(Sizes[Index], KBlock) << "block " << Index;
    // Asking again after the end must give the end again, neither blocking nor repeating a block.
    EXPECT_TRUE(Blocks.Next().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, ReadAhead,
                         ::testing::Values(TAheadCase{"Empty", 0, 0}, TAheadCase{"OnlyHead", 6, 6},
                                           TAheadCase{"WholeBlocks", 10000, 6},
                                           TAheadCase{"CutLastBlock", 10500, 6},
                                           TAheadCase{"NoHead", 2345, 0}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

#if !defined(_WIN32)
// Reading the first page of this process's memory file fails with an I/O
// error: the failure on the reading thread reaches the caller.
TEST(ReadAheadFailure, PassesAReadErrorOnToTheCaller) {
    if (access("/proc/self/mem", R_OK) != 0)
        GTEST_SKIP() << "no /proc/self/mem to read from";
    TSourceFile File("/proc/self/mem");
    // The head is made up and nothing was read from the file, so reading starts at offset 0. Three
    // bytes cannot fill a block of 4096, which forces a read from the file for the first block.
    TReadAhead Blocks(File, "abc", 4096);
    try {
        Blocks.Next();
        ADD_FAILURE() << "the read error was lost";
    } catch (const TKVError& Error) {
        EXPECT_EQ(std::string(Error.what()), "Stream read error");
    }
}
#endif

// Gives the same content on each call, so a test can write one store and build the expected
// document from another. The fractions 3/8 and 1/2 are held exactly by a double.
TKVStore SampleStore() {
    TKVStore Store;
    TKVListItem Item;
    Item.StartTime = 38000.375;
    Item.EndTime = 38000.5;
    Item.Comment = "neu";
    Store.AddListItem(Item);
    Store.AddProject({"Intern"});
    return Store;
}

// A store whose document cannot be built: nothing may reach the disk.
TKVStore UnwritableStore() {
    TKVStore Store = SampleStore();
    Store.ItemList[0].EndTime = std::numeric_limits<double>::quiet_NaN();
    return Store;
}

// Gives the message of a failed write, or "(no error)" so that success can be compared in the same
// way, as the device table does. Exceptions of other types pass through and fail the test.
std::string ErrorOf(const TKVStore& Store, const std::string& Path) {
    try {
        WriteTargetFile(Store, Path);
    } catch (const TKVError& Error) {
        return Error.what();
    }
    return "(no error)";
}

TEST(TargetFile, ReplacesALongerFileEntirely) {
    TTempDir Dir;
    const std::string Path = Dir.File("ziel.kvx");
    // If the new document were written over these bytes without cutting the file, a tail of x
    // would remain.
    WriteBytes(Path, std::string(100000, 'x'));
    WriteTargetFile(SampleStore(), Path);
    EXPECT_EQ(ReadBytes(Path), BuildTargetDocument(SampleStore()));
    // Comparing the whole set of names also catches a temporary file left beside the target.
    EXPECT_EQ(Dir.Names(), std::set<std::string>{"ziel.kvx"});
}

TEST(TargetFile, AFailedDocumentLeavesTheOldTargetAndNoTemporaryFile) {
    TTempDir Dir;
    const std::string Path = Dir.File("ziel.kvx");
    // The length is given because a plain literal would end at the zero byte: 11 letters and
    // blanks, CR, LF, 0 and 0xFF make 15. Line ends and a byte above 127 would also reveal a
    // conversion of the old content.
    const std::string Old("old content\r\n\x00\xFF", 15);
    WriteBytes(Path, Old);
    EXPECT_EQ(ErrorOf(UnwritableStore(), Path), KTextInvalidFloat);
    EXPECT_EQ(ReadBytes(Path), Old);
    EXPECT_EQ(Dir.Names(), std::set<std::string>{"ziel.kvx"});
}

TEST(TargetFile, WithoutCommitNothingIsReplaced) {
    TTempDir Dir;
    const std::string Path = Dir.File("ziel.kvx");
    WriteBytes(Path, "old");
    {
        // The block ends the object's life without a commit, so its destructor has to drop what
        // was written.
        TTargetFile File(Path);
        File.Write("new bytes", 9);
    }
    EXPECT_EQ(ReadBytes(Path), "old");
    EXPECT_EQ(Dir.Names(), std::set<std::string>{"ziel.kvx"});
    {
        // The same for a target that did not exist: giving up must not leave a new, half-written
        // file.
        TTargetFile File(Dir.File("fresh.kvx"));
        File.Write("new", 3);
    }
    EXPECT_EQ(Dir.Names(), std::set<std::string>{"ziel.kvx"});
}

TEST(TargetFile, AMissingFolderNamesThePathAsGiven) {
    TTempDir Dir;
    // The redundant parts "/./" and "//" show that the message quotes the caller's spelling and
    // not a normalised path.
    const std::string Path = Dir.File("fehlt") + "/./unter//ziel.kvx";
    EXPECT_EQ(ErrorOf(SampleStore(), Path), "Cannot create file " + Path);
    EXPECT_TRUE(Dir.Names().empty());
}

TEST(TargetFile, AFolderCannotBeReplaced) {
    TTempDir Dir;
    fs::create_directory(Dir.Path() / "ordner");
    // Something inside the folder makes it visible if the folder were emptied or removed to make
    // room for the file.
    WriteBytes(Dir.File("ordner/inhalt"), "keep");
    const std::string Path = Dir.File("ordner");
    EXPECT_EQ(ErrorOf(SampleStore(), Path), "Cannot create file " + Path);
    EXPECT_EQ(ReadBytes(Dir.File("ordner/inhalt")), "keep");
    EXPECT_EQ(Dir.Names(), std::set<std::string>{"ordner"});
}

TEST(SourceFile, AMissingFileCannotBeOpened) {
    TTempDir Dir;
    const std::string Path = Dir.File("quelle.kvf");
    try {
        TSourceFile File(Path);
        FAIL() << "no error";
    } catch (const TKVError& Error) {
        EXPECT_EQ(std::string(Error.what()), "Cannot open file " + Path);
    }
}

#if !defined(_WIN32)

// Windows has its own limit on the whole path.
class LongTargetName : public ::testing::TestWithParam<std::size_t> {};

// An existing file of that name is replaced, so any temporary file beside it has to get by with
// the same limit on names. One named after the target plus an ending would no longer fit at 255.
TEST_P(LongTargetName, UpToTheSystemsLimitIsWritten) {
    TTempDir Dir;
    const std::string Name(GetParam(), 'z');
    WriteBytes(Dir.File(Name), "old");
    WriteTargetFile(SampleStore(), Dir.File(Name));
    EXPECT_EQ(ReadBytes(Dir.File(Name)), BuildTargetDocument(SampleStore()));
    EXPECT_EQ(Dir.Names(), std::set<std::string>{Name});
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongTargetName,
                         ::testing::Values(std::size_t{1}, std::size_t{200}, std::size_t{240},
                                           std::size_t{255}));

// One byte beyond the 255 that common Linux file systems allow for a single name. The error has to
// be the ordinary one for creating a file.
TEST(TargetFile, ANameBeyondTheSystemsLimitCannotBeCreated) {
    TTempDir Dir;
    const std::string Path = Dir.File(std::string(256, 'z'));
    EXPECT_EQ(ErrorOf(SampleStore(), Path), "Cannot create file " + Path);
    EXPECT_TRUE(Dir.Names().empty());
}

class TargetFilePermissions : public ::testing::TestWithParam<mode_t> {};

// A target replaced by a new file would take the new file's mode, so the old bits have to be
// carried over. With 0444 the old file is not writable for an ordinary user, and it is still
// expected to be replaced.
TEST_P(TargetFilePermissions, AReplacedTargetKeepsItsPermissionBits) {
    TTempDir Dir;
    const std::string Path = Dir.File("ziel.kvx");
    WriteBytes(Path, "old");
    ASSERT_EQ(chmod(Path.c_str(), GetParam()), 0);
    WriteTargetFile(SampleStore(), Path);
    struct stat Info {};
    ASSERT_EQ(stat(Path.c_str(), &Info), 0);
    // The mask removes the file type and keeps the permission, setuid, setgid and sticky bits:
    // 0100640 becomes 0640.
    EXPECT_EQ(Info.st_mode & 07777, GetParam());
    EXPECT_EQ(ReadBytes(Path), BuildTargetDocument(SampleStore()));
}

// None of these is 0644, which the common umask 022 leaves of 0666, so a file with merely default
// permissions would not pass.
INSTANTIATE_TEST_SUITE_P(Modes, TargetFilePermissions,
                         ::testing::Values(mode_t{0600}, mode_t{0640}, mode_t{0754}, mode_t{0444}));

// Uses lstat because stat would follow the link and describe its target. A missing path gives
// false.
bool IsLink(const std::string& Path) {
    struct stat Info {};
    return lstat(Path.c_str(), &Info) == 0 && S_ISLNK(Info.st_mode);
}

TEST(TargetFile, ALinkIsWrittenThroughAndKept) {
    TTempDir Dir;
    fs::create_directory(Dir.Path() / "daten");
    WriteBytes(Dir.File("daten/echt.kvx"), "old");
    // A relative link counts from the folder it lies in, not from the working directory. Together
    // with the next link this makes a chain: kette.kvx to relativ.kvx to daten/echt.kvx.
    ASSERT_EQ(symlink("daten/echt.kvx", Dir.File("relativ.kvx").c_str()), 0);
    ASSERT_EQ(symlink(Dir.File("relativ.kvx").c_str(), Dir.File("kette.kvx").c_str()), 0);

    WriteTargetFile(SampleStore(), Dir.File("kette.kvx"));
    EXPECT_TRUE(IsLink(Dir.File("kette.kvx")));
    EXPECT_TRUE(IsLink(Dir.File("relativ.kvx")));
    EXPECT_EQ(ReadBytes(Dir.File("daten/echt.kvx")), BuildTargetDocument(SampleStore()));
    EXPECT_EQ(Dir.Names(), (std::set<std::string>{"daten", "kette.kvx", "relativ.kvx"}));
    EXPECT_EQ(fs::directory_iterator(Dir.Path() / "daten")->path().filename(), "echt.kvx");
}

TEST(TargetFile, ADanglingLinkGetsItsFile) {
    TTempDir Dir;
    // The link exists but its target does not, so the path cannot be resolved to an existing file.
    // The document must appear as neu.kvx beside the link, and the link must stay.
    ASSERT_EQ(symlink("neu.kvx", Dir.File("link.kvx").c_str()), 0);
    WriteTargetFile(SampleStore(), Dir.File("link.kvx"));
    EXPECT_TRUE(IsLink(Dir.File("link.kvx")));
    EXPECT_EQ(ReadBytes(Dir.File("neu.kvx")), BuildTargetDocument(SampleStore()));
}

// Error is the text that ErrorOf must give, with "(no error)" standing for a write that succeeds.
struct TDeviceCase {
    std::string Name;
    unsigned Minor; // of the memory devices: 3 swallows everything, 7 is always full
    std::string Error;
};

void PrintTo(const TDeviceCase& Case, std::ostream* Out) { *Out << Case.Name; }

class DeviceTarget : public ::testing::TestWithParam<TDeviceCase> {};

TEST_P(DeviceTarget, IsWrittenToAndStaysADevice) {
    TTempDir Dir;
    const std::string Path = Dir.File(GetParam().Name);
    const dev_t Device = makedev(1, GetParam().Minor);
    // Making device nodes needs privileges that an ordinary user or a container may lack, so a
    // refusal skips the test.
    if (mknod(Path.c_str(), S_IFCHR | 0666, Device) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    // A node can be made and still not be usable, for instance on a file system mounted with
    // nodev. Opening it first keeps that case apart from an error of the writer.
    const int Probe = open(Path.c_str(), O_WRONLY);
    if (Probe < 0)
        GTEST_SKIP() << "device nodes cannot be opened here: " << std::strerror(errno);
    close(Probe);

    EXPECT_EQ(ErrorOf(SampleStore(), Path), GetParam().Error);
    struct stat Info {};
    // The node itself must survive: a regular file moved into its place would fail the type check,
    // and a different device the comparison of st_rdev.
    ASSERT_EQ(lstat(Path.c_str(), &Info), 0);
    EXPECT_TRUE(S_ISCHR(Info.st_mode));
    EXPECT_EQ(Info.st_rdev, Device);
    EXPECT_EQ(Dir.Names(), std::set<std::string>{GetParam().Name});
}

INSTANTIATE_TEST_SUITE_P(Nodes, DeviceTarget,
                         ::testing::Values(TDeviceCase{"null", 3, "(no error)"},
                                           TDeviceCase{"full", 7, "Stream write error"}),
                         [](const auto& Info) { return Info.param.Name; });

// A file system of 64 KiB mounted for one test, so that a full disk is real.
class TSmallDisk {
public:
    // Does not throw when mounting is impossible but leaves Mounted false and the cause in Reason.
    // The test has to check this itself, since GTEST_SKIP returns only from the function in which
    // it stands.
    explicit TSmallDisk(const std::string& Where) : Path(Where) {
        if (geteuid() != 0) {
            Reason = "mounting a small file system needs root";
            return;
        }
        fs::create_directory(Path);
        if (mount("tmpfs", Path.c_str(), "tmpfs", 0, "size=64k") != 0) {
            Reason = "cannot mount a tmpfs here: " + std::string(std::strerror(errno));
            return;
        }
        Mounted = true;
    }
    // MNT_DETACH takes the mount out of the tree at once, even if a file on it is still open.
    ~TSmallDisk() {
        if (Mounted)
            umount2(Path.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same path a second time.
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Mounted = false;
    std::string Reason;

private:
    std::string Path;
};

TEST(TargetFile, AFullDiskLeavesTheOldTargetAndNoTemporaryFile) {
    TTempDir Dir;
    const std::string DiskPath = Dir.File("klein");
    // Declared after Dir and so destroyed before it: the disk is unmounted by the time the
    // temporary folder goes.
    TSmallDisk Disk(DiskPath);
    if (!Disk.Mounted)
        GTEST_SKIP() << Disk.Reason;

    const std::string Path = DiskPath + "/ziel.kvx";
    const std::string Old = "the previous document";
    WriteBytes(Path, Old);
    TKVStore Store = SampleStore();
    // Large enough to be formatted in pieces by more than one thread.
    for (int Index = 0; Index < 40000; ++Index)
        Store.AddListItem(Store.ItemList[0]);
    // Makes sure that the document is more than four times as large as the disk, 262144 bytes
    // against 65536, so the write has to run out of space.
    ASSERT_GT(BuildTargetDocument(Store).size(), std::size_t(4) * 64 * 1024);

    EXPECT_EQ(ErrorOf(Store, Path), "Stream write error");
    EXPECT_EQ(ReadBytes(Path), Old);
    // Dir.Names() lists only the top folder, where the disk appears as "klein", so the disk's own
    // entries are collected here.
    std::set<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(DiskPath))
        Names.insert(Entry.path().filename().string());
    EXPECT_EQ(Names, std::set<std::string>{"ziel.kvx"});
}

#endif

} // namespace
} // namespace kvconv
