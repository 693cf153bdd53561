// The workbook's zip archive read back by Python's zipfile module, which
// checks every member's CRC as it reads: members deflated in parts on
// different deflaters, empty parts and members, stored members, none with a
// zip64 field it does not need. An archive past 4 GiB, written sparse, is read
// back by zipfile, unzip and 7z.
#include "document/spreadsheet/ZipArchive.h"
#include "ChildProcess.h"
#include "DocumentOf.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
    ZipMethod method = ZipMethod::Deflated;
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
        {"two.xml", {varied(5000, 3), varied(5000, 4)}},
        {"stored.bin", {varied(9000, 5), std::string(3, '\0'), ""}, ZipMethod::Stored},
        {"stored-empty.bin", {}, ZipMethod::Stored},
    };
    TempDir folder;
    StringSink sink;
    ZipArchive archive(sink);
    archive.addStoredMember("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    // Every part on a deflater of its own, as the threads deflate them.
    for (const MemberCase& member : members) {
        archive.beginMember(member.name, member.method);
        for (std::size_t index = 0; index < member.parts.size(); ++index) {
            MemberPart part;
            if (member.method == ZipMethod::Stored) {
                storePart(member.parts[index], part);
            } else {
                PartDeflater deflater;
                deflater.deflate(member.parts[index], index + 1 == member.parts.size(), part);
            }
            archive.append(part);
        }
        archive.endMember();
    }
    archive.finish();
    writeBytes(folder.file("archive.zip"), sink.text);
    // A stored member known whole has its sizes in its local file header and
    // no data descriptor, so that its data lie at a fixed place.
    EXPECT_EQ(sink.text.substr(30, 8), "mimetype");
    EXPECT_EQ(sink.text.substr(38, 46), "application/vnd.oasis.opendocument.spreadsheet");

    std::string expected = "mimetype\n";
    writeBytes(folder.file("0"), "application/vnd.oasis.opendocument.spreadsheet");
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
        # No zip64 field where no value needs one: neither in the central
        # directory nor in the local file header (its extra field's length).
        archive.fp.seek(info.header_offset + 28)
        if info.extra or archive.fp.read(2) != b"\0\0":
            sys.exit("an extra field: " + info.filename)
        stored = info.filename.startswith(("stored", "mimetype"))
        if info.compress_type != (zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED):
            sys.exit("wrong method: " + info.filename)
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

// A file written through the archive, with the runs of zero bytes left as
// holes: an archive past 4 GiB of stored zeros takes almost no disk.
class SparseFileSink final : public DocumentSink {
public:
    explicit SparseFileSink(const std::string& path)
        : m_file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)) {}
    ~SparseFileSink() override {
        if (m_file >= 0)
            ::close(m_file);
    }
    SparseFileSink(const SparseFileSink&) = delete;
    SparseFileSink& operator=(const SparseFileSink&) = delete;

    void deliver(const char* data, std::size_t count) override {
        if (std::all_of(data, data + count, [](char byte) { return byte == 0; })) {
            m_good = m_good && ::lseek(m_file, static_cast<off_t>(count), SEEK_CUR) >= 0;
        } else {
            m_good = m_good && ::write(m_file, data, count) == static_cast<ssize_t>(count);
        }
        m_size += count;
    }
    bool close() {
        const bool good =
            m_good && ::ftruncate(m_file, static_cast<off_t>(m_size)) == 0 && ::close(m_file) == 0;
        m_file = -1;
        return good;
    }

private:
    int m_file;
    std::uint64_t m_size = 0;
    bool m_good = true;
};

// Past 4 GiB every value has its zip64 field, decided from the real sizes: a
// stored member of more than 4 GiB (its sizes, in the central directory and
// its data descriptor), the members after it (their local headers' offsets),
// and the central directory (the zip64 end of central directory record and
// its locator).
TEST(ZipArchive, AnArchivePast4GiBReadsBackInEveryReader) {
    constexpr std::size_t kPart = std::size_t(1) << 20;
    constexpr std::size_t kParts = 4096 + 3;
    TempDir folder;
    const std::string path = folder.file("large.zip");
    SparseFileSink sink(path);
    ZipArchive archive(sink);
    archive.addMember("first.xml", "<a>vorne</a>");
    archive.beginMember("zeros.bin", ZipMethod::Stored);
    MemberPart zeros;
    storePart(std::string(kPart, '\0'), zeros);
    for (std::size_t part = 0; part < kParts; ++part)
        archive.append(zeros);
    archive.endMember();
    archive.addMember("after.xml", "<a>hinten</a>");
    archive.addStoredMember("after-stored.txt", "gespeichert");
    archive.finish();
    ASSERT_TRUE(sink.close());

    const std::string script = R"(
import struct, sys, zipfile
path, size = sys.argv[1], int(sys.argv[2])
with zipfile.ZipFile(path) as archive:
    infos = archive.infolist()
    print(" ".join(info.filename for info in infos))
    big = archive.getinfo("zeros.bin")
    assert big.file_size == size and big.compress_size == size, (big.file_size, size)
    for name in ("after.xml", "after-stored.txt"):
        assert archive.getinfo(name).header_offset > 2**32, name
    # zip64 fields only for the values that need them (the field's length:
    # two sizes, or one offset), none in the local file headers.
    assert [len(info.extra) for info in infos] == [0, 4 + 16, 4 + 8, 4 + 8], infos
    for info in infos:
        archive.fp.seek(info.header_offset + 28)
        assert archive.fp.read(2) == b"\0\0", info.filename
    assert archive.read("first.xml") == b"<a>vorne</a>"
    assert archive.read("after.xml") == b"<a>hinten</a>"
    assert archive.read("after-stored.txt") == b"gespeichert"
with open(path, "rb") as file:
    file.seek(-98, 2)
    tail = file.read()
assert struct.unpack("<I", tail[0:4])[0] == 0x06064b50, "no zip64 end of central directory"
assert struct.unpack("<I", tail[56:60])[0] == 0x07064b50, "no zip64 locator"
assert struct.unpack("<I", tail[76:80])[0] == 0x06054b50, "no end of central directory"
)";
    const ChildResult python = runChild(
        KVCONV_TEST_PYTHON, {"-c", script, path, std::to_string(std::uint64_t(kPart) * kParts)});
    EXPECT_EQ(python.exitCode, 0) << python.err;
    EXPECT_EQ(python.out, "first.xml zeros.bin after.xml after-stored.txt\n");
    // unzip takes the members past 4 GiB, 7z tests every member's CRC (the
    // large one read back whole, 3 s; zipfile would take 7 s, unzip 20 s).
    const ChildResult unzip =
        runChild(KVCONV_TEST_UNZIP, {"-p", path, "after.xml", "after-stored.txt"});
    EXPECT_EQ(unzip.exitCode, 0) << unzip.err;
    EXPECT_EQ(unzip.out, "<a>hinten</a>gespeichert");
    const ChildResult sevenZip = runChild(KVCONV_TEST_7Z, {"t", "-bd", path});
    EXPECT_EQ(sevenZip.exitCode, 0) << sevenZip.out << sevenZip.err;
    EXPECT_NE(sevenZip.out.find("Files: 4"), std::string::npos) << sevenZip.out;
}

} // namespace
} // namespace kvconv
