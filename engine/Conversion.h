// The conversion: from a source file to a written target document.
#pragma once

#include "DocumentWriter.h"
#include "FileLocation.h"
#include "Notifier.h"
#include "Store.h"

#include <string>

namespace kvconv {

// Loads the source into the store with the reader that fits it: a file that
// begins with the signature is read as a signed file, any other as legacy
// records. False when it was refused (the user has been told why).
bool loadSourceFile(Store& store, Notifier& notifier, const FileLocation& source);

// Loads the source and, when that succeeds, writes the target and reports
// "Konvertierung fertig". Returns false when the source was refused (nothing
// written). Every error that ends the conversion leaves as ConversionError
// whose message is the user's text.
bool runConversion(Store& store, Notifier& notifier, const FileLocation& source,
                   const FileLocation& target);

// The same in the format `options` asks for; `report`, when given, receives
// what writing found (filled only when the target was written).
bool runConversion(Store& store, Notifier& notifier, const FileLocation& source,
                   const FileLocation& target, const DocumentOptions& options,
                   DocumentReport* report = nullptr);

} // namespace kvconv
