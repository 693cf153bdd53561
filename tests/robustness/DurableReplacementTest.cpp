// A replacement that survives a power cut: the new document reaches the disk
// before it takes the target's name, and the folder's new name is synced
// after the rename. A pipe is written in place and is never synced. Seen
// from outside, in the system calls that `strace` records.
#include "ChildProcess.h"
#include "SourceGenerator.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace kvconv::testing {
namespace {

struct Traced {
    ChildResult result;
    std::vector<std::string> calls; // "fsync(<path>)", "rename(<folder>)" in order
};

// Runs kvconv-cli under strace, keeping the syncs and renames with the paths
// of their descriptors.
Traced traced(const std::vector<std::string>& arguments, const std::string& log) {
    std::vector<std::string> all = {"-f",
                                    "-qq",
                                    "-y",
                                    "-e",
                                    "trace=fsync,fdatasync,syncfs,sync,rename,renameat,renameat2",
                                    "-o",
                                    log,
                                    KVCONV_CLI_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    Traced run;
    run.result = runChild("/usr/bin/strace", all);
    std::ifstream lines(log);
    const std::regex sync(R"(\b(fsync|fdatasync|syncfs|sync)\((\d+<([^>]*)>)?)");
    const std::regex rename(R"(\brename(at2?)?\(\d+<([^>]*)>)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch found;
        if (std::regex_search(line, found, sync))
            run.calls.push_back(found[1].str() + "(" + found[3].str() + ")");
        else if (std::regex_search(line, found, rename))
            run.calls.push_back("rename(" + found[2].str() + ")");
    }
    return run;
}

bool straceWorks() {
    return runChild("/usr/bin/strace", {"-qq", "-o", "/dev/null", "/bin/true"}).exitCode == 0;
}

TEST(DurableReplacement, TheFileIsSyncedBeforeTheRenameAndTheFolderAfter) {
    if (KVCONV_CLI_SANITIZED || !straceWorks())
        GTEST_SKIP() << "strace cannot trace here (not installed, or tracing is not allowed)";
    TempDir dir;
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    writeBytes(dir.file("quelle.kvf"), testsupport::generatedSignedFile(200, 3));
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "an existing target" : "a new target");
        if (existing)
            writeBytes(dir.file("ziel.kvx"), "alt");
        const Traced run =
            traced({dir.file("quelle.kvf"), dir.file("ziel.kvx")}, dir.file("spur.txt"));
        ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
        // The document's own file (unnamed while written, so its path may be
        // "#123 (deleted)" or the hidden name) is synced, then renamed, then the folder.
        ASSERT_EQ(run.calls.size(), 3u) << ::testing::PrintToString(run.calls);
        EXPECT_EQ(run.calls[0].rfind("fsync(" + folder + "/", 0), 0u) << run.calls[0];
        EXPECT_EQ(run.calls[1], "rename(" + folder + ")");
        EXPECT_EQ(run.calls[2], "fsync(" + folder + ")");
        std::filesystem::remove(dir.file("spur.txt"));
    }
}

TEST(DurableReplacement, APipeTargetIsNeverSynced) {
    if (KVCONV_CLI_SANITIZED || !straceWorks())
        GTEST_SKIP() << "strace cannot trace here (not installed, or tracing is not allowed)";
    TempDir dir;
    writeBytes(dir.file("quelle.kvf"), testsupport::generatedSignedFile(200, 3));
    // Standard output is the pipe to this test.
    const Traced run = traced({"-q", dir.file("quelle.kvf"), "-"}, dir.file("spur.txt"));
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_GT(run.result.out.size(), 200u * 30);
    EXPECT_TRUE(run.calls.empty()) << ::testing::PrintToString(run.calls);
}

} // namespace
} // namespace kvconv::testing
