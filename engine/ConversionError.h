// The one error type of the engine: its message is exactly the text the user sees.
#pragma once

#include "UserTexts.h"

#include <stdexcept>
#include <string>

namespace kvconv {

class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& message) : std::runtime_error(message) {}
};

// What the error box shows for an error: the message, with "." appended when
// its last character's code lies above that of "." (bytes of multi-byte
// characters all do, so comparing the last byte is enough).
std::string errorBoxText(const std::string& message);

} // namespace kvconv
