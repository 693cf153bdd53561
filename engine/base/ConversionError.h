// The one error type of the engine: its message is exactly the text the user sees.
#pragma once

#include "kvconv/UserTexts.h"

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

} // namespace kvconv
