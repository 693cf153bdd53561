// Many sources converted into one folder at once, on all processors.
#pragma once

#include "kvconv/Conversion.h"
#include "kvconv/DocumentFormats.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kvconv {

// The target in `folder` for `source`: the source's file name with the
// format's extension in place of its own.
std::string targetInFolder(const std::string& folder, const std::string& source,
                           const DocumentFormat& format);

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
