// The 14-digit timestamp text of a date-time value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvconv {

// Year, month, day, hour, minute and second as digits without separators
// ("20040114120000"); years from 10000 on take as many digits as they need.
// Raises TKVError for values that are not finite or reach 2^32 days.
std::string FormatTimestamp(double Value);

// The same text written to Out, which must hold KMaxTimestampLength bytes;
// returns the number of bytes written.
inline constexpr std::size_t KMaxTimestampLength = 24;
std::size_t FormatTimestampTo(double Value, char* Out);

// Writes the same texts as FormatTimestampTo, remembering the date text of
// the last day it wrote: a document's times mostly come day after day.
class TTimestampWriter {
public:
    std::size_t Write(double Value, char* Out);

private:
    bool HasDate = false;
    std::int64_t DateDay = 0;
    std::size_t DateLength = 0;
    char Date[KMaxTimestampLength] = {};
};

// False where FormatTimestamp would raise.
bool IsTimestampFormattable(double Value);

} // namespace kvconv
