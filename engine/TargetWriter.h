// The target document: the store written out as XML text.
#pragma once

#include "MemoryStream.h"
#include "Store.h"

#include <functional>
#include <string>

namespace kvconv {

// Builds the document from the store and puts it at Path; an existing file
// there is replaced only once the whole document has been written beside it.
void writeTargetFile(const Store& store, const std::string& path);
// The same; BeforeCommit is called once the document stands complete beside
// the target and may raise to leave the target as it was.
void writeTargetFile(const Store& store, const std::string& path,
                     const std::function<void()>& beforeCommit);

// The whole document in memory.
std::string buildTargetDocument(const Store& store);

// Appends the item elements of the listed entries, in list order.
void writeItems(MemoryStream& stream, const EntrySelection& list);

} // namespace kvconv
