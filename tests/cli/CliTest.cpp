// End-to-end: the built kvconv-cli on small source files made here.
#include "ChildProcess.h"
#include "SourceBuilder.h"
#include "TestFiles.h"
#include "kvconv/DocumentFormats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace {

// KVCONV_CLI points the tests at another build of the program, such as the Windows one under Wine.
const std::string kCli = std::getenv("KVCONV_CLI") ? std::getenv("KVCONV_CLI") : KVCONV_CLI_PATH;
const std::string kEmptyDocument = "<kvx version=\"1.0\">\r\n<data>\r\n</data>\r\n</kvx>";

using kvconv::testing::ChildResult;
using kvconv::testing::runChild;
using kvconv::testsupport::legacyFile;
using kvconv::testsupport::sampleContent;
using kvconv::testsupport::sampleDocument;
using kvconv::testsupport::version1File;

std::string exampleSource() { return version1File(sampleContent()); }

const std::string kExampleDocument = sampleDocument();

// A shell line's exit status (-1 when it did not end by itself). Paths in
// these tests hold no quote.
// kvconv-cli's line of a written document: the count, the format and the target.
std::string doneLine(int entries, const std::string& format, const std::string& target) {
    return "Konvertierung fertig: " + std::to_string(entries) +
           (entries == 1 ? " Eintrag" : " Eintr\xC3\xA4ge") + " als " + format +
           (target == "-" ? std::string(" auf die Standardausgabe") : " nach " + target) +
           " geschrieben.\n";
}
const std::string kKvxName = "Kalvor-XML-Dokument";

// The line of a written document into `target`, whatever its count and format.
bool isDoneLine(const std::string& out, const std::string& target) {
    const std::string end = " nach " + target + " geschrieben.\n";
    return out.rfind("Konvertierung fertig: ", 0) == 0 && out.size() > end.size() &&
           out.compare(out.size() - end.size(), end.size(), end) == 0 &&
           out.find('\n') == out.size() - 1;
}

int shell(const std::string& line) {
    const int status = std::system(line.c_str());
#if defined(_WIN32)
    return status;
#else
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

class CliTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return m_dir.file(name); }

    static void write(const std::string& file, const std::string& bytes) {
        kvconv::testing::writeBytes(file, bytes);
    }
    static std::string read(const std::string& file) { return kvconv::testing::readBytes(file); }
    // Nothing but the expected files: no temporary file of a failed write stays behind.
    std::vector<std::string> listing() const {
        const std::set<std::string> names = m_dir.names();
        return {names.begin(), names.end()};
    }

    kvconv::testing::TempDir m_dir;
};

TEST_F(CliTest, ConvertsTheExampleByteForByte) {
    write(path("zeit.kvf"), exampleSource());
    const ChildResult result = runChild(kCli, {path("zeit.kvf"), path("zeit.kvx")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, doneLine(3, kKvxName, path("zeit.kvx")));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read(path("zeit.kvx")), kExampleDocument);
}

// The records before a short last one are written; the short one makes the conversion incomplete.
TEST_F(CliTest, ConvertsALegacyFileUpToAnIncompleteLastRecord) {
    write(path("alt.kvf"), legacyFile({{38000.375, 38000.5, "Besprechung", '\x55', '\x77'},
                                       {38001.25, 38001.75, "", '\x55', '\x77'}}) +
                               std::string(100, '\x01'));
    const ChildResult result = runChild(kCli, {path("alt.kvf"), path("alt.kvx")});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.out, doneLine(2, kKvxName, path("alt.kvx")));
    EXPECT_EQ(result.err, "Die Quelle endet vorzeitig: 2 Eintr\xC3\xA4ge gelesen, der letzte "
                          "Datensatz hat nur 100 von 280 Bytes.\n");
    EXPECT_EQ(read(path("alt.kvx")),
              "<kvx version=\"1.0\">\r\n<data>\r\n"
              "<item starttime=\"20040114090000\" endtime=\"20040114120000\">\r\n"
              "<comment><![CDATA[Besprechung]]></comment>\r\n</item>\r\n"
              "<item starttime=\"20040115060000\" endtime=\"20040115180000\">\r\n"
              "<comment/>\r\n</item>\r\n"
              "</data>\r\n</kvx>");
}

// Bytes that are no whole legacy record are a record cut short, all but none at all.
TEST_F(CliTest, ShortAndUnsignedFilesAreReadAsLegacyFiles) {
    for (const std::string& source :
         {std::string(), std::string("\x03kvf", 4), std::string("\x03kvf\x01", 5),
          std::string("\x04kvf\x01\x00", 6)}) {
        write(path("kurz.kvf"), source);
        const ChildResult result = runChild(kCli, {path("kurz.kvf"), path("kurz.kvx")});
        EXPECT_EQ(result.exitCode, source.empty() ? 0 : 3) << source.size();
        EXPECT_EQ(result.err, source.empty()
                                  ? ""
                                  : "Die Quelle endet vorzeitig: 0 Eintr\xC3\xA4ge gelesen, der "
                                    "letzte Datensatz hat nur " +
                                        std::to_string(source.size()) + " von 280 Bytes.\n")
            << source.size();
        EXPECT_EQ(read(path("kurz.kvx")), kEmptyDocument) << source.size();
    }
}

TEST_F(CliTest, RefusesUnsupportedVersionsAndFlagsLeavingTheTargetAlone) {
    for (const std::string& header :
         {std::string("\x03kvf\x02\x00", 6), std::string("\x03kvf\x00\x00", 6),
          std::string("\x03kvf\xFF\x00", 6), std::string("\x03kvf\x01\x01", 6),
          std::string("\x03kvf\x02\x01", 6)}) {
        write(path("neu.kvf"), header + std::string(12, '\0'));
        write(path("alt.kvx"), "bisheriges Dokument");
        const ChildResult result = runChild(kCli, {path("neu.kvf"), path("alt.kvx")});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Version des Dateiformates der Datei \"" + path("neu.kvf") +
                                  "\" wird nicht unterst\xC3\xBCtzt!\n");
        EXPECT_EQ(read(path("alt.kvx")), "bisheriges Dokument");
    }
}

TEST_F(CliTest, MissingSourceEndsWithTheOpenErrorAndWritesNothing) {
    const ChildResult result = runChild(kCli, {path("fehlt.kvf"), path("ziel.kvx")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Cannot open file " + path("fehlt.kvf") + ".\nDie Datei \"" +
                              path("fehlt.kvf") +
                              "\" gibt es nicht (mehr): wurde sie verschoben, umbenannt oder "
                              "gel\xC3\xB6scht?\n");
    EXPECT_TRUE(listing().empty());
}

TEST_F(CliTest, TargetInAMissingFolderEndsWithTheCreateError) {
    write(path("zeit.kvf"), exampleSource());
    const std::string target = path("gibtsnicht/ziel.kvx");
    const ChildResult result = runChild(kCli, {path("zeit.kvf"), target});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Cannot create file " + target + ".\nDen Ordner f\xC3\xBCr \"" + target +
                              "\" gibt es nicht (mehr): ein Ziel in einem vorhandenen Ordner "
                              "w\xC3\xA4hlen.\n");
    EXPECT_EQ(listing(), std::vector<std::string>{"zeit.kvf"});
}

// One typo must not cost the only copy of the data: a target that is the
// source's file, by whatever path, is a wrong call, and nothing is written.
TEST_F(CliTest, ATargetThatIsTheSourcesFileIsAWrongCall) {
    write(path("zeit.kvf"), exampleSource());
    fs::create_symlink("zeit.kvf", m_dir.path() / "link.kvx");
    fs::create_hard_link(m_dir.path() / "zeit.kvf", m_dir.path() / "hart.kvx");
    const std::vector<std::string> before = listing();
    for (const std::string& target : {path("zeit.kvf"), path("link.kvx"), path("hart.kvx")}) {
        const ChildResult result = runChild(kCli, {path("zeit.kvf"), target});
        EXPECT_EQ(result.exitCode, 64) << target;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Quelle " + path("zeit.kvf") + " und Ziel " + target +
                                  " sind dieselbe Datei; nichts geschrieben\n");
        EXPECT_EQ(read(path("zeit.kvf")), exampleSource());
        EXPECT_EQ(listing(), before);
    }
