// The decisions both windows take from window/common: filters, extensions, formats, what a
// handed-over path may become, and the boxes of an outcome.
#include "common/DialogFilters.h"
#include "common/HandedOver.h"
#include "common/OutcomeTexts.h"

#include "kvconv/Conversion.h"
#include "kvconv/DocumentFormats.h"
#include "kvconv/RecordCheck.h"
#include "texts/ConversionTexts.h"
#include "texts/WindowTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvconv::window::DialogFilter;
using kvconv::window::HandedOver;
using kvconv::window::OutcomeBox;
using kvconv::window::PathFacts;

#if defined(_WIN32)
const std::string kAllFilesPattern = "*.*";
#else
// Under glob rules "*.*" matches only names with a dot, so a file such as "Stunden" would stay
// hidden; "*" shows it. The description "Alle Dateien (*.*)" is expected unchanged on both
// platforms, so only the pattern checks use this constant.
const std::string kAllFilesPattern = "*";
#endif

std::size_t indexOfFormat(const std::vector<DialogFilter>& filters, std::string_view name) {
    for (std::size_t index = 0; index < filters.size(); ++index)
        if (filters[index].format != nullptr && filters[index].format->name == name &&
            index + 1 < filters.size())
            return index;
    return filters.size();
}

// The order matters beyond this test: FirstEntryShowingAPathChosenElsewhere counts on entry 0 for
// .kvf files and entry 1 for the rest. An empty extension makes withFilterExtension leave a bare
// name as it is.
TEST(DialogFilters, SourceDialogListsKalvorFilesThenEveryFile) {
    const std::vector<DialogFilter> filters = kvconv::window::sourceFilters();
    // ASSERT, not EXPECT, so that a shorter list ends the test before the entries are indexed.
    ASSERT_EQ(filters.size(), 2U);
    EXPECT_EQ(filters[0].description, "Kalvor File (*.kvf)");
    EXPECT_EQ(filters[0].pattern, "*.kvf");
    EXPECT_EQ(filters[0].extension, "");
    EXPECT_EQ(filters[1].description, "Alle Dateien (*.*)");
    EXPECT_EQ(filters[1].pattern, kAllFilesPattern);
}

TEST(DialogFilters, TargetDialogListsTheWritableFormatsInTableOrderThenEveryFile) {
    const std::vector<DialogFilter> filters = kvconv::window::targetFilters();
    // Holds addresses of the table's own entries, used after this loop ends, so documentFormats()
    // has to refer to a lasting table. The comparison with filters[index].format below is
    // therefore one of identity, not of equal contents.
    std::vector<const kvconv::DocumentFormat*> writable;
    for (const kvconv::DocumentFormat& format : kvconv::documentFormats())
        if (format.writable())
            writable.push_back(&format);
    // One entry for each writable format and one for every file. The loop below indexes filters up
    // to writable.size() - 1 and relies on this check.
    ASSERT_EQ(filters.size(), writable.size() + 1);
    // Spelled out as literals, because the loop below takes both sides from the table and would
    // accept any order of formats there. These lines pin the .kvx document to the front.
    EXPECT_EQ(filters[0].description, "Kalvor XML File (*.kvx)");
    EXPECT_EQ(filters[0].pattern, "*.kvx");
    EXPECT_EQ(filters[0].extension, "kvx");
    for (std::size_t index = 0; index < writable.size(); ++index) {
        EXPECT_EQ(filters[index].format, writable[index]);
        EXPECT_EQ(filters[index].description, writable[index]->dialogFilter);
        // The filter keeps its extension without the dot, the table with it: "." + "kvx" has to
        // equal ".kvx".
        EXPECT_EQ("." + filters[index].extension, writable[index]->extension);
    }
    const DialogFilter& any = filters.back();
    EXPECT_EQ(any.description, "Alle Dateien (*.*)");
    EXPECT_EQ(any.pattern, kAllFilesPattern);
    EXPECT_EQ(any.extension, "kvx") << "any other name is written as the .kvx document";
    EXPECT_EQ(any.format, &kvconv::kvxDocumentFormat());
}

