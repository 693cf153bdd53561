#include "Sheets.h"

namespace kvconv {

std::string entriesSheetName(std::size_t sheet) {
    return sheet == 0 ? "Eintr\xC3\xA4ge" : "Eintr\xC3\xA4ge " + std::to_string(sheet + 1);
}

} // namespace kvconv
