// kvconv-cli's command line, read into a plain struct before anything runs.
#pragma once

#include "kvconv/DocumentFormats.h"

#include <string>
#include <vector>

namespace kvconv::cli {

struct CommandLine {
    enum class Action {
        Convert,           // paths: the source and the target
        ConvertIntoFolder, // paths: the sources; outputFolder
        Check,             // paths: the source, whose records are checked; nothing written
        ShowHelp,
        ShowVersion,
        WrongCall, // error: what is wrong, one line
    };
    Action action = Action::Convert;
    std::vector<std::string> paths;
    std::string outputFolder;
    DocumentOptions options;
    bool formatGiven = false; // --format given: the target's extension does not choose
    bool quiet = false;
    std::string error;
};

// `arguments` as main() gets them, the program's name first.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

} // namespace kvconv::cli