// Three steps in order: a format's extension in the name wins, then the chosen filter's format,
// then the .kvx document when the filter index names no entry.
TEST(DialogFilters, TargetFormatFromTheNameFirstThenFromTheFilter) {
    const std::vector<DialogFilter> filters = kvconv::window::targetFilters();
    const std::size_t csv = indexOfFormat(filters, "csv");
    const std::size_t xml = indexOfFormat(filters, "xml");
    // A miss would give filters.size(), an index past the end. The cases below would then exercise
    // the fallback for a missing entry instead of the csv and xml filters.
    ASSERT_LT(csv, filters.size());
    ASSERT_LT(xml, filters.size());
    const std::size_t any = filters.size() - 1;
    struct Case {
        const char* path;
        std::size_t filter;
        std::string_view format;
    };
    // In the first row filter 0 is the .kvx entry, yet the name's ".CSV" gives csv. The second
    // turns the conflict round: the csv filter is chosen, but ".xml" in the name gives xml.
    const Case cases[] = {
        {"/z/Stunden.CSV", 0, "csv"},     // the name's extension, in any case, decides
        {"/z/Stunden.xml", csv, "xml"},   // also against the filter
        {"/z/Stunden.dat", csv, "csv"},   // no format's extension: the filter's
        {"/z/Stunden", xml, "xml"},       // none at all: the filter's
        {"/z/Stunden.dat", any, "kvx"},   // "Alle Dateien": the .kvx document
        {"/z/Stunden", 1000, "kvx"},      // no such entry
        {"/z/csv.d/Stunden", any, "kvx"}, // a folder's dot is no extension
    };
    for (const Case& test : cases)
        EXPECT_EQ(kvconv::window::targetFormat(test.path, filters, test.filter).name, test.format)
            << test.path << " with filter " << test.filter;
}

// The last argument is the entry chosen so far, which comes back when nothing matches. In the
// checks with a filled list it differs from the expected result, so a function that just returned
// it would fail them.
TEST(DialogFilters, FirstEntryShowingAPathChosenElsewhere) {
    const std::vector<DialogFilter> targets = kvconv::window::targetFilters();
    const std::size_t csv = indexOfFormat(targets, "csv");
    // Both entry 0 and the last entry have the .kvx format or show the file; the first match has
    // to win, and the case of the extension doesn't count.
    EXPECT_EQ(kvconv::window::filterIndexShowing(targets, "/z/Ziel.KVX", 5), 0U);
    EXPECT_EQ(kvconv::window::filterIndexShowing(targets, "/z/Ziel.csv", 0), csv);
    EXPECT_EQ(kvconv::window::filterIndexShowing(targets, "/z/Ziel.dat", 0), targets.size() - 1)
        << "every file's entry";
    const std::vector<DialogFilter> sources = kvconv::window::sourceFilters();
    EXPECT_EQ(kvconv::window::filterIndexShowing(sources, "/z/zeit.kvf", 1), 0U);
    // Only the end of the name decides: ".kvf" in the middle doesn't make this a Kalvor file, so
    // the entry for every file shows it.
    EXPECT_EQ(kvconv::window::filterIndexShowing(sources, "/z/zeit.kvf.bak", 0), 1U);
    // Nothing matches an empty list: the entry stays.
    EXPECT_EQ(kvconv::window::filterIndexShowing({}, "/z/zeit.kvf", 7), 7U);
}

