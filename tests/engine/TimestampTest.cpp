#include "Timestamp.h"
#include "CString.h"
#include "KVError.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <string>
#include <vector>

namespace kvconv {
namespace {

struct TTimestampCase {
    double Value;
    const char* Text;
};

void PrintTo(const TTimestampCase& Case, std::ostream* Out) {
    *Out << std::setprecision(17) << Case.Value;
}

class FormatTimestampTable : public ::testing::TestWithParam<TTimestampCase> {};

TEST_P(FormatTimestampTable, GivesTheDigitsOfDateAndTime) {
    const TTimestampCase& Case = GetParam();
    EXPECT_EQ(FormatTimestamp(Case.Value), Case.Text) << "value " << Case.Value;
    char Out[KMaxTimestampLength];
    EXPECT_EQ(std::string(Out, FormatTimestampTo(Case.Value, Out)), Case.Text);
}

INSTANTIATE_TEST_SUITE_P(
    DefinedDates, FormatTimestampTable,
    ::testing::Values(
        TTimestampCase{0, "18991230000000"}, TTimestampCase{2, "19000101000000"},
        TTimestampCase{60, "19000228000000"}, TTimestampCase{61, "19000301000000"},
        TTimestampCase{36526, "20000101000000"}, TTimestampCase{38000.5, "20040114120000"},
        TTimestampCase{0.5 + 999.0 / 86400000.0, "18991230120000"},
        TTimestampCase{38000.99999999, "20040114235959"},
        TTimestampCase{38000.999999995, "20040115000000"}, TTimestampCase{-0.25, "18991230060000"},
        TTimestampCase{-1.75, "18991229180000"}, TTimestampCase{-693593, "00010101000000"},
        TTimestampCase{-693594, "00000000000000"}, TTimestampCase{-693594.5, "00000000120000"},
        TTimestampCase{2958465.99999, "99991231235959"}, TTimestampCase{2958466, "100000101000000"},
        TTimestampCase{23242572, "655351231000000"}));

// Values whose millisecond count comes out differently when the product is
// rounded straight to an integer, or first to a double's 53 bits, instead of
// first to 64 significant bits; the difference reaches the seconds digits.
INSTANTIATE_TEST_SUITE_P(
    RoundingThrough64Bits, FormatTimestampTable,
    ::testing::Values(
        // exact product ...078999.4999999: 64 bits make it a tie that goes to 079000
        TTimestampCase{38000.996284716435, "20040114235439"},
        // a double's 53 bits would make it a tie that goes up to the next second
        TTimestampCase{38000.99998842014, "20040114235958"}));

INSTANTIATE_TEST_SUITE_P(
    SignsAndTinyValues, FormatTimestampTable,
    ::testing::Values(
        // a negative value whose time of day carries moves back to the day before
        TTimestampCase{-0.99999999999, "18991229000000"}, TTimestampCase{-0.0, "18991230000000"},
        TTimestampCase{5e-324, "18991230000000"}, TTimestampCase{-5e-324, "18991230000000"}));

// Past the calendar's defined range the digits go on rather than wrap or crash.
INSTANTIATE_TEST_SUITE_P(BeyondTheDefinedRange, FormatTimestampTable,
                         ::testing::Values(TTimestampCase{23242573, "655360101000000"},
                                           TTimestampCase{-4294967295.0, "00000000000000"}));

TEST(FormatTimestamp, FarFutureBelowTheDayLimitGivesOnlyDigits) {
    const double Value = 4294967295.9999995; // just below 2^32 days
    ASSERT_TRUE(IsTimestampFormattable(Value));
    const std::string Text = FormatTimestamp(Value);
    EXPECT_GE(Text.size(), 14u);
    EXPECT_LE(Text.size(), KMaxTimestampLength);
    EXPECT_EQ(Text.find_first_not_of("0123456789"), std::string::npos) << Text;
    EXPECT_EQ(Text.substr(Text.size() - 6), "235959");
}

class FormatTimestampRefuses : public ::testing::TestWithParam<double> {};

TEST_P(FormatTimestampRefuses, RaisesTheArithmeticError) {
    const double Value = GetParam();
    EXPECT_FALSE(IsTimestampFormattable(Value));
    try {
        FormatTimestamp(Value);
        FAIL() << "no error for " << Value;
    } catch (const TKVError& Error) {
        EXPECT_STREQ(Error.what(), KTextInvalidFloat);
    }
}

INSTANTIATE_TEST_SUITE_P(NotADay, FormatTimestampRefuses,
                         ::testing::Values(std::numeric_limits<double>::quiet_NaN(),
                                           -std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity(), 4294967296.0,
                                           -4294967296.0, 1e300, -1e300,
                                           std::numeric_limits<double>::max()));

// Where the count takes the processor's way, it must give what the integer
// way gives: for the values at every edge, for products that lie on or just
// beside a tie, and for doubles of any bit pattern.
std::vector<double> CountProbeValues() {
    using Limits = std::numeric_limits<double>;
    std::vector<double> Values = {0.0,
                                  Limits::denorm_min(),
                                  Limits::min(),
                                  Limits::min() - Limits::denorm_min(),
                                  Limits::epsilon(),
                                  0.5,
                                  1.0,
                                  693594.0,
                                  2958466.0,
                                  38000.996284716435,
                                  38000.99998842014,
                                  4294967295.0,
                                  4294967296.0,
                                  1e300,
                                  Limits::max(),
                                  Limits::infinity(),
                                  Limits::quiet_NaN()};
    // The doubles just below 2^32 days, where the rounded count meets the limit.
    double Near = 4294967296.0;
    for (int Step = 0; Step < 2000; ++Step) {
        Near = std::nextafter(Near, 0.0);
        Values.push_back(Near);
    }
    // Around 2^44 milliseconds, where the count stops taking the double product.
    for (double Above = 0x1p44 / 86400000.0, Below = Above, Step = 0; Step < 2000; ++Step) {
        Values.push_back(Above);
        Values.push_back(Below);
        Above = std::nextafter(Above, 1e10);
        Below = std::nextafter(Below, 0.0);
    }
    std::uint64_t State = 12345;
    const auto Next = [&State] {
        State = State * 6364136223846793005ULL + 1442695040888963407ULL;
        return State;
    };
    for (int Index = 0; Index < 200000; ++Index) {
        // Half a millisecond past a whole one, and the doubles beside it.
        const double Count = static_cast<double>(Next() % (86400000ULL << 32));
        const double Tie = (Count + 0.5) / 86400000.0;
        Values.push_back(Tie);
        Values.push_back(std::nextafter(Tie, 0.0));
        Values.push_back(std::nextafter(Tie, 1e10));
        Values.push_back(std::bit_cast<double>(Next()));
        // Any exponent from far below a millisecond to beyond the day limit.
        const double Mantissa = static_cast<double>(Next() >> 11) / 9007199254740992.0;
        Values.push_back(std::ldexp(1.0 + Mantissa, static_cast<int>(Next() % 120) - 85));
    }
    return Values;
}

TEST(CountMilliseconds, GivesWhatTheIntegerCountGives) {
    std::size_t Counted = 0;
    for (const double Magnitude : CountProbeValues()) {
        for (const double Value : {Magnitude, -Magnitude}) {
            std::uint64_t Fast = 0;
            std::uint64_t Exact = 0;
            const bool FastCounted = CountMilliseconds(Value, Fast);
            const bool ExactCounted = CountMillisecondsByIntegers(Value, Exact);
            ASSERT_EQ(FastCounted, ExactCounted) << std::setprecision(17) << Value;
            if (ExactCounted) {
                ASSERT_EQ(Fast, Exact) << std::setprecision(17) << Value;
                ++Counted;
            }
        }
    }
    // The probes must reach both sides of the limit.
    EXPECT_GT(Counted, 1000000u);
    std::uint64_t Last = 0;
    EXPECT_TRUE(CountMillisecondsByIntegers(std::nextafter(4294967296.0, 0.0), Last));
    // (2^32 - 2^-21) x 86400000 = 371085174374399958.79...
    EXPECT_EQ(Last, 371085174374399959u);
    EXPECT_FALSE(CountMillisecondsByIntegers(4294967296.0, Last));
}

// Every day from 1 January of year 1 into the five-digit years, against a
// calendar that is simply counted on day by day; each day is written twice
// through one writer, so that its remembered date serves the second time.
TEST(FormatTimestamp, EveryDayOfTheCalendarInTurn) {
    const auto IsLeap = [](unsigned Year) {
        return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
    };
    const auto Digits = [](unsigned Value, int Width) {
        std::string Text(static_cast<std::size_t>(Width), '0');
        for (int Place = Width - 1; Place >= 0; --Place, Value /= 10)
            Text[static_cast<std::size_t>(Place)] = static_cast<char>('0' + Value % 10);
        return Text;
    };
    constexpr unsigned KMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    unsigned Year = 1;
    unsigned Month = 1;
    unsigned Day = 1;
    TTimestampWriter Writer;
    char Out[KMaxTimestampLength];
    for (double Value = -693593; Year < 10002; Value += 1) {
        const std::string Date =
            Digits(Year, Year < 10000 ? 4 : 5) + Digits(Month, 2) + Digits(Day, 2);
        const unsigned Second = static_cast<unsigned>(Value) % 86400;
        // Before the value 0 the time of day counts away from 0 as well.
        const double Late = Value + (Value < 0 ? -1 : 1) * (Second + 0.5) / 86400.0;
        const std::string Time =
            Digits(Second / 3600, 2) + Digits(Second / 60 % 60, 2) + Digits(Second % 60, 2);
        ASSERT_EQ(std::string(Out, FormatTimestampTo(Value, Out)), Date + "000000") << Value;
        std::fill(std::begin(Out), std::end(Out), '#');
        ASSERT_EQ(std::string(Out, Writer.Write(Value, Out)), Date + "000000") << Value;
        std::fill(std::begin(Out), std::end(Out), '#');
        ASSERT_EQ(std::string(Out, Writer.Write(Late, Out)), Date + Time) << Value;
        const unsigned Length = Month == 2 && IsLeap(Year) ? 29 : KMonthDays[Month - 1];
        if (++Day > Length) {
            Day = 1;
            if (++Month > 12) {
                Month = 1;
                ++Year;
            }
        }
    }
}

struct TPadCase {
    std::int32_t Number;
    std::int32_t Width;
    char Fill;
    const char* Text;
};

void PrintTo(const TPadCase& Case, std::ostream* Out) {
    *Out << Case.Number << " in " << Case.Width;
}

class IntToStrPadTable : public ::testing::TestWithParam<TPadCase> {};

TEST_P(IntToStrPadTable, FillsOnTheLeftAndNeverCuts) {
    const TPadCase& Case = GetParam();
    EXPECT_EQ(IntToStrPad(Case.Number, Case.Width, Case.Fill), Case.Text);
}

INSTANTIATE_TEST_SUITE_P(WithZeroFill, IntToStrPadTable,
                         ::testing::Values(TPadCase{7, 2, '0', "07"}, TPadCase{0, 2, '0', "00"},
                                           TPadCase{2004, 4, '0', "2004"},
                                           TPadCase{123, 2, '0', "123"}, TPadCase{5, 0, '0', "5"},
                                           TPadCase{-5, 4, '0', "00-5"}));

INSTANTIATE_TEST_SUITE_P(Extremes, IntToStrPadTable,
                         ::testing::Values(TPadCase{5, -3, '0', "5"}, TPadCase{-5, 2, '0', "-5"},
                                           TPadCase{42, 5, ' ', "   42"},
                                           TPadCase{INT32_MIN, 12, '*', "*-2147483648"},
                                           TPadCase{INT32_MAX, 0, '0', "2147483647"},
                                           TPadCase{0, 1, '0', "0"}));

} // namespace
} // namespace kvconv
