// Many sources converted into one folder at once, on all processors.
#pragma once

#include "kvconv/Conversion.h"
#include "kvconv/DocumentFormats.h"
#include "kvconv/FileError.h"
#include "kvconv/Refusal.h"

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

// What a batch did, as one value: each source's outcome and the whole run's.
struct BatchOutcome {
    // The whole run's result. Refused or Failed when it did not begin (then
    // `refusal` or `errorText` says why); otherwise that of its worst source,
    // where a source not written (Failed, then Refused) is worse than one
    // written incomplete, and that worse than one written whole.
    ConversionOutcome::Result result = ConversionOutcome::Result::Written;
    // Why the batch did not begin: two sources would give the same target,
    // or a source is a terminal or its own target. Nothing was read or written.
    Refusal refusal;
    // The error that kept the batch from beginning (the folder could not be
    // made), as the error box shows it. Nothing was written.
    std::string errorText;
    // Which file that error concerns and why, for the line of help below it.
    FileError fileError;
    // Each source's target and outcome, in the sources' order; empty when
    // the batch did not begin.
    std::vector<std::string> targets;
    std::vector<ConversionOutcome> outcomes;
};

// What a program is told while a batch runs, one call at a time.
struct BatchProgress {
    // Once every check has passed and the folder exists, before the first source begins.
    std::function<void()> begun;
    // Once for each source, in the order they end.
    std::function<void(std::size_t index, const std::string& target, const ConversionOutcome&)>
        finished;
};

// The worse of two results, as a batch ranks its sources: Failed, Refused,
// Incomplete, Written.
ConversionOutcome::Result worseResult(ConversionOutcome::Result one,
                                      ConversionOutcome::Result other);

// Converts every source into `folder` (made if missing), each named by
// targetInFolder, as many at once as there are processors, and goes on past
// every refused or failing source. Before anything is written it refuses
// two sources with the same target, a source that is a terminal and a
// source that is its own target. No exception leaves it.
BatchOutcome runConversionsIntoFolder(const std::string& folder,
                                      const std::vector<std::string>& sources,
                                      const DocumentOptions& options,
                                      const BatchProgress& progress = {});

} // namespace kvconv
