// Writing a store as a document: to any sink, or to a target file that is
// replaced only once the whole document stands beside it.
#pragma once

#include "Store.h"
#include "kvconv/DocumentFormats.h"
#include "kvconv/FileLocation.h"

namespace kvconv {

class ProgressMeter;
class TargetFile;

// The document of the store in the options' format: for .kvx, the entries
// without a project, then each listed project with its entries, all in store
// order; the other formats keep that order. A time that has no text raises
// "Invalid floating point operation" before anything is delivered.
DocumentCounts writeDocument(const Store& store, DocumentSink& sink,
                             const DocumentOptions& options = {});

// Raises the refusal of a format this build cannot write.
void checkFormatWritable(const DocumentFormat& format);

// A sink that writes to a target file, and tells `progress` (when given) of
// what it delivered; a stop requested there ends the writing at the next piece.
class TargetFileSink final : public DocumentSink {
public:
    explicit TargetFileSink(TargetFile& file, ProgressMeter* progress = nullptr)
        : m_file(file), m_progress(progress) {}
    void deliver(const char* data, std::size_t count) override;
    void entriesDelivered(std::uint64_t entries) override;

private:
    TargetFile& m_file;
    ProgressMeter* m_progress;
};

// Writes the document to `target`; an existing file there is replaced only
// once the whole document stands beside it.
DocumentCounts writeTargetFile(const Store& store, const FileLocation& target,
                               const DocumentOptions& options = {});

} // namespace kvconv
