/*
 * Checks how a signed file is recognised by its six-byte header and then loaded or refused. The
 * first table feeds raw byte streams to readFileHeader; the second asks hasSignedHeader about a
 * file's first bytes and demands the same verdict from readFileHeader. The third runs
 * loadSignedFile over a store that already holds data, and two single tests cover a full body and
 * a missing signature. Expected results travel in the case structs, whose PrintTo overloads give
 * GoogleTest a readable form of them. Each test builds its own stream, because reading moves the
 * position.
 */
#include "source/SignedFile.h"

#include "SourceBuilder.h"
#include "StreamOf.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace kvconv {
namespace {

using namespace kvconv::testsupport;
using testing::Messages;

// Takes numbers rather than a literal so that zero bytes can be written plainly: a C string would
// end at the first one. The cast keeps the low eight bits, so 0xFF becomes the byte FF whether or
// not char is signed.
std::string bytes(std::initializer_list<int> values) {
    std::string result;
    for (int value : values)
        result.push_back(static_cast<char>(value));
    return result;
}

// version and flag count only where isSigned is true; the other cases fill them with zeros that
// nothing compares.
struct HeaderCase {
    std::string stream;
    bool isSigned;
    int version;
    int flag;
};

// Prints the escaped form, as the streams hold control bytes and zeros that would garble a
// message.
void PrintTo(const HeaderCase& testCase, std::ostream* out) {
    *out << ::testing::PrintToString(testCase.stream);
}

class ReadFileHeaderTable : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ReadFileHeaderTable, RecognisesTheSignatureAndReadsVersionAndFlag) {
    const HeaderCase& testCase = GetParam();
    MemoryStream stream = streamOf(testCase.stream);
    std::uint8_t version = 0;
    std::uint8_t flag = 0;
    // A wrong verdict ends the case here, since the values below mean nothing without a recognised
    // header.
    ASSERT_EQ(readFileHeader(stream, version, flag), testCase.isSigned);
    if (testCase.isSigned) {
        EXPECT_EQ(version, testCase.version);
        EXPECT_EQ(flag, testCase.flag);
        // Reading must stop right behind the header, where the body begins. In the last case a
        // seventh byte, 9, has to stay unread.
        EXPECT_EQ(stream.position(), 6);
    }
}

// The first six streams are a valid header cut to 0 to 5 bytes; the next four are long enough but
// differ in the signature. The last one reads 0xFF and 0x80 as 255 and 128, so both bytes are
// unsigned, and recognition does not judge the version.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadFileHeaderTable,
    ::testing::Values(HeaderCase{"", false, 0, 0}, HeaderCase{bytes({3}), false, 0, 0},
                      HeaderCase{bytes({3, 0x6B}), false, 0, 0},
                      HeaderCase{bytes({3, 0x6B, 0x76}), false, 0, 0},
                      HeaderCase{bytes({3, 0x6B, 0x76, 0x66}), false, 0, 0},
                      HeaderCase{bytes({3, 0x6B, 0x76, 0x66, 1}), false, 0, 0},
                      HeaderCase{bytes({4, 0x6B, 0x76, 0x66, 1, 0}), false, 0, 0},
                      HeaderCase{bytes({3, 0x6B, 0x76, 0x67, 1, 0}), false, 0, 0},
                      HeaderCase{bytes({3, 0x4B, 0x56, 0x46, 1, 0}), false, 0, 0},
                      HeaderCase{bytes({0, 0, 0, 0, 0, 0, 0}), false, 0, 0},
                      HeaderCase{bytes({3, 0x6B, 0x76, 0x66, 1, 0}), true, 1, 0},
                      HeaderCase{bytes({3, 0x6B, 0x76, 0x66, 0xFF, 0x80, 9}), true, 255, 128}));

// The name also becomes part of the GoogleTest test name, so it must be unique in its table and
// made of letters and digits, without spaces.
struct ProbeCase {
    std::string name;
    std::string bytes;
    bool isSigned;
};

void PrintTo(const ProbeCase& testCase, std::ostream* out) { *out << testCase.name; }

class HasSignedHeaderTable : public ::testing::TestWithParam<ProbeCase> {};

// The probe sees only the first bytes of a file and decides as the header's reader would.
TEST_P(HasSignedHeaderTable, SignedExactlyWithSixBytesBeginningWithTheSignature) {
    // A shorter input comes through whole, because substr clamps the length to what is there.
    const std::string head = GetParam().bytes.substr(0, 6);
    EXPECT_EQ(hasSignedHeader(head), GetParam().isSigned);
    MemoryStream stream = streamOf(head);
    std::uint8_t version = 0;
    std::uint8_t flag = 0;
    EXPECT_EQ(readFileHeader(stream, version, flag), GetParam().isSigned);
}

