// The timestamp text over every 8-byte value a source file can hold.
#include "FuzzSupport.h"

#include "ByteOrder.h"
#include "KVError.h"
#include "Timestamp.h"

#include <cmath>

using namespace kvconv;
using namespace kvconv::fuzz;

namespace {

unsigned TwoDigits(std::string_view Text, std::size_t At) {
    return static_cast<unsigned>((Text[At] - '0') * 10 + (Text[At + 1] - '0'));
}

// The text of a formattable value: the year takes at least four digits, the
// five other fields two each, and each field lies in its range.
void CheckText(double Value, const std::string& Text) {
    Require(Text.size() >= 14 && Text.size() <= KMaxTimestampLength, "text length");
    for (const char Digit : Text)
        Require(Digit >= '0' && Digit <= '9', "digits only");
    const std::string_view Year = std::string_view(Text).substr(0, Text.size() - 10);
    const std::string_view Tail = std::string_view(Text).substr(Text.size() - 10);
    const unsigned Month = TwoDigits(Tail, 0);
    const unsigned Day = TwoDigits(Tail, 2);
    if (Year == "0000") {
        Require(Month == 0 && Day == 0, "days before year 1 have no date");
    } else {
        Require(Month >= 1 && Month <= 12, "a real month");
        const std::uint64_t YearNumber = std::stoull(std::string(Year));
        const bool Leap = YearNumber % 4 == 0 && (YearNumber % 100 != 0 || YearNumber % 400 == 0);
        constexpr unsigned KDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        Require(Day >= 1 && Day <= KDaysInMonth[Month - 1] + (Month == 2 && Leap ? 1 : 0),
                "a day the month has");
    }
    Require(TwoDigits(Tail, 4) < 24 && TwoDigits(Tail, 6) < 60 && TwoDigits(Tail, 8) < 60,
            "a real time of day");
    Require(Text.size() == 14 || Text[0] != '0', "a long year has no leading zero");

    char Direct[KMaxTimestampLength];
    const std::size_t Length = FormatTimestampTo(Value, Direct);
    Require(std::string_view(Direct, Length) == Text, "both forms give the same text");

    // The time of day comes from the magnitude, so a value and its negative share it.
    const std::string Negated = FormatTimestamp(-Value);
    Require(Negated.substr(Negated.size() - 6) == Text.substr(Text.size() - 6),
            "a value and its negative share the time of day");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size < 8)
        return 0;
    const double Value = DecodeDouble(Data);
    if (!IsTimestampFormattable(Value)) {
        bool Raised = false;
        try {
            FormatTimestamp(Value);
        } catch (const TKVError& Error) {
            Raised = std::string_view(Error.what()) == KTextInvalidFloat;
        }
        Require(Raised, "a value without a text raises the arithmetic error");
        Require(!std::isfinite(Value) || std::fabs(Value) >= 4294967295.0,
                "only values from 2^32 days on, or not finite, have no text");
        return 0;
    }
    Require(std::fabs(Value) < 4294967296.0, "values from 2^32 days on have no text");
    CheckText(Value, FormatTimestamp(Value));
    return 0;
}
