// Failing files: a target that cannot be made or written, a source that cannot
// be read. Each ends with its error text and the cause the system gave, with
// the German line of help that names the file, leaves an existing target byte
// for byte as it was and leaves no temporary file behind.
#include "SmallDisk.h"
#include "SourceBuilder.h"
#include "SourceGenerator.h"
#include "TestFiles.h"
#include "base/ConversionError.h"
#include "kvconv/Conversion.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include <sched.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvconv::testing {
namespace {

using namespace kvconv::testsupport;

std::string smallSource() { return version1File(sampleContent()); }

// Large enough that its document (about 200 KiB) does not fit on the small disk.
std::string largeSource() { return generatedSignedFile(2000, 5); }

const std::string kOldTarget = "<kvx>das vorige Dokument</kvx>";

struct Outcome {
    std::optional<std::string> error;
    Messages messages;
    FileError fileError;
};

// The error as the error box shows it, when the conversion failed.
Outcome convert(const std::string& source, const std::string& target) {
    const ConversionOutcome converted = runConversion(source, target);
    Outcome outcome;
    if (converted.result == ConversionOutcome::Result::Failed)
        outcome.error = converted.errorText;
    outcome.messages = converted.messages;
    outcome.fileError = converted.fileError;
    return outcome;
}

// Root passes every check of rights. Files opened on this thread while one
// lives are checked as for a user without rights, since a file-system user
// other than root loses root's power over rights (only this thread's).
class AsNobody {
public:
    AsNobody() {
        setfsuid(kNobody);
        m_active = setfsuid(kNobody) == static_cast<int>(kNobody);
    }
    ~AsNobody() { setfsuid(0); }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

    bool active() const { return m_active; }

private:
    static constexpr uid_t kNobody = 65534;
    bool m_active = false;
};

// The line of help with PATH for the file's path; empty: none.
std::string expectedHelp(const char* help, const std::string& path) {
    std::string text = help;
    if (const std::size_t at = text.find("PATH"); at != std::string::npos)
        text.replace(at, 4, path);
    return text;
}

// A target folder that refuses the document in some way.
struct TargetCase {
    const char* name;
    // Prepares the folder (which holds kOldTarget as "out.kvx" unless the case
    // removes it) and returns the target path; an empty path skips with why.
    std::function<std::string(const std::string& folder, std::optional<SmallDisk>& disk,
                              std::string& why)>
        prepare;
    std::string sourceBytes;
    const char* error; // nullptr: "Cannot create file" with the target path
    FileError::Cause cause;
    const char* help;      // the German line, PATH for the target's path
    bool asNobody = false; // converted as a user without rights
};

void PrintTo(const TargetCase& testCase, std::ostream* out) { *out << testCase.name; }

class TargetFault : public ::testing::TestWithParam<TargetCase> {};

TEST_P(TargetFault, EndsWithTheErrorAndLeavesTheFolderAsItWas) {
    const TargetCase& testCase = GetParam();
    TempDir scratch;
    const std::string source = scratch.file("in.kvf");
    writeBytes(source, testCase.sourceBytes);
    const std::string folder = scratch.file("target");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);

    std::optional<SmallDisk> disk;
    std::string why;
    const std::string target = testCase.prepare(folder, disk, why);
    if (target.empty())
        GTEST_SKIP() << why;
    struct stat existing {};
    const bool hadTarget = stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    auto namesOf = [&] {
        std::set<std::string> names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
            names.insert(entry.path().filename().string());
        return names;
    };
    const auto namesBefore = namesOf();

    std::optional<AsNobody> nobody;
    if (testCase.asNobody && geteuid() == 0 && !nobody.emplace().active())
        GTEST_SKIP() << "cannot take another file-system user";
    const Outcome outcome = convert(source, target);
    nobody.reset();
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(*outcome.error, errorBoxText(testCase.error ? std::string(testCase.error)
                                                          : cannotCreateFileText(target)));
    EXPECT_TRUE(outcome.fileError.isTargets());
    EXPECT_EQ(outcome.fileError.step,
              testCase.error ? FileError::Step::WriteTarget : FileError::Step::CreateTarget);
    EXPECT_EQ(outcome.fileError.cause, testCase.cause);
    EXPECT_EQ(outcome.fileError.path, target);
    EXPECT_EQ(fileErrorHelpText(outcome.fileError), expectedHelp(testCase.help, target));
    EXPECT_TRUE(outcome.messages.empty()) << "no completion message";
    if (hadTarget) {
        EXPECT_EQ(readBytes(target), kOldTarget);
    }
    EXPECT_EQ(namesOf(), namesBefore) << "nothing made, nothing left behind";
}

