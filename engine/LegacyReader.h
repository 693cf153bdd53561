// The reader of the older source format: headerless 280-byte records.
#pragma once

#include "MemoryStream.h"
#include "Store.h"

#include <string>
#include <string_view>

namespace kvconv {

class TSourceFile;

inline constexpr std::int64_t KLegacyRecordSize = 280;

bool StreamAtEnd(const TMemoryStream& Stream);

// Resets the store and reads every complete record of the file; true whenever it returns.
bool LoadLegacyFile(TKVStore& Store, const std::string& Path);
// The same for a file already open, of which Head (at most 6 bytes) has
// already been read.
bool LoadLegacyFile(TKVStore& Store, TSourceFile& File, std::string_view Head);
// The same for a file already in memory, read from its first byte.
bool LoadLegacyFile(TKVStore& Store, TMemoryStream& Stream);

} // namespace kvconv
