// kvconv-cli's command line read into its struct, without starting a process.
#include "CommandLine.h"
#include "Console.h"

#include "UserTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kvconv::cli {
namespace {

using Action = CommandLine::Action;

struct LineCase {
    std::vector<std::string> arguments; // after the program's name
    Action action;
    std::vector<std::string> paths;
    std::string format;
    std::string error;
};

LineCase converts(std::vector<std::string> arguments, std::vector<std::string> paths,
                  std::string format = "kvx") {
    return {std::move(arguments), Action::Convert, std::move(paths), std::move(format), ""};
}
LineCase intoFolder(std::vector<std::string> arguments, std::vector<std::string> paths,
                    std::string format = "kvx") {
    return {std::move(arguments), Action::ConvertIntoFolder, std::move(paths), std::move(format),
            ""};
}
LineCase shows(std::vector<std::string> arguments, Action action) {
    return {std::move(arguments), action, {}, "kvx", ""};
}
LineCase isWrong(std::vector<std::string> arguments, std::string error) {
    return {std::move(arguments), Action::WrongCall, {}, "kvx", std::move(error)};
}

void PrintTo(const LineCase& testCase, std::ostream* out) {
    for (const std::string& argument : testCase.arguments)
        *out << argument << ' ';
}

class ParseCommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ParseCommandLine, GivesTheActionPathsFormatOrTheError) {
    const LineCase& testCase = GetParam();
    std::vector<std::string> arguments = {"kvconv-cli"};
    arguments.insert(arguments.end(), testCase.arguments.begin(), testCase.arguments.end());
    const CommandLine line = parseCommandLine(arguments);
    EXPECT_EQ(line.action, testCase.action);
    EXPECT_EQ(line.error, testCase.error);
    if (testCase.action == Action::Convert || testCase.action == Action::ConvertIntoFolder) {
        EXPECT_EQ(line.paths, testCase.paths);
        EXPECT_EQ(line.options.format->name, testCase.format);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCommandLine,
    ::testing::Values(converts({"a.kvf", "b.kvx"}, {"a.kvf", "b.kvx"}),
                      // The target's extension chooses, in any case; --format wins over it.
                      converts({"a.kvf", "b.CSV"}, {"a.kvf", "b.CSV"}, "csv"),
                      converts({"a.kvf", "b.json"}, {"a.kvf", "b.json"}, "json"),
                      converts({"a.kvf", "b.Xlsx"}, {"a.kvf", "b.Xlsx"}, "xlsx"),
                      converts({"a.kvf", "b.PDF"}, {"a.kvf", "b.PDF"}, "pdf"),
                      intoFolder({"-o", "aus", "-f", "Pdf", "a.kvf"}, {"a.kvf"}, "pdf"),
                      intoFolder({"-o", "aus", "-f", "xlsx", "a.kvf"}, {"a.kvf"}, "xlsx"),
                      converts({"a.kvf", "x.xml/b"}, {"a.kvf", "x.xml/b"}),
                      converts({"-f", "xml", "a.kvf", "b.csv"}, {"a.kvf", "b.csv"}, "xml"),
                      converts({"--format=json", "a", "b"}, {"a", "b"}, "json"),
                      // "-" is standard input or output; after "--" everything is a path.
                      converts({"-", "-"}, {"-", "-"}),
                      converts({"--", "-q", "--help"}, {"-q", "--help"}),
                      intoFolder({"-o", "aus", "a.kvf", "b.kvf"}, {"a.kvf", "b.kvf"}),
                      intoFolder({"--output-dir=aus", "-f", "csv", "a.kvf"}, {"a.kvf"}, "csv"),
                      shows({"a.kvf", "--help", "--nonsense"}, Action::ShowHelp),
                      shows({"-V"}, Action::ShowVersion),
                      // Wrong calls name what is wrong, a wrong number of paths included.
                      isWrong({"a.kvf"}, kTextWrongPathCount),
                      isWrong({"a", "b", "c"}, kTextWrongPathCount),
                      isWrong({"--nonsense", "a", "b"}, "Unbekannte Option: --nonsense"),
                      isWrong({"a", "b", "-f"}, "Option ohne Wert: -f"),
                      isWrong({"-f", "odt", "a", "b"}, "Unbekanntes Format: odt"),
                      isWrong({"a", "b", "--name"}, "Option ohne Wert: --name"),
                      isWrong({"--csv-separator=|", "a", "b"}, "Unbekanntes Trennzeichen: |"),
                      isWrong({"-o", "aus"}, kTextFolderWithoutSource),
                      isWrong({"-o", "aus", "a.kvf", "-"}, kTextStandardInputInFolderCall)),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::to_string(info.index); });

TEST(ParseCommandLine, TakesTheOptionsValues) {
    const CommandLine line =
        parseCommandLine({"kvconv-cli", "-q", "--csv-separator=,", "--from", "2004-01-02",
                          "--to=2004-12-31", "--project=3", "--project", "0", "a.kvf", "b.csv"});
    ASSERT_EQ(line.action, Action::Convert);
    EXPECT_TRUE(line.quiet);
    EXPECT_EQ(line.options.csvSeparator, ',');
    EXPECT_FALSE(line.options.csvRaw);
    EXPECT_EQ(line.options.fromDate, "20040102");
    EXPECT_EQ(line.options.toDate, "20041231");
    EXPECT_EQ(line.options.projects, (std::vector<std::int32_t>{3, 0}));
    EXPECT_EQ(line.options.format->name, "csv");
    EXPECT_FALSE(line.formatGiven);
    EXPECT_TRUE(parseCommandLine({"kvconv-cli", "--csv-raw", "a.kvf", "b.csv"}).options.csvRaw);
    // The timesheet's name, as given; "--name=" leaves the line to write on.
    EXPECT_EQ(
        parseCommandLine({"kvconv-cli", "--name=Anna M\xC3\xBCller", "a", "b.pdf"}).options.name,
        "Anna M\xC3\xBCller");
    EXPECT_EQ(parseCommandLine({"kvconv-cli", "--name", "-q", "a", "b.pdf"}).options.name, "-q");
    EXPECT_EQ(parseCommandLine({"kvconv-cli", "--name=", "a", "b.pdf"}).action, Action::Convert);
}

// What a terminal is shown of a name: every control character and every
// byte that starts no character escaped, everything printable unchanged.
TEST(EscapedForTerminal, ShowsControlsEscapedAndTextUnchanged) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\x1B]0;pwned\a.kvf", "a\\033]0;pwned\\a.kvf"},
        {"\x1B[2J", "\\033[2J"},
        {"tab\there\rcr\b\v\f", "tab\\there\\rcr\\b\\v\\f"},
        {std::string("nul\0x", 5), "nul\\000x"},
        {"del\x7F", "del\\177"},
        // C1 controls: raw, and as UTF-8 (U+009B is a control sequence introducer).
        {"csi\x9B"
         "2J",
         "csi\\2332J"},
        {"csi\xC2\x9B"
         "2J",
         "csi\\302\\2332J"},
        // Overlong, cut off and out of range: no characters.
        {"\xC0\xAF", "\\300\\257"},
        {"\xE2\x82", "\\342\\202"},
        {"\xF5\x80\x80\x80", "\\365\\200\\200\\200"},
        // Printable UTF-8 and the program's own line ends stay.
        {"Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x98\x80",
         "Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"Zeile\nZeile", "Zeile\nZeile"},
        {"C:\\Pfad", "C:\\Pfad"},
        {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(escapedForTerminal(text), shown) << text;
}

} // namespace
} // namespace kvconv::cli
