// The one error type of the engine: its message is exactly the text the user
// sees, and for an error of a file it carries the cause as a value.
#pragma once

#include "kvconv/FileError.h"
#include "texts/ConversionTexts.h"

#include <stdexcept>
#include <string>

namespace kvconv {

// The cause of a system error number: errno, or on Windows GetLastError().
FileError::Cause fileErrorCause(int systemError);

class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& message) : std::runtime_error(message) {}
    // An error of the source or the target; `systemError` as fileErrorCause takes it (0: none).
    ConversionError(const std::string& message, FileError::Step step, int systemError)
        : ConversionError(message, step, fileErrorCause(systemError)) {}
    ConversionError(const std::string& message, FileError::Step step, FileError::Cause cause)
        : std::runtime_error(message) {
        m_fileError.step = step;
        m_fileError.cause = cause;
    }

    const FileError& fileError() const { return m_fileError; }

private:
    FileError m_fileError;
};

// Writing in place to a pipe whose reader has gone: the user is told what any
// failed write tells, and a caller that writes for a pipeline may end as
// quietly as such programs do.
class TargetReaderGone : public ConversionError {
public:
    TargetReaderGone()
        : ConversionError(kTextStreamWriteError, FileError::Step::WriteTarget,
                          FileError::Cause::ReaderGone) {}
};

} // namespace kvconv
