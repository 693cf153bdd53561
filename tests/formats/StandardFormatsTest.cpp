// The XML, CSV and JSON documents, read back with real parsers and compared
// with the store, value by value.
#include "CsvRows.h"
#include "DocumentOf.h"
#include "ReferenceWriter.h"
#include "TestFiles.h"
#include "base/ConversionError.h"
#include "document/DocumentWriter.h"
#include "time/Timestamp.h"

#include <expat.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kvconv {
namespace {

using testing::readBytes;
using testing::TempDir;
using testsupport::captionOf;
using testsupport::documentFormatNamed;
using testsupport::documentOf;
using testsupport::projectCountOf;
using testsupport::writeTargetFile;

// --- What the store says, worked out apart from the writers ---

// One byte of Windows-1252 as UTF-8, by the system's converter; the five
// bytes it leaves undefined stand for the code points of the same number.
std::string decodeByte(unsigned char byte) {
    // In UTF-8 the code points U+0080 to U+00BF take two bytes, 0xC2 and then the number itself,
    // so 0x81 becomes C2 81 without asking iconv.
    if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D)
        return {static_cast<char>(0xC2), static_cast<char>(byte)};
    iconv_t converter = iconv_open("UTF-8", "WINDOWS-1252");
    char in[1] = {static_cast<char>(byte)};
    // Three bytes are the most a Windows-1252 character needs in UTF-8, as with 0x80, which
    // becomes E2 82 AC, so eight leave room to spare.
    char out[8];
    char* inCursor = in;
    char* outCursor = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    const std::size_t result = iconv(converter, &inCursor, &inLeft, &outCursor, &outLeft);
    iconv_close(converter);
    EXPECT_NE(result, static_cast<std::size_t>(-1)) << "byte " << unsigned(byte);
    // The length comes from how far iconv moved the cursor, not from a terminator, so byte 0
    // yields a string of one NUL character and not an empty one.
    return {out, static_cast<std::size_t>(outCursor - out)};
}

// Expected text of a comment or caption, built byte by byte, which works because every
// Windows-1252 character is a single byte. With forXml the control characters that XML 1.0 cannot
// carry become U+FFFD as well; without it they stay, since JSON can escape them. Byte 0x01 thus
// gives U+FFFD for XML and U+0001 for JSON.
std::string decoded(std::string_view text, bool forXml) {
    std::string out;
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        // DEL and the C1 controls (the bytes Windows-1252 leaves undefined) in every format.
        const bool deleteOrC1 = byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F ||
                                byte == 0x90 || byte == 0x9D;
        if ((forXml && byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || deleteOrC1)
            out += "\xEF\xBF\xBD";
        else
            out += decodeByte(byte);
    }
    return out;
}

// Whether a time's text shows a date of the years 1 to 9999, the only ones
// the standard formats write.
bool hasDate(double value) {
    // Fourteen digits mean a four-digit year; a year from 10000 on makes the text longer and fails
    // the size test. The year 0000 is ruled out separately because it has the right length.
    const std::string digits = formatTimestamp(value);
    return digits.size() == 14 && digits.compare(0, 4, "0000") != 0;
}

// "20040114120000" as "2004-01-14" + between + "12:00:00"; empty for a time without a date.
std::string dateTime(double value, char between) {
    // Callers may take a prefix of the result or compare it with an empty column, so an undated
    // time must give an empty string and not a partial date.
    if (!hasDate(value))
        return "";
    const std::string digits = formatTimestamp(value);
    // The last ten digits are month, day, hour, minute and second, two each; what stands before
    // them is the year. For 20040114120000 that is 14 - 10 = 4 digits.
    const std::size_t year = digits.size() - 10;
    std::string text = digits.substr(0, year);
    const char separators[] = {'-', '-', between, ':', ':'};
    // Each round puts a separator before the next pair of digits: after "2004" come "-01", "-14",
    // then between with "12", then ":00" twice.
    for (std::size_t field = 0; field < 5; ++field) {
        text += separators[field];
        text.append(digits, year + 2 * field, 2);
    }
    return text;
}

// The entries in document order, with their project numbers: those of the
// listed projects as the .kvx document orders them, then those of no listed
// project in store order.
std::vector<std::pair<std::int32_t, const Entry*>> documentOrder(const Store& store) {
    // The pointers lead to entries of the store passed in, so the result must not outlive that
    // store or be used after entries are added to it.
    std::vector<std::pair<std::int32_t, const Entry*>> order;
    testsupport::EntrySelection selection;
    const auto listed = static_cast<std::int32_t>(projectCountOf(store));
    // Number 0, the entries without a project, comes before project 1, so the loop starts at 0 and
    // includes listed itself.
    for (std::int32_t number = 0; number <= listed; ++number) {
        // One selection serves all numbers. The loop relies on each call replacing its contents;
        // entries left over from the number before would appear twice in the order.
        testsupport::selectProjectItems(store, number, selection);
        for (const Entry* entry : selection)
            order.emplace_back(number, entry);
    }
    // Numbers below 0 or above the listed ones were not visited by the loop above. Together the
    // two loops cover each number once, so no entry is lost or doubled.
    for (const Entry& entry : store.entries)
        if (entry.project < 0 || entry.project > listed)
            order.emplace_back(entry.project, &entry);
    return order;
}

