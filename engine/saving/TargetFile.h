// The replacement of the target in one step: the document is written
// completely beside the target, and only then takes its place.
#pragma once

#include "kvconv/FileLocation.h"

#include <cstddef>
#include <string>

namespace kvconv {

// The bytes go to a new file in the target's folder, and commit() moves that
// file over the target in one step. Until then an existing target stays as it
// was; without commit() the new file is removed again. The file replaced is
// the one the system opens for writing through the path (links followed as
// the system follows them, with its rights and its protections), and a
// target the caller may not write is not replaced. A device or a pipe is
// written in place, and so is standard output, whatever it leads to.
// Creating or replacing fails with "Cannot create file %s" naming the path as
// given, writing with "Stream write error".
class TargetFile {
public:
    explicit TargetFile(const FileLocation& location);
    ~TargetFile();
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    void write(const char* data, std::size_t count);
    void commit();

private:
    void discard() noexcept;

    std::string m_userPath;      // as the user gave it, for the messages
    std::string m_finalPath;     // the file that is replaced (a link is followed)
    std::string m_temporaryPath; // where the bytes go until commit()
#if defined(_WIN32)
    void* m_handle = nullptr;
#else
    // `mode`: the rights it is created with (the process's umask narrows them).
    void openNewFile(const std::string& finalPath, unsigned mode);
    void linkIntoPlace();

    int m_descriptor = -1;
    int m_folder = -1;         // the folder of the file that is replaced
    std::string m_finalName;   // its name there
    bool m_unnamed = false;    // the new file has no name before commit()
    std::string m_createdPath; // a file the system made through a dangling link
#endif
    bool m_inPlace = false; // a device, a pipe or standard output: written directly
    bool m_committed = false;
};

} // namespace kvconv
