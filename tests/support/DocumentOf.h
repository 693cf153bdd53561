// A document written into memory, for tests, fuzzers and benchmarks.
#pragma once

#include "DocumentWriter.h"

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

// The table's row of that format; a name the table lacks is a fault of the test.
inline const DocumentFormat* documentFormatNamed(std::string_view name) {
    const DocumentFormat* format = findDocumentFormat(name);
    if (format == nullptr)
        throw std::invalid_argument("no document format " + std::string(name));
    return format;
}

} // namespace kvconv::testsupport
