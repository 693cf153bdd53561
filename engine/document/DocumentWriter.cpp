/*
 * Builds a document by filtering and grouping the store's entries, then passing the groups to the
 * writer function that the chosen format points to.
 */
#include "document/DocumentWriter.h"

#include "base/ConversionError.h"
#include "document/EntryGroups.h"
#include "document/FormatWriters.h"
#include "texts/ConversionTexts.h"

namespace kvconv {

void checkFormatWritable(const DocumentFormat& format) {
    if (!format.writable())
        throw ConversionError(unavailableFormatText(format.name, format.libraries));
}

DocumentCounts writeDocument(const Store& store, DocumentSink& sink,
                             const DocumentOptions& options) {
    // Comes before the grouping, so a refused format costs no pass over the entries.
    checkFormatWritable(*options.format);
    const EntryGroups groups(store, options);
    return options.format->writer->write(store, groups, options, sink);
}

} // namespace kvconv
