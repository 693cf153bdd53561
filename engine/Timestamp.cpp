#include "Timestamp.h"

#include "KVError.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kvconv {

namespace {

__extension__ typedef unsigned __int128 uint128;

constexpr std::uint64_t KMillisecondsPerDay = 86400000;
// 2^32 whole days: from here on a value has no day number of its own.
constexpr std::uint64_t KMillisecondLimit = KMillisecondsPerDay << 32;
// Day number of 30 December 1899, the day of the value 0.
constexpr std::int64_t KDayOfValueZero = 693594;
// Day number of 1 January 1970, the epoch of the calendar conversion below.
constexpr std::int64_t KDayOfUnixEpoch = 719163;

// Shifts right by Shift (1..127) and rounds to nearest, ties to even.
uint128 ShiftRightRoundingEven(uint128 Value, unsigned Shift) {
    const uint128 Kept = Value >> Shift;
    const uint128 Rest = Value & ((uint128(1) << Shift) - 1);
    const uint128 Half = uint128(1) << (Shift - 1);
    if (Rest > Half || (Rest == Half && (Kept & 1) != 0))
        return Kept + 1;
    return Kept;
}

unsigned BitLength(uint128 Value) {
    const auto High = static_cast<std::uint64_t>(Value >> 64);
    if (High != 0)
        return 128 - static_cast<unsigned>(std::countl_zero(High));
    return 64 - static_cast<unsigned>(std::countl_zero(static_cast<std::uint64_t>(Value)));
}

} // namespace

// Computed on the double's own mantissa and exponent.
bool CountMillisecondsByIntegers(double Value, std::uint64_t& Milliseconds) {
    if (!std::isfinite(Value))
        return false;
    const auto Bits = std::bit_cast<std::uint64_t>(Value);
    const auto BiasedExponent = static_cast<int>((Bits >> 52) & 0x7FF);
    const std::uint64_t Fraction = Bits & ((std::uint64_t(1) << 52) - 1);
    const std::uint64_t Mantissa =
        BiasedExponent == 0 ? Fraction : (Fraction | (std::uint64_t(1) << 52));
    int Exponent = (BiasedExponent == 0 ? 1 : BiasedExponent) - 1075;

    // Exact product: below 2^53 x 2^27.
    uint128 Product = uint128(Mantissa) * KMillisecondsPerDay;
    if (Product == 0) {
        Milliseconds = 0;
        return true;
    }
    const unsigned Length = BitLength(Product);
    if (Length > 64) {
        const unsigned Shift = Length - 64;
        Product = ShiftRightRoundingEven(Product, Shift);
        Exponent += static_cast<int>(Shift);
    }
    uint128 Whole;
    if (Exponent >= 0) {
        // Product has at most 65 bits here; anything shifted past 2^59 is out of range anyway.
        if (Exponent > 60)
            return false;
        Whole = Product << Exponent;
    } else if (-Exponent >= 128) {
        Whole = 0;
    } else {
        Whole = ShiftRightRoundingEven(Product, static_cast<unsigned>(-Exponent));
    }
    if (Whole >= KMillisecondLimit)
        return false;
    Milliseconds = static_cast<std::uint64_t>(Whole);
    return true;
}

// The x87 unit of x86 processors multiplies long doubles with a 64-bit
// significand, rounding to nearest with ties to even: the first rounding of
// the count is then the product itself. Linux and the BSDs start processes
// with that precision; Windows may not, so it keeps the integer way.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32) &&                              \
    (defined(__GNUC__) || defined(__clang__))
#define KVCONV_EXTENDED_PRODUCT 1
#else
#define KVCONV_EXTENDED_PRODUCT 0
#endif

namespace {

// The count of nearly every value a document holds, in plain double
// arithmetic: below 2^44 milliseconds (about the year 2457) the product of the
// double multiplication lies within 2^-10 of the exact one, so that, unless
// its fraction comes near one half, it rounds to the same whole count as
// the exact product does through its 64-bit rounding. False leaves the
// value to the exact ways.
bool CountCommonMilliseconds(double Value, std::uint64_t& Milliseconds) {
    // Where doubles are added with more precision (the x87 unit of 32-bit
    // builds), the rounding below would not happen.
    if constexpr (FLT_EVAL_METHOD != 0)
        return false;
    const double Product = std::fabs(Value) * static_cast<double>(KMillisecondsPerDay);
    // Also false for NaN and infinity.
    if (!(Product < 0x1p44))
        return false;
    // Adding and taking away 2^52 rounds to a whole number, to nearest.
    const double Whole = (Product + 0x1p52) - 0x1p52;
    if (std::fabs(Product - Whole) >= 0.5 - 0x1p-8)
        return false;
    Milliseconds = static_cast<std::uint64_t>(Whole);
    return true;
}

} // namespace