// The whole seconds from the start's text to the end's: the instant a text
// shows is its day and the whole milliseconds into it, of which the text
// shows the whole seconds.
long long shownSeconds(const Entry& entry) {
    // Rounds to whole milliseconds before splitting off the day, so a time just short of midnight
    // carries over: 38000.999999995 has 86399999.568 ms in its last day, which rounds to 86400000
    // and becomes 00:00:00 of day 38001.
    const auto second = [](double value) {
        const auto milliseconds = std::llround(std::fabs(value) * 86400000.0L);
        const long long days = milliseconds / 86400000;
        // Below zero the whole part counts days backwards while the fraction still runs forwards
        // through the day: -1.25 is 06:00 on the day before day 0, not 18:00 two days before. The
        // constant is added for both times and cancels out in the difference.
        const long long day = value < 0 ? 693594 - days : 693594 + days;
        // The remainder is taken first and then cut to whole seconds, so 12:00:00.999 counts as
        // 12:00:00.
        return day * 86400 + milliseconds % 86400000 / 1000;
    };
    // Each time is cut to seconds before subtracting, as a reader of the two texts would do. From
    // 0.9 s to 1.1 s the texts show 0 and 1, so the result is 1 although only 0.2 s passed. The
    // result is negative when the end lies before the start.
    return second(entry.endTime) - second(entry.startTime);
}

// One undated end is enough to leave the duration out, even if the other time has a date.
bool hasDuration(const Entry& entry) { return hasDate(entry.startTime) && hasDate(entry.endTime); }

// Sets only the format and the separator; the filter fields keep their defaults, and tests that
// filter fill them in afterwards.
DocumentOptions formatOf(const DocumentFormat* format, char separator = ';') {
    DocumentOptions options;
    options.format = format;
    options.csvSeparator = separator;
    return options;
}

// --- The documents read back ---

struct ReadItem {
    // 0 for an item outside any project element that carries no number of its own.
    std::int32_t project = 0;
    std::string start;
    std::string end;
    // Kept as text, so that a missing duration, read as empty, stays distinct from a duration of
    // "0".
    std::string seconds;
    std::string comment;
    // Tells an empty comment element from a missing one; comment is empty in both cases.
    bool hasCommentElement = false;
};

// Captions are stored in document order, so the caption of project n is at index n - 1. A
// defaultProject of 0 means that no project was marked as default.
struct ReadDocument {
    std::vector<std::string> captions;
    std::int32_t defaultProject = 0;
    std::vector<ReadItem> items;
};

// Runs expat over the whole document and collects what its callbacks report. The callbacks are
// plain function pointers and cannot capture, so they share one State through the parser's user
// data. A parse error fails the test but still returns what was read up to there, which is why
// callers check the counts before they index.
ReadDocument readXml(const std::string& document) {
    struct State {
        ReadDocument read;
        std::int32_t project = 0;
        bool inComment = false;
        std::vector<std::string> path;
    } state;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            auto& state = *static_cast<State*>(data);
            const std::string element = name;
            // Expat passes attributes as a null-terminated array of alternating names and values,
            // hence the step of two. A missing attribute reads the same as an empty one.
            const auto attribute = [&](const std::string& key) -> std::string {
                for (const XML_Char** cursor = attributes; *cursor != nullptr; cursor += 2)
                    if (key == cursor[0])
                        return cursor[1];
                return "";
            };
            if (element == "project") {
                // The caption is stored first, so that the new size of the list is the project's
                // number, counted from 1.
                state.read.captions.push_back(attribute("caption"));
                state.project = static_cast<std::int32_t>(state.read.captions.size());
                if (attribute("default") == "1")
                    state.read.defaultProject = state.project;
            } else if (element == "item") {
                // An entry of no listed project carries its number; it stands outside any project.
                const std::string number = attribute("project");
                EXPECT_TRUE(number.empty() || state.project == 0);
                // The item is added at its start tag, with the number of the enclosing project
                // unless it names one itself. The comment element and its text that follow can
                // then find it as the last item.
                state.read.items.push_back({number.empty() ? state.project : std::stoi(number),
                                            attribute("starttime"), attribute("endtime"),
                                            attribute("durationseconds"), "", false});
            } else if (element == "comment") {
                state.inComment = true;
                state.read.items.back().hasCommentElement = true;
            }
            state.path.push_back(element);
        },
        [](void* data, const XML_Char* name) {
            auto& state = *static_cast<State*>(data);
            // Closing the comment stops the collecting, so that line breaks and indentation
            // between elements are not added to the item's comment.
            if (std::string(name) == "comment")
                state.inComment = false;
            // Items after a project's end tag stand outside any project until the next one opens.
            if (std::string(name) == "project")
                state.project = 0;
            state.path.pop_back();
        });
    // Expat may deliver one text in several pieces, for instance around line breaks and CDATA
    // sections, so each piece is appended. The text is not null-terminated; only length bounds it.
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
        auto& state = *static_cast<State*>(data);
        if (state.inComment)
            state.read.items.back().comment.append(text, static_cast<std::size_t>(length));
    });
    // The document is passed as one final piece, so a document that breaks off before its root
    // element is closed counts as an error.
    const bool parsed = XML_Parse(parser, document.data(), static_cast<int>(document.size()),
                                  XML_TRUE) == XML_STATUS_OK;
    // The error code and line belong to the parser and must be read before it is freed.
    EXPECT_TRUE(parsed) << XML_ErrorString(XML_GetErrorCode(parser)) << " at line "
                        << XML_GetCurrentLineNumber(parser);
    XML_ParserFree(parser);
    return state.read;
}

