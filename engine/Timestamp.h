// The 14-digit timestamp text of a date-time value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvconv {

// Year, month, day, hour, minute and second as digits without separators
// ("20040114120000"); years from 10000 on take as many digits as they need.
// Raises ConversionError for values that are not finite or reach 2^32 days.
std::string formatTimestamp(double value);

// The same text written to Out, which must hold KMaxTimestampLength bytes;
// returns the number of bytes written.
inline constexpr std::size_t kMaxTimestampLength = 24;
std::size_t formatTimestampTo(double value, char* out);

// Writes the same texts as FormatTimestampTo, remembering the date text of
// the last day it wrote: a document's times mostly come day after day.
class TimestampWriter {
public:
    std::size_t write(double value, char* out);

private:
    bool m_hasDate = false;
    std::int64_t m_dateDay = 0;
    std::size_t m_dateLength = 0;
    char m_date[kMaxTimestampLength] = {};
};

// False where FormatTimestamp would raise.
bool isTimestampFormattable(double value);

// The whole milliseconds of |Value|: |Value| x 86400000 rounded first to 64
// significant bits and then to an integer, both to nearest with ties to even.
// False where Value is not finite or the count reaches 2^32 days.
bool countMilliseconds(double value, std::uint64_t& milliseconds);
// The same count by integer arithmetic alone, which gives it on every
// compiler and processor. CountMilliseconds takes shorter ways: the plain
// double product for the values of usual dates, where that provably gives
// the same count, and otherwise the processor's own multiplication with a
// 64-bit significand where there is one.
bool countMillisecondsByIntegers(double value, std::uint64_t& milliseconds);

} // namespace kvconv
