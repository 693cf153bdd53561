// What the file layer must do on Windows beyond what every platform shares:
// paths outside the ANSI code page, paths in it, and the replace of a target
// that is read-only or held open by someone else.
#include "Conversion.h"
#include "FileAccess.h"
#include "KVError.h"
#include "Notifier.h"
#include "Store.h"
#include "WideTempDir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string KEmptySigned("\x03kvf\x01\x00", 6);
// A name that the platform cannot take: it must not be cut short at the zero.
const std::string KNulName("a\0b.kvx", 7);
const std::string KEmptyDocument = "<kvx version=\"1.0\">\r\n<data>\r\n</data>\r\n</kvx>";

std::string ToBytes(const std::wstring& Text, UINT CodePage) {
    if (Text.empty())
        return {};
    BOOL Lossy = FALSE;
    const bool Utf8 = CodePage == CP_UTF8;
    const int Length = static_cast<int>(Text.size());
    const int Count = WideCharToMultiByte(CodePage, 0, Text.data(), Length, nullptr, 0, nullptr,
                                          Utf8 ? nullptr : &Lossy);
    std::string Bytes(static_cast<std::size_t>(Count), '\0');
    WideCharToMultiByte(CodePage, 0, Text.data(), Length, Bytes.data(), Count, nullptr,
                        Utf8 ? nullptr : &Lossy);
    return Lossy ? std::string() : Bytes;
}

std::string Utf8(const std::wstring& Text) { return ToBytes(Text, CP_UTF8); }

bool IsUtf8(const std::string& Bytes) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Bytes.data(),
                               static_cast<int>(Bytes.size()), nullptr, 0) > 0;
}

// Files are made and read through the wide API only, so that what the engine
// did with the UTF-8 bytes is checked against the name a Windows user sees.
void WriteWide(const fs::path& File, const std::string& Bytes) {
    const HANDLE Handle = CreateFileW(File.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(Handle, INVALID_HANDLE_VALUE) << File;
    DWORD Written = 0;
    WriteFile(Handle, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr);
    CloseHandle(Handle);
    ASSERT_EQ(Written, Bytes.size());
}

std::string ReadWide(const fs::path& File) {
    const HANDLE Handle = CreateFileW(File.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Handle == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string Bytes(1 << 16, '\0');
    DWORD Got = 0;
    ReadFile(Handle, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Got, nullptr);
    CloseHandle(Handle);
    Bytes.resize(Got);
    return Bytes;
}

class TRecorder final : public kvconv::TNotifier {
public:
    void ShowMessage(kvconv::TMessageKind, const std::string& Text) override {
        Messages.push_back(Text);
    }
    std::vector<std::string> Messages;
};

// The error text of a conversion, empty when it went through.
std::string Convert(const std::string& Source, const std::string& Target) {
    kvconv::TKVStore Store;
    TRecorder Notifier;
    try {
        if (!kvconv::RunConversion(Store, Notifier, Source, Target))
            return "refused";
    } catch (const kvconv::TKVError& Error) {
        return Error.what();
    }
    return Notifier.Messages == std::vector<std::string>{kvconv::KTextConversionDone}
               ? ""
               : "no completion message";
}

class WindowsFileAccess : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(Dir.empty()) << "no scratch folder"; }

    // Everything in the folder, so that a left-over temporary file shows.
    std::vector<std::wstring> Listing(const fs::path& Folder) const {
        std::vector<std::wstring> Names;
        for (const auto& Entry : fs::directory_iterator(Folder))
            Names.push_back(Entry.path().filename().wstring());
        std::sort(Names.begin(), Names.end());
        return Names;
    }

    kvconv::testing::TWideTempDir Scratch{L"kvconv-win-"};
    const fs::path Dir = Scratch.Path();
};

TEST_F(WindowsFileAccess, NamesOutsideTheAnsiCodePageOpenAndAreWritten) {
    const std::wstring Names[] = {
        L"\u00DCberstunden",                           // Ü, inside Windows-1252
        L"\u0395\u03C1\u03B3\u03B1\u03C3\u03AF\u03B1", // Greek, outside it
        L"\u5DE5\u6642 \u00F6",                        // CJK with a space
    };
    for (const std::wstring& Name : Names) {
        SCOPED_TRACE(Utf8(Name));
        const fs::path Folder = Dir / Name;
        ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
        WriteWide(Folder / (Name + L".kvf"), KEmptySigned);
        // Both separators appear in paths that users and scripts hand over.
        const std::string Base = Utf8(Folder.wstring());
        EXPECT_EQ(Convert(Base + "\\" + Utf8(Name) + ".kvf", Base + "/" + Utf8(Name) + ".kvx"), "");
        EXPECT_EQ(ReadWide(Folder / (Name + L".kvx")), KEmptyDocument);
        EXPECT_EQ(Listing(Folder), (std::vector<std::wstring>{Name + L".kvf", Name + L".kvx"}));
    }
}

TEST_F(WindowsFileAccess, APathInTheAnsiCodePageOpensTheSameFile) {
    const std::wstring Name = L"\u00DCberstunden \u00E4";
    const std::string Ansi = ToBytes(Dir.wstring() + L"\\" + Name, CP_ACP);
    if (Ansi.empty() || IsUtf8(Ansi))
        GTEST_SKIP() << "the ANSI code page " << GetACP() << " cannot tell this name from UTF-8";
    WriteWide(Dir / (Name + L".kvf"), KEmptySigned);

    EXPECT_EQ(Convert(Ansi + ".kvf", Ansi + ".kvx"), "");
    EXPECT_EQ(ReadWide(Dir / (Name + L".kvx")), KEmptyDocument);
    // The message names the path in the bytes it was given.
    EXPECT_EQ(Convert(Ansi + ".fehlt", Ansi + ".kvx"), "Cannot open file " + Ansi + ".fehlt");
}