#if !defined(_WIN32)
    // A source that is its own target in a folder.
    EXPECT_EQ(runChild(kCli, {"-o", m_dir.path().string(), path("hart.kvx")}).exitCode, 64);
    EXPECT_EQ(read(path("zeit.kvf")), exampleSource());
    EXPECT_EQ(listing(), before);
    // The same file as a standard stream; a POSIX shell redirects it (the
    // Windows program under Wine gets such streams as Wine makes them).
    if (std::getenv("KVCONV_CLI") != nullptr)
        return;
    const std::string source = quoted(path("zeit.kvf"));
    EXPECT_EQ(shell(quoted(kCli) + " - " + source + " < " + source + " 2>/dev/null"), 64);
    EXPECT_EQ(shell(quoted(kCli) + " " + source + " - >> " + source + " 2>/dev/null"), 64);
    EXPECT_EQ(read(path("zeit.kvf")), exampleSource());
    EXPECT_EQ(listing(), before);
#endif
}

TEST_F(CliTest, ALongerExistingTargetIsReplacedEntirely) {
    write(path("leer.kvf"), std::string("\x03kvf\x01\x00", 6));
    write(path("ziel.kvx"), std::string(5000, 'x'));
    const ChildResult result = runChild(kCli, {path("leer.kvf"), path("ziel.kvx")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(read(path("ziel.kvx")), kEmptyDocument);
    EXPECT_EQ(listing(), (std::vector<std::string>{"leer.kvf", "ziel.kvx"}));
}

TEST_F(CliTest, PathsAreUsedUnchangedIncludingSpacesAndUmlauts) {
    fs::create_directory(m_dir.path() / "\xC3\x9C"
                                        "berstunden 2004");
    const std::string source = path("\xC3\x9C"
                                    "berstunden 2004/ -Woche 3.kvf");
    const std::string target = path("\xC3\x9C"
                                    "berstunden 2004/ -Woche 3.kvx");
    write(source, exampleSource());
    const ChildResult result = runChild(kCli, {source, target});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(read(target), kExampleDocument);
}

TEST_F(CliTest, ALeadingDashNeedsTheEndOfOptions) {
    write(path("-q.kvf"), std::string("\x03kvf\x01\x00", 6));
    const fs::path before = fs::current_path();
    fs::current_path(m_dir.path());
    const int plain = runChild(kCli, {"-q.kvf", "z.kvx"}).exitCode;
    const int ended = runChild(kCli, {"--", "-q.kvf", "z.kvx"}).exitCode;
    fs::current_path(before);
    EXPECT_EQ(plain, 64);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(read(path("z.kvx")), kEmptyDocument);
}

// One line of what is wrong and where the help is, not the whole help.
TEST_F(CliTest, WrongCallsSayWhatIsWrongAndExit64) {
    struct WrongCase {
        std::vector<std::string> arguments;
        std::string line;
    };
    const std::string paths = "Erwartet: QUELLE ZIEL, oder -o ORDNER QUELLE...";
    for (const WrongCase& each : std::vector<WrongCase>{
             {{}, paths},
             {{"eins"}, paths},
             {{"eins", "zwei", "drei"}, paths},
             {{"--hilfe"}, "Unbekannte Option: --hilfe"},
             {{"--from=2004-02-30", "a", "b"},
              "Ung\xC3\xBCltiges Datum: 2004-02-30 (diesen Tag hat der Februar 2004 nicht; "
              "--month=2004-02 w\xC3\xA4hlt den ganzen Monat)"},
             {{"--from=2004-02-02", "--to=2004-02-01", "a", "b"},
              "--from 2004-02-02 liegt nach --to 2004-02-01"}}) {
        const ChildResult result = runChild(kCli, each.arguments);
        EXPECT_EQ(result.exitCode, 64) << each.line;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, each.line + "\nHilfe: kvconv-cli --help\n");
    }
}

// A pipe as source: redirected into standard input, and from another process.
TEST_F(CliTest, StandardInputFromAFileOrAPipeIsASource) {
    if (std::getenv("KVCONV_CLI") != nullptr)
        GTEST_SKIP() << "a POSIX shell drives this one";
    write(path("zeit.kvf"), exampleSource());
    const std::string program = "'" + kCli + "' /dev/stdin ";
    const std::string redirected =
        program + "'" + path("umgeleitet.kvx") + "' < '" + path("zeit.kvf") + "' > /dev/null";
    const std::string piped =
        "cat '" + path("zeit.kvf") + "' | " + program + "'" + path("gepiped.kvx") + "' > /dev/null";
    EXPECT_EQ(std::system(redirected.c_str()), 0);
    EXPECT_EQ(std::system(piped.c_str()), 0);
    EXPECT_EQ(read(path("umgeleitet.kvx")), kExampleDocument);
    EXPECT_EQ(read(path("gepiped.kvx")), kExampleDocument);
}

TEST_F(CliTest, HelpAndVersion) {
    for (const std::string option : {"--help", "-h"}) {
        const ChildResult help = runChild(kCli, {option});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_NE(help.out.find("Aufruf: kvconv-cli QUELLE ZIEL"), std::string::npos);
        EXPECT_NE(help.out.find("3 geschrieben, aber unvollst\xC3\xA4ndig"), std::string::npos);
        for (const char* listed :
             {"--format=FORMAT", "-f", "--csv-separator=,", "--quiet", "-q", "--help", "-h",
              "--version", "-V", "--", "--output-dir=ORDNER", "-o"})
            EXPECT_NE(help.out.find(listed), std::string::npos) << listed;
    }
    for (const std::string option : {"--version", "-V"}) {
        const ChildResult version = runChild(kCli, {option});
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.out, "kvconv-cli 1.1.2004.419\n");
    }
}

// The format by option, or else by the target's extension in any case.
TEST_F(CliTest, TheFormatComesFromTheOptionOrTheTargetsName) {
    write(path("zeit.kvf"), exampleSource());
    struct FormatCase {
        std::vector<std::string> options;
        std::string target;
        std::string begins;
        std::string name = {}; // of the format written, when it is not the .kvx document
    };
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kvx version";
    const std::string csv = "\xEF\xBB\xBFProjektnummer;";
    const std::string json = "{\"defaultProject\":2,";
    const std::vector<FormatCase> cases = {
        {{}, "a.kvx", "<kvx version"},
        {{}, "a.XML", xml, "XML-Dokument"},
        {{}, "a.csv", csv, "CSV-Tabelle"},
        {{}, "a.Json", json, "JSON-Dokument"},
        {{}, "a.txt", "<kvx version"},
        {{}, "json", "<kvx version"},
        {{"-f", "xml"}, "b.csv", xml, "XML-Dokument"},
        {{"--format=json"}, "c.xml", json, "JSON-Dokument"},
        {{"--format", "csv"}, "d", csv, "CSV-Tabelle"},
        {{"-f", "kvx"}, "e.xml", "<kvx version"},
        {{"-f", "CSV"}, "g.txt", csv, "CSV-Tabelle"},
        {{"--format=Json"}, "h.txt", json, "JSON-Dokument"},
        {{"--csv-separator=,"}, "f.csv", "\xEF\xBB\xBFProjektnummer,", "CSV-Tabelle"},
    };
    for (const FormatCase& testCase : cases) {
        std::vector<std::string> arguments = testCase.options;
        arguments.push_back(path("zeit.kvf"));
        arguments.push_back(path(testCase.target));
        const ChildResult result = runChild(kCli, arguments);
        EXPECT_EQ(result.exitCode, 0) << testCase.target;
        EXPECT_EQ(result.out, doneLine(3, testCase.name.empty() ? kKvxName : testCase.name,
                                       path(testCase.target)))
            << testCase.target;
        EXPECT_EQ(read(path(testCase.target)).rfind(testCase.begins, 0), 0u) << testCase.target;
    }
    EXPECT_EQ(read(path("a.kvx")), kExampleDocument);
}

