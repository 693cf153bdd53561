// The replacement of the target in one step: the document is written
// completely beside the target, and only then takes its place.
#pragma once

#include <cstddef>
#include <string>

namespace kvconv {

// The bytes go to a new file in the target's folder, and commit() moves that
// file over the target in one step. Until then an existing target stays as it
// was; without commit() the new file is removed again. A device or a pipe is
// written in place. Creating or replacing fails with "Cannot create file %s"
// naming the path as given, writing with "Stream write error".
class TargetFile {
public:
    explicit TargetFile(const std::string& path);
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
    int m_descriptor = -1;
#endif
    bool m_committed = false;
};

} // namespace kvconv
