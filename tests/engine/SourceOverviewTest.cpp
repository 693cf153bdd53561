// The listing of a source's projects, and one document per project and month:
// what they count, and how they end when the source is refused or fails.
#include "kvconv/SourceOverview.h"
#include "SourceBuilder.h"
#include "TestFiles.h"
#include "kvconv/SplitConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kvconv {
namespace {

using namespace kvconv::testsupport;
using testing::TempDir;

// Days as the source counts them: 44927 is Sunday, 1 January 2023.
constexpr double kJanuary1 = 44927;
constexpr double kHour = 1.0 / 24;

Version1Content mixed() {
    Version1Content content;
    content.captions = {"Eins", "Zwei\tmit Tab\x01"};
    content.entries = {
        // Project 1 in January and March, one entry ending the next day.
        {kJanuary1 + 30 + 22 * kHour, kJanuary1 + 31 + 1 * kHour, 1, "", {}, {}},
        {kJanuary1 + 9 + 9 * kHour, kJanuary1 + 9 + 9.5 * kHour, 1, "", {}, {}},
        {kJanuary1 + 60 + 8 * kHour, kJanuary1 + 60 + 10 * kHour, 1, "", {}, {}},
        // A start before the year 1: counted, in no month, adding no time.
        {-700000.0, -699999.0, 1, "", {}, {}},
        // Past the list: generated up to 5, and a negative number no project has.
        {kJanuary1 + 1 + 8 * kHour, kJanuary1 + 1 + 9 * kHour, 5, "", {}, {}},
        {kJanuary1 + 2 + 8 * kHour, kJanuary1 + 2 + 8.25 * kHour, -3, "", {}, {}},
    };
    return content;
}

TEST(SourceOverview, CountsEachProjectsEntriesDaysMonthsAndTime) {
    TempDir dir;
    testing::writeBytes(dir.file("q.kvf"), version1File(mixed()));
    const SourceOverview overview = readSourceOverview(dir.file("q.kvf"));
    ASSERT_EQ(overview.result, SourceOverview::Result::Read);
    EXPECT_EQ(overview.projectCount, 5u);
    std::vector<std::int32_t> numbers;
    for (const ProjectOverview& project : overview.projects)
        numbers.push_back(project.number);
    // No project 0 without entries; the listed ones even without entries; generated ones with
    // entries only; then numbers no project has.
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 2, 5, -3}));
    const ProjectOverview& first = overview.projects[0];
    EXPECT_EQ(first.caption, "Eins");
    EXPECT_EQ(first.entries, 4u);
    EXPECT_EQ(first.entriesWithoutDate, 1u);
    EXPECT_EQ(first.firstDay, "20230110");
    EXPECT_EQ(first.lastDay, "20230302");
    EXPECT_EQ(first.seconds, 3 * 3600 + 1800 + 2 * 3600);
    ASSERT_EQ(first.months.size(), 2u);
    EXPECT_EQ(first.months[0].month, (CalendarMonth{2023, 1}));
    EXPECT_EQ(first.months[0].entries, 2u);
    EXPECT_EQ(first.months[0].seconds, 3 * 3600 + 1800);
    EXPECT_EQ(first.months[1].month, (CalendarMonth{2023, 3}));
    // Captions as the standard documents decode them: a tab stays, a control character does not.
    EXPECT_EQ(overview.projects[1].caption, "Zwei\tmit Tab\xEF\xBF\xBD");
    EXPECT_EQ(overview.projects[1].entries, 0u);
    EXPECT_TRUE(overview.projects[1].firstDay.empty());
    EXPECT_EQ(overview.projects[2].caption, "Project 5");
    EXPECT_TRUE(overview.projects[2].listed);
    EXPECT_FALSE(overview.projects[3].listed);
    EXPECT_TRUE(overview.projects[3].caption.empty());
    EXPECT_EQ(overview.projects[3].seconds, 900);
    EXPECT_EQ(overview.firstMonth(), (CalendarMonth{2023, 1}));
    EXPECT_EQ(overview.lastMonth(), (CalendarMonth{2023, 3}));
}