TEST_F(CliTest, QuietLeavesOutTheDoneMessageOnly) {
    write(path("zeit.kvf"), exampleSource());
    for (const std::string option : {"-q", "--quiet"}) {
        const ChildResult result = runChild(kCli, {option, path("zeit.kvf"), path("z.kvx")});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(read(path("z.kvx")), kExampleDocument);
    }
    const ChildResult refused = runChild(kCli, {"-q", path("fehlt.kvf"), path("z.kvx")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err, "");
}

TEST_F(CliTest, XmlTellsHowManyForbiddenCharactersItReplaced) {
    kvconv::testsupport::Version1Content content;
    content.entries = {{38000.5,
                        38000.75,
                        1,
                        std::string("a\0b\x01"
                                    "c\x1F",
                                    6),
                        {},
                        {}}};
    content.captions = {std::string("P\x02", 2)};
    write(path("q.kvf"), version1File(content));
    const ChildResult xml = runChild(kCli, {path("q.kvf"), path("z.xml")});
    EXPECT_EQ(xml.exitCode, 0);
    EXPECT_EQ(xml.err, "4 Steuerzeichen durch U+FFFD ersetzt\n");
    const ChildResult json = runChild(kCli, {path("q.kvf"), path("z.json")});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(json.err, "");
}

// The example's entries start on 14, 15 and 16 January 2004, in projects 0, 1 and 2.
TEST_F(CliTest, FiltersLetThroughTheMatchingEntriesOnly) {
    write(path("zeit.kvf"), exampleSource());
    struct FilterCase {
        std::vector<std::string> options;
        std::string rows; // the rows' project numbers
    };
    const std::vector<FilterCase> cases = {
        {{}, "012"},
        {{"--from=2004-01-15"}, "12"},
        {{"--to=2004-01-15"}, "01"},
        {{"--from", "2004-01-15", "--to", "2004-01-15"}, "1"},
        {{"--project=2", "--project=0"}, "02"},
        {{"--project=3"}, ""},
    };
    for (const FilterCase& testCase : cases) {
        std::vector<std::string> arguments = testCase.options;
        arguments.push_back(path("zeit.kvf"));
        arguments.push_back(path("z.csv"));
        ASSERT_EQ(runChild(kCli, arguments).exitCode, 0);
        const std::string document = read(path("z.csv"));
        std::string rows;
        for (std::size_t at = document.find("\r\n"); at + 2 < document.size();
             at = document.find("\r\n", at + 2))
            rows += document[at + 2];
        EXPECT_EQ(rows, testCase.rows) << arguments.size();
    }
}

TEST_F(CliTest, WrongFormatOptionsExit64) {
    write(path("zeit.kvf"), exampleSource());
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{"--format=odt"},
                                               {"--csv-separator=|"},
                                               {"--format="},
                                               {"--from=2004-1-15"},
                                               {"--to=heute"},
                                               {"--to=2003-02-29"},
                                               {"--project=2147483648"},
                                               {"--project=x"}}) {
        std::vector<std::string> arguments = options;
        arguments.push_back(path("zeit.kvf"));
        arguments.push_back(path("z.kvx"));
        const ChildResult result = runChild(kCli, arguments);
        EXPECT_EQ(result.exitCode, 64) << options[0];
        EXPECT_NE(result.err.find("\nHilfe: kvconv-cli --help\n"), std::string::npos);
        EXPECT_EQ(result.err.find("Aufruf:"), std::string::npos);
    }
    EXPECT_EQ(runChild(kCli, {path("zeit.kvf"), path("z.kvx"), "-f"}).exitCode, 64);
    EXPECT_EQ(listing(), std::vector<std::string>{"zeit.kvf"});
}

// "-" is standard input and standard output; the document alone reaches the
// pipe, and no file named "-" appears.
TEST_F(CliTest, DashIsStandardInputAndOutput) {
    write(path("zeit.kvf"), exampleSource());
    ASSERT_EQ(runChild(kCli, {path("zeit.kvf"), path("datei.csv")}).exitCode, 0);
    struct PipeCase {
        std::string line; // after the program
        std::string document;
        std::string err;
    };
    const std::string source = quoted(path("zeit.kvf"));
    const std::vector<PipeCase> cases = {
        {"- - < " + source, kExampleDocument, doneLine(3, kKvxName, "-")},
        {"-q -f csv - - < " + source, read(path("datei.csv")), ""},
        {source + " -", kExampleDocument, doneLine(3, kKvxName, "-")},
    };
    const fs::path before = fs::current_path();
    fs::current_path(m_dir.path());
    for (const PipeCase& each : cases) {
        const std::string out = path("aus.bin");
        const std::string err = path("err.txt");
        // Through a real pipe on both sides.
        const std::string line = "cat " + source + " | " + quoted(kCli) + " " + each.line + " 2>" +
                                 quoted(err) + " | cat > " + quoted(out);
        EXPECT_EQ(shell(line), 0) << each.line;
        EXPECT_EQ(read(out), each.document) << each.line;
        EXPECT_EQ(read(err), each.err) << each.line;
        fs::remove(out);
        fs::remove(err);
    }
    fs::current_path(before);
    EXPECT_EQ(listing(), (std::vector<std::string>{"datei.csv", "zeit.kvf"}));

    // Standard input as the target of a redirection, the document as a file.
    EXPECT_EQ(shell(quoted(kCli) + " -q - " + quoted(path("z.kvx")) + " < " + source), 0);
    EXPECT_EQ(read(path("z.kvx")), kExampleDocument);
}

// A time without a text, or a refused source, puts nothing into the pipe.
TEST_F(CliTest, StandardOutputGetsNothingFromAFailureOrARefusal) {
    write(path("nan.kvf"),
          legacyFile({{38000.5, 38000.75, "gut", 0, 0}, {std::nan(""), 38000.5, "kaputt", 0, 0}}));
    write(path("neu.kvf"), kvconv::testsupport::signedHeader(2));
    struct FailureCase {
        std::string arguments;
        int exitCode;
    };
    for (const FailureCase& each : std::vector<FailureCase>{{"nan.kvf -", 2},
                                                            {"-f xml nan.kvf -", 2},
                                                            {"-f csv nan.kvf -", 2},
                                                            {"-f json nan.kvf -", 2},
                                                            {"neu.kvf -", 1}}) {
        const std::string line = "cd " + quoted(m_dir.path().string()) + " && " + quoted(kCli) +
                                 " " + each.arguments + " > aus.bin 2>/dev/null";
        EXPECT_EQ(shell(line), each.exitCode) << each.arguments;
        EXPECT_EQ(read(path("aus.bin")), "") << each.arguments;
    }
}

// A file given as standard input may have been read in part: the conversion
// starts where it stands, also for a file large enough to be mapped.
TEST_F(CliTest, StandardInputIsReadFromWhereItStands) {
    std::vector<kvconv::testsupport::LegacyRecord> records;
    for (int index = 0; index < 16000; ++index)
        records.push_back(
            {38000 + index / 24.0, 38000 + index / 23.0, "Eintrag " + std::to_string(index), 0, 0});
    // The skipped record begins like the next one, so that the bytes read
    // first cannot tell where the reading began.
    records.front().startTime = records[1].startTime;
    records.front().comment = "schon gelesen";
    write(path("alle.kvf"), legacyFile(records));
    records.erase(records.begin());
    write(path("ohne-ersten.kvf"), legacyFile(records));
    ASSERT_EQ(runChild(kCli, {path("ohne-ersten.kvf"), path("erwartet.kvx")}).exitCode, 0);
    const std::string line = "( dd bs=280 count=1 of=/dev/null 2>/dev/null; " + quoted(kCli) +
                             " -q - " + quoted(path("z.kvx")) + " ) < " + quoted(path("alle.kvf"));
    EXPECT_EQ(shell(line), 0);
    // Not EXPECT_EQ: a difference of two large documents is too long to print.
    EXPECT_TRUE(read(path("z.kvx")) == read(path("erwartet.kvx")));
}

