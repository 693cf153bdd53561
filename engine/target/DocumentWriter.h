// The target document: the store written out as XML text.
#pragma once

#include "Store.h"

#include <cstddef>
#include <functional>
#include <string>

namespace kvconv {

// Where the document's bytes go, piece after piece, in document order.
class DocumentSink {
public:
    virtual ~DocumentSink() = default;
    virtual void deliver(const char* data, std::size_t count) = 0;
};

// The document of the store: the entries without a project, then each listed
// project with its entries, all in store order. A time that has no text
// raises "Invalid floating point operation" before anything is delivered.
void writeDocument(const Store& store, DocumentSink& sink);

// Writes the document to `path`; an existing file there is replaced only once
// the whole document stands beside it. `beforeCommit`, when given, is called
// just before that and may raise to leave the target as it was.
void writeTargetFile(const Store& store, const std::string& path,
                     const std::function<void()>& beforeCommit = {});

} // namespace kvconv
