#include "kvconv/BatchConversion.h"

#include "base/ConversionError.h"
#include "conversion/Edge.h"
#include "system/Parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_map>

namespace kvconv {

namespace {

#if defined(_WIN32)
constexpr const char* kSeparators = "/\\:";
#else
constexpr const char* kSeparators = "/";
#endif

// The name as the system tells names apart.
std::string comparedName(std::string name) {
#if defined(_WIN32)
    for (char& letter : name)
        if (letter >= 'A' && letter <= 'Z')
            letter = static_cast<char>(letter - 'A' + 'a');
#endif
    return name;
}

// A source not written is worse than one written incomplete.
int rank(ConversionOutcome::Result result) {
    switch (result) {
    case ConversionOutcome::Result::Written:
        return 0;
    case ConversionOutcome::Result::Incomplete:
        return 1;
    case ConversionOutcome::Result::Refused:
        return 2;
    case ConversionOutcome::Result::Failed:
    // A batch asks no source to stop; one that stopped was not written either.
    case ConversionOutcome::Result::Cancelled:
        break;
    }
    return 3;
}

// The checks before anything is written, and the folder; false when the batch is not to begin.
bool prepare(const std::string& folder, const std::vector<std::string>& sources,
             const DocumentOptions& options, BatchOutcome& batch) {
    std::vector<std::string>& targets = batch.targets;
    for (const std::string& source : sources)
        targets.push_back(targetInFolder(folder, source, *options.format));
    if (const auto same = firstSameTarget(targets)) {
        batch.refusal = {
            Refusal::Reason::SameTarget,
            sameTargetText(sources[same->first], sources[same->second], targets[same->second])};
        return false;
    }
    for (std::size_t index = 0; index < sources.size(); ++index) {
        if (Refusal refusal = refusalOfLocations(sources[index], targets[index])) {
            batch.refusal = std::move(refusal);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::u8path(folder), error);
    if (error) {
        batch.errorText = errorBoxText(cannotCreateFileText(folder));
        batch.fileError.step = FileError::Step::CreateTarget;
        batch.fileError.cause = fileErrorCause(error.value());
        batch.fileError.path = folder;
        return false;
    }
    return true;
}

} // namespace

ConversionOutcome::Result worseResult(ConversionOutcome::Result one,
                                      ConversionOutcome::Result other) {
    return rank(other) > rank(one) ? other : one;
}

std::string targetInFolder(const std::string& folder, const std::string& source,
                           const DocumentFormat& format) {
    const std::size_t separator = source.find_last_of(kSeparators);
    std::string name = separator == std::string::npos ? source : source.substr(separator + 1);
    // A name that only begins with a dot (".hours") has no extension to replace.
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    std::string target = folder;
    if (!target.empty() && std::string(kSeparators).find(target.back()) == std::string::npos)
        target += '/';
    return target + name + std::string(format.extension);
}

std::optional<std::pair<std::size_t, std::size_t>>
firstSameTarget(const std::vector<std::string>& targets) {
    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t index = 0; index < targets.size(); ++index) {
        const auto [place, isNew] = seen.emplace(comparedName(targets[index]), index);
        if (!isNew)
            return std::make_pair(place->second, index);
    }
    return std::nullopt;
}

BatchOutcome runConversionsIntoFolder(const std::string& folder,
                                      const std::vector<std::string>& sources,
                                      const DocumentOptions& options,
                                      const BatchProgress& progress) {
    BatchOutcome batch;
    try {
        if (!prepare(folder, sources, options, batch)) {
            batch.result = batch.refusal ? ConversionOutcome::Result::Refused
                                         : ConversionOutcome::Result::Failed;
            batch.targets.clear();
            return batch;
        }
        batch.outcomes.resize(sources.size());
    } catch (...) {
        // Nothing begun, nothing written (too little memory for the targets' names, a
        // folder name the system cannot take).
        batch.refusal = {};
        batch.targets.clear();
        batch.result = ConversionOutcome::Result::Failed;
        batch.errorText = failureText(std::current_exception());
        return batch;
    }
    if (progress.begun)
        progress.begun();
    // Each thread takes the next source nobody has taken yet, so that a large
    // file holds up one thread and not a share of the others' work.
    std::atomic<std::size_t> next{0};
    std::mutex reporting;
    const auto report = [&](std::size_t index) {
        const ConversionOutcome& outcome = batch.outcomes[index];
        batch.result = worseResult(batch.result, outcome.result);
        if (progress.finished)
            progress.finished(index, batch.targets[index], outcome);
    };
    // The conversions share the memory: one that ran out of it while others
    // ran beside it (failed, or read only in part) is converted again once
    // the others have ended, alone.
    std::atomic<std::size_t> running{0};
    std::atomic<std::size_t> begun{0};
    std::vector<std::size_t> again;
    parallelFor(threadsFor(sources.size(), 1), [&](std::size_t) {
        for (;;) {
            const std::size_t index = next.fetch_add(1);
            if (index >= sources.size())
                return;
            ConversionOutcome& outcome = batch.outcomes[index];
            const bool othersRunning = running.fetch_add(1) > 0;
            const std::size_t begunAt = begun.fetch_add(1) + 1;
            outcome = runConversion(sources[index], batch.targets[index], options);
            const bool shared =
                running.fetch_sub(1) > 1 || othersRunning || begun.load() != begunAt;
            const std::lock_guard<std::mutex> guard(reporting);
            const bool outOfMemory = (outcome.result == ConversionOutcome::Result::Failed &&
                                      outcome.errorText == kTextOutOfMemoryBox) ||
                                     outcome.source.memoryRanOut;
            if (shared && outOfMemory) {
                again.push_back(index);
                continue;
            }
            report(index);
        }
    });
    std::sort(again.begin(), again.end());
    for (const std::size_t index : again) {
        ConversionOutcome alone = runConversion(sources[index], batch.targets[index], options);
        // A document written in part the first time stays, and so does its
        // outcome, where alone it could not be written at all.
        if (alone.written() || !batch.outcomes[index].written())
            batch.outcomes[index] = std::move(alone);
        report(index);
    }
    return batch;
}

} // namespace kvconv
