/*
 * Builds the file error messages and the error box text.
 */
#include "ConversionError.h"

namespace kvconv {

std::string cannotOpenFileText(const std::string& path) { return "Cannot open file " + path; }

std::string cannotCreateFileText(const std::string& path) { return "Cannot create file " + path; }

std::string errorBoxText(const std::string& message) {
    // Where char is signed, bytes above 0x7F would compare as negative without the cast.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

} // namespace kvconv
