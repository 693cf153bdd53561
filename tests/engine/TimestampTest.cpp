#include "time/Timestamp.h"

#include "base/ConversionError.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <string>

namespace kvconv {
namespace {

struct TimestampCase {
    double value;
    const char* text;
};

void PrintTo(const TimestampCase& testCase, std::ostream* out) {
    *out << std::setprecision(17) << testCase.value;
}

class FormatTimestampTable : public ::testing::TestWithParam<TimestampCase> {};

TEST_P(FormatTimestampTable, GivesTheDigitsOfDateAndTime) {
    const TimestampCase& testCase = GetParam();
    EXPECT_EQ(formatTimestamp(testCase.value), testCase.text) << "value " << testCase.value;
    char out[kMaxTimestampLength];
    EXPECT_EQ(std::string(out, formatTimestampTo(testCase.value, out)), testCase.text);
}

INSTANTIATE_TEST_SUITE_P(
    DefinedDates, FormatTimestampTable,
    ::testing::Values(
        TimestampCase{0, "18991230000000"}, TimestampCase{2, "19000101000000"},
        TimestampCase{60, "19000228000000"}, TimestampCase{61, "19000301000000"},
        TimestampCase{36526, "20000101000000"}, TimestampCase{38000.5, "20040114120000"},
        TimestampCase{0.5 + 999.0 / 86400000.0, "18991230120000"},
        TimestampCase{38000.99999999, "20040114235959"},
        TimestampCase{38000.999999995, "20040115000000"}, TimestampCase{-0.25, "18991230060000"},
        TimestampCase{-1.75, "18991229180000"}, TimestampCase{-693593, "00010101000000"},
        TimestampCase{-693594, "00000000000000"}, TimestampCase{-693594.5, "00000000120000"},
        TimestampCase{2958465.99999, "99991231235959"}, TimestampCase{2958466, "100000101000000"},
        TimestampCase{23242572, "655351231000000"}));

// Values whose millisecond count comes out differently when the product is
// rounded straight to an integer, or first to a double's 53 bits, instead of
// first to 64 significant bits; the difference reaches the seconds digits.
INSTANTIATE_TEST_SUITE_P(
    RoundingThrough64Bits, FormatTimestampTable,
    ::testing::Values(
        // exact product ...078999.4999999: 64 bits make it a tie that goes to 079000
        TimestampCase{38000.996284716435, "20040114235439"},
        // a double's 53 bits would make it a tie that goes up to the next second
        TimestampCase{38000.99998842014, "20040114235958"}));

INSTANTIATE_TEST_SUITE_P(
    SignsAndTinyValues, FormatTimestampTable,
    ::testing::Values(
        // a negative value whose time of day carries moves back to the day before
        TimestampCase{-0.99999999999, "18991229000000"}, TimestampCase{-0.0, "18991230000000"},
        TimestampCase{5e-324, "18991230000000"}, TimestampCase{-5e-324, "18991230000000"}));

// Past the calendar's defined range the digits go on rather than wrap or crash.
INSTANTIATE_TEST_SUITE_P(BeyondTheDefinedRange, FormatTimestampTable,
                         ::testing::Values(TimestampCase{23242573, "655360101000000"},
                                           TimestampCase{-4294967295.0, "00000000000000"}));

TEST(FormatTimestamp, FarFutureBelowTheDayLimitGivesOnlyDigits) {
    const double value = 4294967295.9999995; // just below 2^32 days
    ASSERT_TRUE(isTimestampFormattable(value));
    const std::string text = formatTimestamp(value);
    EXPECT_GE(text.size(), 14u);
    EXPECT_LE(text.size(), kMaxTimestampLength);
    EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 6), "235959");
}

class FormatTimestampRefuses : public ::testing::TestWithParam<double> {};

TEST_P(FormatTimestampRefuses, RaisesTheArithmeticError) {
    const double value = GetParam();
    EXPECT_FALSE(isTimestampFormattable(value));
    try {
        formatTimestamp(value);
        FAIL() << "no error for " << value;
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), kTextInvalidFloat);
    }
}

INSTANTIATE_TEST_SUITE_P(NotADay, FormatTimestampRefuses,
                         ::testing::Values(std::numeric_limits<double>::quiet_NaN(),
                                           -std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity(), 4294967296.0,
                                           -4294967296.0, 1e300, -1e300,
                                           std::numeric_limits<double>::max()));

// The count is exact: |value| x 86400000 rounded first to 64 significant
// bits, then to an integer, up to the doubles just below 2^32 days.
TEST(CountMilliseconds, CountsExactlyUpToTheDayLimit) {
    std::uint64_t count = 0;
    EXPECT_TRUE(countMilliseconds(0.5, count));
    EXPECT_EQ(count, 43200000u);
    EXPECT_TRUE(countMilliseconds(-0.5, count));
    EXPECT_EQ(count, 43200000u);
    EXPECT_TRUE(countMilliseconds(std::numeric_limits<double>::denorm_min(), count));
    EXPECT_EQ(count, 0u);
    std::uint64_t last = 0;
    EXPECT_TRUE(countMilliseconds(std::nextafter(4294967296.0, 0.0), last));
    // (2^32 - 2^-21) x 86400000 = 371085174374399958.79...
    EXPECT_EQ(last, 371085174374399959u);
    EXPECT_TRUE(countMilliseconds(-std::nextafter(4294967296.0, 0.0), count));
    EXPECT_EQ(count, last);
    for (const double refused :
         {4294967296.0, -4294967296.0, 1e300, std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(countMilliseconds(refused, count)) << refused;
}

// Every day from 1 January of year 1 into the five-digit years, against a
// calendar that is simply counted on day by day, at midnight and late in the day.
TEST(FormatTimestamp, EveryDayOfTheCalendarInTurn) {
    const auto isLeap = [](unsigned year) {
        return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    };
    const auto digits = [](unsigned value, int width) {
        std::string text(static_cast<std::size_t>(width), '0');
        for (int place = width - 1; place >= 0; --place, value /= 10)
            text[static_cast<std::size_t>(place)] = static_cast<char>('0' + value % 10);
        return text;
    };
    constexpr unsigned kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    unsigned year = 1;
    unsigned month = 1;
    unsigned day = 1;
    char out[kMaxTimestampLength];
    for (double value = -693593; year < 10002; value += 1) {
        const std::string date =
            digits(year, year < 10000 ? 4 : 5) + digits(month, 2) + digits(day, 2);
        const unsigned second = static_cast<unsigned>(value) % 86400;
        // Before the value 0 the time of day counts away from 0 as well.
        const double late = value + (value < 0 ? -1 : 1) * (second + 0.5) / 86400.0;
        const std::string time =
            digits(second / 3600, 2) + digits(second / 60 % 60, 2) + digits(second % 60, 2);
        ASSERT_EQ(std::string(out, formatTimestampTo(value, out)), date + "000000") << value;
        std::fill(std::begin(out), std::end(out), '#');
        ASSERT_EQ(std::string(out, formatTimestampTo(late, out)), date + time) << value;
        const unsigned length = month == 2 && isLeap(year) ? 29 : kMonthDays[month - 1];
        if (++day > length) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
}

} // namespace
} // namespace kvconv