// A reader of standard output that stops early ends the program quietly, with
// the status of a program ended by SIGPIPE, whether the signal is ignored or
// not; a named pipe whose reader goes is a write error as before.
TEST_F(CliTest, AReaderThatClosesThePipeEndsQuietlyWith141) {
    if (std::getenv("KVCONV_CLI") != nullptr)
        GTEST_SKIP() << "a POSIX shell and its pipes drive this one";
    write(path("gross.kvf"), legacyFile(std::vector<kvconv::testsupport::LegacyRecord>(
                                 5000, {38000.5, 38000.75, std::string(200, 'x'), 0, 0})));
    for (const std::string ignoring : {"", "trap '' PIPE; "}) {
        for (const std::string format : {"kvx", "csv"}) {
            const std::string line = ignoring + "{ " + quoted(kCli) + " -f " + format + " " +
                                     quoted(path("gross.kvf")) + " - 2>" + quoted(path("err.txt")) +
                                     "; echo $? > " + quoted(path("status")) +
                                     "; } | head -c 10 > /dev/null";
            shell(line);
            EXPECT_EQ(read(path("status")), "141\n") << ignoring << format;
            EXPECT_EQ(read(path("err.txt")), "") << ignoring << format;
        }
    }
    ASSERT_EQ(shell("mkfifo " + quoted(path("rohr"))), 0);
    const std::string named = "head -c 10 " + quoted(path("rohr")) + " > /dev/null & " +
                              quoted(kCli) + " " + quoted(path("gross.kvf")) + " " +
                              quoted(path("rohr")) + " 2>" + quoted(path("err.txt")) +
                              "; echo $? > " + quoted(path("status")) + "; wait";
    shell(named);
    EXPECT_EQ(read(path("status")), "2\n");
    EXPECT_EQ(read(path("err.txt")), "Stream write error.\nDas Programm, das \"" + path("rohr") +
                                         "\" las, hat vor dem Ende des Dokuments "
                                         "aufgeh\xC3\xB6rt zu lesen.\n");
}

// Every source into one folder, one line each; a refused, a missing and a
// failing source hold up nobody, and their old targets stay.
TEST_F(CliTest, OutputDirConvertsEverySourceAndGivesTheWorstStatus) {
    write(path("zeit.kvf"), exampleSource());
    write(path("alt.kvf"), legacyFile({{38000.375, 38000.5, "Besprechung", 0, 0}}));
    write(path("neu.kvf"), kvconv::testsupport::signedHeader(2));
    write(path("nan.kvf"), legacyFile({{std::nan(""), 38000.5, "x", 0, 0}}));
    fs::create_directory(m_dir.path() / "aus");
    write(path("aus/neu.kvx"), "alt");
    write(path("aus/nan.kvx"), "alt");
    ASSERT_EQ(runChild(kCli, {path("alt.kvf"), path("alt-einzeln.kvx")}).exitCode, 0);
    const std::string folder = path("aus");
    const std::vector<std::string> sources = {path("zeit.kvf"), path("neu.kvf"), path("fehlt.kvf"),
                                              path("nan.kvf"), path("alt.kvf")};
    std::vector<std::string> arguments = {"-o", folder};
    arguments.insert(arguments.end(), sources.begin(), sources.end());
    const ChildResult result = runChild(kCli, arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "Konvertierung fertig: 4 Eintr\xC3\xA4ge aus 2 Quellen nach " + folder +
                              " geschrieben.\n");
    EXPECT_EQ(read(path("aus/zeit.kvx")), kExampleDocument);
    EXPECT_EQ(read(path("aus/alt.kvx")), read(path("alt-einzeln.kvx")));
    EXPECT_EQ(read(path("aus/neu.kvx")), "alt");
    EXPECT_EQ(read(path("aus/nan.kvx")), "alt");
    const std::set<std::string> lines = [&] {
        std::set<std::string> found;
        for (std::size_t start = 0, end; (end = result.err.find('\n', start)) != std::string::npos;
             start = end + 1)
            found.insert(result.err.substr(start, end - start));
        return found;
    }();
    const std::set<std::string> expected = {
        path("zeit.kvf") + " -> " + folder + "/zeit.kvx: Konvertierung fertig (3 Eintr\xC3\xA4ge)",
        path("alt.kvf") + " -> " + folder + "/alt.kvx: Konvertierung fertig (1 Eintrag)",
        path("neu.kvf") + ": Version des Dateiformates der Datei \"" + path("neu.kvf") +
            "\" wird nicht unterst\xC3\xBCtzt!",
        path("fehlt.kvf") + ": Cannot open file " + path("fehlt.kvf") + ". Die Datei \"" +
            path("fehlt.kvf") +
            "\" gibt es nicht (mehr): wurde sie verschoben, umbenannt oder gel\xC3\xB6scht?",
        path("nan.kvf") + ": Invalid floating point operation. Die Quelle ist wahrscheinlich keine "
                          "Kalvor-Datei oder besch\xC3\xA4"
                          "digt: eine ihrer Zeiten ist keine "
                          "g\xC3\xBCltige Zeitangabe.",
    };
    EXPECT_EQ(lines, expected);

    // Quiet: only what went wrong; the worst status of the sources given.
    const ChildResult quiet =
        runChild(kCli, {"-q", "--output-dir=" + folder, path("zeit.kvf"), path("neu.kvf")});
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err.find("zeit.kvf"), std::string::npos);
    EXPECT_NE(quiet.err.find("neu.kvf"), std::string::npos);
}

// The batch's status is its worst source's, and a source not written (2, 1)
// is worse than one written incomplete (3): a cut source hides no failure.
TEST_F(CliTest, OutputDirGivesTheStatusOfItsWorstSource) {
    const std::string whole = exampleSource();
    write(path("gut.kvf"), whole);
    write(path("kurz.kvf"), whole.substr(0, whole.size() - 2));
    write(path("neu.kvf"), kvconv::testsupport::signedHeader(2));
    write(path("nan.kvf"), legacyFile({{std::nan(""), 38000.5, "x", 0, 0}}));
    struct StatusCase {
        std::vector<std::string> sources;
        int status;
    };
    const std::vector<StatusCase> cases = {
        {{"gut.kvf"}, 0},
        {{"gut.kvf", "kurz.kvf"}, 3},
        {{"kurz.kvf", "neu.kvf"}, 1},
        {{"gut.kvf", "nan.kvf", "kurz.kvf"}, 2},
        {{"kurz.kvf", "neu.kvf", "nan.kvf"}, 2},
    };
    for (const StatusCase& each : cases) {
        std::vector<std::string> arguments = {"-q", "-o", path("aus")};
        std::string name;
        for (const std::string& source : each.sources) {
            arguments.push_back(path(source));
            name += source + " ";
        }
        EXPECT_EQ(runChild(kCli, arguments).exitCode, each.status) << name;
    }
}

TEST_F(CliTest, OutputDirNamesTargetsByTheFormatAndMakesTheFolder) {
    write(path("zeit.kvf"), exampleSource());
    write(path("Woche.3.KVF"), exampleSource());
    write(path("ohne"), exampleSource());
    struct NameCase {
        std::vector<std::string> options;
        std::string source;
        std::string target;
        std::string begins;
    };
    const std::vector<NameCase> cases = {
        {{}, "zeit.kvf", "neu/tief/zeit.kvx", "<kvx version"},
        {{"-f", "csv"}, "Woche.3.KVF", "neu/tief/Woche.3.csv", "\xEF\xBB\xBFProjektnummer;"},
        {{"--format=json"}, "ohne", "neu/tief/ohne.json", "{\"defaultProject\""},
        {{"-f", "xml"}, "zeit.kvf", "neu/tief/zeit.xml", "<?xml"},
    };
    for (const NameCase& each : cases) {
        std::vector<std::string> arguments = each.options;
        arguments.insert(arguments.end(), {"-o", path("neu/tief"), path(each.source)});
        EXPECT_EQ(runChild(kCli, arguments).exitCode, 0) << each.target;
        EXPECT_EQ(read(path(each.target)).rfind(each.begins, 0), 0u) << each.target;
    }
}

// Calls that cannot be right are refused before anything is written.
TEST_F(CliTest, OutputDirRefusesSameTargetsAndStandardInput) {
    fs::create_directory(m_dir.path() / "a");
    fs::create_directory(m_dir.path() / "b");
    write(path("a/zeit.kvf"), exampleSource());
    write(path("b/zeit.kvf"), exampleSource());
    const ChildResult same =
        runChild(kCli, {"-o", path("aus"), path("a/zeit.kvf"), path("b/zeit.kvf")});
    EXPECT_EQ(same.exitCode, 64);
    EXPECT_NE(same.err.find(path("aus") + "/zeit.kvx"), std::string::npos);
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"-o", path("aus")}, {"-o", path("aus"), "-"}, {"-o"}, {"--output-dir="}}) {
        EXPECT_EQ(runChild(kCli, arguments).exitCode, 64) << arguments.size();
    }
    EXPECT_FALSE(fs::exists(m_dir.path() / "aus"));
}

