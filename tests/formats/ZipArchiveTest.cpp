// The workbook's zip archive read back by Python's zipfile module, which
// checks every member's CRC as it reads: members deflated in parts on
// different deflaters, empty parts and members, and a member written with
// the 64-bit sizes a sheet past 4 GiB needs.
#include "ZipArchive.h"
#include "ChildProcess.h"
#include "DocumentOf.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvconv {
namespace {

using testing::ChildResult;
using testing::runChild;
using testing::TempDir;
using testing::writeBytes;
using testsupport::StringSink;

struct MemberCase {
    std::string name;
    std::vector<std::string> parts;
    bool wide = false;
};

// Text that deflates to something, not to a handful of bytes.
std::string varied(std::size_t size, unsigned seed) {
    std::string text;
    text.reserve(size);
    unsigned state = seed;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += "<c r=\"A" + std::to_string(state % 100000) + "\"><v>" +
                std::to_string(state >> 7) + "</v></c>";
    }
    text.resize(size);
    return text;
}

TEST(ZipArchive, MembersDeflatedInPartsReadBackWhole) {
    const std::vector<MemberCase> members = {
        {"one.xml", {"<a>eins</a>"}},
        {"empty.xml", {""}},
        {"xl/worksheets/sheet1.xml", {varied(300000, 1), "", varied(70000, 2), "</worksheet>"}},
        {"leading-empty.xml", {"", "", "zwei"}},
        {"wide.xml", {varied(5000, 3), varied(5000, 4)}, true},
        {"wide-empty.xml", {""}, true},
    };
    TempDir folder;
    StringSink sink;
    ZipArchive archive(sink);
    archive.addMember("[Content_Types].xml", "<Types/>");
    // Every part on a deflater of its own, as the threads deflate them.
    for (const MemberCase& member : members) {
        archive.beginMember(member.name, member.wide);
        for (std::size_t index = 0; index < member.parts.size(); ++index) {
            PartDeflater deflater;
            DeflatedPart part;
            deflater.deflate(member.parts[index], index + 1 == member.parts.size(), part);
            archive.append(part);
        }
        archive.endMember();
    }
    archive.finish();
    writeBytes(folder.file("archive.zip"), sink.text);

    std::string expected = "[Content_Types].xml\n";
    writeBytes(folder.file("0"), "<Types/>");
    for (std::size_t index = 0; index < members.size(); ++index) {
        std::string whole;
        for (const std::string& part : members[index].parts)
            whole += part;
        writeBytes(folder.file(std::to_string(index + 1)), whole);
        expected += members[index].name + "\n";
    }
    // Names in order, then each member compared with the file of its number.
    const std::string script = R"(
import sys, zipfile
folder = sys.argv[1]
with zipfile.ZipFile(folder + "/archive.zip") as archive:
    bad = archive.testzip()
    if bad is not None:
        sys.exit("bad checksum: " + bad)
    for index, info in enumerate(archive.infolist()):
        print(info.filename)
        if archive.read(info) != open(f"{folder}/{index}", "rb").read():
            sys.exit("different content: " + info.filename)
)";
    const ChildResult result = runChild(KVCONV_TEST_PYTHON, {"-c", script, folder.path().string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, expected);
}

// An OpenDocument package's "mimetype": first, stored, its name at byte 30
// and its text at byte 38 of the archive, where readers look for it, and
// no data descriptor between it and the next member.
TEST(ZipArchive, StoredMemberSitsWhereOpenDocumentReadersLook) {
    const std::string mimetype = "application/vnd.oasis.opendocument.spreadsheet";
    StringSink sink;
    ZipArchive archive(sink);
    archive.addStoredMember("mimetype", mimetype);
    archive.addMember("content.xml", varied(20000, 5));
    archive.finish();
    ASSERT_GT(sink.text.size(), 38 + mimetype.size() + 4);
    EXPECT_EQ(sink.text.substr(30, 8), "mimetype");
    EXPECT_EQ(sink.text.substr(38, mimetype.size()), mimetype);
    EXPECT_EQ(sink.text.substr(38 + mimetype.size(), 4), std::string("PK\x03\x04", 4));

    TempDir folder;
    writeBytes(folder.file("archive.zip"), sink.text);
    writeBytes(folder.file("content.xml"), varied(20000, 5));
    const std::string script = R"(
import sys, zipfile
folder = sys.argv[1]
with zipfile.ZipFile(folder + "/archive.zip") as archive:
    if archive.testzip() is not None:
        sys.exit("bad checksum")
    first, second = archive.infolist()
    print(first.filename, first.compress_type == zipfile.ZIP_STORED, first.extra == b"",
          first.flag_bits, archive.read(first).decode())
    print(second.filename, second.compress_type == zipfile.ZIP_DEFLATED,
          archive.read(second) == open(folder + "/content.xml", "rb").read())
)";
    const ChildResult result = runChild(KVCONV_TEST_PYTHON, {"-c", script, folder.path().string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "mimetype True True 0 " + mimetype + "\ncontent.xml True True\n");
}

TEST(ZipArchive, TheSameTextGivesTheSameBytes) {
    const auto archiveOf = [](const std::string& text) {
        StringSink sink;
        ZipArchive archive(sink);
        archive.addMember("a.xml", text);
        archive.finish();
        return sink.text;
    };
    const std::string text = varied(100000, 7);
    EXPECT_EQ(archiveOf(text), archiveOf(text));
}

} // namespace
} // namespace kvconv
