// kvconv-cli started the Windows way: a wide command line in, UTF-8 bytes out.
#include "WideTempDir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Starts the built converter as a child process and checks its exit code, the bytes on both output
// streams and the files it leaves. The tests write a source into the fixture's scratch folder,
// hand run() a list of wide arguments and compare the bytes that come back. run() quotes the
// arguments into one command line, waits for the child and removes its own stream files, so the
// later folder listings show just the source and what the program made. The workbook test also
// walks the archive's directory to compare its member names.
const std::string kEmptyDocument = "<kvx version=\"1.0\">\r\n<data>\r\n</data>\r\n</kvx>";

// The first call measures and the second fills. The explicit length keeps a terminating zero out
// of the result, and empty text gives an empty string because both calls return 0. One U+00DC
// becomes the two bytes C3 9C.
std::string utf8(const std::wstring& text) {
    const int length = static_cast<int>(text.size());
    const int count =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), count, nullptr, nullptr);
    return bytes;
}

// The reverse of utf8(), with the same measure-then-fill steps. run() needs it because
// KVCONV_CLI_PATH is a narrow string, taken here as UTF-8, while CreateProcessW wants UTF-16.
std::wstring wide(const std::string& text) {
    const int length = static_cast<int>(text.size());
    const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, result.data(), count);
    return result;
}

// Quotes one argument so that CommandLineToArgvW gives it back unchanged.
std::wstring quote(const std::wstring& argument) {
    // The quotes are added even when nothing seems to need them, so an empty argument or one with
    // spaces stays a single argument.
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t character : argument) {
        if (character == L'\\') {
            // A backslash is held back because its spelling depends on what follows: it is literal
            // before ordinary characters but escapes before a quote.
            ++backslashes;
            continue;
        }
        // With one backslash before a quote, 2 * 1 + 1 = 3 backslashes are written: two stand for
        // the literal one and the third escapes the quote. Before any other character the run is
        // copied as it is.
        quoted.append(character == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += character;
    }
    // A run at the end stands before the closing quote, so it is doubled; a folder path ending in
    // one backslash gets two. Otherwise the closing quote would be escaped and the next argument
    // would run into this one.
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

std::string readFile(const fs::path& file) {
    // Binary mode keeps "\r\n" as two bytes, which the comparison with kEmptyDocument needs. A
    // file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// What one child process left behind. Both streams are kept as raw bytes, so line endings and
// UTF-8 sequences are compared exactly as they were written.
struct RunResult {
    DWORD exitCode = 0;
    std::string out;
    std::string err;
};

class WindowsCli : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. With an empty m_dir the joined paths
    // would be relative and the files would land in the current folder.
    void SetUp() override { ASSERT_FALSE(m_dir.empty()) << "no scratch folder"; }

    // Standard output and error go to files, as in a script that redirects them.
    RunResult run(const std::vector<std::wstring>& arguments) const {
        // The program is named twice, as the module to start and as the first token of the command
        // line, since a program expects its own name in argv[0] and its arguments after it.
        const std::wstring program = wide(KVCONV_CLI_PATH);
        std::wstring commandLine = quote(program);
        for (const std::wstring& argument : arguments)
            commandLine += L" " + quote(argument);

        // TRUE marks the two file handles as inheritable. Together with the TRUE passed to
        // CreateProcessW, this is what lets the child write to them.
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const fs::path outPath = m_dir / L"stdout.txt";
        const fs::path errPath = m_dir / L"stderr.txt";
        // CREATE_ALWAYS empties an existing file, so no output of an earlier run can leak into
        // this result.
        const HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        const HANDLE err = CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // Without this flag the three handle fields below are ignored. Standard input gets an
        // invalid handle, so the child has nothing to read from it.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = INVALID_HANDLE_VALUE;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        RunResult result;
        // Stays in place if the process cannot be started, and differs from the codes 0, 2 and 64
        // that the tests expect, so a failed start cannot pass as a result.
        result.exitCode = 999;
        // The command line goes in through data() because CreateProcessW may write into that
        // buffer, so it must not be constant.
        if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           nullptr, &startup, &process)) {
            // The wait has to come first: before the child ends, its exit code reads as
            // STILL_ACTIVE and its output may be incomplete. There is no time limit, so a hanging
            // child hangs the test.
            WaitForSingleObject(process.hProcess, INFINITE);
            GetExitCodeProcess(process.hProcess, &result.exitCode);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        // Closed before the files are deleted: these handles were opened without
        // FILE_SHARE_DELETE, so DeleteFileW would fail while they are open.
        CloseHandle(out);
        CloseHandle(err);
        result.out = readFile(outPath);
        result.err = readFile(errPath);
        // Removed so that tests listing the folder do not find the two stream files among the
        // program's results.
        DeleteFileW(outPath.c_str());
        DeleteFileW(errPath.c_str());
        return result;
    }

    // Must stay declared before m_dir, which is initialised from it; members are built in
    // declaration order.
    kvconv::testing::WideTempDir m_scratch{L"kvconv-cli-win-"};
    const fs::path m_dir = m_scratch.path();
};