// --- A store that holds what breaks careless writers ---

Store hostileStore() {
    Store store;
    const std::string everyByte = [] {
        std::string bytes;
        // The counter is an int because an unsigned char would wrap from 255 to 0 and never end
        // the loop.
        for (int byte = 0; byte < 256; ++byte)
            bytes += static_cast<char>(byte);
        return bytes;
    }();
    // Texts that end or open a CDATA section, mix quotes with all three kinds of line break, hold
    // control and undefined bytes, or consist of separators only. The text with a NUL is given its
    // length, 12, because a string built from the bare literal would stop at the NUL.
    const std::vector<std::string> comments = {
        "",
        "]]>",
        "a]]>b]]]]>>c<![CDATA[d]]>",
        "Sagte \"ja\"; dann \"nein\"\r\nZeile 2\nZeile 3\rEnde",
        std::string("Null\0Byte\x01\x1F\x7F", 12),
        "M\xFC"
        "ller & S\xF6hne \x80 \x81\x8D\x8F\x90\x9D \xA0\xFF",
        everyByte,
        " ",
        ";;;,,,\t\"",
    };
    // Line breaks and tabs matter here because an XML parser turns them into spaces in an
    // attribute unless they are written as character references. The length 15 again keeps what
    // follows the NUL.
    const std::vector<std::string> captions = {
        "Intern", "Say \"hi\" & <go> ; ,", std::string("Tab\tLF\nCR\r\0Null", 15), everyByte, ""};
    // keepText hands the text to the store, since the local strings end with this function while
    // the returned store is still read.
    for (const std::string& caption : captions)
        store.addProject({store.keepText(caption)});
    // Project 4 is the one whose caption holds every byte, so the default mark is tested on the
    // hardest caption.
    store.defaultProject = 4;
    // Project numbers run from -1 to 6 and start over. With five captions, -1 and 6 are listed
    // nowhere and 0 is no project, so the 18 entries reach every kind of number at least twice.
    std::int32_t project = -1;
    double start = 38000.25;
    for (const std::string& comment : comments) {
        for (int copy = 0; copy < 2; ++copy) {
            Entry entry;
            entry.startTime = start;
            // The first copy lasts 1.5 hours, the second a day longer, 25.5 hours, which takes a
            // duration past 24 hours.
            entry.endTime = start + 1.5 / 24 + copy;
            entry.project = project;
            entry.comment = store.keepText(comment);
            store.addEntry(entry);
            project = project == 6 ? -1 : project + 1;
            start += 0.37;
        }
    }
    return store;
}