// A folder that cannot be made ends the call before any source is read, with
// the German line of why below the platform's text.
TEST_F(CliTest, OutputDirThatCannotBeMadeSaysWhy) {
    if (std::getenv("KVCONV_CLI") != nullptr)
        GTEST_SKIP() << "Windows answers a long name as a path not found";
    write(path("zeit.kvf"), exampleSource());
    const std::string folder = path(std::string(300, 'o'));
    const ChildResult result = runChild(kCli, {"-o", folder, path("zeit.kvf")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "Cannot create file " + folder + ".\nDer Name \"" + folder +
                              "\" ist zu lang f\xC3\xBCr das Dateisystem: einen k\xC3\xBCrzeren "
                              "Namen oder Pfad w\xC3\xA4hlen.\n");
    EXPECT_EQ(listing(), std::vector<std::string>{"zeit.kvf"});
}

// On a terminal the finished count stands below the lines while the batch runs.
TEST_F(CliTest, OutputDirShowsProgressOnATerminal) {
    if (std::getenv("KVCONV_CLI") != nullptr || shell("command -v script > /dev/null") != 0)
        GTEST_SKIP() << "needs script(1) and the native program";
    for (const char* name : {"a.kvf", "b.kvf", "c.kvf"})
        write(path(name), exampleSource());
    const std::string command = quoted(kCli) + " -q -o " + quoted(path("aus")) + " " +
                                quoted(path("a.kvf")) + " " + quoted(path("b.kvf")) + " " +
                                quoted(path("c.kvf"));
    ASSERT_EQ(shell("script -qec \"" + command + "\" /dev/null > " + quoted(path("log"))), 0);
    const std::string log = read(path("log"));
    for (const char* shown : {"\r0/3", "\r1/3", "\r2/3"})
        EXPECT_NE(log.find(shown), std::string::npos) << shown;
    EXPECT_EQ(log.find("3/3"), std::string::npos);
    // Without a terminal there is no progress.
    const ChildResult plain =
        runChild(kCli, {"-q", "-o", path("aus"), path("a.kvf"), path("b.kvf")});
    EXPECT_EQ(plain.err, "");
}

// One conversion that runs longer than a second shows its share done on a
// terminal and empties the line again; a file or a pipe gets no such line, and
// neither does a terminal with -q or a conversion over at once.
TEST_F(CliTest, ALongConversionShowsProgressOnATerminalOnly) {
    if (std::getenv("KVCONV_CLI") != nullptr || shell("command -v script > /dev/null") != 0)
        GTEST_SKIP() << "needs script(1) and the native program";
    write(path("zeit.kvf"), exampleSource());
    // The source comes through a pipe a second and a bit late, so that the
    // conversion runs that long however fast the machine is.
    const auto late = [&](const std::string& options, const std::string& target) {
        return "(sleep 1.3; cat " + quoted(path("zeit.kvf")) + ") | " + quoted(kCli) + " " +
               options + " - " + quoted(path(target));
    };
    const std::string onTerminal =
        "script -qec \"" + late("", "a.kvx") + "\" /dev/null > " + quoted(path("terminal.log"));
    const std::string quiet =
        "script -qec \"" + late("-q", "b.kvx") + "\" /dev/null > " + quoted(path("quiet.log"));
    // Standard output stays the terminal in both.
    const std::string toFile = "script -qec \"" + late("", "c.kvx") + " 2> " +
                               quoted(path("file.log")) + "\" /dev/null > /dev/null";
    const std::string toPipe = "script -qec \"" + late("", "d.kvx") + " 2>&1 | cat > " +
                               quoted(path("pipe.log")) + "\" /dev/null > /dev/null";
    // One over at once shows none: no line flashes up.
    const std::string quick = "script -qec \"" + quoted(kCli) + " " + quoted(path("zeit.kvf")) +
                              " " + quoted(path("e.kvx")) + "\" /dev/null > " +
                              quoted(path("quick.log"));
    ASSERT_EQ(shell(onTerminal + " & " + quiet + " & " + toFile + " & " + toPipe + " & " + quick +
                    " & wait"),
              0);

    const std::string terminal = read(path("terminal.log"));
    const std::size_t last = terminal.rfind("100 %");
    ASSERT_NE(last, std::string::npos) << terminal;
    EXPECT_EQ(terminal.find('\r'), 0U) << terminal;
    // Emptied before "Konvertierung fertig" stands there.
    const auto onTerminalLine = [](std::string line) { return line.insert(line.size() - 1, "\r"); };
    EXPECT_EQ(terminal.substr(last + 5),
              "\r     \r" + onTerminalLine(doneLine(3, kKvxName, path("a.kvx"))));
    EXPECT_EQ(read(path("quiet.log")), "");
    EXPECT_EQ(read(path("file.log")), "");
    EXPECT_EQ(read(path("pipe.log")), doneLine(3, kKvxName, path("d.kvx")));
    EXPECT_EQ(read(path("quick.log")), onTerminalLine(doneLine(3, kKvxName, path("e.kvx"))));
    for (const char* target : {"a.kvx", "b.kvx", "c.kvx", "d.kvx", "e.kvx"})
        EXPECT_EQ(read(path(target)), kExampleDocument) << target;
}

#if !defined(_WIN32)
// A terminal is no source, whatever it is called: refused at once instead
// of waiting for typing.
TEST_F(CliTest, ATerminalIsRefusedAsASourceWhateverItsName) {
    if (std::getenv("KVCONV_CLI") != nullptr || shell("command -v script > /dev/null") != 0)
        GTEST_SKIP() << "needs script(1) and the native program";
    for (const char* source : {"-", "/dev/stdin", "/dev/tty", "/proc/self/fd/0"}) {
        const std::string command =
            quoted(kCli) + " " + source + " " + quoted(path("z.kvx")) + "; echo status=\\$?";
        ASSERT_EQ(shell("timeout 20 script -qec \"" + command + "\" /dev/null > " +
                        quoted(path("log")) + " < /dev/null"),
                  0)
            << source;
        const std::string log = read(path("log"));
        EXPECT_NE(log.find("status=64"), std::string::npos) << source << ": " << log;
        EXPECT_NE(log.find("Terminal"), std::string::npos) << source;
        EXPECT_FALSE(fs::exists(path("z.kvx")));
    }
}

// A name can hold the bytes that make a terminal do things, start a line of
// its own or turn the text around; a terminal is shown them escaped, a pipe
// or a file gets them as they are, in a single conversion's lines and in a
// batch's alike.
TEST_F(CliTest, ControlCharactersInNamesReachATerminalEscaped) {
    if (std::getenv("KVCONV_CLI") != nullptr || shell("command -v script > /dev/null") != 0)
        GTEST_SKIP() << "needs script(1) and the native program";
    struct NameCase {
        std::string name; // without the extension
        std::string shown;
        std::string raw; // bytes that must not reach the terminal
    };
    const std::vector<NameCase> cases = {
        {"a\x1B]0;pwned\a\x1B[2J", "a\\033]0;pwned\\a\\033[2J", "\x1B"},
        {"x\nKonvertierung fertig", "x\\nKonvertierung fertig", "x\n"},
        {"a\xE2\x80\xAEgpj", "a\\342\\200\\256gpj", "\xE2\x80\xAE"},
    };
    for (const NameCase& each : cases) {
        SCOPED_TRACE(each.shown);
        const std::string missing = path(each.name + ".kvf");
        const std::string log = path("log");
        // The name reaches script's shell through a variable, raw.
        const auto onTerminal = [&](const std::string& arguments) {
            shell("export N=" + quoted(missing) + " O=" + quoted(path("aus")) +
                  "; timeout 20 script -qec \"" + quoted(kCli) + " " + arguments +
                  "\" /dev/null > " + quoted(log) + " < /dev/null");
            return read(log);
        };
        const std::string single = onTerminal("\\\"\\$N\\\" " + quoted(path("x.kvx")));
        EXPECT_NE(single.find("Cannot open file " + path(each.shown + ".kvf") + "."),
                  std::string::npos)
            << single;
        EXPECT_EQ(single.find(each.raw), std::string::npos) << single;
        EXPECT_EQ(single.find('\a'), std::string::npos);
        const ChildResult piped = runChild(kCli, {missing, path("x.kvx")});
        EXPECT_EQ(piped.err.substr(0, piped.err.find(".\n") + 2),
                  "Cannot open file " + missing + ".\n");

        // A batch's line names the source and the target written.
        write(missing, exampleSource());
        const std::string batch = onTerminal("-o \\\"\\$O\\\" \\\"\\$N\\\"");
        EXPECT_NE(batch.find(path(each.shown + ".kvf") + " -> " + path("aus/" + each.shown) +
                             ".kvx: Konvertierung fertig"),
                  std::string::npos)
            << batch;
        EXPECT_EQ(batch.find(each.raw), std::string::npos) << batch;
        const ChildResult batchPiped = runChild(kCli, {"-o", path("aus"), missing});
        EXPECT_EQ(batchPiped.err, missing + " -> " + path("aus/" + each.name) +
                                      ".kvx: Konvertierung fertig (3 Eintr\xC3\xA4ge)\n");
        EXPECT_EQ(read(path("aus/" + each.name + ".kvx")), kExampleDocument);
        fs::remove(missing);
    }
}

// A binary document would fill a terminal with rubbish or drive it: refused
// before anything is read, as compressors refuse; a pipe or a file takes it.
TEST_F(CliTest, ABinaryDocumentIsNotWrittenToATerminal) {
    if (std::getenv("KVCONV_CLI") != nullptr || shell("command -v script > /dev/null") != 0)
        GTEST_SKIP() << "needs script(1) and the native program";
    write(path("zeit.kvf"), exampleSource());
    for (const kvconv::DocumentFormat& format : kvconv::documentFormats()) {
        if (!format.writable())
            continue;
        const std::string name(format.name);
        SCOPED_TRACE(name);
        shell("timeout 20 script -qec \"" + quoted(kCli) + " -f " + name + " " +
              quoted(path("zeit.kvf")) + " -; echo status=\\$?\" /dev/null > " +
              quoted(path("log")) + " < /dev/null");
        const std::string log = read(path("log"));
        if (format.isBinary) {
            EXPECT_NE(log.find("Die Standardausgabe ist ein Terminal; das Format " + name +
                               " ist bin\xC3\xA4r, ZIEL - braucht eine Umleitung (> DATEI) oder "
                               "eine Pipe\r\nHilfe: kvconv-cli --help\r\nstatus=64"),
                      std::string::npos)
                << log;
        } else {
            EXPECT_NE(log.find("status=0"), std::string::npos) << log;
        }
        const ChildResult piped = runChild(kCli, {"-q", "-f", name, path("zeit.kvf"), "-"});
        EXPECT_EQ(piped.exitCode, 0);
        EXPECT_FALSE(piped.out.empty());
    }
}

// A message nobody reads any more changes nothing: the run goes on, its
// targets are written and the exit status is the conversion's.
TEST_F(CliTest, AMessageStreamThatIsGoneChangesNothing) {
    write(path("zeit.kvf"), exampleSource());
    // The reader is gone before the first message.
    const std::string status = quoted(path("status"));
    shell("{ sleep 1; " + quoted(kCli) + " " + quoted(path("zeit.kvf")) + " " +
          quoted(path("z.kvx")) + "; echo $? > " + status + "; } | true");
    EXPECT_EQ(read(path("status")), "0\n");
    EXPECT_EQ(read(path("z.kvx")), kExampleDocument);
    std::string sources;
    for (int index = 0; index < 40; ++index) {
        // Built step by step: GCC 12 warns falsely about "q" + std::to_string(index).
        std::string file = "q";
        file += std::to_string(index);
        const std::string name = path(file + ".kvf");
        write(name, exampleSource());
        sources.append(" ").append(quoted(name));
    }
    shell("{ " + quoted(kCli) + " -o " + quoted(path("aus")) + sources + " 2>&1; echo $? > " +
          status + "; } | { head -c 1 > /dev/null; }");
    EXPECT_EQ(read(path("status")), "0\n");
    for (int index = 0; index < 40; ++index)
        EXPECT_EQ(read(path("aus/q" + std::to_string(index).append(".kvx"))), kExampleDocument)
            << index;
}

// A file-size limit is a write error like a full disk: the old target
// stays, nothing else is left, and the program ends by itself.
TEST_F(CliTest, AFileSizeLimitIsAWriteError) {
    if (std::getenv("KVCONV_CLI") != nullptr)
        GTEST_SKIP() << "a POSIX shell's file-size limit drives this one";
    write(path("gross.kvf"), legacyFile(std::vector<kvconv::testsupport::LegacyRecord>(
                                 5000, {38000.5, 38000.75, std::string(200, 'x'), 0, 0})));
    write(path("z.kvx"), "das vorige Ziel");
    // ulimit -f counts blocks of 512 or 1024 bytes; either is far below the document.
    const std::string line = "ulimit -f 64; " + quoted(kCli) + " " + quoted(path("gross.kvf")) +
                             " " + quoted(path("z.kvx")) + " 2> " + quoted(path("err.txt"));
    EXPECT_EQ(shell(line), 2);
    // The limit is no cause the help knows; the line names the file.
    EXPECT_EQ(read(path("err.txt")), "Stream write error.\nBeim Schreiben in \"" + path("z.kvx") +
                                         "\" meldete das System einen Fehler.\n");
    EXPECT_EQ(read(path("z.kvx")), "das vorige Ziel");
    EXPECT_EQ(listing(), (std::vector<std::string>{"err.txt", "gross.kvf", "z.kvx"}));
}
#endif

// A source whose data ends before its own counts are met: written as far as
// it goes, exactly as the whole source of what was read, but exit 3 and a
// line of what was read of what was announced, in every format, also with -q.
TEST_F(CliTest, ASourceCutShortIsWrittenButIncompleteInEveryFormat) {
    using kvconv::testsupport::Version1Content;
    Version1Content content;
    content.entries = {{38000.25, 38000.5, 0, "erster", {}, {}},
                       {38001.25, 38001.5, 1, "", {}, {}},
                       {38002.25, 38002.5, 2, "dritter Kommentar", {}, {}},
                       {38003.25, 38003.5, 1, "vierter", {}, {}}};
    content.captions = {"Intern", "Kunde", "Urlaub"};
    content.defaultProject = 2;
    const std::string whole = version1File(content);
    // Where each part of the file begins.
    std::size_t entryAt[5] = {10};
    for (std::size_t index = 0; index < 4; ++index)
        entryAt[index + 1] =
            entryAt[index] + kvconv::testsupport::entryRecord(content.entries[index]).size();
    const std::size_t firstCaptionAt = entryAt[4] + 4;
    const std::size_t secondCaptionAt =
        firstCaptionAt + kvconv::testsupport::projectRecord(content.captions[0]).size();
    // What was read, as a whole source of its own.
    const auto readPart = [&content](std::size_t entries, std::size_t captions,
                                     bool lastCommentLost) {
        Version1Content part;
        part.entries.assign(content.entries.begin(),
                            content.entries.begin() + static_cast<std::ptrdiff_t>(entries));
        if (lastCommentLost)
            part.entries.back().comment.clear();
        part.captions.assign(content.captions.begin(),
                             content.captions.begin() + static_cast<std::ptrdiff_t>(captions));
        return version1File(part);
    };
    const std::string early = "Die Quelle endet vorzeitig: ";
    struct CutCase {
        std::string source;
        std::string asRead;
        std::string notice;
    };
    const std::vector<CutCase> cases = {
        {whole.substr(0, 8), kvconv::testsupport::signedHeader(),
         early + "die Zahl der Eintr\xC3\xA4ge fehlt."},
        {whole.substr(0, entryAt[2] + 10), readPart(2, 0, false),
         early + "2 von 4 Eintr\xC3\xA4gen gelesen."},
        {whole.substr(0, entryAt[2] + 24 + 2), readPart(3, 0, true),
         early + "3 von 4 Eintr\xC3\xA4gen gelesen, der letzte ohne seinen Kommentar."},
        {whole.substr(0, entryAt[2] + 24 + 4 + 5), readPart(3, 0, true),
         early + "3 von 4 Eintr\xC3\xA4gen gelesen, der letzte ohne seinen Kommentar."},
        {whole.substr(0, entryAt[3] + 24 + 4 + 3), readPart(4, 0, true),
         early + "4 von 4 Eintr\xC3\xA4gen gelesen, der letzte ohne seinen Kommentar."},
        {whole.substr(0, entryAt[4]), readPart(4, 0, false),
         early + "alle 4 Eintr\xC3\xA4ge gelesen, die Projekte fehlen."},
        {whole.substr(0, secondCaptionAt + 5), readPart(4, 1, false),
         early + "1 von 3 Projekten gelesen."},
        {whole.substr(0, whole.size() - 1), readPart(4, 3, false),
         early + "das Standardprojekt fehlt."},
        {legacyFile({{38000.375, 38000.5, "a", 0, 0}, {38001.375, 38001.5, "b", 0, 0}}) +
             std::string(279, 'x'),
         legacyFile({{38000.375, 38000.5, "a", 0, 0}, {38001.375, 38001.5, "b", 0, 0}}),
         early + "2 Eintr\xC3\xA4ge gelesen, der letzte Datensatz hat nur 279 von 280 Bytes."},
        {std::string(1, 'x'), "",
         early + "0 Eintr\xC3\xA4ge gelesen, der letzte Datensatz hat nur 1 von 280 Bytes."},
    };
    // The text of the entry cut inside its comment ends where the fourth would begin.
    ASSERT_LT(entryAt[2] + 24 + 4 + 5, entryAt[3]);
    for (const CutCase& each : cases) {
        write(path("cut.kvf"), each.source);
        write(path("read.kvf"), each.asRead);
        for (const std::string format : {"kvx", "xml", "csv", "json"}) {
            const std::string cutTarget = path("cut." + format);
            const std::string readTarget = path("read." + format);
            const ChildResult cut = runChild(kCli, {path("cut.kvf"), cutTarget});
            EXPECT_EQ(cut.exitCode, 3) << each.notice << format;
            EXPECT_TRUE(isDoneLine(cut.out, cutTarget)) << cut.out << format;
            EXPECT_EQ(cut.err, each.notice + "\n") << format;
            const ChildResult quiet = runChild(kCli, {"-q", path("cut.kvf"), cutTarget});
            EXPECT_EQ(quiet.exitCode, 3);
            EXPECT_EQ(quiet.out, "");
            EXPECT_EQ(quiet.err, each.notice + "\n") << format;
            const ChildResult asRead = runChild(kCli, {path("read.kvf"), readTarget});
            EXPECT_EQ(asRead.exitCode, 0) << each.notice << format;
            EXPECT_EQ(asRead.err, "") << each.notice << format;
            EXPECT_EQ(read(cutTarget), read(readTarget)) << each.notice << format;
        }
    }
    // The whole file, and one of the header alone, are whole successes.
    for (const std::string& complete : {whole, kvconv::testsupport::signedHeader()}) {
        write(path("ganz.kvf"), complete);
        const ChildResult result = runChild(kCli, {path("ganz.kvf"), path("ganz.json")});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(isDoneLine(result.out, path("ganz.json"))) << result.out;
        EXPECT_EQ(result.err, "");
    }
    // In a batch, the source's line says it.
    write(path("cut.kvf"), cases[1].source);
    const ChildResult batch = runChild(kCli, {"-q", "-o", path("aus"), path("cut.kvf")});
    EXPECT_EQ(batch.exitCode, 3);
    EXPECT_EQ(batch.err, path("cut.kvf") + " -> " + path("aus") +
                             "/cut.kvx: Konvertierung fertig (2 Eintr\xC3\xA4ge); " +
                             cases[1].notice + "\n");
}

// Entries .kvx has no place for are counted and said; -q does not silence it.
TEST_F(CliTest, EntriesLeftOutOfTheKvxDocumentAreSaid) {
    kvconv::testsupport::Version1Content content = kvconv::testsupport::sampleContent();
    content.entries.push_back({38003.25, 38003.5, -1, "negativ", {}, {}});
    content.entries.push_back({38004.25, 38004.5, -7, "", {}, {}});
    write(path("neg.kvf"), version1File(content));
    const std::string notice =
        "2 Eintr\xC3\xA4ge nicht geschrieben: ihre Projektnummer nennt kein Projekt der Quelle, "
        "und .kvx hat f\xC3\xBCr sie keinen Platz.\n";
    const std::string found =
        "2 Eintr\xC3\xA4ge haben eine Projektnummer, die die Quelle nicht auff\xC3\xBChrt.\n";
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{}, {"-q"}}) {
        std::vector<std::string> arguments = options;
        arguments.push_back(path("neg.kvf"));
        arguments.push_back(path("neg.kvx"));
        const ChildResult result = runChild(kCli, arguments);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, options.empty() ? doneLine(3, kKvxName, path("neg.kvx")) : "");
        EXPECT_EQ(result.err, notice + found);
        EXPECT_EQ(read(path("neg.kvx")), kExampleDocument);
    }
    const ChildResult batch = runChild(kCli, {"-q", "-o", path("aus"), path("neg.kvf")});
    EXPECT_EQ(batch.exitCode, 0);
    EXPECT_EQ(batch.err, path("neg.kvf") + " -> " + path("aus") +
                             "/neg.kvx: Konvertierung fertig (3 Eintr\xC3\xA4ge); " +
                             notice.substr(0, notice.size() - 1) + "; " + found);
}

