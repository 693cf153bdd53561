// The source's file name as the spreadsheets' title: the system's bytes,
// which need not be UTF-8, made XML character data that every reader takes.
#include "document/spreadsheet/CellText.h"

#include <gtest/gtest.h>

#include <string>

namespace kvconv::testing {
namespace {

TEST(DocumentTitle, KeepsUtf8AndReplacesWhatIsNoCharacter) {
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        std::string name;
        std::string xml;
    } cases[] = {
        {"zeit.kvf", "zeit.kvf"},
        {"M\xC3\xBCller & S\xC3\xB6hne <2024> \"neu\".kvf",
         "M\xC3\xBCller &amp; S\xC3\xB6hne &lt;2024&gt; &quot;neu&quot;.kvf"},
        {"\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"},
        // Windows-1252 (or Latin-1) bytes of a name written elsewhere.
        {"M\xFCller.kvf", "M" + replacement + "ller.kvf"},
        // A character cut short at the end, an overlong form, a surrogate,
        // a value past U+10FFFF, a lone continuation byte.
        {"a\xE2\x82", "a" + replacement + replacement},
        {"\xC0\xAF", replacement + replacement},
        {"\xED\xA0\x80", replacement + replacement + replacement},
        {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
        {"\x80x", replacement + "x"},
        // Control characters, which XML 1.0 forbids or readers drop.
        {std::string("a\tb\nc\0d\x7F\xC2\x85", 10), "a" + replacement + "b" + replacement + "c" +
                                                        replacement + "d" + replacement +
                                                        replacement},
        {"", ""},
    };
    for (const auto& testCase : cases) {
        std::string xml;
        appendNameXml(xml, testCase.name);
        EXPECT_EQ(xml, testCase.xml) << testCase.name;
    }
}

} // namespace
} // namespace kvconv::testing