// Checks the document against the store in an order that matters: the ASSERT lines on the counts
// return early, so the loops after them never index past the end of what was read.
void expectXmlMatches(const Store& store, const std::string& document) {
    // rfind with position 0 can only match at the start, so this tests the prefix without
    // searching the rest of the document.
    ASSERT_EQ(document.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u);
    const ReadDocument read = readXml(document);
    ASSERT_EQ(read.captions.size(), projectCountOf(store));
    for (std::size_t index = 0; index < read.captions.size(); ++index)
        EXPECT_EQ(read.captions[index], decoded(captionOf(store, index + 1), true)) << index;
    // A default number that is not among the listed projects must leave every project unmarked,
    // which reads back as 0.
    EXPECT_EQ(read.defaultProject,
              store.defaultProject >= 1 &&
                      store.defaultProject <= static_cast<std::int32_t>(projectCountOf(store))
                  ? store.defaultProject
                  : 0);
    const auto order = documentOrder(store);
    ASSERT_EQ(read.items.size(), order.size());
    for (std::size_t index = 0; index < order.size(); ++index) {
        const auto& [project, entry] = order[index];
        EXPECT_EQ(read.items[index].project, project) << index;
        EXPECT_EQ(read.items[index].start,
                  hasDate(entry->startTime) ? formatTimestamp(entry->startTime) : "")
            << index;
        EXPECT_EQ(read.items[index].end,
                  hasDate(entry->endTime) ? formatTimestamp(entry->endTime) : "")
            << index;
        EXPECT_EQ(read.items[index].seconds,
                  hasDuration(*entry) ? std::to_string(shownSeconds(*entry)) : "")
            << index;
        EXPECT_TRUE(read.items[index].hasCommentElement) << index;
        // A parser turns a bare CR or a CRLF into LF, so comments with a CR only match if the
        // document writes it as a character reference.
        EXPECT_EQ(read.items[index].comment, decoded(entry->comment, true)) << index;
    }
}

// Hours to six decimals, halves away from zero.
std::string hoursText(const Entry& entry, char decimalPoint) {
    if (!hasDuration(entry))
        return "";
    const long long seconds = shownSeconds(entry);
    // Doubling numerator and denominator and adding 3600 adds one half before the integer
    // division. For 18 s: (18 * 2000000 + 3600) / 7200 = 5000, printed as 0,005000.
    const long long millionths = (std::llabs(seconds) * 2000000 + 3600) / 7200;
    char text[48];
    // The sign is printed on its own because the whole hours may be 0 and would lose it: -900 s
    // gives 250000 millionths and the text -0,250000.
    std::snprintf(text, sizeof text, "%s%lld%c%06lld", seconds < 0 && millionths != 0 ? "-" : "",
                  millionths / 1000000, decimalPoint, millionths % 1000000);
    return text;
}

std::string durationText(const Entry& entry) {
    if (!hasDuration(entry))
        return "";
    const long long seconds = shownSeconds(entry);
    // The fields are split from the magnitude, since remainders of a negative number would be
    // negative too. Hours are not limited to a day: 86400 s gives 24:00:00 and -900 s gives
    // -0:15:00.
    const long long magnitude = std::llabs(seconds);
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld", seconds < 0 ? "-" : "",
                  magnitude / 3600, magnitude / 60 % 60, magnitude % 60);
    return text;
}

// A CSV text: control characters as XML replaces them, and a ' before a text
// that a spreadsheet would take for a formula.
std::string csvText(std::string_view bytes) {
    const std::string text = decoded(bytes, true);
    // The apostrophe is itself in the list, so a text that already starts with one gets a second
    // and the added mark stays distinguishable. The test looks at the decoded text, where a
    // leading control character other than tab, LF or CR is already U+FFFD and needs no mark.
    if (!text.empty() && std::string_view("=+-@\t\r'").find(text.front()) != std::string::npos)
        return "'" + text;
    return text;
}

void expectCsvMatches(const Store& store, const std::string& document, char separator) {
    ASSERT_EQ(document.rfind("\xEF\xBB\xBF", 0), 0u);
    // The three bytes of the byte order mark are skipped; otherwise they would become part of the
    // first header cell.
    const auto rows = readCsvRows(std::string_view(document).substr(3), separator);
    const auto order = documentOrder(store);
    ASSERT_EQ(rows.size(), order.size() + 1);
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"Projektnummer", "Projekt", "Standardprojekt", "Datum",
                                        "Beginn", "Ende", "Dauer", "Stunden", "Kommentar"}));
    const auto listed = static_cast<std::int32_t>(projectCountOf(store));
    // A semicolon goes with the decimal comma, a comma with the point; a decimal comma between
    // comma separators would split the hours into two cells.
    const char decimalPoint = separator == ';' ? ',' : '.';
    for (std::size_t index = 0; index < order.size(); ++index) {
        const auto& [project, entry] = order[index];
        const std::vector<std::string>& row = rows[index + 1];
        ASSERT_EQ(row.size(), 9u) << index;
        EXPECT_EQ(row[0], std::to_string(project)) << index;
        EXPECT_EQ(row[1], project <= 0 || project > listed
                              ? ""
                              : csvText(captionOf(store, std::size_t(project))))
            << index;
        // Project 0 is excluded because a store without a default may hold 0 there too, and
        // entries without a project must not be marked.
        EXPECT_EQ(row[2], project != 0 && project == store.defaultProject ? "1" : "0") << index;
        // The first ten characters are the date. For an undated time the text is empty, and substr
        // from position 0 of an empty string is still valid.
        EXPECT_EQ(row[3], dateTime(entry->startTime, ' ').substr(0, 10)) << index;
        EXPECT_EQ(row[4], dateTime(entry->startTime, ' ')) << index;
        EXPECT_EQ(row[5], dateTime(entry->endTime, ' ')) << index;
        EXPECT_EQ(row[6], durationText(*entry)) << index;
        EXPECT_EQ(row[7], hoursText(*entry, decimalPoint)) << index;
        EXPECT_EQ(row[8], csvText(entry->comment)) << index;
    }
}

