#include "kvconv/BatchConversion.h"

#include "Parallel.h"

#include <atomic>
#include <mutex>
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

} // namespace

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

void runConversions(const std::vector<std::string>& sources,
                    const std::vector<std::string>& targets, const DocumentOptions& options,
                    const std::function<void(std::size_t, const ConversionOutcome&)>& finished) {
    // Each thread takes the next source nobody has taken yet, so that a large
    // file holds up one thread and not a share of the others' work.
    std::atomic<std::size_t> next{0};
    std::mutex reporting;
    parallelFor(threadsFor(sources.size(), 1), [&](std::size_t) {
        for (;;) {
            const std::size_t index = next.fetch_add(1);
            if (index >= sources.size())
                return;
            const ConversionOutcome outcome =
                runConversion(sources[index], targets[index], options);
            const std::lock_guard<std::mutex> guard(reporting);
            finished(index, outcome);
        }
    });
}

} // namespace kvconv
