// The window's texts are UTF-16, as the system's controls and dialogs take them; the engine's
// and the shared decisions' are UTF-8. They change here and nowhere else.
#pragma once

#include <string>
#include <string_view>

std::wstring wideText(std::string_view text);
std::string utf8Text(std::wstring_view text);
