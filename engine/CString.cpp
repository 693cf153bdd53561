/*
 * Formats integers as decimal text padded on the left.
 */
#include "CString.h"

namespace kvconv {

std::string intToStrPad(std::int32_t number, std::int32_t width, char fill) {
    std::string text = std::to_string(number);
    // Testing width first keeps a negative one from turning huge in the cast.
    if (width > 0 && static_cast<std::size_t>(width) > text.size())
        text.insert(0, static_cast<std::size_t>(width) - text.size(), fill);
    return text;
}

} // namespace kvconv
