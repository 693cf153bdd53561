// The timestamp text over every 8-byte value a source file can hold.
#include "FuzzSupport.h"

#include "base/ConversionError.h"
#include "source/ByteOrder.h"
#include "time/Timestamp.h"

#include <cmath>
#include <cstdio>
#include <limits>

using namespace kvconv;
using namespace kvconv::fuzz;

namespace {

unsigned twoDigits(std::string_view text, std::size_t at) {
    return static_cast<unsigned>((text[at] - '0') * 10 + (text[at + 1] - '0'));
}

// The text of a formattable value: the year takes at least four digits, the
// five other fields two each, and each field lies in its range.
void checkText(double value, const std::string& text) {
    require(text.size() >= 14 && text.size() <= kMaxTimestampLength, "text length");
    for (const char digit : text)
        require(digit >= '0' && digit <= '9', "digits only");
    const std::string_view year = std::string_view(text).substr(0, text.size() - 10);
    const std::string_view tail = std::string_view(text).substr(text.size() - 10);
    const unsigned month = twoDigits(tail, 0);
    const unsigned day = twoDigits(tail, 2);
    if (year == "0000") {
        require(month == 0 && day == 0, "days before year 1 have no date");
    } else {
        require(month >= 1 && month <= 12, "a real month");
        const std::uint64_t yearNumber = std::stoull(std::string(year));
        const bool leap = yearNumber % 4 == 0 && (yearNumber % 100 != 0 || yearNumber % 400 == 0);
        constexpr unsigned kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        require(day >= 1 && day <= kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0),
                "a day the month has");
    }
    require(twoDigits(tail, 4) < 24 && twoDigits(tail, 6) < 60 && twoDigits(tail, 8) < 60,
            "a real time of day");
    require(text.size() == 14 || text[0] != '0', "a long year has no leading zero");

    char direct[kMaxTimestampLength];
    const std::size_t length = formatTimestampTo(value, direct);
    require(std::string_view(direct, length) == text, "both forms give the same text");

    // The time of day comes from the magnitude, so a value and its negative share it.
    const std::string negated = formatTimestamp(-value);
    require(negated.substr(negated.size() - 6) == text.substr(text.size() - 6),
            "a value and its negative share the time of day");
}

// The whole milliseconds as they are defined, computed apart from the engine:
// the product of the value's magnitude and 86400000 is exact in 80 bits, the
// multiplication in extended precision rounds it to 64 significant bits, and
// rounding to an integer in the default mode takes the nearest, ties to even.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the reference count needs a 64-bit significand");
constexpr long double kMillisecondsPerDay = 86400000.0L;
constexpr long double kMillisecondLimit = 4294967296.0L * kMillisecondsPerDay;

bool referenceMilliseconds(double value, std::uint64_t& milliseconds) {
    if (!std::isfinite(value))
        return false;
    const long double whole =
        std::nearbyint(std::fabs(static_cast<long double>(value)) * kMillisecondsPerDay);
    if (whole >= kMillisecondLimit)
        return false;
    milliseconds = static_cast<std::uint64_t>(whole);
    return true;
}

void checkCount(double value) {
    std::uint64_t expected = 0;
    std::uint64_t counted = 0;
    const bool hasCount = referenceMilliseconds(value, expected);
    require(countMilliseconds(value, counted) == hasCount,
            "a count exactly where the reference has one");
    require(isTimestampFormattable(value) == hasCount, "a text exactly where there is a count");
    if (!hasCount)
        return;
    require(counted == expected, "the count is the reference count");
    // The text's time of day is that of the count, cut to whole seconds.
    const std::uint64_t seconds = expected % 86400000 / 1000;
    char time[7];
    std::snprintf(time, sizeof time, "%02u%02u%02u", static_cast<unsigned>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
    const std::string text = formatTimestamp(value);
    require(text.size() >= 6 && text.substr(text.size() - 6) == time,
            "the time of day is that of the count");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8)
        return 0;
    const double value = decodeDouble(data);
    checkCount(value);
    if (!isTimestampFormattable(value)) {
        bool raised = false;
        try {
            formatTimestamp(value);
        } catch (const ConversionError& error) {
            raised = std::string_view(error.what()) == kTextInvalidFloat;
        }
        require(raised, "a value without a text raises the arithmetic error");
        require(!std::isfinite(value) || std::fabs(value) >= 4294967295.0,
                "only values from 2^32 days on, or not finite, have no text");
        return 0;
    }
    require(std::fabs(value) < 4294967296.0, "values from 2^32 days on have no text");
    checkText(value, formatTimestamp(value));
    return 0;
}
