// The timesheet's libraries (fontconfig, pango, cairo) end the process on
// some faults instead of reporting them: texts they cannot take, a missing
// font, an allocation of theirs that fails. The timesheet keeps every such
// fault away from them or turns it into an error before the first page.
#include "ChildProcess.h"
#include "SourceBuilder.h"
#include "TestFiles.h"
#include "document/timesheet/SafeText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace kvconv::testing {
namespace {

using namespace kvconv::testsupport;
using timesheet::safeText;
using namespace std::string_literals;

const std::string kFffd = "\xEF\xBF\xBD";
const std::string kOldTarget = "das vorige Ziel";

std::string utf8(char32_t character) {
    std::string text;
    if (character < 0x80) {
        text += static_cast<char>(character);
    } else if (character < 0x800) {
        text += static_cast<char>(0xC0 | (character >> 6));
        text += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        text += static_cast<char>(0xE0 | (character >> 12));
        text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (character >> 18));
        text += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (character & 0x3F));
    }
    return text;
}

std::string repeated(const std::string& text, int count) {
    std::string all;
    for (int index = 0; index < count; ++index)
        all += text;
    return all;
}

struct SafeCase {
    const char* what;
    std::string given;
    std::string safe;
    std::uint64_t replaced;
};

TEST(SafeText, ReplacesWhatPangoAndCairoCannotTakeAndCountsIt) {
    const std::string rle = utf8(0x202B);
    const std::string pdf = utf8(0x202C);
    const std::string rli = utf8(0x2067);
    const std::string pdi = utf8(0x2069);
    const std::vector<SafeCase> cases = {
        {"plain text unchanged", "Anna M\xC3\xBCller \xE2\x80\x93 \xE2\x82\xAC",
         "Anna M\xC3\xBCller \xE2\x80\x93 \xE2\x82\xAC", 0},
        {"U+FFFE", "a"s + utf8(0xFFFE) + "b", "a"s + kFffd + "b", 1},
        {"U+FFFF", utf8(0xFFFF), kFffd, 1},
        {"U+FDD0 and U+FDEF", utf8(0xFDD0) + utf8(0xFDEF), kFffd + kFffd, 2},
        {"U+FDCF and U+FDF0 are characters", utf8(0xFDCF) + utf8(0xFDF0),
         utf8(0xFDCF) + utf8(0xFDF0), 0},
        {"U+1FFFE and U+10FFFF", utf8(0x1FFFE) + utf8(0x10FFFF), kFffd + kFffd, 2},
        {"control characters", std::string("a\tb\x01", 4) + utf8(0x85),
         "a"s + kFffd + "b"s + kFffd + kFffd, 3},
        {"bytes that begin no character", "a\xFF\xC3", "a"s + kFffd + kFffd, 2},
        {"a cut sequence: each byte",
         "\xE2\x82"
         "A",
         kFffd + kFffd + "A", 2},
        {"a surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd, 3},
        {"nested embeddings up to the depth kept",
         repeated(rle, timesheet::kBidiDepthKept) + "x"s + repeated(pdf, timesheet::kBidiDepthKept),
         repeated(rle, timesheet::kBidiDepthKept) + "x"s + repeated(pdf, timesheet::kBidiDepthKept),
         0},
        {"thirty nested embeddings: the deeper ones and their ends left out",
         repeated(rle, 30) + "x"s + repeated(pdf, 30),
         repeated(rle, timesheet::kBidiDepthKept) + "x"s + repeated(pdf, timesheet::kBidiDepthKept),
         std::uint64_t{2} * (30 - timesheet::kBidiDepthKept)},
        {"forty isolates never closed", repeated(rli, 40) + "y",
         repeated(rli, timesheet::kBidiDepthKept) + "y", 40 - timesheet::kBidiDepthKept},
        {"levels closed in between are kept", repeated(rli + "a"s + pdi, 20),
         repeated(rli + "a"s + pdi, 20), 0},
        {"unmatched terminators stay", pdf + pdi, pdf + pdi, 0},
    };
    for (const SafeCase& testCase : cases) {
        const timesheet::SafeText safe = safeText(testCase.given);
        EXPECT_EQ(safe.utf8, testCase.safe) << testCase.what;
        EXPECT_EQ(safe.replaced, testCase.replaced) << testCase.what;
    }
}

std::string threeEntries() {
    Version1Content content;
    content.entries = {{38047.375, 38047.5, 1, "Planung", {}, {}},
                       {38048.375, 38048.5, 1, "Umsetzung", {}, {}},
                       {38049.375, 38049.5, 1, "Abnahme", {}, {}}};
    content.captions = {"Projekt"};
    return version1File(content);
}

bool havePdfToText() { return std::system("command -v pdftotext > /dev/null") == 0; }

std::string pdfText(const std::string& pdf) {
    return runChild("/usr/bin/pdftotext", {"-enc", "UTF-8", pdf, "-"}).out;
}

// Names and file names that once crashed the timesheet (a noncharacter in
// cairo, deep bidirectional nests in pango's reordering) are drawn with their
// replacements, and the replacements are counted.
TEST(TimesheetSafety, HostileNamesAndFileNamesAreDrawnSafely) {
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    TempDir dir;
    const std::string plain = dir.file("zeiten.kvf");
    writeBytes(plain, threeEntries());
    const std::string target = dir.file("ziel.pdf");
    struct NameCase {
        std::string name;
        std::string shown; // in the drawn head
        const char* notice;
    };
    const std::vector<NameCase> names = {
        {"A"s + utf8(0xFFFE) + "B", "A"s + kFffd + "B", "1 Steuerzeichen durch U+FFFD ersetzt"},
        {"A"s + utf8(0xFFFF) + utf8(0xFDD0) + utf8(0x10FFFF) + "B",
         "A"s + kFffd + kFffd + kFffd + "B", "3 Steuerzeichen durch U+FFFD ersetzt"},
        {repeated(utf8(0x202B), 30) + "Nest"s + repeated(utf8(0x202C), 30), "Nest",
         "44 Steuerzeichen durch U+FFFD ersetzt"},
        {repeated(utf8(0x2067), 30) + "Isoliert", "Isoliert",
         "22 Steuerzeichen durch U+FFFD ersetzt"},
    };
    for (const NameCase& name : names) {
        const ChildResult result =
            runChild(KVCONV_CLI_PATH, {"-q", "-f", "pdf", "--name="s + name.name, plain, target});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.err.find(name.notice), std::string::npos) << result.err;
        EXPECT_NE(pdfText(target).find(name.shown), std::string::npos) << name.shown;
    }
    // The title comes from the file name.
    const std::string hostileFile = dir.file("zeit"s + utf8(0xFFFE) + ".kvf");
    writeBytes(hostileFile, threeEntries());
    const ChildResult result = runChild(KVCONV_CLI_PATH, {"-q", "-f", "pdf", hostileFile, target});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const ChildResult info = runChild("/usr/bin/pdfinfo", {target});
    EXPECT_NE(info.out.find("zeit"s + kFffd), std::string::npos) << info.out;
}

