// Writing a store as a document, to any sink.
#pragma once

#include "document/DocumentSink.h"
#include "kvconv/DocumentFormats.h"
#include "model/Store.h"

namespace kvconv {

// The document of the store in the options' format: for .kvx, the entries
// without a project, then each listed project with its entries, all in store
// order; the other formats keep that order. A time that has no text raises
// "Invalid floating point operation" before anything is delivered.
DocumentCounts writeDocument(const Store& store, DocumentSink& sink,
                             const DocumentOptions& options = {});

// Raises the refusal of a format this build cannot write.
void checkFormatWritable(const DocumentFormat& format);

} // namespace kvconv
