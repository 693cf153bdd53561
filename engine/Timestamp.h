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

// The whole milliseconds of |Value|: |Value| x 86400000 rounded first to 64
// significant bits and then to an integer, both to nearest with ties to even.
// False where Value is not finite or the count reaches 2^32 days.
bool CountMilliseconds(double Value, std::uint64_t& Milliseconds);
// The same count by integer arithmetic alone, which gives it on every
// compiler and processor. CountMilliseconds takes shorter ways: the plain
// double product for the values of usual dates, where that provably gives
// the same count, and otherwise the processor's own multiplication with a
// 64-bit significand where there is one.
bool CountMillisecondsByIntegers(double Value, std::uint64_t& Milliseconds);

} // namespace kvconv
