// The hidden names beside a target: what a run names its new file while it
// is not yet in place, and the sweep that removes such files of runs that
// were killed outright.
#pragma once

#include <string>

namespace kvconv {

// The hidden name of this process's new file beside the target: prefix,
// process, attempt.
std::string hiddenName(const std::string& finalName, unsigned attempt);

// A run killed outright (SIGKILL, a crash) while its file had a hidden name
// leaves that name behind, as no handler runs then. The next run that
// replaces the same target removes such files: those of this user whose
// process no longer runs here and that have been quiet for a minute (in a
// folder shared over the network a process of that number may be writing
// on another computer, and it would still be writing).
void removeLeftoversOfEndedRuns(int folder, const std::string& finalName);

} // namespace kvconv
