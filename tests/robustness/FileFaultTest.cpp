// Failing files: a target that cannot be made or written, a source that cannot
// be read. Each ends with its error text, leaves an existing target byte for
// byte as it was and leaves no temporary file behind.
#include "Conversion.h"
#include "KVError.h"
#include "SourceBuilder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvconv::testing {
namespace {

using namespace kvconv::testsupport;

// A small tmpfs over a folder, in a mount namespace of this test process alone,
// so that nothing stays mounted whatever becomes of the process. Only root may
// mount; elsewhere Why() says why not.
class TSmallDisk {
public:
    TSmallDisk(const std::string& Folder, std::size_t Bytes) : Folder(Folder) {
        if (geteuid() != 0) {
            Reason = "mounting a small file system needs root";
            return;
        }
        static const bool Private = unshare(CLONE_NEWNS) == 0 &&
                                    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        const std::string Options = "size=" + std::to_string(Bytes) + ",mode=0755";
        if (!Private || mount("tmpfs", Folder.c_str(), "tmpfs", 0, Options.c_str()) != 0) {
            Reason = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return;
        }
        Mounted = true;
    }
    ~TSmallDisk() {
        if (Mounted)
            umount2(Folder.c_str(), MNT_DETACH);
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Ready() const { return Mounted; }
    const std::string& Why() const { return Reason; }
    bool MakeReadOnly() {
        return mount(nullptr, Folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string Folder;
    std::string Reason;
    bool Mounted = false;
};

std::string SmallSource() { return Version1File(SampleContent()); }

// Large enough that its document does not fit on the small disk.
std::string LargeSource() {
    TVersion1Content Content;
    for (int Index = 0; Index < 2000; ++Index)
        Content.Entries.push_back(
            {38000.25 + Index, 38000.5 + Index, 0, "ein Kommentar, der Platz braucht", {}, {}});
    return Version1File(Content);
}

const std::string KOldTarget = "<kvx>das vorige Dokument</kvx>";

struct TOutcome {
    std::optional<std::string> Error;
    TMessages Messages;
};

TOutcome Convert(const std::string& Source, const std::string& Target) {
    TOutcome Outcome;
    TKVStore Store;
    TRecordingNotifier Notifier;
    try {
        RunConversion(Store, Notifier, Source, Target);
    } catch (const TKVError& Error) {
        Outcome.Error = Error.what();
    }
    Outcome.Messages = Notifier.Messages;
    return Outcome;
}

// A target folder that refuses the document in some way.
struct TTargetCase {
    const char* Name;
    // Prepares the folder (which holds KOldTarget as "out.kvx" unless the case
    // removes it) and returns the target path; an empty path skips with Why.
    std::function<std::string(const std::string& Folder, std::optional<TSmallDisk>& Disk,
                              std::string& Why)>
        Prepare;
    std::string SourceBytes;
    const char* Error; // nullptr: "Cannot create file" with the target path
};

void PrintTo(const TTargetCase& Case, std::ostream* Out) { *Out << Case.Name; }

class TargetFault : public ::testing::TestWithParam<TTargetCase> {};

TEST_P(TargetFault, EndsWithTheErrorAndLeavesTheFolderAsItWas) {
    const TTargetCase& Case = GetParam();
    TTempDir Scratch;
    const std::string Source = Scratch.File("in.kvf");
    WriteBytes(Source, Case.SourceBytes);
    const std::string Folder = Scratch.File("target");
    ASSERT_EQ(mkdir(Folder.c_str(), 0755), 0);

    std::optional<TSmallDisk> Disk;
    std::string Why;
    const std::string Target = Case.Prepare(Folder, Disk, Why);
    if (Target.empty())
        GTEST_SKIP() << Why;
    struct stat Existing {};
    const bool HadTarget = stat(Target.c_str(), &Existing) == 0 && S_ISREG(Existing.st_mode);
    auto NamesOf = [&] {
        std::set<std::string> Names;
        std::error_code Ignored;
        for (const auto& Entry : std::filesystem::directory_iterator(Folder, Ignored))
            Names.insert(Entry.path().filename().string());
        return Names;
    };
    const auto NamesBefore = NamesOf();

    const TOutcome Outcome = Convert(Source, Target);
    ASSERT_TRUE(Outcome.Error.has_value());
    EXPECT_EQ(*Outcome.Error, Case.Error ? std::string(Case.Error) : CannotCreateFileText(Target));
    EXPECT_TRUE(Outcome.Messages.empty()) << "no completion message";
    if (HadTarget) {
        EXPECT_EQ(ReadBytes(Target), KOldTarget);
    }
    EXPECT_EQ(NamesOf(), NamesBefore) << "nothing made, nothing left behind";
}

std::string WithOldTarget(const std::string& Folder) {
    const std::string Target = Folder + "/out.kvx";
    WriteBytes(Target, KOldTarget);
    return Target;
}

INSTANTIATE_TEST_SUITE_P(
    Files, TargetFault,
    ::testing::Values(TTargetCase{"MissingFolder",
                                  [](const std::string& Folder, std::optional<TSmallDisk>&,
                                     std::string&) { return Folder + "/fehlt/out.kvx"; },
                                  SmallSource(), nullptr},
                      TTargetCase{
                          "TargetIsAFolder",
                          [](const std::string& Folder, std::optional<TSmallDisk>&, std::string&) {
                              mkdir((Folder + "/out.kvx").c_str(), 0755);
                              return Folder + "/out.kvx";
                          },
                          SmallSource(), nullptr},
                      TTargetCase{"ReadOnlyFolder",
                                  [](const std::string& Folder, std::optional<TSmallDisk>& Disk,
                                     std::string& Why) -> std::string {
                                      if (geteuid() != 0) {
                                          const std::string Target = WithOldTarget(Folder);
                                          chmod(Folder.c_str(), 0555);
                                          return Target;
                                      }
                                      // Root writes into any folder whatever its rights; a
                                      // read-only file system stops it.
                                      Disk.emplace(Folder, 1 << 20);
                                      if (!Disk->Ready()) {
                                          Why = Disk->Why();
                                          return {};
                                      }
                                      const std::string Target = WithOldTarget(Folder);
                                      if (!Disk->MakeReadOnly()) {
                                          Why = "cannot remount the tmpfs read-only";
                                          return {};
                                      }
                                      return Target;
                                  },
                                  SmallSource(), nullptr},
                      TTargetCase{"DiskFull",
                                  [](const std::string& Folder, std::optional<TSmallDisk>& Disk,
                                     std::string& Why) -> std::string {
                                      Disk.emplace(Folder, 64 * 1024);
                                      if (!Disk->Ready()) {
                                          Why = Disk->Why();
                                          return {};
                                      }
                                      return WithOldTarget(Folder);
                                  },
                                  LargeSource(), KTextStreamWriteError}),
    [](const ::testing::TestParamInfo<TTargetCase>& Info) { return Info.param.Name; });

// A source that cannot be read: nothing is written and the old target stays.
struct TSourceCase {
    const char* Name;
    // Returns the source path; an empty path skips with Why.
    std::function<std::string(const TTempDir& Scratch, std::string& Why)> Prepare;
    bool OpenFails; // otherwise reading fails
};

void PrintTo(const TSourceCase& Case, std::ostream* Out) { *Out << Case.Name; }

class SourceFault : public ::testing::TestWithParam<TSourceCase> {};

TEST_P(SourceFault, EndsWithTheErrorAndWritesNothing) {
    const TSourceCase& Case = GetParam();
    TTempDir Scratch;
    std::string Why;
    const std::string Source = Case.Prepare(Scratch, Why);
    if (Source.empty())
        GTEST_SKIP() << Why;
    const std::string Target = Scratch.File("out.kvx");
    WriteBytes(Target, KOldTarget);
    const auto NamesBefore = Scratch.Names();

    const TOutcome Outcome = Convert(Source, Target);
    ASSERT_TRUE(Outcome.Error.has_value());
    EXPECT_EQ(*Outcome.Error, Case.OpenFails ? CannotOpenFileText(Source) : KTextStreamReadError);
    EXPECT_TRUE(Outcome.Messages.empty());
    EXPECT_EQ(ReadBytes(Target), KOldTarget);
    EXPECT_EQ(Scratch.Names(), NamesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SourceFault,
    ::testing::Values(TSourceCase{"Vanished",
                                  [](const TTempDir& Scratch, std::string&) {
                                      const std::string Source = Scratch.File("weg.kvf");
                                      WriteBytes(Source, SmallSource());
                                      std::remove(Source.c_str());
                                      return Source;
                                  },
                                  true},
                      TSourceCase{"AFolder",
                                  [](const TTempDir& Scratch, std::string&) {
                                      const std::string Source = Scratch.File("ordner.kvf");
                                      mkdir(Source.c_str(), 0755);
                                      return Source;
                                  },
                                  true},
                      TSourceCase{"Unreadable",
                                  [](const TTempDir& Scratch, std::string& Why) -> std::string {
                                      if (geteuid() != 0) {
                                          const std::string Source = Scratch.File("gesperrt.kvf");
                                          WriteBytes(Source, SmallSource());
                                          chmod(Source.c_str(), 0);
                                          return Source;
                                      }
                                      Why = "root reads every file whatever its rights";
                                      return {};
                                  },
                                  true},
                      // Opens like a file, but reading its first page fails with an I/O error.
                      TSourceCase{"ReadError",
                                  [](const TTempDir&, std::string& Why) -> std::string {
                                      if (access("/proc/self/mem", R_OK) == 0)
                                          return "/proc/self/mem";
                                      Why = "no /proc/self/mem to read from";
                                      return {};
                                  },
                                  false}),
    [](const ::testing::TestParamInfo<TSourceCase>& Info) { return Info.param.Name; });

} // namespace
} // namespace kvconv::testing
