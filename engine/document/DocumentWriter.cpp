/*
 * Leads a store through the checks and the grouping to its format's writer, with a given sink or a
 * target file at the end. Both ways refuse a format without a writer before they group the
 * entries.
 */
#include "DocumentWriter.h"

#include "ConversionError.h"
#include "EntryGroups.h"
#include "ProgressMeter.h"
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
    // The constructor throws on a time without text, so the sink has received nothing by then.
    const EntryGroups groups(store, options);
    return options.format->write(store, groups, options, sink);
}

void TargetFileSink::deliver(const char* data, std::size_t count) {
    // Asked before the write, so a requested stop keeps this text out of the file.
    if (m_progress != nullptr)
        m_progress->checkStop();
    m_file.write(data, count);
}

void TargetFileSink::entriesDelivered(std::uint64_t entries) {
    if (m_progress != nullptr)
        m_progress->entriesWritten(entries);
}

DocumentCounts writeTargetFile(const Store& store, const FileLocation& target,
                               const DocumentOptions& options) {
    checkFormatWritable(*options.format);
    // Grouping checks every time first, so that a bad one leaves the target folder untouched.
    const EntryGroups groups(store, options);
    TargetFile file(target);
    TargetFileSink sink(file);
    const DocumentCounts counts = options.format->write(store, groups, options, sink);
    // Reached only when the writer has returned; an exception on the way skips the commit.
    file.commit();
    return counts;
}

} // namespace kvconv
