// The parts of an OpenDocument spreadsheet's package around its content:
// the media type first, the styles, the view settings that keep each
// table's header row in view, and the manifest that lists them.
#pragma once

#include "document/spreadsheet/ZipArchive.h"

#include <span>
#include <string>
#include <string_view>

namespace kvconv {

// The media type as the package's first member; before the content.
void writeOdsMimetype(ZipArchive& archive);

// The parts after the content: the tables named as the content names them;
// `title` (the source's file name, in the system's bytes) is the document's
// title, none where it is empty.
void writeOdsParts(ZipArchive& archive, std::span<const std::string> tables,
                   std::string_view title);

} // namespace kvconv
