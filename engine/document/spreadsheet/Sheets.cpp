#include "document/spreadsheet/Sheets.h"

#if defined(KVCONV_TESTING)
#include <atomic>
#endif

namespace kvconv {

#if defined(KVCONV_TESTING)
namespace {
std::atomic<std::size_t> pinnedRowsPerSheet{0};
} // namespace

std::size_t rowsPerSheet() {
    const std::size_t pinned = pinnedRowsPerSheet.load(std::memory_order_relaxed);
    return pinned != 0 ? pinned : kRowsPerSheet;
}

void overrideRowsPerSheet(std::size_t rows) { pinnedRowsPerSheet = rows; }
#else
std::size_t rowsPerSheet() { return kRowsPerSheet; }
#endif

std::string entriesSheetName(std::size_t sheet) {
    return sheet == 0 ? "Eintr\xC3\xA4ge" : "Eintr\xC3\xA4ge " + std::to_string(sheet + 1);
}

std::string sumsSheetName(std::size_t sheet) {
    return sheet == 0 ? "Summen" : "Summen " + std::to_string(sheet + 1);
}

} // namespace kvconv
