/*
 * Settles how many rows a sheet holds and what each continued sheet is called; sheetsFor and
 * rowsOfSheet divide a list by the same limit.
 */
#include "document/spreadsheet/Sheets.h"

#include "system/Tuning.h"

namespace kvconv {

std::size_t rowsPerSheet() {
    const std::size_t tuned = engineTuning().rowsPerSheet;
    return tuned != 0 ? tuned : kRowsPerSheet;
}

std::string entriesSheetName(std::size_t sheet) {
    return sheet == 0 ? "Eintr\xC3\xA4ge" : "Eintr\xC3\xA4ge " + std::to_string(sheet + 1);
}

std::string sumsSheetName(std::size_t sheet) {
    return sheet == 0 ? "Summen" : "Summen " + std::to_string(sheet + 1);
}

std::string yearsSheetName(std::size_t sheet) {
    return sheet == 0 ? "Jahre" : "Jahre " + std::to_string(sheet + 1);
}

std::string findingsSheetName(std::size_t sheet) {
    // The literal is split because a hex escape takes every hex digit that follows, so the f would
    // join the escape before it.
    return sheet == 0 ? "Pr\xC3\xBC"
                        "fung"
                      : "Pr\xC3\xBC"
                        "fung " +
                            std::to_string(sheet + 1);
}

} // namespace kvconv
