// Paths on Windows: the engine's paths are UTF-8 bytes, the system's are wide characters.
#pragma once

#if defined(_WIN32)

#include <string>

namespace kvconv {

// Bytes that are not UTF-8 are read in the ANSI code page, so that a path
// handed over in the user's Windows code page opens as well. An empty result
// means the path cannot name a file.
std::wstring widePath(const std::string& path);

} // namespace kvconv

#endif
