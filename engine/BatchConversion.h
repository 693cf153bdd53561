// Many sources converted into one folder at once, on all processors.
#pragma once

#include "DocumentWriter.h"
#include "Notifier.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kvconv {

// How one conversion of a batch ended, with everything the user was told.
struct ConversionOutcome {
    enum class Result {
        Written,    // the whole document was written
        Incomplete, // written, but the source could be read only up to a damaged place
        Refused,    // the source was refused; nothing written
        Failed,     // an error ended it; an existing target is unchanged
    };
    Result result = Result::Written;
    // What the notifier was told, in order, then the error's text when it failed.
    std::vector<std::pair<MessageKind, std::string>> messages;
    std::string errorText;
    DocumentReport report;
};

// The file name extension of a format's documents: ".kvx", ".xml", ".csv", ".json".
const char* extensionOf(DocumentFormat format);

// The target in `folder` for `source`: the source's file name with the
// format's extension in place of its own.
std::string targetInFolder(const std::string& folder, const std::string& source,
                           DocumentFormat format);

// The first two of `targets` that name the same file, compared as the system
// compares names (on Windows without regard to letter case), by index.
std::optional<std::pair<std::size_t, std::size_t>>
firstSameTarget(const std::vector<std::string>& targets);

// Converts sources[i] into targets[i], as many at once as there are
// processors, and goes on past every refused or failing source. `finished`
// is called once for each, one call at a time, in the order they end.
void runConversions(const std::vector<std::string>& sources,
                    const std::vector<std::string>& targets, const DocumentOptions& options,
                    const std::function<void(std::size_t, const ConversionOutcome&)>& finished);

} // namespace kvconv