// Parsing throws on malformed JSON, and at() throws on a missing key, so either fails the test
// without a check of its own. Missing values must be present as null, not left out or written as
// an empty string.
void expectJsonMatches(const Store& store, const std::string& document) {
    const nlohmann::json read = nlohmann::json::parse(document);
    const bool hasDefault =
        store.defaultProject >= 1 &&
        store.defaultProject <= static_cast<std::int32_t>(projectCountOf(store));
    if (hasDefault)
        EXPECT_EQ(read.at("defaultProject"), store.defaultProject);
    else
        EXPECT_TRUE(read.at("defaultProject").is_null());
    const nlohmann::json& projects = read.at("projects");
    ASSERT_EQ(projects.size(), projectCountOf(store));
    for (std::size_t index = 0; index < projects.size(); ++index) {
        // Projects carry their number explicitly here, counted from 1 in list order.
        EXPECT_EQ(projects[index].at("number"), index + 1);
        EXPECT_EQ(projects[index].at("caption").get<std::string>(),
                  decoded(captionOf(store, index + 1), false));
    }
    const nlohmann::json& entries = read.at("entries");
    // The entries form one flat list in the same order as the CSV rows, each with its project
    // number, whether that is listed or not.
    const auto order = documentOrder(store);
    ASSERT_EQ(entries.size(), order.size());
    for (std::size_t index = 0; index < order.size(); ++index) {
        const auto& [project, entry] = order[index];
        EXPECT_EQ(entries[index].at("project"), project) << index;
        for (const auto& [key, value] :
             {std::pair{"start", entry->startTime}, std::pair{"end", entry->endTime}}) {
            if (hasDate(value))
                EXPECT_EQ(entries[index].at(key), dateTime(value, 'T')) << index;
            else
                EXPECT_TRUE(entries[index].at(key).is_null()) << index;
        }
        if (hasDuration(*entry))
            EXPECT_EQ(entries[index].at("durationSeconds"), shownSeconds(*entry)) << index;
        else
            EXPECT_TRUE(entries[index].at("durationSeconds").is_null()) << index;
        EXPECT_EQ(entries[index].at("comment").get<std::string>(), decoded(entry->comment, false))
            << index;
    }
}

TEST(StandardFormats, HostileTextsReadBackAsTheStoreHoldsThem) {
    const Store store = hostileStore();
    expectXmlMatches(store, documentOf(store, formatOf(documentFormatNamed("xml"))));
    expectCsvMatches(store, documentOf(store, formatOf(documentFormatNamed("csv"))), ';');
    // The separator occurs inside the hostile texts in both runs, so quoting is tested for each of
    // them.
    expectCsvMatches(store, documentOf(store, formatOf(documentFormatNamed("csv"), ',')), ',');
    expectJsonMatches(store, documentOf(store, formatOf(documentFormatNamed("json"))));
}

TEST(StandardFormats, XmlAndJsonCountTheCharactersTheyReplaced) {
    const Store store = hostileStore();
    class NullSink final : public DocumentSink {
    public:
        // Discards the bytes, as only the count that writeDocument returns is of interest.
        void deliver(const char*, std::size_t) override {}
    } sink;
    // Each comment once, each caption once (both formats list the projects).
    for (const bool forXml : {true, false}) {
        // The formats differ in their count. The text of all 256 bytes gives 6 for JSON, DEL and
        // the five undefined bytes, and 35 for XML, which adds the 29 control characters below
        // 0x20 other than tab, LF and CR.
        std::uint64_t expected = 0;
        const auto count = [&](std::string_view text) {
            for (const char character : text)
                expected += decoded({&character, 1}, forXml) == "\xEF\xBF\xBD" ? 1 : 0;
        };
        for (const auto& [project, entry] : documentOrder(store))
            count(entry->comment);
        for (const Project& project : store.projects)
            count(project.caption);
        // Guards against a test that passes because nothing had to be replaced.
        ASSERT_GT(expected, 0u);
        const char* format = forXml ? "xml" : "json";
        EXPECT_EQ(
            writeDocument(store, sink, formatOf(documentFormatNamed(format))).replacedCharacters,
            expected)
            << format;
    }
}

