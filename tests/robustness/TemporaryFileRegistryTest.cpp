// Where the file system has no unnamed files, every conversion of a batch
// writes into a hidden file of its own; a signal that ends the batch removes
// every one of them, however many threads write at once, and a file whose
// name could not be listed for the handler is not made at all.
#include "SourceGenerator.h"
#include "TestFiles.h"
#include "kvconv/BatchConversion.h"
#include "saving/TargetFile.h"
#include "saving/TemporaryFiles.h"
#include "system/Parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace kvconv::testing {
namespace {

extern "C" void removeAndEnd(int signal) {
    removeTemporaryFiles();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

int statusOf(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// More hidden files at once than the handler's former eight slots, each on a
// thread of its own: the handler removes all of them, and once it has run no
// further file is made.
TEST(TemporaryFileRegistry, RemovesEveryHiddenFileOfManyThreadsAndMakesNoneAfterwards) {
    TempDir dir;
    constexpr int kThreads = 40;
    for (int index = 0; index < kThreads; ++index)
        writeBytes(dir.file("ziel" + std::to_string(index) + ".kvx"), "alt");
    const pid_t child = fork();
    if (child == 0) {
        tuneEngine(&EngineTuning::unnamedTemporaryFiles, false);
        std::mutex lock;
        std::condition_variable changed;
        int open = 0;
        bool release = false;
        std::vector<std::thread> threads;
        for (int index = 0; index < kThreads; ++index) {
            threads.emplace_back([&, index] {
                TargetFile file(dir.file("ziel" + std::to_string(index) + ".kvx"));
                file.write("halb", 4);
                std::unique_lock<std::mutex> guard(lock);
                ++open;
                changed.notify_all();
                changed.wait(guard, [&] { return release; });
            });
        }
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return open == kThreads; });
        }
        // Every file was made and listed: 40 hidden files beside 40 targets.
        if (dir.names().size() != std::size_t{2} * kThreads || temporaryFilePlaces() < kThreads)
            _exit(3);
        removeTemporaryFiles();
        bool madeAfterwards = false;
        try {
            TargetFile late(dir.file("spaet.kvx"));
            madeAfterwards = true;
        } catch (const std::exception&) {
        }
        _exit(madeAfterwards ? 4 : 0);
    }
    ASSERT_GT(child, 0);
    EXPECT_EQ(statusOf(child), 0) << "3: not every file was made or listed; 4: a file was made "
                                     "after the handler ran";
    std::set<std::string> expected;
    for (int index = 0; index < kThreads; ++index)
        expected.insert("ziel" + std::to_string(index) + ".kvx");
    EXPECT_EQ(dir.names(), expected);
    for (const std::string& name : expected)
        EXPECT_EQ(readBytes(dir.file(name)), "alt") << name;
}

// A batch of sixteen sources on sixteen threads, ended by SIGINT at moments
// from its start to past its end: each target is either absent or the whole
// document, and no hidden file is left.
TEST(TemporaryFileRegistry, ABatchOnSixteenThreadsEndedBySignalLeavesNoHiddenFile) {
    constexpr int kSources = 16;
    constexpr std::uint32_t kEntries = KVCONV_CLI_SANITIZED ? 5000 : 40000;
    TempDir sources;
    std::vector<std::string> paths;
    for (int index = 0; index < kSources; ++index) {
        paths.push_back(sources.file("quelle" + std::to_string(index) + ".kvf"));
        writeBytes(paths.back(), testsupport::generatedSignedFile(kEntries + index, 20));
    }
    const auto runBatch = [&](const std::string& folder) {
        overrideProcessorCount(kSources);
        tuneEngine(&EngineTuning::unnamedTemporaryFiles, false);
        std::signal(SIGINT, removeAndEnd);
        const BatchOutcome outcome = runConversionsIntoFolder(folder, paths, DocumentOptions{});
        _exit(outcome.result == ConversionOutcome::Result::Written ? 0 : 5);
    };
    TempDir complete;
    const auto started = std::chrono::steady_clock::now();
    const pid_t whole = fork();
    if (whole == 0)
        runBatch(complete.path().string());
    ASSERT_EQ(statusOf(whole), 0);
    const auto duration = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(complete.names().size(), std::size_t(kSources));

    constexpr int kMoments = 24;
    int ended = 0;
    int leftPartly = 0;
    for (int moment = 0; moment <= kMoments; ++moment) {
        TempDir targets;
        const pid_t child = fork();
        if (child == 0)
            runBatch(targets.path().string());
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(duration * moment * 5 / (4 * kMoments));
        kill(child, SIGINT);
        const int status = statusOf(child);
        if (status == 128 + SIGINT)
            ++ended;
        else
            EXPECT_EQ(status, 0) << "moment " << moment;
        const std::set<std::string> names = targets.names();
        for (const std::string& name : names) {
            EXPECT_NE(name[0], '.') << "a hidden file left at moment " << moment;
            EXPECT_TRUE(readBytes(targets.file(name)) == readBytes(complete.file(name)))
                << name << " at moment " << moment;
        }
        if (!names.empty() && names.size() < std::size_t(kSources))
            ++leftPartly;
    }
    std::printf("batch ended by SIGINT in %d of %d runs, %d with some documents written\n", ended,
                kMoments + 1, leftPartly);
    EXPECT_GT(ended, 0);
}

} // namespace
} // namespace kvconv::testing
