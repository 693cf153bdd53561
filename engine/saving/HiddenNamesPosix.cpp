#include "saving/HiddenNames.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kvconv {

namespace {

// What the hidden names of every run writing this target begin with. The
// target's name is cut short so that a name near the system's limit still
// leaves room.
std::string hiddenNamePrefix(const std::string& finalName) {
    std::string name(1, '.');
    name.append(finalName, 0, 128);
    name.append(".kvconv-");
    return name;
}

// The process that made a hidden name with this prefix; 0 for any other name.
pid_t makerOfHiddenName(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix))
        return 0;
    name.remove_prefix(prefix.size());
    const char* const end = name.data() + name.size();
    int maker = 0;
    const auto [afterMaker, makerError] = std::from_chars(name.data(), end, maker);
    if (makerError != std::errc() || maker <= 0 || afterMaker == end || *afterMaker != '-')
        return 0;
    unsigned attempt = 0;
    const auto [afterAttempt, attemptError] = std::from_chars(afterMaker + 1, end, attempt);
    if (attemptError != std::errc() || std::string_view(afterAttempt, end - afterAttempt) != ".tmp")
        return 0;
    return static_cast<pid_t>(maker);
}

// A file of another run that nobody has written to for this long is not
// being written: a run writes its document without pauses.
constexpr time_t kQuietSecondsOfALeftover = 60;

} // namespace

void removeLeftoversOfEndedRuns(int folder, const std::string& finalName) {
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* const entries = fdopendir(listing);
    if (entries == nullptr) {
        close(listing);
        return;
    }
    const std::string prefix = hiddenNamePrefix(finalName);
    const time_t now = time(nullptr);
    std::vector<std::string> leftovers;
    while (const dirent* entry = readdir(entries)) {
        const pid_t maker = makerOfHiddenName(entry->d_name, prefix);
        if (maker == 0 || maker == getpid() || kill(maker, 0) == 0 || errno != ESRCH)
            continue;
        struct stat found {};
        if (fstatat(listing, entry->d_name, &found, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(found.st_mode) && found.st_uid == geteuid() &&
            now - found.st_mtime >= kQuietSecondsOfALeftover)
            leftovers.emplace_back(entry->d_name);
    }
    for (const std::string& leftover : leftovers)
        unlinkat(listing, leftover.c_str(), 0);
    closedir(entries);
}

std::string hiddenName(const std::string& finalName, unsigned attempt) {
    std::string name = hiddenNamePrefix(finalName);
    name.append(std::to_string(getpid()));
    name.push_back('-');
    name.append(std::to_string(attempt));
    name.append(".tmp");
    return name;
}

} // namespace kvconv
