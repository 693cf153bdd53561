// The target document: the store written out as XML text.
#pragma once

#include "MemoryStream.h"
#include "Store.h"

#include <functional>
#include <string>

namespace kvconv {

// Builds the document from the store and puts it at Path; an existing file
// there is replaced only once the whole document has been written beside it.
void WriteTargetFile(const TKVStore& Store, const std::string& Path);
// The same; BeforeCommit is called once the document stands complete beside
// the target and may raise to leave the target as it was.
void WriteTargetFile(const TKVStore& Store, const std::string& Path,
                     const std::function<void()>& BeforeCommit);

// The whole document in memory.
std::string BuildTargetDocument(const TKVStore& Store);

// Appends the item elements of the listed entries, in list order.
void WriteItems(TMemoryStream& Stream, const tPKVList& List);

} // namespace kvconv
