// The six-byte header of a signed source file and the loader of signed files.
#pragma once

#include "model/Store.h"
#include "source/MemoryStream.h"
#include "source/SourceReading.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kvconv {

class ProgressMeter;

// True when the stream begins with 03 6B 76 66 and the version and flag bytes
// after it were both read; the stream then stands on byte 6.
bool readFileHeader(MemoryStream& stream, std::uint8_t& version, std::uint8_t& flag);
// The same test on the first bytes of a file: true when readFileHeader would be.
bool hasSignedHeader(std::string_view head);

// Empties the store and reads the loaded file when its header is supported;
// otherwise the result holds the refusal, whose text names the file by
// `path`. The rest of the result is the version-1 reader's. `progress`, when
// given, is told how far the reading has come.
SourceReading loadSignedFile(Store& store, const std::string& path, MemoryStream& stream,
                             ProgressMeter* progress = nullptr);

} // namespace kvconv
