/*
 * Composes the messages for file errors and finishes a message for display.
 */
#include "KVError.h"

namespace kvconv {

std::string CannotOpenFileText(const std::string& Path) { return "Cannot open file " + Path; }

std::string CannotCreateFileText(const std::string& Path) { return "Cannot create file " + Path; }

std::string ErrorBoxText(const std::string& Message) {
    // Without the cast, a signed char would turn UTF-8 bytes negative, and they would get no full
    // stop.
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.')
        return Message + ".";
    return Message;
}

} // namespace kvconv