TEST_F(WindowsFileAccess, MissingFilesAndFoldersGiveThePlatformTexts) {
    WriteWide(Dir / L"quelle.kvf", KEmptySigned);
    ASSERT_TRUE(CreateDirectoryW((Dir / L"ordner").c_str(), nullptr));
    const std::string Base = Utf8(Dir.wstring()) + "\\";
    const struct {
        std::string Source;
        std::string Target;
        std::string Error;
    } Cases[] = {
        {Base + "fehlt.kvf", Base + "ziel.kvx", "Cannot open file " + Base + "fehlt.kvf"},
        {Base + "kein\\fehlt.kvf", Base + "ziel.kvx",
         "Cannot open file " + Base + "kein\\fehlt.kvf"},
        {Base + "ordner", Base + "ziel.kvx", "Cannot open file " + Base + "ordner"},
        {"", Base + "ziel.kvx", "Cannot open file "},
        {Base + "quelle.kvf", Base + "kein\\ziel.kvx",
         "Cannot create file " + Base + "kein\\ziel.kvx"},
        {Base + "quelle.kvf", Base + "ordner", "Cannot create file " + Base + "ordner"},
        {Base + "quelle.kvf", Base + "ordner\\", "Cannot create file " + Base + "ordner\\"},
        {Base + "quelle.kvf", "", "Cannot create file "},
        // what() ends at the zero byte; the listing below shows that no "a" was made.
        {Base + "quelle.kvf", Base + KNulName, "Cannot create file " + Base + "a"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Source + " -> " + Case.Target);
        EXPECT_EQ(Convert(Case.Source, Case.Target), Case.Error);
    }
    EXPECT_EQ(Listing(Dir), (std::vector<std::wstring>{L"ordner", L"quelle.kvf"}));
    EXPECT_TRUE(Listing(Dir / L"ordner").empty());
}

TEST_F(WindowsFileAccess, AReadOnlyTargetIsReplacedAndKeepsItsAttributes) {
    const fs::path Target = Dir / L"ziel.kvx";
    WriteWide(Dir / L"quelle.kvf", KEmptySigned);
    WriteWide(Target, std::string(500, 'x'));
    const DWORD Attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    ASSERT_TRUE(SetFileAttributesW(Target.c_str(), Attributes));

    EXPECT_EQ(Convert(Utf8((Dir / L"quelle.kvf").wstring()), Utf8(Target.wstring())), "");
    EXPECT_EQ(ReadWide(Target), KEmptyDocument);
    EXPECT_EQ(GetFileAttributesW(Target.c_str()) & (Attributes | FILE_ATTRIBUTE_DIRECTORY),
              Attributes);
    EXPECT_EQ(Listing(Dir), (std::vector<std::wstring>{L"quelle.kvf", L"ziel.kvx"}));
}

TEST_F(WindowsFileAccess, ATargetOpenElsewhereIsReplacedOnlyWhenItsReaderAllowsIt) {
    const fs::path Target = Dir / L"ziel.kvx";
    const std::string Old(300, 'o');
    WriteWide(Dir / L"quelle.kvf", KEmptySigned);
    const std::string Source = Utf8((Dir / L"quelle.kvf").wstring());
    const std::string TargetPath = Utf8(Target.wstring());
    const struct {
        DWORD Share;
        std::string Error;
        std::string After;
    } Cases[] = {
        {FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, "", KEmptyDocument},
        {FILE_SHARE_READ | FILE_SHARE_DELETE, "", KEmptyDocument},
        {FILE_SHARE_READ | FILE_SHARE_WRITE, "Cannot create file " + TargetPath, Old},
        {FILE_SHARE_READ, "Cannot create file " + TargetPath, Old},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Share);
        WriteWide(Target, Old);
        const HANDLE Reader = CreateFileW(Target.c_str(), GENERIC_READ, Case.Share, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(Reader, INVALID_HANDLE_VALUE);
        EXPECT_EQ(Convert(Source, TargetPath), Case.Error);
        // The reader keeps the document it opened, whatever happened at the path.
        std::string Seen(1000, '\0');
        DWORD Got = 0;
        ReadFile(Reader, Seen.data(), static_cast<DWORD>(Seen.size()), &Got, nullptr);
        CloseHandle(Reader);
        EXPECT_EQ(Seen.substr(0, Got), Old);
        EXPECT_EQ(ReadWide(Target), Case.After);
        EXPECT_EQ(Listing(Dir), (std::vector<std::wstring>{L"quelle.kvf", L"ziel.kvx"}));
    }
}

TEST_F(WindowsFileAccess, ASourceThatSomeoneWritesIsNotOpened) {
    const fs::path Source = Dir / L"quelle.kvf";
    WriteWide(Source, KEmptySigned);
    const HANDLE Writer =
        CreateFileW(Source.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(Writer, INVALID_HANDLE_VALUE);
    const std::string SourcePath = Utf8(Source.wstring());
    EXPECT_EQ(Convert(SourcePath, Utf8((Dir / L"ziel.kvx").wstring())),
              "Cannot open file " + SourcePath);
    CloseHandle(Writer);
    EXPECT_EQ(Listing(Dir), (std::vector<std::wstring>{L"quelle.kvf"}));
}

TEST_F(WindowsFileAccess, SourceEqualToTargetIsReplaced) {
    const fs::path File = Dir / L"\u00DCberstunden.kvf";
    WriteWide(File, KEmptySigned);
    EXPECT_EQ(Convert(Utf8(File.wstring()), Utf8(File.wstring())), "");
    EXPECT_EQ(ReadWide(File), KEmptyDocument);
}

} // namespace
