// What a path handed to a window from outside its dialogs may become: a file dropped on it, or
// the argument a file manager starts it with. Each window asks its platform about the path and
// its address; what is taken and what is explained is decided here, for both alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvconv::window {

// What the file system says of a path.
struct PathFacts {
    bool exists = false;
    bool isFolder = false;
    // The folder the path would be in exists (for a new target's name).
    bool folderExists = false;
    // The path ends in a name (not in a separator).
    bool hasFileName = true;
};

// A source is an existing file.
bool canBeSource(const PathFacts& facts);
// A target is an existing file, or a new name in an existing folder.
bool canBeTarget(const PathFacts& facts);

// What was handed over, as the window found it: how many things were dropped, whether the one
// is a file of this computer, and the names that the explanations show.
struct HandedOver {
    std::size_t count = 1;
    bool isLocalFile = true;
    // The address as given, for one that is no file of this computer.
    std::string shownAddress;
    // The path and the folder it lies in, in the platform's notation.
    std::string shownPath;
    std::string shownFolder;
    PathFacts facts;
};

// Why what was dropped cannot become the source (`asTarget` false) or the target; empty when it
// can (a target's question before an existing file is replaced still follows).
std::string whyNotDropped(const HandedOver& dropped, bool asTarget);
// Why the program's argument cannot become the source; empty when it can.
std::string whyNotArgument(const HandedOver& argument);

// "http://...", "file:/...": a scheme of two letters or more (one is a Windows drive) before the
// colon. Only where no file or folder of that name exists is such a text an address.
bool looksLikeAddress(std::string_view text);

} // namespace kvconv::window
