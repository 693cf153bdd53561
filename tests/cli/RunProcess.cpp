/*
 * Starts a program, waits for it to end and returns its exit code with everything it wrote to
 * standard output and standard error. Both streams go into temporary files instead of pipes, so a
 * child that writes a lot cannot block on a full pipe while the parent waits. The files are read
 * by path after the wait and then removed.
 */
#include "RunProcess.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
std::string ReadAll(const std::string& Path) {
    std::ifstream File(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}
} // namespace

TProcessResult RunProcess(const std::string& Program, const std::vector<std::string>& Arguments) {
    char OutPath[] = "/tmp/kvconv-cli-out-XXXXXX";
    char ErrPath[] = "/tmp/kvconv-cli-err-XXXXXX";
    const int OutFile = mkstemp(OutPath);
    const int ErrFile = mkstemp(ErrPath);
    if (OutFile < 0 || ErrFile < 0)
        throw std::runtime_error("cannot make capture files");

    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, OutFile, 1);
    posix_spawn_file_actions_adddup2(&Actions, ErrFile, 2);
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);

    std::vector<char*> Argv;
    std::string Name = Program;
    Argv.push_back(Name.data());
    // The argument array needs writable pointers, so it points into these copies, which must stay
    // unchanged until the spawn.
    std::vector<std::string> Copies = Arguments;
    for (std::string& Argument : Copies)
        Argv.push_back(Argument.data());
    Argv.push_back(nullptr);

    TProcessResult Result;
    pid_t Child = 0;
    if (posix_spawn(&Child, Program.c_str(), &Actions, nullptr, Argv.data(), environ) == 0) {
        int Status = 0;
        waitpid(Child, &Status, 0);
        // Death by a signal is reported as a shell does it: signal 9 gives 137. If the spawn
        // fails, the code stays -1.
        Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    }
    posix_spawn_file_actions_destroy(&Actions);
    close(OutFile);
    close(ErrFile);
    Result.Out = ReadAll(OutPath);
    Result.Err = ReadAll(ErrPath);
    std::remove(OutPath);
    std::remove(ErrPath);
    return Result;
}