TEST_F(WindowsCli, WidePathsReachTheEngineAndComeBackAsUtf8) {
    // Mixes a Latin umlaut, Greek letters and a space, so one path tests both the encoding and the
    // quoting.
    const std::wstring folder = L"\u00DCberstunden \u0391\u03B8\u03AE\u03BD\u03B1";
    ASSERT_TRUE(CreateDirectoryW((m_dir / folder).c_str(), nullptr));
    const std::wstring source = (m_dir / folder / L"Woche \u00E4.kvf").wstring();
    const std::wstring target = (m_dir / folder / L"Woche \u00E4.kvx").wstring();
    const std::wstring missing = (m_dir / folder / L"fehlt \u03A9.kvf").wstring();
    // The length 6 is given because the last byte is zero and a plain literal would stop before
    // it. The temporary stream closes at the end of the statement, so the file is complete before
    // the child opens it.
    std::ofstream(fs::path(source), std::ios::binary) << std::string("\x03kvf\x01\x00", 6);

    // The cases run in order on the same files. The first one writes the target, the second fails
    // with that same target, the third puts "--" before its paths, and the last is an unknown
    // option with a letter outside ASCII.
    const struct {
        std::vector<std::wstring> arguments;
        DWORD exitCode;
        std::string out;
        std::string err;
    } cases[] = {
        {{source, target},
         0,
         "Konvertierung fertig: 0 Eintr\xC3\xA4ge als Kalvor-XML-Dokument nach " + utf8(target) +
             " geschrieben.\n",
         ""},
        {{missing, target},
         2,
         "",
         "Cannot open file " + utf8(missing) + ".\nDie Datei \"" + utf8(missing) +
             "\" gibt es nicht (mehr): wurde sie verschoben, umbenannt oder gel\xC3\xB6scht?\n"},
        {{L"--", source, m_dir.wstring() + L"\\kein\\\u00FC.kvx"},
         2,
         "",
         "Cannot create file " + utf8(m_dir.wstring() + L"\\kein\\\u00FC.kvx") +
             ".\nDen Ordner f\xC3\xBCr \"" + utf8(m_dir.wstring() + L"\\kein\\\u00FC.kvx") +
             "\" gibt es nicht (mehr): ein Ziel in einem vorhandenen Ordner w\xC3\xA4hlen.\n"},
        {{L"--\u00FC"}, 64, "", ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(utf8(testCase.arguments.front()));
        const RunResult result = run(testCase.arguments);
        EXPECT_EQ(result.exitCode, testCase.exitCode);
        EXPECT_EQ(result.out, testCase.out);
        // The rows with code 64 leave err empty in the table; their text is given here instead.
        if (testCase.exitCode == 64)
            EXPECT_EQ(result.err, "Unbekannte Option: --\xC3\xBC\nHilfe: kvconv-cli --help\n");
        else
            EXPECT_EQ(result.err, testCase.err);
    }
    // Read after all the cases, so it also shows that the failed run with the same target left the
    // finished document alone.
    EXPECT_EQ(readFile(fs::path(target)), kEmptyDocument);
}

// The workbook's parts by name, as a spreadsheet program finds them: through
// the central directory that the end record at the file's end points to, each
// entry pointing back at its member's local header. Empty when that chain
// breaks anywhere.
std::vector<std::string> zipMemberNames(const std::string& archive) {
    // Puts the low byte first: 34 12 gives 0x1234. The cast to unsigned char matters because a
    // plain char of 0x80 or more could be negative and would set all the higher bits.
    const auto read16 = [&archive](std::size_t at) -> std::size_t {
        return static_cast<unsigned char>(archive[at]) |
               static_cast<std::size_t>(static_cast<unsigned char>(archive[at + 1])) << 8;
    };
    const auto read32 = [&read16](std::size_t at) { return read16(at) | read16(at + 2) << 16; };
    // The size of an end record without an archive comment. The signature is looked for at exactly
    // this distance from the end, so an archive with a trailing comment gives an empty list.
    constexpr std::size_t kEndBytes = 22;
    constexpr std::size_t kDirectoryEntryBytes = 46;
    // The size is tested first because the subtraction after it would wrap around for a shorter
    // archive.
    if (archive.size() < kEndBytes || archive.compare(archive.size() - kEndBytes, 4, "PK\x05\x06"))
        return {};
    const std::size_t end = archive.size() - kEndBytes;
    const std::size_t count = read16(end + 10);
    std::size_t at = read32(end + 16);
    // The directory's offset plus its size must meet the end record exactly: offset 1000 and size
    // 200 need the record at 1200.
    if (at + read32(end + 12) != end)
        return {};
    std::vector<std::string> names;
    for (std::size_t member = 0; member < count; ++member) {
        // The whole fixed part must lie before the end record, which keeps the field reads below
        // inside the archive.
        if (at + kDirectoryEntryBytes > end || archive.compare(at, 4, "PK\x01\x02"))
            return {};
        const std::size_t nameLength = read16(at + 28);
        const std::size_t local = read32(at + 42);
        // A member's local header has to lie before the directory entry that points to it.
        if (local + 4 > at || archive.compare(local, 4, "PK\x03\x04"))
            return {};
        names.push_back(archive.substr(at + kDirectoryEntryBytes, nameLength));
        // Steps over the fixed part, the name, the extra field and the comment. A 19-byte name
        // with neither of the last two moves on by 46 + 19 = 65. The lengths are read at the old
        // position, before the sum is assigned.
        at += kDirectoryEntryBytes + nameLength + read16(at + 30) + read16(at + 32);
    }
    // Bytes left between the last entry and the end record mean that the count and the directory
    // disagree, so the names are dropped.
    return at == end ? names : std::vector<std::string>{};
}

// The Windows program writes the workbook as the Linux one does, chosen by the
// target's extension or by option; scripts/ci-windows.sh reads it back with
// openpyxl against the Linux program's workbook of the same source.
TEST_F(WindowsCli, TheWorkbookIsWrittenByExtensionAndByOption) {
    const std::wstring source = (m_dir / L"zeit.kvf").wstring();
    std::ofstream(fs::path(source), std::ios::binary) << std::string("\x03kvf\x01\x00", 6);
    // The upper-case extension shows that letter case does not matter, while the .bin name below
    // leaves the choice to the option alone.
    const fs::path byExtension = m_dir / L"zeit \u00FC.XLSX";
    const fs::path byOption = m_dir / L"zeit.bin";
    // The target comes last in both lists, so back() serves the trace and the expected message.
    for (const std::vector<std::wstring>& arguments :
         {std::vector<std::wstring>{source, byExtension.wstring()},
          std::vector<std::wstring>{L"-f", L"xlsx", source, byOption.wstring()}}) {
        SCOPED_TRACE(utf8(arguments.back()));
        const RunResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 0u);
        EXPECT_EQ(result.out,
                  "Konvertierung fertig: 0 Eintr\xC3\xA4ge als Excel-Arbeitsmappe nach " +
                      utf8(arguments.back()) + " geschrieben.\n");
        EXPECT_EQ(result.err, "");
    }
    const std::string workbook = readFile(byExtension);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // without scanning the archive.
    EXPECT_EQ(workbook.rfind("PK\x03\x04", 0), 0u);
    std::vector<std::string> members = zipMemberNames(workbook);
    // Sorted because the order of members is not part of the check. The expected list is in byte
    // order, which puts "[" before "_" and both before small letters.
    std::sort(members.begin(), members.end());
    const std::vector<std::string> expected = {"[Content_Types].xml",
                                               "_rels/.rels",
                                               "docProps/app.xml",
                                               "docProps/core.xml",
                                               "xl/_rels/workbook.xml.rels",
                                               "xl/sharedStrings.xml",
                                               "xl/styles.xml",
                                               "xl/workbook.xml",
                                               "xl/worksheets/sheet1.xml",
                                               "xl/worksheets/sheet2.xml",
                                               "xl/worksheets/sheet3.xml"};
    EXPECT_EQ(members, expected);
    // Every member's time is fixed, so the same source gives the same bytes.
    EXPECT_EQ(readFile(byOption), workbook);
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(m_dir))
        left.push_back(entry.path().filename());
    // A directory iterator promises no order. In the sorted names the space comes before the dot,
    // so the name with the umlaut is first.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{L"zeit \u00FC.XLSX", L"zeit.bin", L"zeit.kvf"}));
}

