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

// Writing in place to a pipe whose reader has gone: the user is told what any
// failed write tells, and a caller that writes for a pipeline may end as
// quietly as such programs do.
class TargetReaderGone : public ConversionError {
public:
    TargetReaderGone() : ConversionError(kTextStreamWriteError) {}
};

// What the error box shows for an error: the message, with "." appended when
// its last character's code lies above that of "." (bytes of multi-byte
// characters all do, so comparing the last byte is enough).
std::string errorBoxText(const std::string& message);

} // namespace kvconv