// Large enough to be cut into many pieces formatted on several threads.
Store randomStore(std::size_t entries, std::size_t projects, unsigned seed) {
    // A fixed seed repeats the same store in every run with the same standard library; the
    // distributions may give other values with another one. Adding, dropping or reordering draws
    // changes all the data that follows.
    std::mt19937 random(seed);
    Store store;
    for (std::size_t project = 0; project < projects; ++project) {
        // The caption counts from 0 but project numbers from 1, so project 1 has the caption that
        // begins with "0".
        std::string caption = std::to_string(project);
        caption += "\xE4&\"";
        store.addProject({store.keepText(caption)});
    }
    store.defaultProject = static_cast<std::int32_t>(projects / 2);
    // Reaches one number past each end, so that some entries belong to no listed project: with 40
    // projects, -1 and 41.
    std::uniform_int_distribution<int> projectOf(-1, static_cast<int>(projects) + 1);
    // Wide enough to pass both ends of the years 1 to 9999, so some entries have times without a
    // date.
    std::uniform_real_distribution<double> dayOf(-700000.0, 3000000.0);
    std::uniform_int_distribution<int> byteOf(0, 255);
    for (std::size_t index = 0; index < entries; ++index) {
        Entry entry;
        entry.startTime = dayOf(random);
        // Divided by a million, the draw becomes an offset of -0.7 to 3 days, so some entries end
        // before they start.
        entry.endTime = entry.startTime + dayOf(random) / 1e6;
        entry.project = projectOf(random);
        // Lengths run from 0 to 11, so empty comments occur as well.
        std::string comment(static_cast<std::size_t>(byteOf(random) % 12), ' ');
        for (char& character : comment)
            character = static_cast<char>(byteOf(random));
        entry.comment = store.keepText(comment);
        store.addEntry(entry);
    }
    return store;
}

TEST(StandardFormats, LargeStoresReadBackWholeAndInDocumentOrder) {
    const Store store = randomStore(60000, 40, 7);
    expectXmlMatches(store, documentOf(store, formatOf(documentFormatNamed("xml"))));
    expectCsvMatches(store, documentOf(store, formatOf(documentFormatNamed("csv"))), ';');
    expectJsonMatches(store, documentOf(store, formatOf(documentFormatNamed("json"))));
}

TEST(StandardFormats, EmptyStoresAreWholeDocuments) {
    const Store store;
    expectXmlMatches(store, documentOf(store, formatOf(documentFormatNamed("xml"))));
    // Compared as exact bytes: even without entries the document has its byte order mark and a
    // header line closed by CRLF.
    EXPECT_EQ(documentOf(store, formatOf(documentFormatNamed("csv"))),
              "\xEF\xBB\xBFProjektnummer;Projekt;Standardprojekt;Datum;Beginn;Ende;Dauer;Stunden;"
              "Kommentar\r\n");
    expectJsonMatches(store, documentOf(store, formatOf(documentFormatNamed("json"))));
}