// Without cairo and pango the timesheet is named but refused, by extension
// and by option alike, as a wrong call, before anything is read or written.
TEST_F(WindowsCli, TheTimesheetIsRefusedAsAWrongCall) {
    const std::wstring source = (m_dir / L"zeit.kvf").wstring();
    std::ofstream(fs::path(source), std::ios::binary) << std::string("\x03kvf\x01\x00", 6);
    for (const std::vector<std::wstring>& arguments :
         {std::vector<std::wstring>{source, (m_dir / L"zeit.PDF").wstring()},
          std::vector<std::wstring>{L"-f", L"pdf", source, (m_dir / L"zeit.bin").wstring()}}) {
        SCOPED_TRACE(utf8(arguments.back()));
        const RunResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 64u);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Das Format pdf kann diese Ausgabe von kvconv nicht schreiben (ohne "
                              "cairo und pango gebaut)\nHilfe: kvconv-cli --help\n");
    }
    // The source alone may remain: a refused call must not leave an empty or partial target. One
    // expected name needs no sorting.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(m_dir))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, (std::vector<fs::path>{L"zeit.kvf"}));
}

// Without the tz database the formats of UTC moments are named but refused,
// and so is a zone; the timeclock file, which keeps the wall clock, is written.
TEST_F(WindowsCli, TheFormatsOfUtcMomentsAreRefusedAndTimeclockWritten) {
    const std::wstring source = (m_dir / L"zeit.kvf").wstring();
    std::ofstream(fs::path(source), std::ios::binary) << std::string("\x03kvf\x01\x00", 6);
    struct Case {
        std::vector<std::wstring> arguments;
        std::string err;
    };
    // Three ways into the same refusal: a format by upper-case extension, a format by option, and
    // a zone given with a target whose extension names no refused format.
    const std::vector<Case> cases = {
        {{source, (m_dir / L"zeit.ICS").wstring()},
         "Das Format ics kann diese Ausgabe von kvconv nicht schreiben (ohne die "
         "Zeitzonen-Datenbank gebaut)\nHilfe: kvconv-cli --help\n"},
        {{L"-f", L"timewarrior", source, (m_dir / L"zeit.bin").wstring()},
         "Das Format timewarrior kann diese Ausgabe von kvconv nicht schreiben (ohne die "
         "Zeitzonen-Datenbank gebaut)\nHilfe: kvconv-cli --help\n"},
        {{L"--timezone=Europe/Berlin", source, (m_dir / L"zeit.bin").wstring()},
         "Diese Ausgabe von kvconv kennt keine Zeitzonen (ohne die Zeitzonen-Datenbank "
         "gebaut): Europe/Berlin\nHilfe: kvconv-cli --help\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(utf8(test.arguments.back()));
        const RunResult result = run(test.arguments);
        EXPECT_EQ(result.exitCode, 64u);
        EXPECT_EQ(result.err, test.err);
    }
    // Listed before the timeclock run below, which adds a file of its own to the folder.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(m_dir))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, (std::vector<fs::path>{L"zeit.kvf"}));
    const RunResult written = run({L"-q", source, (m_dir / L"zeit.timeclock").wstring()});
    EXPECT_EQ(written.exitCode, 0u);
    EXPECT_TRUE(fs::exists(m_dir / L"zeit.timeclock"));
}

} // namespace
