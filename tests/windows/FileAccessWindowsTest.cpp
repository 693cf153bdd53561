// What the file layer must do on Windows beyond what every platform shares:
// paths outside the ANSI code page, paths in it, and the replace of a target
// that is read-only or held open by someone else.
#include "WideTempDir.h"
#include "base/ConversionError.h"
#include "kvconv/Conversion.h"
#include "model/Store.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs conversions inside the test process and checks what they do to files on Windows. Names
// start out wide, are turned into UTF-8 or ANSI bytes by toBytes() for the engine, and stay wide
// for the helpers that write, read and list files. convert() folds an outcome into one string,
// empty on success, so a test compares a single value before it looks at the disk. Folder listings
// then show whether a target or a temporary file was left behind.
const std::string kEmptySigned("\x03kvf\x01\x00", 6);
// A name that the platform cannot take: it must not be cut short at the zero.
const std::string kNulName("a\0b.kvx", 7);
// Ends without a line break and uses "\r\n" inside, 44 bytes in all; readWide() changes nothing,
// so the comparison is exact.
const std::string kEmptyDocument = "<kvx version=\"1.0\">\r\n<data>\r\n</data>\r\n</kvx>";

// Returns an empty string when the code page lacks a character, so a caller never gets the name of
// a different file with substitutes in it.
std::string toBytes(const std::wstring& text, UINT codePage) {
    // Left early because the conversion call treats a length of 0 as an error.
    if (text.empty())
        return {};
    BOOL lossy = FALSE;
    // For CP_UTF8 the pointer that reports substitutes must be null, or the call fails; that is
    // why both calls below choose it by this flag.
    const bool utf8 = codePage == CP_UTF8;
    const int length = static_cast<int>(text.size());
    const int count = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr,
                                          utf8 ? nullptr : &lossy);
    std::string bytes(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), length, bytes.data(), count, nullptr,
                        utf8 ? nullptr : &lossy);
    return lossy ? std::string() : bytes;
}

std::string utf8(const std::wstring& text) { return toBytes(text, CP_UTF8); }

// MB_ERR_INVALID_CHARS makes the call return 0 at a malformed sequence instead of replacing it.
// The bytes DC 62 fail, because DC needs a continuation byte after it. Empty input also counts as
// not UTF-8.
bool isUtf8(const std::string& bytes) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                               static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

// Files are made and read through the wide API only, so that what the engine
// did with the UTF-8 bytes is checked against the name a Windows user sees.
void writeWide(const fs::path& file, const std::string& bytes) {
    // CREATE_ALWAYS cuts an existing file to nothing first, so old and new content never mix. It
    // is refused for a read-only target, so attributes have to be set after writing.
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // An ASSERT leaves only this helper. The failure is recorded, but the calling test goes on.
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << file;
    DWORD written = 0;
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // Closed before the byte count is asserted, so a failed check does not leave the file locked
    // by a handle that shares nothing.
    CloseHandle(handle);
    ASSERT_EQ(written, bytes.size());
}

std::string readWide(const fs::path& file) {
    // Shares everything, so reading does not shut out others that read, write or delete the file
    // meanwhile.
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A marker in place of an empty string, so that a missing file and an empty one look different
    // in a failed comparison.
    if (handle == INVALID_HANDLE_VALUE)
        return "<missing>";
    // One read of at most 65536 bytes is enough for the few hundred bytes used here; a longer file
    // would be cut there. If the read fails, got stays 0 and the result is empty.
    std::string bytes(1 << 16, '\0');
    DWORD got = 0;
    ReadFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(handle);
    bytes.resize(got);
    return bytes;
}

// The error text of a conversion, as the error box shows it (errorBoxText); empty when it
// went through.
std::string convert(const std::string& source, const std::string& target) {
    const kvconv::ConversionOutcome outcome = kvconv::runConversion(source, target);
    // Tested before the general refusal, which would otherwise hide the reason behind the plain
    // word "refused".
    if (outcome.refusal.reason == kvconv::Refusal::Reason::SameFile)
        return "same file";
    if (outcome.result == kvconv::ConversionOutcome::Result::Refused)
        return "refused";
    if (outcome.result == kvconv::ConversionOutcome::Result::Failed)
        return outcome.errorText;
    // Success needs exactly one message, the completion text. An extra or different message turns
    // up as an error and fails the test.
    return outcome.messages.size() == 1 && outcome.messages[0].second == kvconv::kTextConversionDone
               ? ""
               : "no completion message";
}

class WindowsFileAccess : public ::testing::Test {
protected:
    // Stops the test before its body, since with an empty m_dir the names would refer to the
    // current folder.
    void SetUp() override { ASSERT_FALSE(m_dir.empty()) << "no scratch folder"; }

