/*
 * Forks and runs a program with its output and error streams sent to two temporary files, waits
 * for it to end, then reads both files back and deletes them. Because they are files and not
 * pipes, the child cannot block on a full pipe while the parent sits in waitpid.
 */
#include "ChildProcess.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kvconv::testing {

namespace {
std::string readAndRemove(const char* path) {
    std::string text;
    {
        std::ifstream file(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::remove(path);
    return text;
}
} // namespace

ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     std::uint64_t addressSpaceCap, const std::string& cgroupProcs) {
    char outPath[] = "/tmp/kvconv-child-out-XXXXXX";
    char errPath[] = "/tmp/kvconv-child-err-XXXXXX";
    const int outFile = mkstemp(outPath);
    const int errFile = mkstemp(errPath);
    if (outFile < 0 || errFile < 0)
        throw std::runtime_error("cannot make capture files");

    // Owns the strings argv points into, so it must not change or go away before execv.
    std::vector<std::string> copies{program};
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (!cgroupProcs.empty()) {
            // Writing "0" moves the writing process itself, so no pid has to be formatted here.
            const int procs = open(cgroupProcs.c_str(), O_WRONLY);
            if (procs < 0 || write(procs, "0", 1) != 1)
                _exit(125);
            close(procs);
        }
        if (addressSpaceCap != 0) {
            // Set after the fork, the limit binds only the child, and it survives execv.
            const rlimit cap{addressSpaceCap, addressSpaceCap};
            setrlimit(RLIMIT_AS, &cap);
        }
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(outFile, 1);
        dup2(errFile, 2);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; _exit skips the exit handlers and stdio buffers inherited
        // from the parent.
        _exit(127);
    }
    ChildResult result;
    int status = 0;
    // Signal 9 gives 137; if fork or waitpid fails, exitCode stays -1.
    if (child > 0 && waitpid(child, &status, 0) == child)
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    close(outFile);
    close(errFile);
    result.out = readAndRemove(outPath);
    result.err = readAndRemove(errPath);
    return result;
}

} // namespace kvconv::testing