TEST(StandardFormats, CsvRowsInDetail) {
    Store store;
    store.addProject({"Kunde"});
    store.defaultProject = 1;
    const auto add = [&](double start, double end, std::int32_t project) {
        Entry entry;
        entry.startTime = start;
        entry.endTime = end;
        entry.project = project;
        entry.comment = "x";
        store.addEntry(entry);
    };
    // Added first, yet its row comes after those of project 0, because rows follow the project
    // numbers and not the order of adding.
    add(38000.5, 38000.5 + 1.5 / 24, 1);            // 1.5 hours
    add(38000.5, 38000.5 - 0.25 / 24, 0);           // a quarter of an hour backwards
    add(38000.5, 38000.5 + 18.0 / 86400, 0);        // 18 s
    add(2958465.5, 2958466.0 + 2.0 / 24, 0);        // into the five-digit years: no date
    add(-693594.5, -693594.25, 0);                  // before year 1: no date
    add(38000.999999995, 38000.999999995 + 1.0, 0); // carried into the next day
    add(38000.5, 38000.75, -3);                     // of no listed project
    const std::string document = documentOf(store, formatOf(documentFormatNamed("csv")));
    // Whole bytes are compared because a CSV reader would hide the quoting: texts are quoted even
    // when empty, numbers and dates never. In the row that ends past 9999 only the end, duration
    // and hours are empty; the start keeps its date.
    const std::string expected =
        "\xEF\xBB\xBFProjektnummer;Projekt;Standardprojekt;Datum;Beginn;Ende;Dauer;Stunden;"
        "Kommentar\r\n"
        "0;\"\";0;2004-01-14;2004-01-14 12:00:00;2004-01-14 11:45:00;-0:15:00;-0,250000;\"x\"\r\n"
        "0;\"\";0;2004-01-14;2004-01-14 12:00:00;2004-01-14 12:00:18;0:00:18;0,005000;\"x\"\r\n"
        "0;\"\";0;9999-12-31;9999-12-31 12:00:00;;;;\"x\"\r\n"
        "0;\"\";0;;;;;;\"x\"\r\n"
        "0;\"\";0;2004-01-15;2004-01-15 00:00:00;2004-01-16 00:00:00;24:00:00;24,000000;\"x\"\r\n"
        "1;\"Kunde\";1;2004-01-14;2004-01-14 12:00:00;2004-01-14 "
        "13:30:00;1:30:00;1,500000;\"x\"\r\n"
        "-3;\"\";0;2004-01-14;2004-01-14 12:00:00;2004-01-14 18:00:00;6:00:00;6,000000;\"x\"\r\n";
    EXPECT_EQ(document, expected);
    // With a comma as separator the hours switch to a decimal point; the rest of each row stays
    // the same.
    EXPECT_EQ(
        documentOf(store, formatOf(documentFormatNamed("csv"), ',')),
        "\xEF\xBB\xBFProjektnummer,Projekt,Standardprojekt,Datum,Beginn,Ende,Dauer,Stunden,"
        "Kommentar\r\n"
        "0,\"\",0,2004-01-14,2004-01-14 12:00:00,2004-01-14 11:45:00,-0:15:00,-0.250000,\"x\"\r\n"
        "0,\"\",0,2004-01-14,2004-01-14 12:00:00,2004-01-14 12:00:18,0:00:18,0.005000,\"x\"\r\n"
        "0,\"\",0,9999-12-31,9999-12-31 12:00:00,,,,\"x\"\r\n"
        "0,\"\",0,,,,,,\"x\"\r\n"
        "0,\"\",0,2004-01-15,2004-01-15 00:00:00,2004-01-16 00:00:00,24:00:00,24.000000,\"x\"\r\n"
        "1,\"Kunde\",1,2004-01-14,2004-01-14 12:00:00,2004-01-14 "
        "13:30:00,1:30:00,1.500000,\"x\"\r\n"
        "-3,\"\",0,2004-01-14,2004-01-14 12:00:00,2004-01-14 18:00:00,6:00:00,6.000000,\"x\"\r\n");
}

// A filtered document is the document of a store holding only the entries let through.
TEST(StandardFormats, FiltersWriteTheMatchingEntriesAndEveryProject) {
    const Store store = randomStore(3000, 6, 11);
    // Limits are days as eight digits and both inclusive; an empty limit or an empty project list
    // lets everything through.
    struct FilterCase {
        std::string from;
        std::string to;
        std::vector<std::int32_t> projects;
    };
    // The project lists include 99, which no entry has, and -1 and 7, which entries have although
    // no such project is listed.
    const std::vector<FilterCase> cases = {
        {"20040114", "", {}},         {"", "19991231", {}}, {"18000101", "20991231", {}},
        {"20040114", "20040114", {}}, {"", "", {0, 2}},     {"", "", {3}},
        {"10000101", "", {1, 5, 99}}, {"", "00000000", {}}, {"", "", {-1, 7}},
    };
    for (const FilterCase& testCase : cases) {
        Store expected;
        // Projects are copied whatever the filter says, as a filter removes entries only. Their
        // texts are not kept anew; store is declared outside the loop and outlives expected.
        for (const Project& project : store.projects)
            expected.addProject(project);
        expected.defaultProject = store.defaultProject;
        expected.generatedProjectsUpTo = store.generatedProjectsUpTo;
        for (const Entry& entry : store.entries) {
            const std::string date = formatTimestamp(entry.startTime);
            // Cutting the six digits of the time leaves the day, with as many digits as its year
            // needs.
            const std::string day = date.substr(0, date.size() - 6);
            const auto earlier = [](const std::string& left, const std::string& right) {
                // The shorter text is the earlier day. Plain string comparison would put
                // 100000101, in the year 10000, before 99991231.
                return left.size() != right.size() ? left.size() < right.size() : left < right;
            };
            const bool inProjects = testCase.projects.empty() ||
                                    std::find(testCase.projects.begin(), testCase.projects.end(),
                                              entry.project) != testCase.projects.end();
            // Only the start time is held against the limits. Both comparisons are negated, so the
            // limit days themselves pass, and from and to on the same day select that one day.
            if (inProjects && (testCase.from.empty() || !earlier(day, testCase.from)) &&
                (testCase.to.empty() || !earlier(testCase.to, day)))
                expected.addEntry(entry);
        }
        for (const DocumentFormat* format :
             {documentFormatNamed("kvx"), documentFormatNamed("xml"), documentFormatNamed("csv"),
              documentFormatNamed("json")}) {
            DocumentOptions options = formatOf(format);
            options.fromDate = testCase.from;
            options.toDate = testCase.to;
            options.projects = testCase.projects;
            // The filter is applied on the left only; the right side writes the reduced store
            // unfiltered.
            EXPECT_EQ(documentOf(store, options), documentOf(expected, formatOf(format)))
                << testCase.from << "-" << testCase.to << " format " << format->name;
        }
    }
}

