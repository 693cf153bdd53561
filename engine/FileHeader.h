// The six-byte header of a signed source file and the loader of signed files.
#pragma once

#include "MemoryStream.h"
#include "Notifier.h"
#include "Store.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kvconv {

// True when the stream begins with 03 6B 76 66 and the version and flag bytes
// after it were both read; the stream then stands on byte 6.
bool ReadFileHeader(TMemoryStream& Stream, std::uint8_t& Version, std::uint8_t& Flag);
// The same test on the first bytes of a file: true when ReadFileHeader would be.
bool HasSignedHeader(std::string_view Head);

// Resets the store, loads the file and reads it when its header is supported.
// False means the file was refused and the user has been told why.
bool LoadCurrentFile(TKVStore& Store, TNotifier& Notifier, const std::string& Path);
// The same for a file already in memory (position 0); Path only names it in messages.
bool LoadCurrentFile(TKVStore& Store, TNotifier& Notifier, const std::string& Path,
                     TMemoryStream& Stream);

std::string UnsupportedFormatText(const std::string& Path);
std::string UnsupportedVersionText(const std::string& Path);

} // namespace kvconv