bool CountMilliseconds(double Value, std::uint64_t& Milliseconds) {
    if (CountCommonMilliseconds(Value, Milliseconds))
        return true;
#if KVCONV_EXTENDED_PRODUCT
    if constexpr (std::numeric_limits<long double>::digits == 64) {
        const long double Product = std::fabs(static_cast<long double>(Value)) *
                                    static_cast<long double>(KMillisecondsPerDay);
        // Also false for NaN and infinity.
        if (!(Product < 0x1p62L))
            return false;
        // Beside 2^63 the long double's last place is 1: the sum drops the
        // fraction, rounding to nearest with ties to even, and its 64-bit
        // significand (the first eight bytes) is 2^63 plus the whole count.
        const long double Sum = Product + 0x1p63L;
        std::uint64_t Significand = 0;
        std::memcpy(&Significand, &Sum, sizeof Significand);
        const std::uint64_t Whole = Significand - (std::uint64_t(1) << 63);
        if (Whole >= KMillisecondLimit)
            return false;
        Milliseconds = Whole;
        return true;
    }
#endif
    return CountMillisecondsByIntegers(Value, Milliseconds);
}

namespace {

// Proleptic Gregorian date of a day counted from 1 January 1970 (a well-known
// era-based method that stays exact for any 64-bit day count we produce).
void CivilFromDays(std::int64_t Days, std::int64_t& Year, unsigned& Month, unsigned& Day) {
    Days += 719468;
    const std::int64_t Era = (Days >= 0 ? Days : Days - 146096) / 146097;
    const auto DayOfEra = static_cast<std::uint64_t>(Days - Era * 146097);
    const std::uint64_t YearOfEra =
        (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
    const std::uint64_t DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
    const std::uint64_t MonthIndex = (5 * DayOfYear + 2) / 153;
    Day = static_cast<unsigned>(DayOfYear - (153 * MonthIndex + 2) / 5 + 1);
    Month = static_cast<unsigned>(MonthIndex < 10 ? MonthIndex + 3 : MonthIndex - 9);
    Year = static_cast<std::int64_t>(YearOfEra) + Era * 400 + (Month <= 2 ? 1 : 0);
}

struct TDigitPairs {
    char Text[200] = {};
    constexpr TDigitPairs() {
        for (int Value = 0; Value < 100; ++Value) {
            Text[2 * Value] = static_cast<char>('0' + Value / 10);
            Text[2 * Value + 1] = static_cast<char>('0' + Value % 10);
        }
    }
};
constexpr TDigitPairs KDigitPairs;

// Value below 100.
char* PutTwoDigits(char* Out, unsigned Value) {
    std::memcpy(Out, KDigitPairs.Text + 2 * Value, 2);
    return Out + 2;
}

// Day number of 31 December 9999, the last day with a four-digit year.
constexpr std::int64_t KLastFourDigitDay = 3652059;

// The date of a day of the years 1 to 9999 in 32-bit arithmetic alone
// (after Neri and Schneider's Euclidean affine calendar functions), for
// the dates nearly every document holds.
void FourDigitDate(std::uint32_t DayNumber, unsigned& Year, unsigned& Month, unsigned& Day) {
    // Days since 1 March of the year 0: a leap day then ends its year.
    const std::uint32_t Shifted = 4 * (DayNumber + 305) + 3;
    const std::uint32_t Century = Shifted / 146097;
    const std::uint32_t InCentury = Shifted % 146097 / 4;
    const std::uint64_t YearProduct = std::uint64_t(2939745) * (4 * InCentury + 3);
    const auto YearInCentury = static_cast<std::uint32_t>(YearProduct >> 32);
    const std::uint32_t DayOfYear = static_cast<std::uint32_t>(YearProduct) / 2939745 / 4;
    const std::uint32_t MonthDay = 2141 * DayOfYear + 197913;
    const bool NextYear = DayOfYear >= 306;
    Year = 100 * Century + YearInCentury + (NextYear ? 1 : 0);
    Month = (MonthDay >> 16) - (NextYear ? 12 : 0);
    Day = (MonthDay & 0xFFFF) / 2141 + 1;
}

// At least four digits, more when the year needs them.
char* PutYear(char* Out, std::uint64_t Year) {
    if (Year < 10000)
        return PutTwoDigits(PutTwoDigits(Out, static_cast<unsigned>(Year / 100)),
                            static_cast<unsigned>(Year % 100));
    char Digits[20];
    int Count = 0;
    do {
        Digits[Count++] = static_cast<char>('0' + Year % 10);
        Year /= 10;
    } while (Year != 0);
    while (Count < 4)
        Digits[Count++] = '0';
    while (Count > 0)
        *Out++ = Digits[--Count];
    return Out;
}

// The day number and the time of day of Value; raises where there are none.
void SplitValue(double Value, std::int64_t& DayNumber, unsigned& TimeOfDay) {
    std::uint64_t Milliseconds = 0;
    if (!CountMilliseconds(Value, Milliseconds))
        throw TKVError(KTextInvalidFloat);
    const auto WholeDays = static_cast<std::int64_t>(Milliseconds / KMillisecondsPerDay);
    TimeOfDay = static_cast<unsigned>(Milliseconds % KMillisecondsPerDay);
    DayNumber = std::signbit(Value) ? KDayOfValueZero - WholeDays : KDayOfValueZero + WholeDays;
}

char* PutDate(char* Out, std::int64_t DayNumber) {
    if (DayNumber >= 1 && DayNumber <= KLastFourDigitDay) {
        unsigned Year = 0;
        unsigned Month = 0;
        unsigned Day = 0;
        FourDigitDate(static_cast<std::uint32_t>(DayNumber), Year, Month, Day);
        char* Cursor = PutTwoDigits(Out, Year / 100);
        Cursor = PutTwoDigits(Cursor, Year % 100);
        Cursor = PutTwoDigits(Cursor, Month);
        return PutTwoDigits(Cursor, Day);
    }
    std::int64_t Year = 0;
    unsigned Month = 0;
    unsigned Day = 0;
    if (DayNumber >= 1)
        CivilFromDays(DayNumber - KDayOfUnixEpoch, Year, Month, Day);
    // Days before 1 January of year 1 have no date: year, month and day stay 0.
    char* Cursor = PutYear(Out, static_cast<std::uint64_t>(Year));
    Cursor = PutTwoDigits(Cursor, Month);
    return PutTwoDigits(Cursor, Day);
}

char* PutTime(char* Out, unsigned TimeOfDay) {
    const unsigned Seconds = TimeOfDay / 1000;
    const unsigned Hours = Seconds / 3600;
    const unsigned Minutes = Seconds / 60 - Hours * 60;
    char* Cursor = PutTwoDigits(Out, Hours);
    Cursor = PutTwoDigits(Cursor, Minutes);
    return PutTwoDigits(Cursor, Seconds - (Seconds / 60) * 60);
}

} // namespace

bool IsTimestampFormattable(double Value) {
    // Every value far enough below 2^32 days has a count: the exact test is
    // left for the rare value near the bound, and for NaN, which fails here.
    if (std::fabs(Value) < 4294967295.0)
        return true;
    std::uint64_t Milliseconds = 0;
    return CountMilliseconds(Value, Milliseconds);
}

std::size_t FormatTimestampTo(double Value, char* Out) {
    std::int64_t DayNumber = 0;
    unsigned TimeOfDay = 0;
    SplitValue(Value, DayNumber, TimeOfDay);
    char* Cursor = PutTime(PutDate(Out, DayNumber), TimeOfDay);
    return static_cast<std::size_t>(Cursor - Out);
}

std::size_t TTimestampWriter::Write(double Value, char* Out) {
    std::int64_t DayNumber = 0;
    unsigned TimeOfDay = 0;
    SplitValue(Value, DayNumber, TimeOfDay);
    if (!HasDate || DayNumber != DateDay) {
        DateLength = static_cast<std::size_t>(PutDate(Date, DayNumber) - Date);
        DateDay = DayNumber;
        HasDate = true;
    }
    // Out holds KMaxTimestampLength bytes: copying all of Date at once is
    // cheaper than copying exactly its length, and the time overwrites the rest.
    std::memcpy(Out, Date, sizeof Date);
    char* Cursor = PutTime(Out + DateLength, TimeOfDay);
    return static_cast<std::size_t>(Cursor - Out);
}

std::string FormatTimestamp(double Value) {
    char Text[KMaxTimestampLength];
    return std::string(Text, FormatTimestampTo(Value, Text));
}

} // namespace kvconv
