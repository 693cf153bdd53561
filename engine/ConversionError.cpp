/*
 * Completes error text with a closing full stop.
 */
#include "ConversionError.h"

namespace kvconv {

std::string errorBoxText(const std::string& message) {
    // Without the cast, bytes from 0x80 up could compare as negative and get no full stop.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

} // namespace kvconv
