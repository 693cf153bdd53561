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
std::string ReadAndRemove(const char* Path) {
    std::string Text;
    {
        std::ifstream File(Path, std::ios::binary);
        Text.assign(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    }
    std::remove(Path);
    return Text;
}
} // namespace

TChildResult RunChild(const std::string& Program, const std::vector<std::string>& Arguments,
                      std::uint64_t AddressSpaceCap) {
    char OutPath[] = "/tmp/kvconv-child-out-XXXXXX";
    char ErrPath[] = "/tmp/kvconv-child-err-XXXXXX";
    const int OutFile = mkstemp(OutPath);
    const int ErrFile = mkstemp(ErrPath);
    if (OutFile < 0 || ErrFile < 0)
        throw std::runtime_error("cannot make capture files");

    std::vector<std::string> Copies{Program};
    Copies.insert(Copies.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> Argv;
    for (std::string& Argument : Copies)
        Argv.push_back(Argument.data());
    Argv.push_back(nullptr);

    const pid_t Child = fork();
    if (Child == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (AddressSpaceCap != 0) {
            const rlimit Cap{AddressSpaceCap, AddressSpaceCap};
            setrlimit(RLIMIT_AS, &Cap);
        }
        const int Null = open("/dev/null", O_RDONLY);
        dup2(Null, 0);
        dup2(OutFile, 1);
        dup2(ErrFile, 2);
        execv(Program.c_str(), Argv.data());
        _exit(127);
    }
    TChildResult Result;
    int Status = 0;
    if (Child > 0 && waitpid(Child, &Status, 0) == Child)
        Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    close(OutFile);
    close(ErrFile);
    Result.Out = ReadAndRemove(OutPath);
    Result.Err = ReadAndRemove(ErrPath);
    return Result;
}

} // namespace kvconv::testing
