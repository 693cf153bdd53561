// The timestamp text over every 8-byte value a source file can hold.
#include "FuzzSupport.h"

#include "ByteOrder.h"
#include "KVError.h"
#include "Timestamp.h"

#include <cmath>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8)
        return 0;
    const double value = decodeDouble(data);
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