std::string withOldTarget(const std::string& folder) {
    const std::string target = folder + "/out.kvx";
    writeBytes(target, kOldTarget);
    return target;
}

INSTANTIATE_TEST_SUITE_P(
    Files, TargetFault,
    ::testing::Values(
        TargetCase{"MissingFolder",
                   [](const std::string& folder, std::optional<SmallDisk>&, std::string&) {
                       return folder + "/fehlt/out.kvx";
                   },
                   smallSource(), nullptr, FileError::Cause::Vanished,
                   "Den Ordner f\xC3\xBCr \"PATH\" gibt es nicht (mehr): ein Ziel in "
                   "einem vorhandenen Ordner w\xC3\xA4hlen."},
        TargetCase{"TargetIsAFolder",
                   [](const std::string& folder, std::optional<SmallDisk>&, std::string&) {
                       mkdir((folder + "/out.kvx").c_str(), 0755);
                       return folder + "/out.kvx";
                   },
                   // "Cannot create file" names it, and the system says no more.
                   smallSource(), nullptr, FileError::Cause::Unknown, ""},
        TargetCase{"NameTooLong",
                   [](const std::string& folder, std::optional<SmallDisk>&, std::string&) {
                       return folder + "/" + std::string(300, 'n') + ".kvx";
                   },
                   smallSource(), nullptr, FileError::Cause::NameTooLong,
                   "Der Name \"PATH\" ist zu lang f\xC3\xBCr das Dateisystem: "
                   "einen k\xC3\xBCrzeren Namen oder Pfad w\xC3\xA4hlen."},
        TargetCase{"NoRights",
                   [](const std::string& folder, std::optional<SmallDisk>&, std::string&) {
                       const std::string target = withOldTarget(folder);
                       chmod(folder.c_str(), 0555);
                       return target;
                   },
                   smallSource(), nullptr, FileError::Cause::NoPermission,
                   "Keine Schreibrechte f\xC3\xBCr \"PATH\": ein Ziel in einem "
                   "eigenen Ordner w\xC3\xA4hlen.",
                   true},
        TargetCase{"ReadOnlyFileSystem",
                   [](const std::string& folder, std::optional<SmallDisk>& disk,
                      std::string& why) -> std::string {
                       disk.emplace(folder, 1 << 20);
                       if (!disk->ready()) {
                           why = disk->why();
                           return {};
                       }
                       const std::string target = withOldTarget(folder);
                       if (!disk->makeReadOnly()) {
                           why = "cannot remount the tmpfs read-only";
                           return {};
                       }
                       return target;
                   },
                   smallSource(), nullptr, FileError::Cause::ReadOnly,
                   "Der Datentr\xC3\xA4ger f\xC3\xBCr \"PATH\" ist "
                   "schreibgesch\xC3\xBCtzt: ein Ziel auf einem beschreibbaren "
                   "Datentr\xC3\xA4ger w\xC3\xA4hlen."},
        TargetCase{"DiskFull",
                   [](const std::string& folder, std::optional<SmallDisk>& disk,
                      std::string& why) -> std::string {
                       disk.emplace(folder, 64 * 1024);
                       if (!disk->ready()) {
                           why = disk->why();
                           return {};
                       }
                       return withOldTarget(folder);
                   },
                   largeSource(), kTextStreamWriteError, FileError::Cause::NoSpace,
                   "Kein Platz mehr f\xC3\xBCr \"PATH\": der Datentr\xC3\xA4ger ist "
                   "voll oder das Kontingent ersch\xC3\xB6pft. Platz schaffen oder "
                   "ein Ziel auf einem anderen Datentr\xC3\xA4ger w\xC3\xA4hlen."}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return info.param.name; });

