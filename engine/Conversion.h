// The conversion driver: from a source path and a target path to a written document.
#pragma once

#include "Notifier.h"
#include "Store.h"

#include <string>

namespace kvconv {

// True when the file is not a signed file (fewer than 6 bytes, or not
// beginning with 03 6B 76 66). Reads only the first bytes of the file.
bool isLegacyFile(const std::string& path);

// Loads the source into the store with the reader that fits it; false when it was refused.
bool loadSourceFile(Store& store, Notifier& notifier, const std::string& path);

// Loads the source and, when that succeeds, writes the target and reports
// "Konvertierung fertig". Returns false when the source was refused (nothing
// written). Every error that ends the conversion leaves as ConversionError whose
// message is the user's text.
bool runConversion(Store& store, Notifier& notifier, const std::string& sourcePath,
                   const std::string& targetPath);

} // namespace kvconv