// A word without a space far longer than a line: pango alone would take
// minutes for one of megabytes (its breaking inside a word grows with the
// square of the word's length), so the timesheet breaks such a word itself,
// says so, and draws every character of it. A word of 1024 characters is
// left to pango.
TEST(TimesheetSafety, AnOverlongWordIsBrokenCountedAndDrawnWhole) {
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    TempDir dir;
    const std::string target = dir.file("ziel.pdf");
    for (const std::size_t length :
         {std::size_t(1024), std::size_t(1025), std::size_t(256) << 10}) {
        SCOPED_TRACE(std::to_string(length) + " characters");
        Version1Content content;
        content.entries = {
            {38047.375, 38047.5, 1, "vorher " + std::string(length, 'q') + " danach", {}, {}},
            {38048.375, 38048.5, 1, "zuletzt", {}, {}}};
        content.captions = {"Projekt"};
        writeBytes(dir.file("lang.kvf"), version1File(content));
        const ChildResult result = runChild(KVCONV_CLI_PATH, {"-q", dir.file("lang.kvf"), target});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const bool broken = length > 1024;
        EXPECT_EQ(result.err, broken ? "1 Wort mit mehr als 1024 Zeichen ohne Leerzeichen alle 4 "
                                       "Zeichen umbrochen.\n"
                                     : "");
        const std::string text = pdfText(target);
        std::size_t letters = 0;
        for (const char letter : text)
            letters += letter == 'q';
        EXPECT_EQ(letters, length);
        EXPECT_NE(text.find("danach"), std::string::npos);
        EXPECT_NE(text.find("zuletzt"), std::string::npos);
    }
}

