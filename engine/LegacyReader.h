// The reader of the older source format: headerless 280-byte records.
#pragma once

#include "MemoryStream.h"
#include "Store.h"

#include <string>
#include <string_view>

namespace kvconv {

class SourceFile;

inline constexpr std::int64_t kLegacyRecordSize = 280;

bool streamAtEnd(const MemoryStream& stream);

// Resets the store and reads every complete record of the file; true whenever it returns.
bool loadLegacyFile(Store& store, const std::string& path);
// The same for a file already open, of which Head (at most 6 bytes) has
// already been read.
bool loadLegacyFile(Store& store, SourceFile& file, std::string_view head);
// The same for a file already in memory, read from its first byte.
bool loadLegacyFile(Store& store, MemoryStream& stream);

} // namespace kvconv
