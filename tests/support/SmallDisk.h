// A small file system for one test, so that a full disk is real.
#pragma once

#if !defined(_WIN32)
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace kvconv::testsupport {

// A small tmpfs over a folder, in a mount namespace of this test process alone,
// so that nothing stays mounted whatever becomes of the process. Only root may
// mount; elsewhere why() says why not.
class SmallDisk {
public:
    SmallDisk(const std::string& folder, std::size_t bytes) : m_folder(folder) {
        if (geteuid() != 0) {
            m_reason = "mounting a small file system needs root";
            return;
        }
        static const bool inOwnNamespace =
            unshare(CLONE_NEWNS) == 0 &&
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (!inOwnNamespace || mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            m_reason = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk() {
        if (m_mounted)
            umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ready() const { return m_mounted; }
    const std::string& why() const { return m_reason; }
    bool makeReadOnly() {
        return mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string m_folder;
    std::string m_reason;
    bool m_mounted = false;
};

} // namespace kvconv::testsupport
#endif
