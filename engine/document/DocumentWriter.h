// Writing a store as a document: to any sink, or to a target file that is
// replaced only once the whole document stands beside it.
#pragma once

#include "Store.h"
#include "kvconv/DocumentFormats.h"
#include "kvconv/FileLocation.h"

namespace kvconv {

class TargetFile;

// The document of the store in the options' format: for .kvx, the entries
// without a project, then each listed project with its entries, all in store
// order; the other formats keep that order. A time that has no text raises
// "Invalid floating point operation" before anything is delivered.
DocumentCounts writeDocument(const Store& store, DocumentSink& sink,
                             const DocumentOptions& options = {});

// Raises the refusal of a format this build cannot write.
void checkFormatWritable(const DocumentFormat& format);

// A sink that writes to a target file.
class TargetFileSink final : public DocumentSink {
public:
    explicit TargetFileSink(TargetFile& file) : m_file(file) {}
    void deliver(const char* data, std::size_t count) override;

private:
    TargetFile& m_file;
};

// Writes the document to `target`; an existing file there is replaced only
// once the whole document stands beside it.
DocumentCounts writeTargetFile(const Store& store, const FileLocation& target,
                               const DocumentOptions& options = {});

} // namespace kvconv
