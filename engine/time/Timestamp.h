// The timestamp text of a date-time value: year, month, day, hour, minute
// and second as 14 digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvconv {

// The digits without separators ("20040114120000"); years from 10000 on take
// as many digits as they need. Raises ConversionError for values that are not
// finite or reach 2^32 days.
std::string formatTimestamp(double value);

// The same text written to `out`, which must hold kMaxTimestampLength bytes;
// returns the number of bytes written.
inline constexpr std::size_t kMaxTimestampLength = 24;
std::size_t formatTimestampTo(double value, char* out);

// The same text, and in `instant` the moment it shows: milliseconds from the
// start of day number 0 (1 January of year 1 is day 1), time of day included.
std::size_t formatTimestampTo(double value, char* out, std::int64_t& instant);

// False where formatTimestamp would raise.
bool isTimestampFormattable(double value);

// True where the text's date lies in the years 1 to 9999, the dates that
// readers of dates take; false for the others and where there is no text.
bool hasCalendarDate(double value);

// The whole milliseconds of |value|: |value| x 86400000 rounded first to 64
// significant bits and then to an integer, both to nearest with ties to even.
// False where the value is not finite or the count reaches 2^32 days.
// The plain double product gives it for the values of usual dates, where
// that provably gives the same count; countMillisecondsExactly gives it by
// integer arithmetic alone, on every compiler and processor.
bool countMilliseconds(double value, std::uint64_t& milliseconds);
bool countMillisecondsExactly(double value, std::uint64_t& milliseconds);

} // namespace kvconv
