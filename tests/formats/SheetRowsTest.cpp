// Lists longer than a sheet's rows go on on further sheets, the entries' and
// the sums' alike, each sheet with its own dimension and filter range. The
// rows of a sheet are lowered to three (a knob of the engine built for
// tests), and the workbook and the OpenDocument spreadsheet are read back
// with openpyxl, pandas and Python's zipfile.
#include "ChildProcess.h"
#include "DocumentOf.h"
#include "TestFiles.h"
#include "document/spreadsheet/Sheets.h"

#include <gtest/gtest.h>

#include <string>

namespace kvconv::testing {
namespace {

using namespace kvconv::testsupport;

// Nine entries: eight months of two listed projects and one unlisted one,
// one month with two entries.
Store nineEntries() {
    Store store;
    store.addProject({"Erstes"});
    store.addProject({"Zweites"});
    // 14 January 2004, noon; a day is 1; an hour is 1/24.
    const double january = 38000.5;
    const struct {
        std::int32_t project;
        double day;
    } entries[] = {{2, 0}, {1, 0}, {1, 31}, {1, 62}, {1, 92}, {2, 31}, {2, 33}, {2, 62}, {9, 0}};
    for (const auto& entry : entries)
        store.addEntry(
            {january + entry.day, january + entry.day + 1.0 / 24, entry.project, {}, {}});
    return store;
}

class LoweredRowsPerSheet : public ::testing::Test {
protected:
    void SetUp() override { tuneEngine(&EngineTuning::rowsPerSheet, 3); }
    void TearDown() override { restoreEngineTuning(&EngineTuning::rowsPerSheet); }
};

std::string readBack(const char* format, const char* script) {
    TempDir folder;
    const std::string target = folder.file(std::string("a.") + format);
    DocumentOptions options;
    options.format = documentFormatNamed(format);
    writeTargetFile(nineEntries(), FileLocation(target), options);
    const ChildResult result = runChild(KVCONV_TEST_PYTHON, {"-c", script, target});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

// Each sheet: its name, its filter's range and the first column or two of
// its rows: the entries' project numbers, the sums' project, month and count,
// the yearly sums' project, year and count and their total's count. The
// total, alone on the last sheet, is outside the filter: the workbook's
// filter there covers the header alone, the OpenDocument spreadsheet has
// none (a filter over a header alone makes Gnumeric fail assertions).
constexpr const char* kExpectedSheets = "Eintr\xC3\xA4ge A1:H4 1 1 1\n"
                                        "Eintr\xC3\xA4ge 2 A1:H4 1 2 2\n"
                                        "Eintr\xC3\xA4ge 3 A1:H4 2 2 9\n"
                                        "Summen A1:F4 1/2004-01/1 1/2004-02/1 1/2004-03/1\n"
                                        "Summen 2 A1:F4 1/2004-04/1 2/2004-01/1 2/2004-02/2\n"
                                        "Summen 3 A1:F3 2/2004-03/1 9/2004-01/1\n"
                                        "Jahre A1:F4 1/2004/4 2/2004/4 9/2004/1\n";

// The cells of a row as kExpectedSheets gives them.
constexpr const char* kRowCells = R"py(
def cells_of(name, rows):
    if name.startswith("Summen"):
        return ["%d/%s/%d" % (row[0], row[2].strftime("%Y-%m"), row[3]) for row in rows]
    if name.startswith("Jahre"):
        return ["%s/%d" % (row[1], row[3]) if row[1] == "Gesamt" else
                "%d/%d/%d" % (row[0], row[2], row[3]) for row in rows]
    return [str(row[0]) for row in rows]
)py";

TEST_F(LoweredRowsPerSheet, TheWorkbookContinuesEntriesAndSumsOnFurtherSheets) {
    const std::string script = std::string(kRowCells) + R"py(
import re, sys, zipfile, openpyxl
path = sys.argv[1]
book = openpyxl.load_workbook(path)
with zipfile.ZipFile(path) as archive:
    workbook = archive.read("xl/workbook.xml").decode()
filters = re.findall(r'localSheetId="(\d+)" hidden="1">([^<]*)<', workbook)
if [int(sheet) for sheet, _ in filters] != list(range(len(book.sheetnames))):
    sys.exit("defined names: %r" % filters)
for index, name in enumerate(book.sheetnames):
    sheet = book[name]
    rows = list(sheet.iter_rows(min_row=2, values_only=True))
    dimension = sheet.calculate_dimension()
    if dimension[3:] != "%s%d" % (dimension[3], len(rows) + 1):
        sys.exit("%s: dimension %s" % (name, dimension))
    filtered = sheet.auto_filter.ref
    quoted = "'%s'!$%s" % (name, filtered.replace(":", ":$").replace("1:", "$1:"))
    if filters[index][1] != re.sub(r"([A-Z])(\d)", r"\1$\2", quoted):
        sys.exit("%s: defined name %s" % (name, filters[index][1]))
    print(name, filtered, " ".join(cells_of(name, rows)))
)py";
    EXPECT_EQ(readBack("xlsx", script.c_str()),
              std::string(kExpectedSheets) + "Jahre 2 A1:F1 Gesamt/9\n");
}

TEST_F(LoweredRowsPerSheet, TheOpenDocumentSpreadsheetContinuesEntriesAndSumsOnFurtherTables) {
    const std::string script = std::string(kRowCells) + R"py(
import re, sys, zipfile, pandas
path = sys.argv[1]
sheets = pandas.read_excel(path, engine="odf", sheet_name=None)
with zipfile.ZipFile(path) as archive:
    content = archive.read("content.xml").decode()
ranges = dict(re.findall(r'target-range-address="\'([^\']*)\'.A1:[^.]*\.([A-Z]\d+)"', content))
if set(ranges) - set(sheets):
    sys.exit("database ranges: %r" % ranges)
for name, frame in sheets.items():
    rows = [[None if pandas.isna(value) else value for value in row]
            for row in frame.itertuples(index=False)]
    print(name, "A1:" + ranges[name] if name in ranges else "ohne Filter",
          " ".join(cells_of(name, rows)))
)py";
    EXPECT_EQ(readBack("ods", script.c_str()),
              std::string(kExpectedSheets) + "Jahre 2 ohne Filter Gesamt/9\n");
}

} // namespace
} // namespace kvconv::testing
