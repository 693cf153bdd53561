// Fixed-width integer text.
#pragma once

#include <cstdint>
#include <string>

namespace kvconv {

// Number in decimal, filled on the left with Fill up to Width characters;
// the fill goes in front of a minus sign, and nothing is ever cut.
std::string intToStrPad(std::int32_t number, std::int32_t width, char fill);

} // namespace kvconv