    // Everything in the folder, so that a left-over temporary file shows.
    std::vector<std::wstring> listing(const fs::path& folder) const {
        std::vector<std::wstring> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().wstring());
        // The iterator gives no fixed order, so the names are sorted and the expected lists must
        // be written in sorted order.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared before m_dir because the path is taken from it during construction.
    kvconv::testing::WideTempDir m_scratch{L"kvconv-win-"};
    const fs::path m_dir = m_scratch.path();
};

TEST_F(WindowsFileAccess, NamesOutsideTheAnsiCodePageOpenAndAreWritten) {
    const std::wstring names[] = {
        L"\u00DCberstunden",                           // Ü, inside Windows-1252
        L"\u0395\u03C1\u03B3\u03B1\u03C3\u03AF\u03B1", // Greek, outside it
        L"\u5DE5\u6642 \u00F6",                        // CJK with a space
    };
    for (const std::wstring& name : names) {
        SCOPED_TRACE(utf8(name));
        const fs::path folder = m_dir / name;
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        // Folder and file share the name, so it has to survive both as a directory and as a file
        // name.
        writeWide(folder / (name + L".kvf"), kEmptySigned);
        // Both separators appear in paths that users and scripts hand over.
        const std::string base = utf8(folder.wstring());
        EXPECT_EQ(convert(base + "\\" + utf8(name) + ".kvf", base + "/" + utf8(name) + ".kvx"), "");
        EXPECT_EQ(readWide(folder / (name + L".kvx")), kEmptyDocument);
        EXPECT_EQ(listing(folder), (std::vector<std::wstring>{name + L".kvf", name + L".kvx"}));
    }
}

TEST_F(WindowsFileAccess, APathInTheAnsiCodePageOpensTheSameFile) {
    const std::wstring name = L"\u00DCberstunden \u00E4";
    // The whole path is converted, so a scratch folder that the code page cannot express also
    // leads to the skip below.
    const std::string ansi = toBytes(m_dir.wstring() + L"\\" + name, CP_ACP);
    // The test needs bytes that are not valid UTF-8, otherwise they would not show that ANSI paths
    // work. In Windows-1252 the name begins with DC 62, which qualifies.
    if (ansi.empty() || isUtf8(ansi))
        GTEST_SKIP() << "the ANSI code page " << GetACP() << " cannot tell this name from UTF-8";
    writeWide(m_dir / (name + L".kvf"), kEmptySigned);

    EXPECT_EQ(convert(ansi + ".kvf", ansi + ".kvx"), "");
    EXPECT_EQ(readWide(m_dir / (name + L".kvx")), kEmptyDocument);
    // The message names the path in the bytes it was given.
    EXPECT_EQ(convert(ansi + ".fehlt", ansi + ".kvx"),
              kvconv::errorBoxText("Cannot open file " + ansi + ".fehlt"));
}

TEST_F(WindowsFileAccess, MissingFilesAndFoldersGiveThePlatformTexts) {
    writeWide(m_dir / L"quelle.kvf", kEmptySigned);
    ASSERT_TRUE(CreateDirectoryW((m_dir / L"ordner").c_str(), nullptr));
    const std::string base = utf8(m_dir.wstring()) + "\\";
    // The sources cover a missing file, a missing folder, a folder in place of a file and an empty
    // path. The targets cover a missing folder, a folder with and without a closing separator, an
    // empty path and a zero byte.
    const struct {
        std::string source;
        std::string target;
        std::string error;
    } cases[] = {
        {base + "fehlt.kvf", base + "ziel.kvx", "Cannot open file " + base + "fehlt.kvf"},
        {base + "kein\\fehlt.kvf", base + "ziel.kvx",
         "Cannot open file " + base + "kein\\fehlt.kvf"},
        {base + "ordner", base + "ziel.kvx", "Cannot open file " + base + "ordner"},
        {"", base + "ziel.kvx", "Cannot open file "},
        {base + "quelle.kvf", base + "kein\\ziel.kvx",
         "Cannot create file " + base + "kein\\ziel.kvx"},
        {base + "quelle.kvf", base + "ordner", "Cannot create file " + base + "ordner"},
        {base + "quelle.kvf", base + "ordner\\", "Cannot create file " + base + "ordner\\"},
        {base + "quelle.kvf", "", "Cannot create file "},
        // what() ends at the zero byte; the listing below shows that no "a" was made.
        {base + "quelle.kvf", base + kNulName, "Cannot create file " + base + "a"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.source + " -> " + testCase.target);
        EXPECT_EQ(convert(testCase.source, testCase.target), kvconv::errorBoxText(testCase.error));
    }
    // Checked once after all the cases: neither a target nor a temporary file may remain, in the
    // folder or in "ordner".
    EXPECT_EQ(listing(m_dir), (std::vector<std::wstring>{L"ordner", L"quelle.kvf"}));
    EXPECT_TRUE(listing(m_dir / L"ordner").empty());
}