// A selection that matches nothing is no fault: exit 0 with a hint on standard
// error. One that names a project the source does not have is a wrong call.
TEST_F(CliTest, SelectionsThatFindNothingAreSaid) {
    kvconv::testsupport::Version1Content content = kvconv::testsupport::sampleContent();
    content.entries.push_back({38003.25, 38003.5, -1, "negativ", {}, {}});
    // Numbers above the list get generated captions; only negative ones stay unlisted.
    content.entries.push_back({38004.25, 38004.5, INT32_MIN, "tief", {}, {}});
    write(path("zeit.kvf"), version1File(content));
    struct HintCase {
        std::vector<std::string> options;
        std::vector<std::string> hints;
        int exitCode = 0;
    };
    const std::string nothing = "Kein Eintrag entspricht der Auswahl.";
    const std::vector<HintCase> cases = {
        {{"--project=1"}, {}},
        {{"--project=3"}, {nothing}}, // listed, without entries
        {{"--project=4"}, {"Die Quelle hat kein Projekt 4."}, 64},
        {{"--project=1", "--project=-2", "--project=9"}, {"Die Quelle hat kein Projekt -2."}, 64},
        {{"--from=2030-01-01"}, {nothing}},
        {{"--to=1999-12-31", "--project=0"}, {nothing}},
        {{"--from=2004-01-14", "--to=2004-01-14"}, {}},
    };
    for (const HintCase& each : cases) {
        std::vector<std::string> arguments = each.options;
        arguments.push_back(path("zeit.kvf"));
        arguments.push_back(path("z.csv"));
        std::filesystem::remove(path("z.csv"));
        const ChildResult result = runChild(kCli, arguments);
        EXPECT_EQ(result.exitCode, each.exitCode) << each.options[0];
        if (each.exitCode == 0) {
            EXPECT_TRUE(isDoneLine(result.out, path("z.csv"))) << result.out;
        } else {
            EXPECT_EQ(result.out, "") << each.options[0];
        }
        EXPECT_EQ(std::filesystem::exists(path("z.csv")), each.exitCode == 0) << each.options[0];
        // The entries of no listed project have lines of their own, which are not looked at here.
        for (const std::string& hint : each.hints)
            EXPECT_NE(result.err.find(hint + "\n"), std::string::npos) << hint;
        if (each.hints.empty() || each.hints.back() != nothing) {
            EXPECT_EQ(result.err.find(nothing), std::string::npos) << each.options[0];
        }
    }
    // Numbers the entries use are the source's, listed or not.
    for (const std::string number : {"-1", "-2147483648"}) {
        const ChildResult used =
            runChild(kCli, {"--project", number, path("zeit.kvf"), path("z.csv")});
        EXPECT_EQ(used.exitCode, 0);
        EXPECT_EQ(used.err.find("hat kein Projekt"), std::string::npos) << number;
    }
}

