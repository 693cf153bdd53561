#include "time/Timestamp.h"

#include "base/ConversionError.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kvconv {

namespace {

__extension__ typedef unsigned __int128 UInt128;

constexpr std::uint64_t kMillisecondsPerDay = 86400000;
// 2^32 whole days: from here on a value has no day number of its own.
constexpr std::uint64_t kMillisecondLimit = kMillisecondsPerDay << 32;
// Day number of 30 December 1899, the day of the value 0.
constexpr std::int64_t kDayOfValueZero = 693594;
// Day number of 1 January 1970, the epoch of the calendar conversion below.
constexpr std::int64_t kDayOfUnixEpoch = 719163;

// Shifts right by Shift (1..127) and rounds to nearest, ties to even.
UInt128 shiftRightRoundingEven(UInt128 value, unsigned shift) {
    const UInt128 kept = value >> shift;
    const UInt128 rest = value & ((UInt128(1) << shift) - 1);
    const UInt128 half = UInt128(1) << (shift - 1);
    if (rest > half || (rest == half && (kept & 1) != 0))
        return kept + 1;
    return kept;
}

unsigned bitLength(UInt128 value) {
    const auto high = static_cast<std::uint64_t>(value >> 64);
    if (high != 0)
        return 128 - static_cast<unsigned>(std::countl_zero(high));
    return 64 - static_cast<unsigned>(std::countl_zero(static_cast<std::uint64_t>(value)));
}

} // namespace

namespace {

// The count of nearly every value a document holds, in plain double
// arithmetic: below 2^44 milliseconds (about the year 2457) the product of the
// double multiplication lies within 2^-10 of the exact one, so that, unless
// its fraction comes near one half, it rounds to the same whole count as
// the exact product does through its 64-bit rounding. False leaves the
// value to the exact ways.
bool countCommonMilliseconds(double value, std::uint64_t& milliseconds) {
    // Where doubles are added with more precision (the x87 unit of 32-bit
    // builds), the rounding below would not happen.
    if constexpr (FLT_EVAL_METHOD != 0)
        return false;
    const double product = std::fabs(value) * static_cast<double>(kMillisecondsPerDay);
    // Also false for NaN and infinity.
    if (!(product < 0x1p44))
        return false;
    // Adding and taking away 2^52 rounds to a whole number, to nearest.
    const double whole = (product + 0x1p52) - 0x1p52;
    if (std::fabs(product - whole) >= 0.5 - 0x1p-8)
        return false;
    milliseconds = static_cast<std::uint64_t>(whole);
    return true;
}

} // namespace

// Computed on the double's own mantissa and exponent, which gives the same
// count on every compiler and processor.
bool countMillisecondsExactly(double value, std::uint64_t& milliseconds) {
    if (!std::isfinite(value))
        return false;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biasedExponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
    const std::uint64_t mantissa =
        biasedExponent == 0 ? fraction : (fraction | (std::uint64_t(1) << 52));
    int exponent = (biasedExponent == 0 ? 1 : biasedExponent) - 1075;

    // Exact product: below 2^53 x 2^27.
    UInt128 product = UInt128(mantissa) * kMillisecondsPerDay;
    if (product == 0) {
        milliseconds = 0;
        return true;
    }
    const unsigned length = bitLength(product);
    if (length > 64) {
        const unsigned shift = length - 64;
        product = shiftRightRoundingEven(product, shift);
        exponent += static_cast<int>(shift);
    }
    UInt128 whole;
    if (exponent >= 0) {
        // Product has at most 65 bits here; anything shifted past 2^59 is out of range anyway.
        if (exponent > 60)
            return false;
        whole = product << exponent;
    } else if (-exponent >= 128) {
        whole = 0;
    } else {
        whole = shiftRightRoundingEven(product, static_cast<unsigned>(-exponent));
    }
    if (whole >= kMillisecondLimit)
        return false;
    milliseconds = static_cast<std::uint64_t>(whole);
    return true;
}

bool countMilliseconds(double value, std::uint64_t& milliseconds) {
    // Measured: without the shortcut a conversion of a million entries takes 2 to 8 % longer.
    return countCommonMilliseconds(value, milliseconds) ||
           countMillisecondsExactly(value, milliseconds);
}

