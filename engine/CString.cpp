#include "CString.h"

namespace kvconv {

std::string IntToStrPad(std::int32_t Number, std::int32_t Width, char Fill) {
    std::string Text = std::to_string(Number);
    if (Width > 0 && static_cast<std::size_t>(Width) > Text.size())
        Text.insert(0, static_cast<std::size_t>(Width) - Text.size(), Fill);
    return Text;
}

} // namespace kvconv