// The timesheet reaches the target through cairo's write function: a full
// disk ends it with the write error as it ends every format, cairo writes
// nothing more, and the old target stays.
TEST(TimesheetFault, ADiskFullEndsWithTheWriteErrorAndLeavesTheTarget) {
    TempDir scratch;
    const std::string source = scratch.file("in.kvf");
    writeBytes(source, largeSource()); // a timesheet of about 440 KB
    const std::string folder = scratch.file("target");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    SmallDisk disk(folder, std::size_t{64} * 1024);
    if (!disk.ready())
        GTEST_SKIP() << disk.why();
    const std::string target = withOldTarget(folder);
    DocumentOptions options;
    options.format = findDocumentFormat("pdf");
    ASSERT_NE(options.format, nullptr);
    const ConversionOutcome outcome = runConversion(source, target, options);
    EXPECT_EQ(outcome.result, ConversionOutcome::Result::Failed);
    EXPECT_EQ(outcome.errorText, errorBoxText(kTextStreamWriteError));
    EXPECT_EQ(readBytes(target), kOldTarget);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"out.kvx"});
}

// A source that cannot be read: nothing is written and the old target stays.
struct SourceCase {
    const char* name;
    // Returns the source path; an empty path skips with why.
    std::function<std::string(const TempDir& scratch, std::string& why)> prepare;
    bool openFails; // otherwise reading fails
    FileError::Cause cause;
    const char* help; // the German line, PATH for the source's path
    bool asNobody = false;
};

void PrintTo(const SourceCase& testCase, std::ostream* out) { *out << testCase.name; }

class SourceFault : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceFault, EndsWithTheErrorAndWritesNothing) {
    const SourceCase& testCase = GetParam();
    TempDir scratch;
    std::string why;
    const std::string source = testCase.prepare(scratch, why);
    if (source.empty())
        GTEST_SKIP() << why;
    const std::string target = scratch.file("out.kvx");
    writeBytes(target, kOldTarget);
    const auto namesBefore = scratch.names();

    std::optional<AsNobody> nobody;
    if (testCase.asNobody && geteuid() == 0 && !nobody.emplace().active())
        GTEST_SKIP() << "cannot take another file-system user";
    const Outcome outcome = convert(source, target);
    nobody.reset();
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(*outcome.error,
              errorBoxText(testCase.openFails ? cannotOpenFileText(source) : kTextStreamReadError));
    EXPECT_EQ(outcome.fileError.step,
              testCase.openFails ? FileError::Step::OpenSource : FileError::Step::ReadSource);
    EXPECT_EQ(outcome.fileError.cause, testCase.cause);
    EXPECT_EQ(outcome.fileError.path, source);
    EXPECT_EQ(fileErrorHelpText(outcome.fileError), expectedHelp(testCase.help, source));
    EXPECT_TRUE(outcome.messages.empty());
    EXPECT_EQ(readBytes(target), kOldTarget);
    EXPECT_EQ(scratch.names(), namesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SourceFault,
    ::testing::Values(SourceCase{"Vanished",
                                 [](const TempDir& scratch, std::string&) {
                                     const std::string source = scratch.file("weg.kvf");
                                     writeBytes(source, smallSource());
                                     std::remove(source.c_str());
                                     return source;
                                 },
                                 true, FileError::Cause::Vanished,
                                 "Die Datei \"PATH\" gibt es nicht (mehr): wurde sie verschoben, "
                                 "umbenannt oder gel\xC3\xB6scht?"},
                      SourceCase{"AFolder",
                                 [](const TempDir& scratch, std::string&) {
                                     const std::string source = scratch.file("ordner.kvf");
                                     mkdir(source.c_str(), 0755);
                                     return source;
                                 },
                                 true, FileError::Cause::Unknown, ""},
                      SourceCase{"Unreadable",
                                 [](const TempDir& scratch, std::string&) {
                                     const std::string source = scratch.file("gesperrt.kvf");
                                     writeBytes(source, smallSource());
                                     chmod(source.c_str(), 0);
                                     return source;
                                 },
                                 true, FileError::Cause::NoPermission,
                                 "Keine Leserechte f\xC3\xBCr \"PATH\": den Besitzer der Datei um "
                                 "Leserechte bitten oder eine lesbare Kopie w\xC3\xA4hlen.",
                                 true},
                      // Opens like a file, but reading its first page fails with an I/O error.
                      SourceCase{"ReadError",
                                 [](const TempDir&, std::string& why) -> std::string {
                                     if (access("/proc/self/mem", R_OK) == 0)
                                         return "/proc/self/mem";
                                     why = "no /proc/self/mem to read from";
                                     return {};
                                 },
                                 false, FileError::Cause::Unknown,
                                 "Beim Lesen aus \"PATH\" meldete das System einen Fehler."}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

} // namespace
} // namespace kvconv::testing