namespace {

// Proleptic Gregorian date of a day counted from 1 January 1970 (a well-known
// era-based method that stays exact for any 64-bit day count we produce).
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<std::uint64_t>(days - era * 146097);
    const std::uint64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::uint64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::uint64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<unsigned>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<unsigned>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

struct DigitPairs {
    char text[200] = {};
    constexpr DigitPairs() {
        for (std::size_t value = 0; value < 100; ++value) {
            text[2 * value] = static_cast<char>('0' + value / 10);
            text[2 * value + 1] = static_cast<char>('0' + value % 10);
        }
    }
};
constexpr DigitPairs kDigitPairs;

// `value` below 100.
char* putTwoDigits(char* out, unsigned value) {
    std::memcpy(out, kDigitPairs.text + std::size_t{2} * value, 2);
    return out + 2;
}

// Day number of 31 December 9999, the last day with a four-digit year.
constexpr std::int64_t kLastFourDigitDay = 3652059;

// The date of a day of the years 1 to 9999 in 32-bit arithmetic alone
// (after Neri and Schneider's Euclidean affine calendar functions), for
// the dates nearly every document holds.
void fourDigitDate(std::uint32_t dayNumber, unsigned& year, unsigned& month, unsigned& day) {
    // Days since 1 March of the year 0: a leap day then ends its year.
    const std::uint32_t shifted = 4 * (dayNumber + 305) + 3;
    const std::uint32_t century = shifted / 146097;
    const std::uint32_t inCentury = shifted % 146097 / 4;
    const std::uint64_t yearProduct = std::uint64_t(2939745) * (4 * inCentury + 3);
    const auto yearInCentury = static_cast<std::uint32_t>(yearProduct >> 32);
    const std::uint32_t dayOfYear = static_cast<std::uint32_t>(yearProduct) / 2939745 / 4;
    const std::uint32_t monthDay = 2141 * dayOfYear + 197913;
    const bool nextYear = dayOfYear >= 306;
    year = 100 * century + yearInCentury + (nextYear ? 1 : 0);
    month = (monthDay >> 16) - (nextYear ? 12 : 0);
    day = (monthDay & 0xFFFF) / 2141 + 1;
}

// At least four digits, more when the year needs them.
char* putYear(char* out, std::uint64_t year) {
    if (year < 10000)
        return putTwoDigits(putTwoDigits(out, static_cast<unsigned>(year / 100)),
                            static_cast<unsigned>(year % 100));
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + year % 10);
        year /= 10;
    } while (year != 0);
    while (count < 4)
        digits[count++] = '0';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

// The day number and the time of day of `value`; raises where there are none.
void splitValue(double value, std::int64_t& dayNumber, unsigned& timeOfDay) {
    std::uint64_t milliseconds = 0;
    if (!countMilliseconds(value, milliseconds))
        throw ConversionError(kTextInvalidFloat);
    const auto wholeDays = static_cast<std::int64_t>(milliseconds / kMillisecondsPerDay);
    timeOfDay = static_cast<unsigned>(milliseconds % kMillisecondsPerDay);
    dayNumber = std::signbit(value) ? kDayOfValueZero - wholeDays : kDayOfValueZero + wholeDays;
}

char* putDate(char* out, std::int64_t dayNumber) {
    if (dayNumber >= 1 && dayNumber <= kLastFourDigitDay) {
        unsigned year = 0;
        unsigned month = 0;
        unsigned day = 0;
        fourDigitDate(static_cast<std::uint32_t>(dayNumber), year, month, day);
        char* cursor = putTwoDigits(out, year / 100);
        cursor = putTwoDigits(cursor, year % 100);
        cursor = putTwoDigits(cursor, month);
        return putTwoDigits(cursor, day);
    }
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    if (dayNumber >= 1)
        civilFromDays(dayNumber - kDayOfUnixEpoch, year, month, day);
    // Days before 1 January of year 1 have no date: year, month and day stay 0.
    char* cursor = putYear(out, static_cast<std::uint64_t>(year));
    cursor = putTwoDigits(cursor, month);
    return putTwoDigits(cursor, day);
}

char* putTime(char* out, unsigned timeOfDay) {
    const unsigned seconds = timeOfDay / 1000;
    const unsigned hours = seconds / 3600;
    const unsigned minutes = seconds / 60 - hours * 60;
    char* cursor = putTwoDigits(out, hours);
    cursor = putTwoDigits(cursor, minutes);
    return putTwoDigits(cursor, seconds - (seconds / 60) * 60);
}

} // namespace

bool isTimestampFormattable(double value) {
    // Every value far enough below 2^32 days has a count: the exact test is
    // left for the rare value near the bound, and for NaN, which fails here.
    if (std::fabs(value) < 4294967295.0)
        return true;
    std::uint64_t milliseconds = 0;
    return countMilliseconds(value, milliseconds);
}

bool hasCalendarDate(double value) {
    // Values well inside 1 January of year 1 and 31 December 9999 need no count.
    if (value > -693593.0 && value < 2958465.0)
        return true;
    std::uint64_t milliseconds = 0;
    if (!countMilliseconds(value, milliseconds))
        return false;
    std::int64_t dayNumber = 0;
    unsigned timeOfDay = 0;
    splitValue(value, dayNumber, timeOfDay);
    return dayNumber >= 1 && dayNumber <= kLastFourDigitDay;
}

std::size_t formatTimestampTo(double value, char* out) {
    std::int64_t dayNumber = 0;
    unsigned timeOfDay = 0;
    splitValue(value, dayNumber, timeOfDay);
    char* cursor = putTime(putDate(out, dayNumber), timeOfDay);
    return static_cast<std::size_t>(cursor - out);
}

std::size_t formatTimestampTo(double value, char* out, std::int64_t& instant) {
    std::int64_t dayNumber = 0;
    unsigned timeOfDay = 0;
    splitValue(value, dayNumber, timeOfDay);
    // Day numbers lie between -2^32 and 2^32 here, so the product stays far inside 64 bits.
    instant = dayNumber * static_cast<std::int64_t>(kMillisecondsPerDay) + timeOfDay;
    char* cursor = putTime(putDate(out, dayNumber), timeOfDay);
    return static_cast<std::size_t>(cursor - out);
}

std::string formatTimestamp(double value) {
    char text[kMaxTimestampLength];
    return std::string(text, formatTimestampTo(value, text));
}

} // namespace kvconv
