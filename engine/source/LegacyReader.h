// The reader of the older source format: headerless 280-byte records.
#pragma once

#include "model/Store.h"
#include "source/SourceReading.h"

#include <cstdint>
#include <string_view>

namespace kvconv {

class ProgressMeter;
class SourceFile;

inline constexpr std::int64_t kLegacyRecordSize = 280;

// Empties the store and reads every complete record of an open file, of which
// `head` (at most 6 bytes) has already been read; a cut-off last record is
// ignored, and the result's counts tell of it. It refuses nothing. `progress`,
// when given, is told how far the file has been read.
SourceReading loadLegacyFile(Store& store, SourceFile& file, std::string_view head,
                             ProgressMeter* progress = nullptr);

} // namespace kvconv
