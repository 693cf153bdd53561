// The parts of the workbook's package, all before its sheets, so that a
// reader that takes the members as they stream past (exceljs's streaming
// reader) knows every sheet's name, the cell formats and the (empty) shared
// strings when the first sheet comes: the content types and the package's
// relations, the document properties, the workbook with its sheets' names,
// filter ranges and printed header rows, its relations, the cell formats.
#pragma once

#include "document/spreadsheet/ZipArchive.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvconv {

// A sheet as the workbook part names it.
struct WorkbookSheet {
    std::string name;
    std::size_t filtered = 0; // rows below the header that its filter covers
    char lastColumn = 'A';
};

// The member of sheet `sheet` (counted from 0).
std::string sheetPath(std::size_t sheet);

// Every part but the sheets; `title` (the source's file name, in the
// system's bytes) is the document's title, none where it is empty.
void writePackageParts(ZipArchive& archive, const std::vector<WorkbookSheet>& sheets,
                       std::string_view title);

} // namespace kvconv
