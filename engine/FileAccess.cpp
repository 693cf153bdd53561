#include "FileAccess.h"

#include "KVError.h"

#if defined(_WIN32)
#error "The Windows file layer is not written yet"
#else
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string_view>

namespace kvconv {

namespace {

std::string DirectoryOf(const std::string& Path) {
    const auto Slash = Path.find_last_of('/');
    if (Slash == std::string::npos)
        return ".";
    if (Slash == 0)
        return "/";
    return Path.substr(0, Slash);
}

std::string NameOf(const std::string& Path) {
    const auto Slash = Path.find_last_of('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// Follows a chain of symbolic links to the file that is finally meant, even
// when that file does not exist yet, so that writing "through" a link replaces
// the linked file and leaves the link itself in place.
std::string FollowLinks(const std::string& Path) {
    std::string Current = Path;
    for (int Hop = 0; Hop < 40; ++Hop) {
        struct stat Info {};
        if (lstat(Current.c_str(), &Info) != 0 || !S_ISLNK(Info.st_mode))
            return Current;
        std::string Target(PATH_MAX, '\0');
        const ssize_t Length = readlink(Current.c_str(), Target.data(), Target.size());
        if (Length <= 0)
            return Current;
        Target.resize(static_cast<std::size_t>(Length));
        Current = Target.front() == '/' ? Target : DirectoryOf(Current) + "/" + Target;
    }
    return Current;
}

} // namespace

TSourceFile::TSourceFile(const std::string& Path) {
    Descriptor = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Descriptor < 0)
        throw TKVError(CannotOpenFileText(Path));
    struct stat Info {};
    if (fstat(Descriptor, &Info) != 0 || S_ISDIR(Info.st_mode)) {
        close(Descriptor);
        throw TKVError(CannotOpenFileText(Path));
    }
    FileSize = S_ISREG(Info.st_mode) ? static_cast<std::uint64_t>(Info.st_size) : 0;
}

TSourceFile::~TSourceFile() { close(Descriptor); }

std::size_t TSourceFile::Read(char* Buffer, std::size_t Count) {
    std::size_t Done = 0;
    while (Done < Count) {
        const ssize_t Got = read(Descriptor, Buffer + Done, Count - Done);
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0)
            throw TKVError(KTextStreamReadError);
        if (Got == 0)
            break;
        Done += static_cast<std::size_t>(Got);
    }
    return Done;
}

TTargetFile::TTargetFile(const std::string& Path) : UserPath(Path) {
    FinalPath = FollowLinks(Path);
    const std::string Name = NameOf(FinalPath);
    struct stat Existing {};
    const bool Exists = stat(FinalPath.c_str(), &Existing) == 0;
    if (Name.empty() || (Exists && S_ISDIR(Existing.st_mode)))
        throw TKVError(CannotCreateFileText(UserPath));

    // A hidden name beside the target keeps the final rename on one file system.
    const std::string Prefix = DirectoryOf(FinalPath) + "/." + Name + ".kvconv-";
    for (unsigned Attempt = 0; Descriptor < 0; ++Attempt) {
        TemporaryPath = Prefix + std::to_string(getpid()) + "-" + std::to_string(Attempt) + ".tmp";
        Descriptor = open(TemporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Descriptor < 0 && (errno != EEXIST || Attempt >= 1000)) {
            TemporaryPath.clear();
            throw TKVError(CannotCreateFileText(UserPath));
        }
    }
    if (Exists && S_ISREG(Existing.st_mode)) {
        // The new document takes the place of the old file, so it keeps its owner and rights.
        if (fchown(Descriptor, Existing.st_uid, Existing.st_gid) != 0) {
            // Only the owner's rights can be kept then; that is what an editor does too.
        }
        fchmod(Descriptor, Existing.st_mode & 07777);
    }
}

TTargetFile::~TTargetFile() {
    if (!Committed)
        Discard();
}

void TTargetFile::Discard() noexcept {
    if (Descriptor >= 0)
        close(Descriptor);
    Descriptor = -1;
    if (!TemporaryPath.empty())
        unlink(TemporaryPath.c_str());
    TemporaryPath.clear();
}

void TTargetFile::Write(const char* Data, std::size_t Count) {
    while (Count > 0) {
        const ssize_t Put = write(Descriptor, Data, Count);
        if (Put < 0 && errno == EINTR)
            continue;
        if (Put <= 0)
            throw TKVError(KTextStreamWriteError);
        Data += Put;
        Count -= static_cast<std::size_t>(Put);
    }
}

void TTargetFile::Commit() {
    // Some file systems report a full disk only when the file is closed.
    const int Closed = close(Descriptor);
    Descriptor = -1;
    if (Closed != 0)
        throw TKVError(KTextStreamWriteError);
    if (rename(TemporaryPath.c_str(), FinalPath.c_str()) != 0)
        throw TKVError(CannotCreateFileText(UserPath));
    Committed = true;
}

} // namespace kvconv
