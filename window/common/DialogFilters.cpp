#include "common/DialogFilters.h"

#include "kvconv/DocumentFormats.h"
#include "texts/ConversionTexts.h"
#include "texts/WindowTexts.h"

#include <algorithm>
#include <cctype>

namespace kvconv::window {

namespace {

// The catalogue writes an entry as the shown text followed by the pattern really used in
// brackets: "Alle Dateien (*.*) (*)".
DialogFilter filterOfText(std::string_view text) {
    const std::size_t open = text.rfind(" (");
    DialogFilter filter;
    filter.description = std::string(text.substr(0, open));
    filter.pattern = std::string(text.substr(open + 2, text.size() - open - 3));
    return filter;
}

// Any file: the catalogue's "*" would also list names without a dot elsewhere; Windows' own
// "*.*" already does, and is what the entry shows.
DialogFilter allFilesFilter() {
    DialogFilter filter = filterOfText(kTextAllFilesFilter);
#if defined(_WIN32)
    filter.pattern = "*.*";
#endif
    return filter;
}

char lowered(char letter) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
}

bool equalIgnoringCase(std::string_view left, std::string_view right) {
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(),
                      [](char one, char other) { return lowered(one) == lowered(other); });
}

// A file-name pattern of "*" and "?" in any letter case, as the dialogs match them.
bool matchesPattern(std::string_view pattern, std::string_view name) {
    if (pattern.empty())
        return name.empty();
    if (pattern.front() == '*') {
        for (std::size_t skipped = 0; skipped <= name.size(); ++skipped)
            if (matchesPattern(pattern.substr(1), name.substr(skipped)))
                return true;
        return false;
    }
    if (name.empty() ||
        (pattern.front() != '?' && lowered(pattern.front()) != lowered(name.front())))
        return false;
    return matchesPattern(pattern.substr(1), name.substr(1));
}

} // namespace

std::vector<DialogFilter> sourceFilters() {
    return {filterOfText(kTextSourceFilter), allFilesFilter()};
}

std::vector<DialogFilter> targetFilters() {
    std::vector<DialogFilter> filters;
    for (const DocumentFormat& format : documentFormats()) {
        // A format this build cannot write would only end in its refusal.
        if (!format.writable())
            continue;
        DialogFilter filter;
        filter.description = std::string(format.dialogFilter);
        filter.pattern.assign(1, '*').append(format.extension);
        filter.extension = std::string(format.extension.substr(1));
        filter.format = &format;
        filters.push_back(std::move(filter));
    }
    // Any name is written as what kvconv-cli writes for it: the .kvx document unless its
    // extension names another format.
    DialogFilter any = allFilesFilter();
    any.extension = std::string(kvxDocumentFormat().extension.substr(1));
    any.format = &kvxDocumentFormat();
    filters.push_back(std::move(any));
    return filters;
}

const DocumentFormat& targetFormat(std::string_view targetPath,
                                   const std::vector<DialogFilter>& filters,
                                   std::size_t filterIndex) {
    if (const DocumentFormat* named = findDocumentFormatOfPath(targetPath))
        return *named;
    if (filterIndex < filters.size() && filters[filterIndex].format != nullptr)
        return *filters[filterIndex].format;
    return kvxDocumentFormat();
}

std::size_t filterIndexShowing(const std::vector<DialogFilter>& filters, std::string_view path,
                               std::size_t fallback) {
    const std::string_view name = fileNameOf(path);
    for (std::size_t index = 0; index < filters.size(); ++index)
        if (matchesPattern(filters[index].pattern, name))
            return index;
    return fallback;
}

std::string_view fileNameOf(std::string_view path) {
#if defined(_WIN32)
    const std::size_t separator = path.find_last_of("/\\");
#else
    const std::size_t separator = path.find_last_of('/');
#endif
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string withFilterExtension(const std::string& path, std::string_view extension,
                                const KnownFileType& isKnownFileType) {
    if (extension.empty())
        return path;
    const std::string_view name = fileNameOf(path);
    const std::size_t dot = name.find_last_of('.');
    if (name.empty() || (dot != std::string_view::npos && dot == name.size() - 1))
        return path;
    std::string added = path;
    added.append(1, '.').append(extension);
    // A dot only in front (".stunden") begins a hidden name, no extension.
    if (dot == std::string_view::npos || dot == 0)
        return added;
    const std::string_view ending = name.substr(dot);
    for (const DocumentFormat& format : documentFormats())
        if (equalIgnoringCase(ending, format.extension))
            return path;
    // Digits after the dot are a date or a version ("v1.2"), though systems know some as types
    // of their own (".1" to ".9" as manual pages).
    const bool digitsAlone = std::all_of(ending.begin() + 1, ending.end(), [](char letter) {
        return letter >= '0' && letter <= '9';
    });
    if (!digitsAlone && isKnownFileType && isKnownFileType(name))
        return path;
    return added;
}

std::string proposedTarget(const std::string& sourcePath, std::string_view extension) {
    const std::string_view name = fileNameOf(sourcePath);
    const std::string_view folder =
        std::string_view(sourcePath).substr(0, sourcePath.size() - name.size());
    const std::size_t dot = name.find_last_of('.');
    const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
    std::string proposal(folder);
    proposal.append(stem).append(1, '.').append(extension);
    return proposal;
}

} // namespace kvconv::window