TEST(DialogFilters, BareNamesGetTheFilterExtension) {
    // The system here knows ".txt" and ".1" (a manual page) as types of their own.
    const kvconv::window::KnownFileType known = [](std::string_view name) {
        // Compares case-sensitively and doesn't know ".xlsx" at all, so the row "/z/Zeiten.XLSX"
        // below can keep its name only through the table of formats.
        return name.ends_with(".txt") || name.ends_with(".1");
    };
    struct Case {
        const char* path;
        const char* extension;
        const char* expected;
    };
    const Case cases[] = {
        {"/z/Zeiten", "csv", "/z/Zeiten.csv"},
        {"/z/Zeiten 2024.03", "csv", "/z/Zeiten 2024.03.csv"}, // digits alone: no extension
        {"/z/Stunden v1.2", "kvx", "/z/Stunden v1.2.kvx"},
        {"/z/man.1", "kvx", "/z/man.1.kvx"},         // digits, though the system knows them
        {"/z/.stunden", "kvx", "/z/.stunden.kvx"},   // a hidden name, no extension
        {"/z/Zeiten.", "csv", "/z/Zeiten."},         // a dot at the end asks for none
        {"/z/notes.txt", "csv", "/z/notes.txt"},     // a type the system knows
        {"/z/Zeiten.XLSX", "csv", "/z/Zeiten.XLSX"}, // a format's, in any case
        {"/z/Zeiten.foo", "csv", "/z/Zeiten.foo.csv"},
        {"/z/Zeiten", "", "/z/Zeiten"},
        {"/z/", "csv", "/z/"}, // no name at all
        {"/z.d/Zeiten", "csv", "/z.d/Zeiten.csv"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(kvconv::window::withFilterExtension(test.path, test.extension, known),
                  test.expected)
            << test.path;
    // Without a way to ask the system, only the formats' extensions count.
    EXPECT_EQ(kvconv::window::withFilterExtension("/z/notes.txt", "csv", {}), "/z/notes.txt.csv");
}

// Only the last extension is exchanged, so "a.b.kvf" keeps its ".b"; a name without one gets the
// new extension appended.
TEST(DialogFilters, ProposedTargetBesideTheSource) {
    EXPECT_EQ(kvconv::window::proposedTarget("/home/anna/Zeiten.kvf", "csv"),
              "/home/anna/Zeiten.csv");
    EXPECT_EQ(kvconv::window::proposedTarget("/home/anna/a.b.kvf", "kvx"), "/home/anna/a.b.kvx");
    // The search for a dot has to stop at the last slash. Taken over the whole path, the last dot
    // is the one in "an.na", and the result would be "/home/an.xlsx".
    EXPECT_EQ(kvconv::window::proposedTarget("/home/an.na/Zeiten", "xlsx"),
              "/home/an.na/Zeiten.xlsx");
}

TEST(HandedOver, WhatCanBecomeSourceOrTarget) {
    struct Case {
        // Filled by position below: exists, is a folder, its parent folder exists, has a name. All
        // four are bools, so a changed member order in PathFacts would still compile but give each
        // row another meaning.
        PathFacts facts;
        bool source;
        bool target;
    };
    // A source must exist and not be a folder. A target need not exist, but needs a name and an
    // existing parent folder, and may not be a folder itself. The last two rows each differ from
    // the third in a single fact, which alone turns the target down.
    const Case cases[] = {
        {{true, false, true, true}, true, true},     // an existing file
        {{true, true, true, true}, false, false},    // a folder
        {{false, false, true, true}, false, true},   // a new name in an existing folder
        {{false, false, false, true}, false, false}, // a new name in a missing folder
        {{false, false, true, false}, false, false}, // no name
    };
    for (const Case& test : cases) {
        EXPECT_EQ(kvconv::window::canBeSource(test.facts), test.source);
        EXPECT_EQ(kvconv::window::canBeTarget(test.facts), test.target);
    }
}

// An empty answer means that the drop can be taken. The second argument is true when the drop is
// meant as the target, false for the source. Count and isLocalFile stay at their defaults in the
// base case, so these have to stand for one local file.
TEST(HandedOver, DropsThatCannotBeTakenAreExplained) {
    HandedOver file;
    file.shownPath = "/z/zeit.kvf";
    file.shownFolder = "/z";
    file.facts = {true, false, true, true};
    EXPECT_EQ(kvconv::window::whyNotDropped(file, false), "");
    EXPECT_EQ(kvconv::window::whyNotDropped(file, true), "");

    // The cases below copy the acceptable file and change one fact, so the reason given can only
    // come from that change. Here the path itself would be fine; the count alone refuses it.
    HandedOver several = file;
    several.count = 3;
    EXPECT_EQ(kvconv::window::whyNotDropped(several, true), kvconv::severalFilesDroppedText(3));

    // Built afresh, without path or facts: the reason has to come from isLocalFile and name the
    // address.
    HandedOver address;
    address.isLocalFile = false;
    address.shownAddress = "https://example.invalid/zeit.kvf";
    EXPECT_EQ(kvconv::window::whyNotDropped(address, false),
              kvconv::sourceNotLocalText(address.shownAddress));

    // A folder also exists, so this fact has to be looked at apart from exists. The same text
    // serves a drop on the target, although its name speaks of the source.
    HandedOver folder = file;
    folder.facts.isFolder = true;
    EXPECT_EQ(kvconv::window::whyNotDropped(folder, true),
              kvconv::sourceIsFolderText("/z/zeit.kvf"));

    // One missing file, two answers: refused as a source, welcome as a target. Once its parent
    // folder is missing too, the target is refused as well, and the text names the folder instead
    // of the file.
    HandedOver missing = file;
    missing.facts.exists = false;
    EXPECT_EQ(kvconv::window::whyNotDropped(missing, false),
              kvconv::sourceNotFoundText("/z/zeit.kvf"));
    EXPECT_EQ(kvconv::window::whyNotDropped(missing, true), "") << "a new target's name";
    missing.facts.folderExists = false;
    EXPECT_EQ(kvconv::window::whyNotDropped(missing, true), kvconv::targetFolderNotFoundText("/z"));
}

TEST(HandedOver, ArgumentsThatCannotBeASourceAreExplained) {
    HandedOver argument;
    argument.shownPath = "/z/zeit.kvf";
    argument.facts = {true, false, true, true};
    EXPECT_EQ(kvconv::window::whyNotArgument(argument), "");
    argument.facts.exists = false;
    EXPECT_EQ(kvconv::window::whyNotArgument(argument), kvconv::sourceNotFoundText("/z/zeit.kvf"));
    // Sets all facts anew, because exists is still false from the step before and would lead to
    // the "not found" text again.
    argument.facts = {true, true, true, true};
    EXPECT_EQ(kvconv::window::whyNotArgument(argument), kvconv::sourceIsFolderText("/z/zeit.kvf"));
    // The facts still describe a folder from the step before, yet the address text is expected:
    // whether the file is local has to be asked before the facts are.
    argument.isLocalFile = false;
    argument.shownAddress = "smb://server/zeit.kvf";
    EXPECT_EQ(kvconv::window::whyNotArgument(argument),
              kvconv::sourceNotLocalText("smb://server/zeit.kvf"));
}

// A single letter before the colon is a Windows drive, hence the minimum of two. After the first
// letter, "+", "." and "-" may follow, and nothing needs to come after the colon, as "ab:" shows.
TEST(HandedOver, AddressesHaveASchemeOfTwoLettersOrMore) {
    for (const char* address : {"http://x", "file:/z/zeit.kvf", "file:///z", "a+b.c-d:x", "ab:"})
        EXPECT_TRUE(kvconv::window::looksLikeAddress(address)) << address;
    // Each of these breaks one rule: a drive letter, no colon, a leading digit, an empty name,
    // nothing before the colon, or a slash or space before it.
    for (const char* path :
         {"C:\\z\\zeit.kvf", "c:zeit.kvf", "zeit.kvf", "1ab:x", "", ":x", "/z/http:x", "a b:c"})
        EXPECT_FALSE(kvconv::window::looksLikeAddress(path)) << path;
}

TEST(OutcomeTexts, WrittenDocumentWithWhatItLacksInOneBox) {
    kvconv::ConversionOutcome outcome;
    outcome.result = kvconv::ConversionOutcome::Result::Incomplete;
    // The recovery message gets a box of its own, while the Done message opens the box that also
    // collects the count, the notices and the path.
    outcome.messages = {{kvconv::MessageKind::Recovery, kvconv::kTextRecovery},
                        {kvconv::MessageKind::Done, kvconv::kTextConversionDone}};
    outcome.notices = {"erste Zeile", "zweite Zeile"};
    outcome.document.entriesWritten = 1234567;
    const kvconv::DocumentFormat& csv = *kvconv::findDocumentFormat("csv");
    const std::vector<OutcomeBox> boxes =
        kvconv::window::outcomeBoxes(outcome, kvconv::window::conversionOptions(csv), "/z/s.csv");
    ASSERT_EQ(boxes.size(), 2U);
    EXPECT_EQ(boxes[0].kind, OutcomeBox::Kind::Message);
    EXPECT_EQ(boxes[0].text, kvconv::kTextRecovery);
    EXPECT_EQ(boxes[1].kind, OutcomeBox::Kind::Written);
    // The parts in order, each on its own line: the heading, the number of entries, the notices,
    // then a blank line and the path. An incomplete result still counts as written here, with the
    // notices telling what is lacking.
    EXPECT_EQ(boxes[1].text, std::string("Konvertierung fertig\n") +
                                 kvconv::writtenEntriesText(1234567, csv.shownName) +
                                 "\nerste Zeile\nzweite Zeile\n\nGeschrieben: /z/s.csv");
    EXPECT_TRUE(boxes[1].offerOpenFile) << "a spreadsheet opens on the desktop";
    // The same outcome with other options, so the missing offer to open the file can only come
    // from the format. The path has no extension that could have told it.
    const auto kvx = kvconv::window::outcomeBoxes(
        outcome, kvconv::window::conversionOptions(kvconv::kvxDocumentFormat()), "/z/a");
    ASSERT_EQ(kvx.size(), 2U);
    EXPECT_FALSE(kvx[1].offerOpenFile);
    EXPECT_EQ(kvx[1].findings, "") << "nothing found, no report offered";
}

TEST(OutcomeTexts, FindingsOfTheCheckInTheBoxAndItsReportOffered) {
    kvconv::ConversionOutcome outcome;
    outcome.messages = {{kvconv::MessageKind::Done, kvconv::kTextConversionDone}};
    outcome.document.entriesWritten = 3;
    outcome.check.performed = true;
    outcome.check.entries = 3;
    // Two findings in one slot give one line below, not two: findingCountLines sums up by kind.
    // The result stays at its default, which has to lead to the box of a written document.
    outcome.check.counts[0] = 2;
    const kvconv::DocumentOptions options =
        kvconv::window::conversionOptions(kvconv::kvxDocumentFormat());
    EXPECT_TRUE(options.check.describe) << "each finding gets its line for the report";
    const std::vector<OutcomeBox> boxes =
        kvconv::window::outcomeBoxes(outcome, options, "/z/a.kvx");
    ASSERT_EQ(boxes.size(), 1U);
    const std::vector<std::string> lines = kvconv::findingCountLines(outcome.check, options.check);
    ASSERT_EQ(lines.size(), 1U);
    // The lines of the check stand where the notices stand in the test before: after the number of
    // entries and ahead of the blank line.
    EXPECT_EQ(boxes[0].text,
              std::string("Konvertierung fertig\n") +
                  kvconv::writtenEntriesText(3, kvconv::kvxDocumentFormat().shownName) + "\n" +
                  lines[0] + "\n\nGeschrieben: /z/a.kvx");
    // The expected report comes from the engine's own function with the same options, so this
    // checks that the box passes it on, not how it is worded.
    EXPECT_EQ(boxes[0].findings, kvconv::checkReportText(outcome.check, options.check));
}

TEST(OutcomeTexts, RefusalStopAndErrorEachInTheirBox) {
    // Refusals bring their own finished text, which the box has to show unchanged and as a
    // message, not as an error.
    kvconv::ConversionOutcome refused;
    refused.result = kvconv::ConversionOutcome::Result::Refused;
    refused.refusal.reason = kvconv::Refusal::Reason::UnsupportedVersion;
    refused.refusal.text = kvconv::unsupportedVersionText("/z/neu.kvf");
    auto boxes = kvconv::window::outcomeBoxes(
        refused, kvconv::window::conversionOptions(kvconv::kvxDocumentFormat()), "/z/a.kvx");
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].kind, OutcomeBox::Kind::Message);
    EXPECT_EQ(boxes[0].text, refused.refusal.text);

    // A cancelled outcome carries no text here, so the box has to supply the fixed one.
    kvconv::ConversionOutcome stopped;
    stopped.result = kvconv::ConversionOutcome::Result::Cancelled;
    boxes = kvconv::window::outcomeBoxes(
        stopped, kvconv::window::conversionOptions(kvconv::kvxDocumentFormat()), "/z/a.kvx");
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, kvconv::kTextConversionCancelled);

    kvconv::ConversionOutcome failed;
    failed.result = kvconv::ConversionOutcome::Result::Failed;
    failed.errorText = "Stream write error.";
    boxes = kvconv::window::outcomeBoxes(
        failed, kvconv::window::conversionOptions(kvconv::kvxDocumentFormat()), "/z/a.kvx");
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].kind, OutcomeBox::Kind::Error);
    EXPECT_EQ(boxes[0].text, "Stream write error.") << "no cause, no line of help";
    // With a step and a cause set, a line of help follows the error text; before, the untouched
    // fileError added none.
    failed.fileError.step = kvconv::FileError::Step::WriteTarget;
    failed.fileError.cause = kvconv::FileError::Cause::NoSpace;
    failed.fileError.path = "/media/stick/a.kvx";
    boxes = kvconv::window::outcomeBoxes(
        failed, kvconv::window::conversionOptions(kvconv::kvxDocumentFormat()), "/z/a.kvx");
    ASSERT_EQ(boxes.size(), 1U);
    const std::string help = kvconv::fileErrorHelpText(failed.fileError);
    // An empty help text would leave the comparison below without the line it is there to check.
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(boxes[0].text, "Stream write error.\n" + help);
    // A line the error itself brings comes first.
    failed.errorHelp = kvconv::kTextProbablyNoKalvorFile;
    boxes = kvconv::window::outcomeBoxes(
        failed, kvconv::window::conversionOptions(kvconv::kvxDocumentFormat()), "/z/a.kvx");
    ASSERT_EQ(boxes.size(), 1U);
    // The file error from the step before is still set, so both lines of help appear: first the
    // error's own, then the one derived from step and cause.
    EXPECT_EQ(boxes[0].text, std::string("Stream write error.\n") +
                                 kvconv::kTextProbablyNoKalvorFile + "\n" + help);
}

} // namespace
