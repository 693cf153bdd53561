// The parts of the workbook's package around its sheets: the content types
// and the package's relations before them, the workbook with its sheets'
// names and filter ranges, its relations and the cell formats after them.
#pragma once

#include "document/spreadsheet/ZipArchive.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kvconv {

// A sheet as the workbook part names it.
struct WorkbookSheet {
    std::string name;
    std::size_t rows = 0; // below the header
    char lastColumn = 'A';
};

// The member of sheet `sheet` (counted from 0).
std::string sheetPath(std::size_t sheet);

// The parts that come before the sheets.
void writePackageParts(ZipArchive& archive, std::size_t sheets);

// The parts that come after the sheets: the filters' ranges need every
// sheet's rows.
void writeWorkbookParts(ZipArchive& archive, const std::vector<WorkbookSheet>& sheets);

} // namespace kvconv
