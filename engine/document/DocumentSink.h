// Where a writer delivers the document's bytes: the target file in a
// conversion, a string in the tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvconv {

// Where the document's bytes go, piece after piece, in document order.
class DocumentSink {
public:
    virtual ~DocumentSink() = default;
    virtual void deliver(const char* data, std::size_t count) = 0;
    // Every entry before the `entries`th, in document order, has been
    // delivered: told after each piece, for a sink that follows the progress.
    virtual void entriesDelivered(std::uint64_t entries) { (void)entries; }
};

} // namespace kvconv
