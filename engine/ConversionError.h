// The one error type of the engine: its message is exactly the text the user
// sees, and for an error of a file it carries the cause as a value.
#pragma once

#include "UserTexts.h"

#include <stdexcept>
#include <string>

namespace kvconv {

// What went wrong with which file, as the system told it: programs decide by
// it and derive their help from it (fileErrorHelpText), never from a message.
struct FileError {
    enum class Step {
        None, // no file's error (memory, a time without text)
        OpenSource,
        ReadSource,
        CreateTarget, // making, or putting in place, the target
        WriteTarget,
    };
    enum class Cause {
        Unknown,      // the system said something else, or nothing
        NoSpace,      // the disk is full, or the user's quota used up
        NoPermission, // the rights of the file or its folder forbid it
        ReadOnly,     // the file system is mounted read-only (or write-protected)
        Vanished,     // the file, or its folder, is not there (any more)
        NameTooLong,  // the name, or the whole path, is too long for the file system
        ReaderGone,   // the program reading the pipe stopped before the end
    };
    Step step = Step::None;
    Cause cause = Cause::Unknown;
    // The file as the user named it; filled in by the conversion.
    std::string path;
    bool isStandardStream = false;

    bool isTargets() const { return step == Step::CreateTarget || step == Step::WriteTarget; }
};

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

// What the error box shows for an error: the message, with "." appended when
// its last character's code lies above that of "." (bytes of multi-byte
// characters all do, so comparing the last byte is enough).
std::string errorBoxText(const std::string& message);

} // namespace kvconv
