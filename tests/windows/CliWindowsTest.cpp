// kvconv-cli started the Windows way: a wide command line in, UTF-8 bytes out.
#include "WideTempDir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string KEmptyDocument = "<kvx version=\"1.0\">\r\n<data>\r\n</data>\r\n</kvx>";

std::string Utf8(const std::wstring& Text) {
    const int Length = static_cast<int>(Text.size());
    const int Count =
        WideCharToMultiByte(CP_UTF8, 0, Text.data(), Length, nullptr, 0, nullptr, nullptr);
    std::string Bytes(static_cast<std::size_t>(Count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.data(), Length, Bytes.data(), Count, nullptr, nullptr);
    return Bytes;
}

std::wstring Wide(const std::string& Text) {
    const int Length = static_cast<int>(Text.size());
    const int Count = MultiByteToWideChar(CP_UTF8, 0, Text.data(), Length, nullptr, 0);
    std::wstring Result(static_cast<std::size_t>(Count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Text.data(), Length, Result.data(), Count);
    return Result;
}

// Quotes one argument so that CommandLineToArgvW gives it back unchanged.
std::wstring Quote(const std::wstring& Argument) {
    std::wstring Quoted = L"\"";
    std::size_t Backslashes = 0;
    for (const wchar_t Char : Argument) {
        if (Char == L'\\') {
            ++Backslashes;
            continue;
        }
        Quoted.append(Char == L'"' ? 2 * Backslashes + 1 : Backslashes, L'\\');
        Backslashes = 0;
        Quoted += Char;
    }
    Quoted.append(2 * Backslashes, L'\\');
    return Quoted + L"\"";
}

std::string ReadFile(const fs::path& File) {
    std::ifstream Stream(File, std::ios::binary);
    return {std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>()};
}

struct TRun {
    DWORD ExitCode = 0;
    std::string Out;
    std::string Err;
};

class WindowsCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(Dir.empty()) << "no scratch folder"; }

    // Standard output and error go to files, as in a script that redirects them.
    TRun Run(const std::vector<std::wstring>& Arguments) const {
        const std::wstring Program = Wide(KVCONV_CLI_PATH);
        std::wstring CommandLine = Quote(Program);
        for (const std::wstring& Argument : Arguments)
            CommandLine += L" " + Quote(Argument);

        SECURITY_ATTRIBUTES Inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const fs::path OutPath = Dir / L"stdout.txt";
        const fs::path ErrPath = Dir / L"stderr.txt";
        const HANDLE Out = CreateFileW(OutPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &Inherit,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        const HANDLE Err = CreateFileW(ErrPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &Inherit,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW Startup{};
        Startup.cb = sizeof Startup;
        Startup.dwFlags = STARTF_USESTDHANDLES;
        Startup.hStdInput = INVALID_HANDLE_VALUE;
        Startup.hStdOutput = Out;
        Startup.hStdError = Err;
        PROCESS_INFORMATION Process{};
        TRun Result;
        Result.ExitCode = 999;
        if (CreateProcessW(Program.c_str(), CommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           nullptr, &Startup, &Process)) {
            WaitForSingleObject(Process.hProcess, INFINITE);
            GetExitCodeProcess(Process.hProcess, &Result.ExitCode);
            CloseHandle(Process.hThread);
            CloseHandle(Process.hProcess);
        }
        CloseHandle(Out);
        CloseHandle(Err);
        Result.Out = ReadFile(OutPath);
        Result.Err = ReadFile(ErrPath);
        DeleteFileW(OutPath.c_str());
        DeleteFileW(ErrPath.c_str());
        return Result;
    }

    kvconv::testing::TWideTempDir Scratch{L"kvconv-cli-win-"};
    const fs::path Dir = Scratch.Path();
};

TEST_F(WindowsCli, WidePathsReachTheEngineAndComeBackAsUtf8) {
    const std::wstring Folder = L"\u00DCberstunden \u0391\u03B8\u03AE\u03BD\u03B1";
    ASSERT_TRUE(CreateDirectoryW((Dir / Folder).c_str(), nullptr));
    const std::wstring Source = (Dir / Folder / L"Woche \u00E4.kvf").wstring();
    const std::wstring Target = (Dir / Folder / L"Woche \u00E4.kvx").wstring();
    const std::wstring Missing = (Dir / Folder / L"fehlt \u03A9.kvf").wstring();
    std::ofstream(fs::path(Source), std::ios::binary) << std::string("\x03kvf\x01\x00", 6);

    const struct {
        std::vector<std::wstring> Arguments;
        DWORD ExitCode;
        std::string Out;
        std::string Err;
    } Cases[] = {
        {{Source, Target}, 0, "Konvertierung fertig\n", ""},
        {{Missing, Target}, 2, "", "Cannot open file " + Utf8(Missing) + ".\n"},
        {{L"--", Source, Dir.wstring() + L"\\kein\\\u00FC.kvx"},
         2,
         "",
         "Cannot create file " + Utf8(Dir.wstring() + L"\\kein\\\u00FC.kvx") + ".\n"},
        {{L"--\u00FC"}, 64, "", ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Utf8(Case.Arguments.front()));
        const TRun Result = Run(Case.Arguments);
        EXPECT_EQ(Result.ExitCode, Case.ExitCode);
        EXPECT_EQ(Result.Out, Case.Out);
        if (Case.ExitCode == 64)
            EXPECT_EQ(Result.Err.rfind("Unbekannte Option: --\xC3\xBC\n\n", 0), 0u) << Result.Err;
        else
            EXPECT_EQ(Result.Err, Case.Err);
    }
    EXPECT_EQ(ReadFile(fs::path(Target)), KEmptyDocument);
}

} // namespace
