// The filter entries of the source and target dialogs, and what a confirmed target name is
// written as: one list for every window, taken from the engine's table of formats. Paths are
// UTF-8 text here; each window converts at its edge.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kvconv {
struct DocumentFormat;
}

namespace kvconv::window {

// One filter entry: the text the dialog shows, the pattern it really lists by, and the
// extension (without its dot) that a bare name gets while the entry is chosen; empty for none.
struct DialogFilter {
    std::string description; // "Kalvor XML File (*.kvx)"
    std::string pattern;     // "*.kvx"
    std::string extension;   // "kvx"
    // The format a name confirmed with this entry is written in, unless its own extension names
    // one; null in the source dialog.
    const DocumentFormat* format = nullptr;
};

// Kalvor files, then any file.
std::vector<DialogFilter> sourceFilters();
// One entry per format this build writes, the .kvx document first, then any file, which is
// written as the .kvx document.
std::vector<DialogFilter> targetFilters();

// The format the target is written in, decided as kvconv-cli decides it from a target path:
// the format whose extension the name ends in; for another extension or none, the format of
// the filter entry it was confirmed with ("Alle Dateien": the .kvx document).
const DocumentFormat& targetFormat(std::string_view targetPath,
                                   const std::vector<DialogFilter>& filters,
                                   std::size_t filterIndex);

// The first entry whose pattern the file name matches (in any letter case), for a path chosen
// outside the dialog; `fallback` when none does.
std::size_t filterIndexShowing(const std::vector<DialogFilter>& filters, std::string_view path,
                               std::size_t fallback);

// Whether the system knows a file name's ending as a type of its own ("notes.txt"); each window
// asks its platform.
using KnownFileType = std::function<bool(std::string_view fileName)>;

// The path with "." and the extension added unless its file name already ends in a known
// extension: one of a document format, or one the system's file types know that is not digits
// alone. A dot alone makes no extension ("Zeiten 2024.03", "Stunden v1.2", ".stunden" get
// one); a name ending in a dot asks for none. An empty extension adds nothing.
std::string withFilterExtension(const std::string& path, std::string_view extension,
                                const KnownFileType& isKnownFileType);

// The target the save dialog proposes before one is confirmed: the source's name with the
// extension, in the source's folder.
std::string proposedTarget(const std::string& sourcePath, std::string_view extension);

// The last part of a path: after its last separator ("/", on Windows also "\").
std::string_view fileNameOf(std::string_view path);

} // namespace kvconv::window
