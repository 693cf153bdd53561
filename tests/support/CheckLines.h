// The lines in which a conversion tells what the check of its records found,
// told apart from every other line of its standard error, for tests of
// large generated sources whose findings are not what they look at.
#pragma once

#include "kvconv/RecordCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvconv::testsupport {

// True when `line` (without its line end) is the count line of some kind of
// finding, as the default options word it.
inline bool isFindingCountLine(const std::string& line) {
    std::uint64_t count = 0;
    std::size_t at = line.find("An ") == 0 ? 3 : 0;
    bool digits = false;
    for (; at < line.size() && ((line[at] >= '0' && line[at] <= '9') || line[at] == ' '); ++at)
        if (line[at] != ' ') {
            count = count * 10 + static_cast<std::uint64_t>(line[at] - '0');
            digits = true;
        }
    if (!digits)
        return false;
    for (std::size_t kind = 0; kind < kFindingKindCount; ++kind)
        if (findingCountText(static_cast<FindingKind>(kind), count, CheckOptions{}) == line)
            return true;
    return false;
}

// `text` without its count lines of findings.
inline std::string withoutFindingCountLines(const std::string& text) {
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        const std::string bare = line.ends_with('\n') ? line.substr(0, line.size() - 1) : line;
        if (!isFindingCountLine(bare))
            kept += line;
        start = end;
    }
    return kept;
}

} // namespace kvconv::testsupport
