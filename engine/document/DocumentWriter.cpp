#include "document/DocumentWriter.h"

#include "base/ConversionError.h"
#include "document/EntryGroups.h"
#include "kvconv/UserTexts.h"

namespace kvconv {

void checkFormatWritable(const DocumentFormat& format) {
    if (format.write == nullptr)
        throw ConversionError(unavailableFormatText(format.name, format.libraries));
}

DocumentCounts writeDocument(const Store& store, DocumentSink& sink,
                             const DocumentOptions& options) {
    checkFormatWritable(*options.format);
    const EntryGroups groups(store, options);
    return options.format->write(store, groups, options, sink);
}

} // namespace kvconv
