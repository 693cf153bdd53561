// Which file failed at which step and why, as a value of a conversion's
// outcome.
#pragma once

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

// The German line that programs show below an error's text: what it means and
// what to do, naming the file; empty for an error that is no file's or whose
// cause says nothing more.
std::string fileErrorHelpText(const FileError& error);

} // namespace kvconv
