// Where the timesheet's page break falls: rows fill a page's body, a row
// goes whole to the next page when it does not fit, and only a row taller
// than a page is split, between two of its lines.
#include "document/timesheet/PageFiller.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kvconv {
namespace {

// Runs a table of page layouts through one PageFiller per case and compares the parts it reports
// with the expected ones. A case pairs each row's shape with its parts, written as page from 0,
// top, first line and number of lines. The filler carries its position from row to row, so the
// rows' order matters, and the page count is asked for after the last row.
struct PlacedRow {
    RowShape shape;
    std::vector<RowPart> parts; // where it must go
};

struct PagesCase {
    std::string name;
    std::int64_t bodyHeight;
    std::vector<PlacedRow> rows;
    std::size_t pages;
    // Last in the struct, so that a case without a carried-over sum can leave it out and have
    // further pages begin at 0.
    std::int64_t continuedTop = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PagesCase.
void PrintTo(const PagesCase& pagesCase, std::ostream* out) { *out << pagesCase.name; }

// Ten for each line and 4 once per part: entry(1) takes 14 and entry(2) takes 24, hence the tops
// 0, 14 and 38 in the first case.
RowShape entry(std::int64_t lines) { return {lines, 10, 4, true}; }
RowShape whole(std::int64_t height) { return {1, height, 0, false}; }
// Takes the row by value, so the shape passed in stays as it was.
RowShape keeping(RowShape row, std::int64_t below) {
    row.keptBelow = below;
    return row;
}

class PageFillerTest : public testing::TestWithParam<PagesCase> {};

TEST_P(PageFillerTest, PlacesEachRowWhereItBelongs) {
    const PagesCase& pagesCase = GetParam();
    PageFiller filler(pagesCase.bodyHeight, pagesCase.continuedTop);
    for (std::size_t index = 0; index < pagesCase.rows.size(); ++index) {
        // Fresh for each row, as place() may report several parts for one row.
        std::vector<RowPart> parts;
        filler.place(pagesCase.rows[index].shape,
                     [&](const RowPart& part) { parts.push_back(part); });
        EXPECT_EQ(parts, pagesCase.rows[index].parts) << "row " << index;
    }
    EXPECT_EQ(filler.pages(), pagesCase.pages);
}

// Splitting needs three lines to fit: after whole(60), 40 - 4 leaves room for three, after
// whole(70), 30 - 4 for two. Of the 17 lines with 40 kept below, 9 fill page 0; the other 8 take
// 84 and would leave 16, so page 1 takes 5 and page 2 has 34 + 40.
INSTANTIATE_TEST_SUITE_P(
    Timesheet, PageFillerTest,
    testing::Values(
        PagesCase{
            "RowsThatFitShareAPage",
            100,
            {{entry(1), {{0, 0, 0, 1}}}, {entry(2), {{0, 14, 0, 2}}}, {entry(1), {{0, 38, 0, 1}}}},
            1},
        PagesCase{
            "ARowThatFillsThePageExactlyStays",
            28,
            {{entry(1), {{0, 0, 0, 1}}}, {entry(1), {{0, 14, 0, 1}}}, {entry(1), {{1, 0, 0, 1}}}},
            2},
        PagesCase{"ARowThatDoesNotFitGoesWholeToTheNextPage",
                  100,
                  {{entry(5), {{0, 0, 0, 5}}}, {entry(5), {{1, 0, 0, 5}}}},
                  2},
        PagesCase{"ARowTallerThanAPageGoesOnWhereThreeLinesFit",
                  100,
                  // 60 used, 36 left for lines: three fit; then 9 a page.
                  {{whole(60), {{0, 0, 0, 1}}},
                   {entry(20), {{0, 60, 0, 3}, {1, 0, 3, 9}, {2, 0, 12, 8}}},
                   {entry(1), {{2, 84, 0, 1}}}},
                  3},
        PagesCase{"ARowTallerThanAPageBeginsAfreshWhereFewerFit",
                  100,
                  {{whole(70), {{0, 0, 0, 1}}}, {entry(12), {{1, 0, 0, 9}, {2, 0, 9, 3}}}},
                  3},
        PagesCase{"TheTotalWithItsSignaturesStaysWhole",
                  100,
                  {{entry(6), {{0, 0, 0, 6}}}, {whole(40), {{1, 0, 0, 1}}}},
                  2},
        PagesCase{"APageTooShortForALineStillMovesOn",
                  8,
                  {{entry(3), {{0, 0, 0, 1}, {1, 0, 1, 1}, {2, 0, 2, 1}}}},
                  3},
        PagesCase{"AnEmptyTimesheetHasOnePage", 100, {}, 1},
        PagesCase{"ARowGoesOnWithTheRowsKeptBelowIt",
                  100,
                  {{entry(5), {{0, 0, 0, 5}}},
                   {keeping(entry(2), 30), {{1, 0, 0, 2}}},
                   {whole(30), {{1, 24, 0, 1}}}},
                  2},
        PagesCase{
            "FurtherPagesBeginBelowTheSumCarriedOver",
            100,
            {{entry(5), {{0, 0, 0, 5}}}, {entry(5), {{1, 20, 0, 5}}}, {entry(5), {{2, 20, 0, 5}}}},
            3,
            20},
        PagesCase{"ASplitRowLeavesLinesForTheTotalOnItsLastPage",
                  100,
                  {{keeping(entry(17), 40), {{0, 0, 0, 9}, {1, 0, 9, 5}, {2, 0, 14, 3}}},
                   {whole(40), {{2, 34, 0, 1}}}},
                  3}),
    [](const testing::TestParamInfo<PagesCase>& info) { return info.param.name; });

} // namespace
} // namespace kvconv
