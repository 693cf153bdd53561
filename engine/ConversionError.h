// The one error type of the engine: its message is exactly the text the user sees.
#pragma once

#include <stdexcept>
#include <string>

namespace kvconv {

class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& message) : std::runtime_error(message) {}
};

// Texts of the platform errors; callers and tests compare against these.
inline const char* const kTextStreamReadError = "Stream read error";
inline const char* const kTextStreamWriteError = "Stream write error";
inline const char* const kTextOutOfMemoryExpanding = "Out of memory while expanding memory stream";
inline const char* const kTextOutOfMemory = "Out of memory";
inline const char* const kTextInvalidFloat = "Invalid floating point operation";

std::string cannotOpenFileText(const std::string& path);
std::string cannotCreateFileText(const std::string& path);

// What the error box shows for an error: the message, with "." appended when
// its last character's code lies above that of "." (bytes of multi-byte
// characters all do, so comparing the last byte is enough).
std::string errorBoxText(const std::string& message);

} // namespace kvconv