TEST_F(WindowsFileAccess, AReadOnlyTargetIsReplacedAndKeepsItsAttributes) {
    const fs::path target = m_dir / L"ziel.kvx";
    writeWide(m_dir / L"quelle.kvf", kEmptySigned);
    // Longer than the 44 bytes of the new document, so a target overwritten without being cut
    // would still show old bytes at its end.
    writeWide(target, std::string(500, 'x'));
    const DWORD attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), attributes));

    EXPECT_EQ(convert(utf8((m_dir / L"quelle.kvf").wstring()), utf8(target.wstring())), "");
    EXPECT_EQ(readWide(target), kEmptyDocument);
    // The mask leaves out bits such as the archive flag, which may change. The directory bit is
    // included, so the target must still be a plain file.
    EXPECT_EQ(GetFileAttributesW(target.c_str()) & (attributes | FILE_ATTRIBUTE_DIRECTORY),
              attributes);
    EXPECT_EQ(listing(m_dir), (std::vector<std::wstring>{L"quelle.kvf", L"ziel.kvx"}));
}

TEST_F(WindowsFileAccess, ATargetOpenElsewhereIsReplacedOnlyWhenItsReaderAllowsIt) {
    const fs::path target = m_dir / L"ziel.kvx";
    const std::string old(300, 'o');
    writeWide(m_dir / L"quelle.kvf", kEmptySigned);
    const std::string source = utf8((m_dir / L"quelle.kvf").wstring());
    const std::string targetPath = utf8(target.wstring());
    // The outcome turns on FILE_SHARE_DELETE alone: the two rows with it expect the new document,
    // the two without it an error and the old bytes. FILE_SHARE_WRITE makes no difference.
    const struct {
        DWORD share;
        std::string error;
        std::string after;
    } cases[] = {
        {FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, "", kEmptyDocument},
        {FILE_SHARE_READ | FILE_SHARE_DELETE, "", kEmptyDocument},
        {FILE_SHARE_READ | FILE_SHARE_WRITE, "Cannot create file " + targetPath, old},
        {FILE_SHARE_READ, "Cannot create file " + targetPath, old},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.share);
        // Written again for each case, because the first two leave the new document at this path.
        writeWide(target, old);
        const HANDLE reader = CreateFileW(target.c_str(), GENERIC_READ, testCase.share, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        // For the rows that succeed, this also expects errorBoxText() to turn an empty text into
        // an empty text.
        EXPECT_EQ(convert(source, targetPath), kvconv::errorBoxText(testCase.error));
        // The reader keeps the document it opened, whatever happened at the path.
        std::string seen(1000, '\0');
        DWORD got = 0;
        ReadFile(reader, seen.data(), static_cast<DWORD>(seen.size()), &got, nullptr);
        // Must be closed before the next round, where writeWide() could not open a target that
        // this handle still holds.
        CloseHandle(reader);
        EXPECT_EQ(seen.substr(0, got), old);
        EXPECT_EQ(readWide(target), testCase.after);
        EXPECT_EQ(listing(m_dir), (std::vector<std::wstring>{L"quelle.kvf", L"ziel.kvx"}));
    }
}

TEST_F(WindowsFileAccess, ASourceThatSomeoneWritesIsNotOpened) {
    const fs::path source = m_dir / L"quelle.kvf";
    writeWide(source, kEmptySigned);
    // The writer itself lets others read, so the expected error has to come from the engine's
    // open, which does not accept a file that is open for writing.
    const HANDLE writer =
        CreateFileW(source.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const std::string sourcePath = utf8(source.wstring());
    EXPECT_EQ(convert(sourcePath, utf8((m_dir / L"ziel.kvx").wstring())),
              kvconv::errorBoxText("Cannot open file " + sourcePath));
    CloseHandle(writer);
    // Shows that no target was created for a source that could not be opened.
    EXPECT_EQ(listing(m_dir), (std::vector<std::wstring>{L"quelle.kvf"}));
}

// The only copy of the data is never replaced by its own document, whatever
// the letter case or separators of the two names.
TEST_F(WindowsFileAccess, SourceEqualToTargetIsRefused) {
    const fs::path file = m_dir / L"\u00DCberstunden.kvf";
    writeWide(file, kEmptySigned);
    const std::string path = utf8(file.wstring());
    EXPECT_EQ(convert(path, path), "same file");
    // The second name swaps the case of every letter in the file name, Ü against ü included, and
    // uses a slash before it. Comparing the paths as bytes, or folding ASCII letters alone, would
    // not find them equal.
    EXPECT_EQ(convert(path, utf8(m_dir.wstring()) + "/\u00FCBERSTUNDEN.KVF"), "same file");
    // The refusal must come before the target is touched, so the source still holds its six bytes.
    EXPECT_EQ(readWide(file), kEmptySigned);
    EXPECT_EQ(listing(m_dir), (std::vector<std::wstring>{L"\u00DCberstunden.kvf"}));
}

} // namespace
