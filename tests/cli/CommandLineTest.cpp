// kvconv-cli's command line read into its struct, without starting a process.
#include "CommandLine.h"
#include "Console.h"

#include "kvconv/DocumentFormats.h"
#include "texts/CommandLineTexts.h"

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

// The help's list of formats comes from the table: a new row shows there in
// both lists, and the lines still end before column 80.
TEST(CliUsageText, NamesEveryFormatOfTheTable) {
    std::vector<FormatInHelp> formats;
    for (const DocumentFormat& format : documentFormats())
        formats.push_back({format.name, format.extension});
    const std::string help = cliUsageText(formats);
    for (const FormatInHelp& format : formats) {
        EXPECT_NE(help.find(std::string(format.name)), std::string::npos) << format.name;
        EXPECT_NE(help.find(std::string(format.extension)), std::string::npos) << format.extension;
    }
    // A row more, after the table's own: the lists name it last, after "oder".
    std::string names = std::string(formats.front().name) + " (Vorgabe)";
    std::string extensions;
    std::string folderExtensions;
    for (std::size_t index = 1; index < formats.size(); ++index) {
        names += ", " + std::string(formats[index].name);
        extensions += (index > 1 ? ", " : "") + std::string(formats[index].extension);
        folderExtensions += ", " + std::string(formats[index].extension);
    }
    formats.push_back({"abc", ".abc"});
    const std::string longer = cliUsageText(formats);
    // The lists as one line each, whatever their wrapping.
    const std::string wrap = "\n" + std::string(26, ' ');
    std::string unwrapped;
    for (std::size_t at = 0; at < longer.size();) {
        const bool wrapped = longer.compare(at, wrap.size(), wrap) == 0;
        unwrapped += wrapped ? ' ' : longer[at];
        at += wrapped ? wrap.size() : 1;
    }
    for (const std::string& listed :
         {names + " oder abc; ohne", "ZIEL auf " + extensions + " oder .abc das Format",
          "ORDNER/NAME" + std::string(formats.front().extension) + " (" +
              folderExtensions.substr(2) + ", .abc), alle"})
        EXPECT_NE(unwrapped.find(listed), std::string::npos) << listed << "\n" << longer;
    // The lines up to the two lists' end, counted in characters.
    std::size_t lineStart = 0;
    const std::size_t listsEnd = longer.find("      --csv-separator");
    while (lineStart < listsEnd) {
        const std::size_t lineEnd = longer.find('\n', lineStart);
        std::size_t length = 0;
        for (std::size_t at = lineStart; at < lineEnd; ++at)
            length += (static_cast<unsigned char>(longer[at]) & 0xC0) == 0x80 ? 0 : 1;
        EXPECT_LT(length, 80U) << longer.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
    }
}

// What a terminal is shown of a name: every control character (line ends
// too), every byte that starts no character and every character that turns
// the text's direction or breaks its line escaped, everything printable
// unchanged.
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
        // A line end in a name would start a line that looks like the program's own.
        {"x\nKonvertierung fertig", "x\\nKonvertierung fertig"},
        // Right-to-left override: "gpj.kvf" would read as "fvk.jpg".
        {"a\xE2\x80\xAEgpj.kvf", "a\\342\\200\\256gpj.kvf"},
        // The other direction marks, embeddings and isolates, and the line and paragraph
        // separators; their neighbours U+2027, U+202F and U+206A stay.
        {"\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xA9",
         "\\330\\234\\342\\200\\216\\342\\200\\217\\342\\200\\252\\342\\201\\246"
         "\\342\\201\\251"},
        {"\xE2\x80\xA8\xE2\x80\xA9", "\\342\\200\\250\\342\\200\\251"},
        {"\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xAA\xD8\x9B",
         "\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xAA\xD8\x9B"},
        // Printable UTF-8 stays.
        {"Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x98\x80",
         "Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"C:\\Pfad", "C:\\Pfad"},
        {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(escapedForTerminal(text), shown) << text;
}

// --check takes one source and the check's options; they also go with a conversion.
TEST(CommandLine, CheckTakesOneSourceAndTheLimits) {
    struct CheckCase {
        std::vector<std::string> arguments;
        Action action;
        double longest;
        bool workingTime;
        std::string error;
    };
    const std::string hours = "Ung\xC3\xBCltige Stundenzahl f\xC3\xBCr --longest: ";
    const std::string onePath = "Erwartet: --check QUELLE (eine Quelle, kein Ziel)";
    const std::vector<CheckCase> cases = {
        {{"--check", "a.kvf"}, Action::Check, 12.0, false, ""},
        {{"a.kvf", "--check"}, Action::Check, 12.0, false, ""},
        {{"--check", "--longest=8", "--working-time", "-"}, Action::Check, 8.0, true, ""},
        {{"--check", "--longest", "0,5", "a.kvf"}, Action::Check, 0.5, false, ""},
        {{"--longest=10.25", "a.kvf", "b.csv"}, Action::Convert, 10.25, false, ""},
        {{"--working-time", "-o", "aus", "a.kvf"}, Action::ConvertIntoFolder, 12.0, true, ""},
        {{"--check"}, Action::WrongCall, 12.0, false, onePath},
        {{"--check", "a.kvf", "b.kvx"}, Action::WrongCall, 12.0, false, onePath},
        {{"--check", "-o", "aus", "a.kvf"}, Action::WrongCall, 12.0, false, onePath},
        {{"--longest=0", "a.kvf", "b.kvx"}, Action::WrongCall, 12.0, false, hours + "0"},
        {{"--longest=-3", "a.kvf", "b.kvx"}, Action::WrongCall, 12.0, false, hours + "-3"},
        {{"--longest=zw\xC3\xB6lf", "a.kvf", "b.kvx"},
         Action::WrongCall,
         12.0,
         false,
         hours + "zw\xC3\xB6lf"},
        {{"--longest=nan", "a.kvf", "b.kvx"}, Action::WrongCall, 12.0, false, hours + "nan"},
        {{"--longest=1e9", "a.kvf", "b.kvx"}, Action::WrongCall, 12.0, false, hours + "1e9"},
        {{"--check", "--longest"}, Action::WrongCall, 12.0, false, hours},
    };
    for (const CheckCase& each : cases) {
        std::vector<std::string> arguments = {"kvconv-cli"};
        arguments.insert(arguments.end(), each.arguments.begin(), each.arguments.end());
        const CommandLine line = parseCommandLine(arguments);
        SCOPED_TRACE(::testing::PrintToString(each.arguments));
        EXPECT_EQ(line.action, each.action);
        EXPECT_EQ(line.error, each.error);
        if (each.action == Action::WrongCall)
            continue;
        EXPECT_EQ(line.options.check.longestHours, each.longest);
        EXPECT_EQ(line.options.check.workingTime, each.workingTime);
    }
}

} // namespace
} // namespace kvconv::cli
