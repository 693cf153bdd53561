// A conversion ended from outside at any moment, by Ctrl-C or by SIGKILL,
// leaves the target's folder holding the old target or the complete new one,
// and nothing else. The one exception: SIGKILL between naming the finished
// file and the rename, which no program can catch, leaves that complete file
// under its hidden name, and the next run removes it once it is quiet.
#include "SourceGenerator.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kvconv::testing {
namespace {

const std::string kOldTarget = "das vorige Ziel";

pid_t startConversion(const std::string& source, const std::string& target) {
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execl(KVCONV_CLI_PATH, KVCONV_CLI_PATH, source.c_str(), target.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

int waitFor(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Interrupt, AtAnyMomentLeavesTheOldOrTheWholeNewTargetAndNothingElse) {
    TempDir sources;
    TempDir targets;
    const std::string source = sources.file("gross.kvf");
    // Large enough for a run to last a while; the sanitizers slow it down enough with less.
    constexpr std::uint32_t kEntries = KVCONV_CLI_SANITIZED ? 40000 : 300000;
    writeBytes(source, testsupport::generatedSignedFile(kEntries, 50));
    const std::string target = targets.file("ziel.kvx");

    // The longest of three runs: on a busy machine one run may be much quicker
    // than the next, and then no kill would come after a run's end.
    std::chrono::steady_clock::duration duration{};
    for (int run = 0; run < 3; ++run) {
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(waitFor(startConversion(source, target)), 0);
        duration = std::max(duration, std::chrono::steady_clock::now() - started);
    }
    const std::string newTarget = readBytes(target);
    ASSERT_GT(newTarget.size(), std::size_t(kEntries) * 30);

    constexpr int kMoments = 20;
    int oldSeen = 0;
    int newSeen = 0;
    int killed = 0;
    int killedAtTheRename = 0;
    for (const int signal : {SIGKILL, SIGINT}) {
        for (int moment = 0; moment <= kMoments; ++moment) {
            writeBytes(target, kOldTarget);
            const pid_t child = startConversion(source, target);
            ASSERT_GT(child, 0);
            // From the start to a little past the usual end, so that some runs finish.
            std::this_thread::sleep_for(duration * moment * 3 / (2 * kMoments));
            kill(child, signal);
            const int exitCode = waitFor(child);
            if (exitCode == 128 + signal)
                ++killed;
            else
                EXPECT_EQ(exitCode, 0);
            const std::string hidden = ".ziel.kvx.kvconv-" + std::to_string(child) + "-0.tmp";
            if (exitCode == 128 + SIGKILL &&
                targets.names() == std::set<std::string>{"ziel.kvx", hidden} &&
                readBytes(targets.file(hidden)) == newTarget && readBytes(target) == kOldTarget) {
                ++killedAtTheRename;
                const auto quiet =
                    std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
                std::filesystem::last_write_time(targets.file(hidden), quiet);
                ASSERT_EQ(waitFor(startConversion(source, target)), 0);
                EXPECT_EQ(targets.names(), std::set<std::string>{"ziel.kvx"})
                    << "the next run removes what the killed one left";
                writeBytes(target, kOldTarget);
            }
            EXPECT_EQ(targets.names(), std::set<std::string>{"ziel.kvx"})
                << "signal " << signal << " at moment " << moment;
            const std::string found = readBytes(target);
            if (found == kOldTarget)
                ++oldSeen;
            else if (found == newTarget)
                ++newSeen;
            else
                ADD_FAILURE() << "a target of " << found.size() << " bytes after signal " << signal
                              << " at moment " << moment;
        }
    }
    std::printf("interrupted runs: %d killed (%d between naming and rename), %d left the old "
                "target, %d the new one\n",
                killed, killedAtTheRename, oldSeen, newSeen);
    EXPECT_GT(killed, 0);
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
}

} // namespace
} // namespace kvconv::testing