// The entries of a freelancer's week with the faults the check finds: a
// duplicate, an overlap across projects, a timer left running, an end before
// its start, an entry of no duration and one without a date.
std::string faultySource() {
    kvconv::testsupport::Version1Content content;
    const double monday = 45362; // 11 March 2024
    content.entries = {
        {monday + 9 / 24.0, monday + 12 / 24.0, 1, "Besprechung", {}, {}},
        {monday + 11.5 / 24, monday + 13 / 24.0, 2, "Review", {}, {}},
        {monday + 9 / 24.0, monday + 12 / 24.0, 1, "Besprechung", {}, {}},
        {monday + 1 + 8 / 24.0, monday + 1 + (22 * 60 + 2) / 1440.0, 1, "Timer vergessen", {}, {}},
        {monday + 2 + 8 / 24.0, monday + 2 + 7 / 24.0, 1, "", {}, {}},
        {monday + 3 + 8 / 24.0, monday + 3 + 8 / 24.0, 0, "", {}, {}},
        {0.0, 0.0, 0, "", {}, {}},
    };
    content.captions = {"Kunde A", "Kunde B"};
    return version1File(content);
}

const std::string kFaultyCounts =
    "1 Eintrag ist doppelt: gleicher Beginn, gleiches Ende, Projekt und Kommentar wie ein "
    "fr\xC3\xBCherer Eintrag.\n"
    "1 Eintrag \xC3\xBC"
    "berschneidet sich mit einem fr\xC3\xBCheren Eintrag.\n"
    "1 Eintrag dauert l\xC3\xA4nger als 12 Stunden (ein weitergelaufener Zeitnehmer?).\n"
    "1 Eintrag endet vor seinem Beginn.\n"
    "1 Eintrag hat keine Dauer (Ende gleich Beginn).\n"
    "1 Eintrag hat kein glaubhaftes Datum (vor 1990, nach der letzten \xC3\x84nderung der "
    "Quelle oder keines).\n";

