// The one error type of the engine: its message is exactly the text the user sees.
#pragma once

#include <stdexcept>
#include <string>

namespace kvconv {

class TKVError : public std::runtime_error {
public:
    explicit TKVError(const std::string& Message) : std::runtime_error(Message) {}
};

// Texts of the platform errors; callers and tests compare against these.
inline const char* const KTextStreamReadError = "Stream read error";
inline const char* const KTextStreamWriteError = "Stream write error";
inline const char* const KTextOutOfMemoryExpanding = "Out of memory while expanding memory stream";
inline const char* const KTextOutOfMemory = "Out of memory";
inline const char* const KTextInvalidFloat = "Invalid floating point operation";

std::string CannotOpenFileText(const std::string& Path);
std::string CannotCreateFileText(const std::string& Path);

// What the error box shows for an error: the message, with "." appended when
// its last character's code lies above that of "." (bytes of multi-byte
// characters all do, so comparing the last byte is enough).
std::string ErrorBoxText(const std::string& Message);

} // namespace kvconv