TEST(SourceOverview, RefusalsAndErrorsAreValues) {
    TempDir dir;
    testing::writeBytes(dir.file("neu.kvf"), std::string("\x03kvf\x09\x00", 6));
    const SourceOverview refused = readSourceOverview(dir.file("neu.kvf"));
    EXPECT_EQ(refused.result, SourceOverview::Result::Refused);
    EXPECT_EQ(refused.refusal.reason, Refusal::Reason::UnsupportedVersion);
    EXPECT_TRUE(refused.projects.empty());
    const SourceOverview missing = readSourceOverview(dir.file("fehlt.kvf"));
    EXPECT_EQ(missing.result, SourceOverview::Result::Failed);
    EXPECT_EQ(missing.fileError.step, FileError::Step::OpenSource);
    EXPECT_EQ(missing.fileError.path, dir.file("fehlt.kvf"));
    EXPECT_FALSE(missing.errorText.empty());
    // A source whose entries end early is listed as far as it was read.
    Version1Content cut = mixed();
    cut.entryCount = 9;
    testing::writeBytes(dir.file("kurz.kvf"), version1File(cut));
    const SourceOverview incomplete = readSourceOverview(dir.file("kurz.kvf"));
    EXPECT_EQ(incomplete.result, SourceOverview::Result::Incomplete);
    EXPECT_TRUE(incomplete.read());
    EXPECT_FALSE(incomplete.projects.empty());
}

TEST(SourceOverview, MonthsGiveTheirFirstAndLastDay) {
    EXPECT_EQ(firstDayOf({2023, 2}), "20230201");
    EXPECT_EQ(lastDayOf({2023, 2}), "20230228");
    EXPECT_EQ(lastDayOf({2024, 2}), "20240229");
    EXPECT_EQ(lastDayOf({1900, 2}), "19000228");
    EXPECT_EQ(lastDayOf({2000, 2}), "20000229");
    EXPECT_EQ(lastDayOf({2023, 12}), "20231231");
    EXPECT_EQ(lastDayOf({2023, 13}), "");
    EXPECT_EQ(firstDayOf({}), "");
}

TEST(SplitConversion, WritesEachProjectAndMonthAndSaysWhatHasNoMonth) {
    TempDir dir;
    testing::writeBytes(dir.file("q.kvf"), version1File(mixed()));
    DocumentOptions options;
    options.format = findDocumentFormat("json");
    const SplitOutcome split = runSplitConversion(dir.file("q.kvf"), dir.file("aus"), options);
    ASSERT_EQ(split.outcome.result, ConversionOutcome::Result::Written) << split.outcome.errorText;
    std::vector<std::string> names;
    for (const std::string& file : split.files)
        names.push_back(std::filesystem::path(file).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Zeiten 2023-01 Eins.json", "Zeiten 2023-03 Eins.json",
                         "Zeiten 2023-01 Project 5.json", "Zeiten 2023-01 Projekt -3.json"}));
    // Every dated entry is in one file, and the one without a date is said.
    EXPECT_EQ(split.outcome.document.entriesWritten, 5u);
    EXPECT_NE(std::find(split.outcome.notices.begin(), split.outcome.notices.end(),
                        "1 Eintrag ohne Datum (Beginn au\xC3\x9F"
                        "erhalb der Jahre 1 bis 9999) in keiner Datei: sie geh\xC3\xB6ren in "
                        "keinen Monat."),
              split.outcome.notices.end());
    const std::string january = testing::readBytes(dir.file("aus/Zeiten 2023-01 Eins.json"));
    EXPECT_NE(january.find("2023-01-31T22:00:00"), std::string::npos) << january;
    EXPECT_EQ(january.find("2023-03-02"), std::string::npos);

    // A selection the source lacks refuses before any file is made.
    options.projectCaptions = {"Drei"};
    const SplitOutcome refused = runSplitConversion(dir.file("q.kvf"), dir.file("nie"), options);
    EXPECT_EQ(refused.outcome.result, ConversionOutcome::Result::Refused);
    EXPECT_EQ(refused.outcome.refusal.reason, Refusal::Reason::ProjectNotInSource);
    EXPECT_TRUE(refused.files.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("nie")));

    // A folder that cannot be made is an error naming it.
    options.projectCaptions.clear();
    testing::writeBytes(dir.file("datei"), "x");
    const SplitOutcome failed =
        runSplitConversion(dir.file("q.kvf"), dir.file("datei/aus"), options);
    EXPECT_EQ(failed.outcome.result, ConversionOutcome::Result::Failed);
    EXPECT_TRUE(failed.files.empty());
    EXPECT_EQ(failed.outcome.fileError.step, FileError::Step::CreateTarget);
    EXPECT_EQ(failed.outcome.fileError.path, dir.file("datei/aus"));
}

} // namespace
} // namespace kvconv