// The literals ending in \x00 pass their length, 6, explicitly. Without it the string would stop
// at five bytes and be turned down for its length, not for the changed byte under test.
INSTANTIATE_TEST_SUITE_P(
    Heads, HasSignedHeaderTable,
    ::testing::Values(ProbeCase{"Empty", "", false}, ProbeCase{"One", "\x03", false},
                      ProbeCase{"Two", "\x03k", false}, ProbeCase{"Three", "\x03kv", false},
                      ProbeCase{"Four", "\x03kvf", false}, ProbeCase{"Five", "\x03kvf\x01", false},
                      ProbeCase{"Six", signedHeader(1, 0), true},
                      ProbeCase{"SixUnsupported", signedHeader(9, 7), true},
                      ProbeCase{"SignedWithBody", version1File(sampleContent()), true},
                      ProbeCase{"LengthByte", std::string("\x04kvf\x01\x00", 6), false},
                      ProbeCase{"LastLetter", std::string("\x03kvg\x01\x00", 6), false},
                      ProbeCase{"Capitals", std::string("\x03KVF\x01\x00", 6), false},
                      ProbeCase{"Legacy", legacyFile({{38000.25, 38000.5, "Besprechung", 1, 2}}),
                                false}),
    [](const auto& info) { return info.param.name; });

struct LoadCase {
    std::string name;
    std::string file;
    bool accepted;
};

void PrintTo(const LoadCase& testCase, std::ostream* out) { *out << testCase.name; }

// The path only names the file in the messages.
const std::string kPath = "/daten/Zeiten 2004.kvf";

class LoadSignedFileTable : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadSignedFileTable, RefusesAnyOtherVersionOrFlagWithOneRefusal) {
    const LoadCase& testCase = GetParam();
    MemoryStream stream = streamOf(testCase.file);
    Store store;
    // What an earlier load left must be gone either way.
    store.addEntry({});
    store.addProject({"old"});
    store.defaultProject = 1;

    const SourceReading reading = loadSignedFile(store, kPath, stream);
    EXPECT_FALSE(reading.recovered);
    if (testCase.accepted) {
        EXPECT_EQ(reading.refusal.reason, Refusal::Reason::None);
        EXPECT_EQ(reading.refusal.text, "");
    } else {
        EXPECT_EQ(reading.refusal.reason, Refusal::Reason::UnsupportedVersion);
        EXPECT_EQ(reading.refusal.text, "Version des Dateiformates der Datei \"" + kPath +
                                            "\" wird nicht unterst\xC3\xBCtzt!");
    }
    // Checked outside the branches, since both outcomes must end with an empty store: the accepted
    // file has no body to fill it, and a refused one may keep neither old nor new content.
    EXPECT_TRUE(store.entries.empty());
    EXPECT_TRUE(store.projects.empty());
    EXPECT_EQ(store.defaultProject, 0);
}

// Only version 1 with flag 0 is accepted. The last case carries a well-formed body behind version
// 2, and none of it may reach the store.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadSignedFileTable,
    ::testing::Values(LoadCase{"EmptyBody", signedHeader(1, 0), true},
                      LoadCase{"Version2", signedHeader(2, 0), false},
                      LoadCase{"Version0", signedHeader(0, 0), false},
                      LoadCase{"Version255", signedHeader(255, 0), false},
                      LoadCase{"Flag1", signedHeader(1, 1), false},
                      LoadCase{"Flag255", signedHeader(1, 255), false},
                      LoadCase{"VersionAndFlag", signedHeader(2, 1), false},
                      LoadCase{"Version2WithBody",
                               signedHeader(2, 0) + version1Body(sampleContent()), false}),
    [](const auto& info) { return info.param.name; });

TEST(LoadSignedFile, ReadsTheBodyOfAnAcceptedFile) {
    Store store;
    // Declared outside the block so that the stream is destroyed before the checks: the store and
    // the reading must own what they hold.
    SourceReading reading;
    {
        MemoryStream stream = streamOf(version1File(sampleContent()));
        reading = loadSignedFile(store, kPath, stream);
    }
    ASSERT_FALSE(reading.refusal);
    // The sizes are asserted, not just expected, because the lines after them index into the
    // vectors.
    ASSERT_EQ(store.entries.size(), 3u);
    EXPECT_EQ(store.entries[0].comment, "Angebot geschrieben");
    ASSERT_EQ(store.projects.size(), 3u);
    EXPECT_EQ(store.projects[2].caption, "Urlaub");
    EXPECT_EQ(store.defaultProject, 2);
    EXPECT_FALSE(reading.recovered);
    EXPECT_TRUE(reading.counts.complete());
}

TEST(LoadSignedFile, AFileWithoutTheSignatureGetsTheFormatRefusal) {
    // Five bytes with a wrong first one: no signed header, so the reason is the format and not the
    // version. The old project must be gone here too.
    MemoryStream stream = streamOf("\x04kvf\x01");
    Store store;
    store.addProject({"old"});
    const SourceReading reading = loadSignedFile(store, kPath, stream);
    EXPECT_EQ(reading.refusal.reason, Refusal::Reason::UnsupportedFormat);
    EXPECT_EQ(reading.refusal.text,
              "Dateiformat der Datei \"" + kPath + "\" wird nicht unterst\xC3\xBCtzt!");
    EXPECT_TRUE(store.projects.empty());
}

} // namespace
} // namespace kvconv
