// The manual page kvconv-cli(1) and the README against the table of formats:
// a format added to the table and not to them fails here.
#include "kvconv/DocumentFormats.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kvconv::DocumentFormat;

// Read in binary mode, so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string, not an error; the test below asserts that neither text is empty for that reason.
std::string readText(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A carriage return before the line feed would stay in the line and defeat the exact comparisons
// made in whatPageLacks().
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Finds the word only where no ASCII letter or digit touches it: "csv" is found in "xml oder csv"
// but not in "csvx". After such a partial hit the search goes on one character further, as a later
// place may still fit.
bool namesWord(std::string_view text, std::string_view word) {
    for (std::size_t at = text.find(word); at != std::string_view::npos;
         at = text.find(word, at + 1)) {
        const auto isLetter = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        };
        // The tests for the start and the end of the text come first, so the neighbouring
        // character is not read where there is none.
        const bool startsWord = at == 0 || !isLetter(text[at - 1]);
        const bool endsWord = at + word.size() == text.size() || !isLetter(text[at + word.size()]);
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// The lines of a page's section, from its ".SH" line to the next.
std::vector<std::string> section(const std::vector<std::string>& page, std::string_view title) {
    // The title needs only to occur in the heading, and several headings that contain it would
    // have their lines joined. The ".SH" lines themselves are left out.
    std::vector<std::string> lines;
    bool inside = false;
    for (const std::string& line : page) {
        if (line.rfind(".SH", 0) == 0) {
            inside = line.find(title) != std::string::npos;
            continue;
        }
        if (inside)
            lines.push_back(line);
    }
    return lines;
}

// What a manual page or a README fails to say of one format, one line each.
std::vector<std::string> whatPageLacks(const std::string& pageText, const DocumentFormat& format) {
    // Three separate checks, none of which stops the others, so one run names everything a new
    // format still lacks. The tests compare the list as a whole and so depend on the order NAME,
    // --format, FORMATE.
    const std::vector<std::string> page = linesOf(pageText);
    std::vector<std::string> lacks;
    const std::string name(format.name);
    // Built by append: GCC 12 warns of an overlap in operator+ of a literal (a false report).
    const std::string boldName = std::string(".B ").append(name);
    const std::string extensionTag = std::string(".BR ").append(format.extension).append(" ");
    std::string nameLine;
    // Lines are joined with a space so that a NAME section broken over several lines keeps its
    // words apart.
    for (const std::string& line : section(page, "NAME"))
        nameLine.append(line).append(" ");
    if (!namesWord(nameLine, name))
        lacks.push_back(std::string(name).append(": not in the NAME line"));
    // The option's paragraph lists each format in bold.
    bool inOption = false;
    bool inOptionList = false;
    for (const std::string& line : page) {
        // A new ".TP" ends the option's paragraph before the line is tested for the option. This
        // keeps a bold name in a later paragraph from counting as a value of --format.
        if (line.rfind(".TP", 0) == 0)
            inOption = false;
        if (line.find("\\-\\-format =") != std::string::npos)
            inOption = true;
        if (inOption && line == boldName)
            inOptionList = true;
    }
    if (!inOptionList)
        lacks.push_back(std::string(name).append(": not among the values of --format"));
    // FORMATE gives each format an entry of its own: a tag line after ".TP".
    const std::vector<std::string> formats = section(page, "FORMATE");
    bool hasEntry = false;
    // index + 1 is compared, not size() - 1, which would wrap around to a huge number for an empty
    // section.
    for (std::size_t index = 0; index + 1 < formats.size(); ++index) {
        const std::string& tag = formats[index + 1];
        // The tag must stand directly below ".TP" and hold either the name in bold or the
        // extension. The space after the extension keeps one that merely begins alike from
        // matching.
        if (formats[index] == ".TP" &&
            (tag == ".B " + name ||
             tag.rfind(".BR " + std::string(format.extension) + " ", 0) == 0))
            hasEntry = true;
    }
    if (!hasEntry)
        lacks.push_back(std::string(name).append(": no entry of its own under FORMATE"));
    return lacks;
}

std::vector<std::string> whatReadmeLacks(const std::string& readme, const DocumentFormat& format) {
    // The backquotes on both sides make the match exact, so a longer extension does not stand in
    // for a shorter one.
    if (readme.find(std::string("`").append(format.extension).append("`")) == std::string::npos)
        return {std::string(format.name).append(": its extension is not in the README")};
    return {};
}

TEST(FormatsNamed, InTheManualPageAndTheReadme) {
    const std::string page = readText(KVCONV_CLI_MANUAL_PAGE);
    const std::string readme = readText(KVCONV_README);
    ASSERT_FALSE(page.empty());
    ASSERT_FALSE(readme.empty());
    for (const DocumentFormat& format : kvconv::documentFormats()) {
        // Compared with an empty list instead of asking empty(), so that a failure prints the
        // missing places.
        EXPECT_EQ(whatPageLacks(page, format), std::vector<std::string>{});
        EXPECT_EQ(whatReadmeLacks(readme, format), std::vector<std::string>{});
    }
}

// The check itself: a format of the table missing from each place is reported.
TEST(FormatsNamed, AMissingFormatIsReported) {
    const DocumentFormat csv = *kvconv::findDocumentFormat("csv");
    // csv is in the NAME line and among the option's values. Under FORMATE its ".B csv" follows a
    // line of text and not ".TP", so it must not pass for an entry. json occurs nowhere and fails
    // all three checks.
    const std::string page = ".SH NAME\n"
                             "kvconv\\-cli \\- in kvx, xml oder csv umwandeln\n"
                             ".SH OPTIONEN\n"
                             ".TP\n"
                             ".BR \\-f \", \" \\-\\-format =\\fIFORMAT\\fR\n"
                             ".B csv\n"
                             "(eine Zeile je Eintrag),\n"
                             ".TP\n"
                             ".SH FORMATE\n"
                             ".TP\n"
                             ".B xml\n"
                             "Standard-XML.\n"
                             ".B csv\n"
                             "Eine Zeile je Eintrag.\n";
    EXPECT_EQ(whatPageLacks(page, csv),
              std::vector<std::string>{"csv: no entry of its own under FORMATE"});
    const DocumentFormat json = *kvconv::findDocumentFormat("json");
    EXPECT_EQ(whatPageLacks(page, json),
              (std::vector<std::string>{"json: not in the NAME line",
                                        "json: not among the values of --format",
                                        "json: no entry of its own under FORMATE"}));
    EXPECT_EQ(whatReadmeLacks("`.xml`, `.csv`", json),
              std::vector<std::string>{"json: its extension is not in the README"});
    EXPECT_TRUE(whatReadmeLacks("`.xml`, `.csv`", csv).empty());
}

} // namespace