// --check writes nothing and prints the report, grouped by kind with the
// counts last, and exits with 4 when it found something, 0 when not.
TEST_F(CliTest, CheckPrintsTheReportAndItsOwnStatus) {
    write(path("zeit.kvf"), faultySource());
    const ChildResult found = runChild(kCli, {"--check", path("zeit.kvf")});
    EXPECT_EQ(found.exitCode, 4);
    EXPECT_EQ(found.err, "");
    EXPECT_EQ(found.out,
              "Doppelte Eintr\xC3\xA4ge (1):\n"
              "  11.03.2024 09:00\xE2\x80\x93"
              "12:00  \xE2\x80\x9EKunde A\xE2\x80\x9C  \xE2\x80\x9E"
              "Besprechung\xE2\x80\x9C  (Eintrag 3): doppelt zu Eintrag 1\n"
              "\n"
              "\xC3\x9C"
              "berschneidungen (1):\n"
              "  11.03.2024 11:30\xE2\x80\x93"
              "13:00  \xE2\x80\x9EKunde B\xE2\x80\x9C  \xE2\x80\x9EReview\xE2\x80\x9C  "
              "(Eintrag 2) \xC3\xBC"
              "berschneidet sich mit 11.03.2024 09:00\xE2\x80\x93"
              "12:00  \xE2\x80\x9EKunde A\xE2\x80\x9C  \xE2\x80\x9E"
              "Besprechung\xE2\x80\x9C  (Eintrag 1)\n"
              "\n"
              "Zu lange Eintr\xC3\xA4ge (1):\n"
              "  12.03.2024 08:00\xE2\x80\x93"
              "22:02  \xE2\x80\x9EKunde A\xE2\x80\x9C  \xE2\x80\x9ETimer "
              "vergessen\xE2\x80\x9C  (Eintrag 4): 14:02 h\n"
              "\n"
              "Ende vor dem Beginn (1):\n"
              "  13.03.2024 08:00\xE2\x80\x93"
              "07:00  \xE2\x80\x9EKunde A\xE2\x80\x9C  (Eintrag 5): endet 1:00 h vor dem "
              "Beginn\n"
              "\n"
              "Eintr\xC3\xA4ge ohne Dauer (1):\n"
              "  14.03.2024 08:00\xE2\x80\x93"
              "08:00  ohne Projekt  (Eintrag 6)\n"
              "\n"
              "Kein glaubhaftes Datum (1):\n"
              "  30.12.1899 00:00\xE2\x80\x93"
              "00:00  ohne Projekt  (Eintrag 7)\n"
              "\n" +
                  kFaultyCounts);
    EXPECT_EQ(listing(), std::vector<std::string>{"zeit.kvf"});

    // The same through a pipe, where "after today" is the bound of a plausible date.
    write(path("sauber.kvf"), exampleSource());
    EXPECT_EQ(shell(quoted(kCli) + " --check - < " + quoted(path("zeit.kvf")) + " > " +
                    quoted(path("pipe.txt"))),
              4);
    EXPECT_EQ(read(path("pipe.txt")), found.out);
    const ChildResult clean = runChild(kCli, {"--check", path("sauber.kvf")});
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_EQ(clean.out, "Die Pr\xC3\xBC"
                         "fung hat nichts gefunden.\n");
    EXPECT_EQ(clean.err, "");

    // With the working-time law: 14:02 h on one day without a break.
    const ChildResult law = runChild(kCli, {"--check", "--working-time", path("zeit.kvf")});
    EXPECT_EQ(law.exitCode, 4);
    EXPECT_TRUE(law.out.ends_with(kFaultyCounts +
                                  "An 1 Tag mehr als 10 Stunden Arbeitszeit.\n"
                                  "An 1 Tag zu kurze Pausen f\xC3\xBCr die Arbeitszeit (30 Minuten "
                                  "\xC3\xBC"
                                  "ber 6 Stunden, 45 \xC3\xBC"
                                  "ber 9).\n"))
        << law.out;
    EXPECT_NE(law.out.find("  Di 12.03.2024: 14:02 h Arbeitszeit (ab Eintrag 4)\n"),
              std::string::npos);
    const ChildResult longest = runChild(kCli, {"--check", "--longest=15", path("zeit.kvf")});
    EXPECT_EQ(longest.out.find("Zu lange"), std::string::npos);

    // A source that could not be read, or only in part, ends as a conversion does.
    const ChildResult missing = runChild(kCli, {"--check", path("fehlt.kvf")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.out, "");
    write(path("kurz.kvf"), exampleSource().substr(0, 40));
    const ChildResult cut = runChild(kCli, {"--check", path("kurz.kvf")});
    EXPECT_EQ(cut.exitCode, 3);
    EXPECT_EQ(cut.err, "Die Quelle endet vorzeitig: 1 von 3 Eintr\xC3\xA4gen gelesen, der letzte "
                       "ohne seinen Kommentar.\n");
    EXPECT_EQ(cut.out, "Die Pr\xC3\xBC"
                       "fung hat nichts gefunden.\n");
}

// Every conversion says what the check found, one line per kind on standard
// error, also with -q and in a batch's line; the document and the exit status
// are those of the source alone.
TEST_F(CliTest, EveryConversionSaysWhatTheCheckFound) {
    write(path("zeit.kvf"), faultySource());
    const ChildResult result = runChild(kCli, {path("zeit.kvf"), path("zeit.csv")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, doneLine(7, "CSV-Tabelle", path("zeit.csv")));
    EXPECT_EQ(result.err, kFaultyCounts);
    const ChildResult quiet = runChild(kCli, {"-q", path("zeit.kvf"), path("leise.csv")});
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, kFaultyCounts);
    EXPECT_EQ(read(path("zeit.csv")), read(path("leise.csv")));
    const ChildResult batch = runChild(kCli, {"-q", "-o", path("aus"), path("zeit.kvf")});
    EXPECT_EQ(batch.exitCode, 0);
    std::string joined = kFaultyCounts;
    for (std::size_t at = joined.find('\n'); at + 1 < joined.size(); at = joined.find('\n', at))
        joined.replace(at, 1, "; ");
    EXPECT_EQ(batch.err, path("zeit.kvf") + " -> " + path("aus") +
                             "/zeit.kvx: Konvertierung fertig (7 Eintr\xC3\xA4ge); " + joined);
}

// The success line counts what was written: a selection that let nothing
// through writes no entry and says why.
TEST_F(CliTest, TheSuccessLineCountsWhatASelectionLetThrough) {
    write(path("zeit.kvf"), exampleSource());
    const ChildResult some = runChild(kCli, {"--project=1", path("zeit.kvf"), path("a.json")});
    EXPECT_EQ(some.out, doneLine(1, "JSON-Dokument", path("a.json")));
    const ChildResult none =
        runChild(kCli, {"--from=2030-01-01", path("zeit.kvf"), path("b.json")});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, doneLine(0, "JSON-Dokument", path("b.json")));
    EXPECT_EQ(none.err, "Kein Eintrag entspricht der Auswahl.\n");
}

} // namespace
