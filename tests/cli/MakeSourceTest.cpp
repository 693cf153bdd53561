// kvconv-make-source, the scripts' maker of source files, against the tests'
// own source builder: a description gives exactly the bytes the builder gives.
#include "ChildProcess.h"
#include "SourceBuilder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kvconv::testsupport;
using kvconv::testing::readBytes;
using kvconv::testing::runChild;
using kvconv::testing::TempDir;
using kvconv::testing::writeBytes;

// The exit code starts at -1, and the bytes are filled only after a successful run, so an empty
// string there may just mean that the maker stopped.
struct Made {
    int exitCode = -1;
    std::string bytes;
    std::string err;
};

// The shell is there only to connect the description to standard input. The three arguments after
// the script become $0, $1 and $2: the maker, the file to write and the description. Their quotes
// keep paths with blanks whole, and exec puts the maker in the shell's place, so the exit code is
// the maker's own.
Made makeSource(const std::string& description) {
    TempDir dir;
    writeBytes(dir.file("description"), description);
    const kvconv::testing::ChildResult child =
        runChild("/bin/sh", {"-c", "exec \"$0\" \"$1\" <\"$2\"", KVCONV_MAKE_SOURCE_PATH,
                             dir.file("made.kvf"), dir.file("description")});
    Made made{child.exitCode, {}, child.err};
    if (child.exitCode == 0)
        made.bytes = readBytes(dir.file("made.kvf"));
    return made;
}

// 14 January 2004, 09:00 and 12:00, as the application stores them.
constexpr double kNine = 38000.375;
// The whole part counts days and the fraction is the part of the day: 9/24 is 0.375 and 12/24 is
// 0.5. Both are exact in binary, so the files can be compared byte by byte.
constexpr double kNoon = 38000.5;

// The description is UTF-8, while the file holds one byte per character: "ü" becomes FC and "€"
// becomes 80. The literals are split after such an escape because a following "f", "c" or "d"
// would be read as one more hex digit.
TEST(MakeSource, DescribedSignedFileIsTheBuildersFile) {
    Version1Content content;
    content.entries = {{kNine,
                        kNoon,
                        2,
                        "Pr\xFC"
                        "fung \x80 \x84Zitat\x93",
                        {0xDE, 0xAD, 0xBE, 0xEF},
                        {}},
                       {38001.3125, 38001.5, 0, "", {0xDE, 0xAD, 0xBE, 0xEF}, {}}};
    content.captions = {"Intern",
                        "B\xE4"
                        "ckerei Schr\xF6"
                        "der",
                        ""};
    // This is the description's last "u32 2". The counts before the entries and the projects are
    // written out there too.
    content.defaultProject = 2;
    const Made made = makeSource("# two entries, three projects\n"
                                 "header\n"
                                 "extra deadbeef\n"
                                 "u32 2\n"
                                 "entry 2004-01-14 09:00 2004-01-14 12:00:00 2 Prüfung € „Zitat“\n"
                                 "entry 38001.3125 38001.5 0\n"
                                 "u32 3\n"
                                 "project Intern\n"
                                 "project Bäckerei Schröder\n"
                                 "project\n"
                                 "u32 2\n");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(made.bytes, version1File(content));
}

TEST(MakeSource, FieldsHeadersLegacyRecordsAndCuts) {
    struct Case {
        const char* description;
        std::string bytes;
    };
    // The fields are appended in the order of the description's lines, since the result is
    // compared as one string.
    std::string fields;
    appendUInt32(fields, 0xFFFFFFFF);
    appendInt32(fields, -1);
    appendDouble(fields, kNine);
    fields += "AB\x01\x02";
    // "cut 8" gives the length to keep, not the number of bytes to drop: the header and the first
    // two bytes of the 7 remain. The explicit length 2 keeps the zero byte in the expected string.
    const Case cases[] = {
        {"header 2 1\n", signedHeader(2, 1)},
        {"u32 0xFFFFFFFF\nu32 -1\ntime 2004-01-14 09:00\ntext AB\nhex 0102\n", fields},
        {"legacy 2004-01-14 09:00 2004-01-14 12:00 Altes Format\nlegacy 1 2\n",
         legacyRecord({kNine, kNoon, "Altes Format", 0, 0}) + legacyRecord({1.0, 2.0, "", 0, 0})},
        {"header\nu32 7\ncut 8\n", signedHeader() + std::string("\x07\x00", 2)},
    };
    for (const Case& item : cases) {
        const Made made = makeSource(item.description);
        ASSERT_EQ(made.exitCode, 0) << item.description << made.err;
        EXPECT_EQ(made.bytes, item.bytes) << item.description;
    }
}

// A line it cannot take stops it with the line named, rather than writing a
// source other than the one described.
TEST(MakeSource, RefusesWhatItCannotWrite) {
    // A day that does not exist, characters the single-byte text cannot hold, a word for a number,
    // a cut beyond what was written, half a byte, and an unknown field after a valid header.
    for (const char* description :
         {"entry 2004-02-30 09:00 2004-02-30 10:00 1\n", "project 漢字\n", "u32 zwölf\n", "cut 7\n",
          "hex 0\n", "header\nstrange field\n"}) {
        const Made made = makeSource(description);
        // The exact code tells a refusal from a maker that could not be started, for which a shell
        // gives 126 or 127.
        EXPECT_EQ(made.exitCode, 65) << description;
        EXPECT_NE(made.err.find("cannot be taken"), std::string::npos) << made.err;
    }
}

} // namespace