// Projects generated up to a number (counted by the store, captioned as
// they are written) give every format byte for byte the document of the same
// projects listed with those captions: with few entries for the numbers
// (groups kept sparse), with more entries than numbers (groups counted), and
// with a project filter.
TEST(StandardFormats, GeneratedProjectsWriteAsIfListed) {
    constexpr std::int32_t kHighest = 66000;
    for (const std::size_t entries : {std::size_t(1500), std::size_t(67000)}) {
        Store generated = randomStore(entries, 3, 21);
        generated.generatedProjectsUpTo = kHighest;
        generated.defaultProject = kHighest - 1;
        std::mt19937 random(5);
        // Again one number past each end, here -1 and 66001, to keep entries of no project in the
        // mix.
        std::uniform_int_distribution<std::int32_t> projectOf(-1, kHighest + 1);
        for (Entry& entry : generated.entries)
            entry.project = projectOf(random);
        // Makes sure that the highest number has an entry, which random numbers alone would not
        // guarantee.
        generated.entries.front().project = kHighest;
        Store listed;
        CaptionRoom room;
        // The same room is passed for every number, so each caption is kept in listed before the
        // next call can reuse it.
        for (std::size_t number = 1; number <= generated.projectCount(); ++number)
            listed.addProject({listed.keepText(generated.projectCaption(number, room))});
        listed.defaultProject = generated.defaultProject;
        for (const Entry& entry : generated.entries)
            listed.addEntry(entry);
        // Number 66000 stands at index 65999. The check pins the generated wording, which the
        // comparison below could not, as both stores take their captions from the same call.
        ASSERT_EQ(listed.projects[kHighest - 1].caption, "Project 66000");

        // With 1500 entries the 66001 numbers cost about 99 million steps; with 67000 entries it
        // would be over 4 billion.
        if (entries < std::size_t(kHighest)) {
            // The reference reading scans every entry per project: only for the few.
            expectXmlMatches(generated,
                             documentOf(generated, formatOf(documentFormatNamed("xml"))));
            expectCsvMatches(generated, documentOf(generated, formatOf(documentFormatNamed("csv"))),
                             ';');
        }
        for (const std::vector<std::int32_t>& projects :
             {std::vector<std::int32_t>{}, std::vector<std::int32_t>{0, 2, 60000, kHighest + 1}}) {
            for (const char* name : {"kvx", "xml", "csv", "json"}) {
                DocumentOptions options = formatOf(documentFormatNamed(name));
                options.projects = projects;
                // EXPECT_TRUE on the comparison keeps a failure to the message below; EXPECT_EQ
                // would print both large documents.
                EXPECT_TRUE(documentOf(generated, options) == documentOf(listed, options))
                    << name << " with " << entries << " entries, " << projects.size()
                    << " projects selected";
            }
        }
    }
}

TEST(StandardFormats, ATimeWithoutTextEndsEveryFormatAlikeAndWritesNothing) {
    TempDir dir;
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), 1e300}) {
        Store store;
        store.addProject({"A"});
        Entry entry;
        entry.startTime = 38000.0;
        // Only the end is bad, so a format has to fail although the start before it can be
        // written.
        entry.endTime = bad;
        entry.project = 1;
        store.addEntry(entry);
        for (const DocumentFormat* format :
             {documentFormatNamed("kvx"), documentFormatNamed("xml"), documentFormatNamed("csv"),
              documentFormatNamed("json")}) {
            const std::string target = dir.file("ziel");
            try {
                // Must throw; the line after it is reached only if no error came.
                writeTargetFile(store, target, formatOf(format));
                ADD_FAILURE() << "no error for format " << format->name;
            } catch (const ConversionError& error) {
                // Compares the characters of the messages; EXPECT_EQ on two C strings would
                // compare their addresses.
                EXPECT_STREQ(error.what(), kTextInvalidFloat);
            }
            // Neither the target nor a partial file may remain. The directory is shared by all
            // rounds, so a leftover would make the later ones fail too.
            EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
        }
    }
}

} // namespace
} // namespace kvconv
