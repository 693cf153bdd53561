// A memory stream holding given bytes, standing at its first one: how tests
// hand a reader its input without a file. Standard C++ only.
#pragma once

#include "source/MemoryStream.h"

#include <cstdint>
#include <string_view>

namespace kvconv::testsupport {

inline MemoryStream streamOf(std::string_view bytes) {
    MemoryStream stream;
    stream.write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream.setPosition(0);
    return stream;
}

} // namespace kvconv::testsupport
