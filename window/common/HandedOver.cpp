/*
 * Turns the facts a window has gathered about a path into a yes or no, or into the sentence that
 * explains a no. Nothing here asks the file system or keeps state, so an answer is only as current
 * as the facts passed in. An empty explanation means no objection.
 */
#include "common/HandedOver.h"

#include "texts/ConversionTexts.h"
#include "texts/WindowTexts.h"

#include <cstdint>

namespace kvconv::window {

bool canBeSource(const PathFacts& facts) { return facts.exists && !facts.isFolder; }

bool canBeTarget(const PathFacts& facts) {
    if (facts.exists)
        return !facts.isFolder;
    return facts.hasFileName && facts.folderExists;
}

std::string whyNotDropped(const HandedOver& dropped, bool asTarget) {
    // The count is tested first, because the other fields describe one thing only.
    if (dropped.count > 1)
        return severalFilesDroppedText(static_cast<std::uint64_t>(dropped.count));
    if (dropped.count == 0 || !dropped.isLocalFile)
        return sourceNotLocalText(dropped.shownAddress);
    if (dropped.facts.isFolder)
        return sourceIsFolderText(dropped.shownPath);
    // A new target needs just its folder, while an existing file passes whatever folderExists
    // says.
    if (asTarget && !dropped.facts.exists && !dropped.facts.folderExists)
        return targetFolderNotFoundText(dropped.shownFolder);
    if (!asTarget && !dropped.facts.exists)
        return sourceNotFoundText(dropped.shownPath);
    return {};
}

std::string whyNotArgument(const HandedOver& argument) {
    if (!argument.isLocalFile)
        return sourceNotLocalText(argument.shownAddress);
    if (argument.facts.isFolder)
        return sourceIsFolderText(argument.shownPath);
    if (!argument.facts.exists)
        return sourceNotFoundText(argument.shownPath);
    return {};
}

bool looksLikeAddress(std::string_view text) {
    const auto isLetter = [](char letter) {
        return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    };
    const auto isDigit = [](char letter) { return letter >= '0' && letter <= '9'; };
    if (text.empty() || !isLetter(text.front()))
        return false;
    std::size_t index = 1;
    while (index < text.size() && (isLetter(text[index]) || isDigit(text[index]) ||
                                   text[index] == '+' || text[index] == '.' || text[index] == '-'))
        ++index;
    // The index stops behind the scheme: "C:\x" stops at 1 and fails, "file:/x" stops at 4 on its
    // colon and passes.
    return index >= 2 && index < text.size() && text[index] == ':';
}

} // namespace kvconv::window
