// A document written into memory or into a target file, for tests, fuzzers
// and benchmarks.
#pragma once

#include "document/DocumentSink.h"
#include "document/DocumentWriter.h"
#include "document/EntryGroups.h"
#include "document/FormatWriters.h"
#include "saving/TargetFile.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace kvconv::testsupport {

// Collects what the writer delivers.
class StringSink final : public DocumentSink {
public:
    void deliver(const char* data, std::size_t count) override { text.append(data, count); }
    std::string text;
};

// The document of the store, in one string.
inline std::string documentOf(const Store& store, const DocumentOptions& options = {}) {
    StringSink sink;
    writeDocument(store, sink, options);
    return std::move(sink.text);
}

// The document of the store written to `target` as a conversion writes it:
// an existing file there is replaced only once the whole document stands
// beside it, and a time without text leaves the folder untouched.
inline DocumentCounts writeTargetFile(const Store& store, const FileLocation& target,
                                      const DocumentOptions& options = {}) {
    checkFormatWritable(*options.format);
    const EntryGroups groups(store, options);
    TargetFile file(target);
    struct FileSink final : DocumentSink {
        explicit FileSink(TargetFile& into) : file(into) {}
        void deliver(const char* data, std::size_t count) override { file.write(data, count); }
        TargetFile& file;
    } sink(file);
    const DocumentCounts counts = options.format->writer->write(store, groups, options, sink);
    file.commit();
    return counts;
}

// The table's row of that format; a name the table lacks is a fault of the test.
inline const DocumentFormat* documentFormatNamed(std::string_view name) {
    const DocumentFormat* format = findDocumentFormat(name);
    if (format == nullptr)
        throw std::invalid_argument("no document format " + std::string(name));
    return format;
}

} // namespace kvconv::testsupport
