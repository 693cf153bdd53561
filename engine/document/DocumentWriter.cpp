#include "DocumentWriter.h"

#include "ConversionError.h"
#include "EntryGroups.h"
#include "TargetFile.h"
#include "kvconv/UserTexts.h"

namespace kvconv {

void checkFormatWritable(const DocumentFormat& format) {
    if (format.write == nullptr)
        throw ConversionError(unavailableFormatText(format.name));
}

DocumentCounts writeDocument(const Store& store, DocumentSink& sink,
                             const DocumentOptions& options) {
    checkFormatWritable(*options.format);
    const EntryGroups groups(store, options);
    return options.format->write(store, groups, options, sink);
}

void TargetFileSink::deliver(const char* data, std::size_t count) { m_file.write(data, count); }

DocumentCounts writeTargetFile(const Store& store, const FileLocation& target,
                               const DocumentOptions& options) {
    checkFormatWritable(*options.format);
    // Grouping checks every time first, so that a bad one leaves the target folder untouched.
    const EntryGroups groups(store, options);
    TargetFile file(target);
    TargetFileSink sink(file);
    const DocumentCounts counts = options.format->write(store, groups, options, sink);
    file.commit();
    return counts;
}

} // namespace kvconv