// Without a font that draws the timesheet, nothing is written and the
// message names the package that brings one.
TEST(TimesheetSafety, WithoutAFontTheConversionFailsNamingThePackage) {
    TempDir dir;
    writeBytes(dir.file("zeiten.kvf"), threeEntries());
    writeBytes(dir.file("leer.conf"), "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    writeBytes(dir.file("ziel.pdf"), kOldTarget);
    setenv("FONTCONFIG_FILE", dir.file("leer.conf").c_str(), 1);
    const ChildResult result =
        runChild(KVCONV_CLI_PATH, {"-q", dir.file("zeiten.kvf"), dir.file("ziel.pdf")});
    unsetenv("FONTCONFIG_FILE");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("Keine Schrift f\xC3\xBCr den Stundennachweis gefunden"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("fonts-dejavu-core"), std::string::npos) << result.err;
    EXPECT_EQ(readBytes(dir.file("ziel.pdf")), kOldTarget);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"leer.conf", "zeiten.kvf", "ziel.pdf"}));
}

// Under any cap of address space a timesheet of three entries is written or
// refused with "Out of memory." and the old target; never does a signal end
// it, and a cap that lets it through lets it through at every larger cap.
TEST(TimesheetAddressSpace, EveryCapEndsWithTheDocumentOrOutOfMemory) {
    if (KVCONV_CLI_SANITIZED)
        GTEST_SKIP() << "the sanitizers reserve address space of their own";
    TempDir dir;
    writeBytes(dir.file("zeiten.kvf"), threeEntries());
    const std::string target = dir.file("ziel.pdf");
    std::uint64_t firstWritten = 0;
    std::string missed;
    // Below 24 MiB the program's libraries cannot even be loaded.
    for (std::uint64_t mebibytes = 24; mebibytes <= 256; mebibytes += 8) {
        SCOPED_TRACE(std::to_string(mebibytes) + " MiB");
        writeBytes(target, kOldTarget);
        const ChildResult result =
            runChild(KVCONV_CLI_PATH, {"-q", dir.file("zeiten.kvf"), target}, mebibytes << 20);
        ASSERT_LT(result.exitCode, 128) << "ended by a signal";
        if (result.exitCode == 0) {
            EXPECT_EQ(readBytes(target).substr(0, 5), "%PDF-");
            if (firstWritten == 0)
                firstWritten = mebibytes;
        } else {
            EXPECT_EQ(result.exitCode, 2);
            EXPECT_EQ(result.err, "Out of memory.\n");
            EXPECT_EQ(readBytes(target), kOldTarget);
            if (firstWritten != 0)
                missed += " "s + std::to_string(mebibytes);
        }
        EXPECT_EQ(dir.names(), (std::set<std::string>{"zeiten.kvf", "ziel.pdf"}));
    }
    EXPECT_NE(firstWritten, 0u) << "not written even at 256 MiB";
    EXPECT_EQ(missed, "") << "refused at these caps although written from " << firstWritten;
    std::printf("timesheet of three entries written from a cap of %llu MiB on\n",
                static_cast<unsigned long long>(firstWritten));
}

} // namespace
} // namespace kvconv::testing
