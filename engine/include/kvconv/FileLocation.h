// Where a conversion reads or writes: a file named by its path, or the
// process's own standard input or output, which command lines write as "-".
// The window has no such name: there "-" is a file like any other.
#pragma once

#include <string>
#include <utility>

namespace kvconv {

struct FileLocation {
    // Implicit, so that a path can be given wherever a location is asked for.
    FileLocation(std::string filePath) : path(std::move(filePath)) {}
    FileLocation(const char* filePath) : path(filePath) {}

    static FileLocation standardStream() {
        FileLocation location("-");
        location.isStandardStream = true;
        return location;
    }

    std::string path; // what messages name
    bool isStandardStream = false;
};

} // namespace kvconv
