/*
 * Turns a BillingRules into what documents show: rounded times, amounts in cents, extra table
 * columns and a German sentence. Times, columns and text ask the same billingRounds and
 * billingCharges, so they agree on what applies. billedTime takes the rounded second from
 * billedSecond and rebuilds the calendar digits from it. Amounts stay integer cents until putCents
 * or euroText writes them.
 */
#include "document/Billing.h"

#include "document/Columns.h"

#include <charconv>
#include <iterator>
#include <limits>

namespace kvconv {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
using Rounding = BillingRules::Rounding;

// The quotient rounded toward negative infinity (a time before day 0 has no
// date and is never billed, but the arithmetic stays right for it).
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
    // Division truncates toward zero, so with a positive divisor only a negative value with a
    // remainder needs the step down: -1 / 86400 is 0, 0 exceeds -1, and the result is -1.
    const std::int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

} // namespace

bool billingRounds(const BillingRules& rules) {
    return rules.roundingMinutes > 0 && rules.rounding != Rounding::None;
}

std::int64_t billedSecond(const BillingRules& rules, std::int64_t second, bool isEnd) {
    // This also keeps a grid of 0 out of the divisions below.
    if (!billingRounds(rules))
        return second;
    const std::int64_t grid = std::int64_t(rules.roundingMinutes) * 60;
    const std::int64_t midnight = floorDivide(second, kSecondsPerDay) * kSecondsPerDay;
    const std::int64_t ofDay = second - midnight;
    // On a 15 minute grid 08:07 is second 29220 of the day, with 28800 (08:00) below and 29700
    // (08:15) above. On a grid point both are equal, so no mode moves it.
    const std::int64_t down = ofDay / grid * grid;
    const std::int64_t up = down == ofDay ? down : down + grid;
    bool roundUp = false;
    switch (rules.rounding) {
    case Rounding::BeginDownEndUp:
        roundUp = isEnd;
        break;
    case Rounding::Nearest: // a half rounds up, as people round by hand
        roundUp = ofDay - down >= up - ofDay;
        break;
    case Rounding::Up:
        roundUp = true;
        break;
    case Rounding::Down:
    case Rounding::None:
        break;
    }
    // A grid past the day's end stops at the next midnight.
    return midnight + (roundUp ? std::min(up, kSecondsPerDay) : down);
}

// Rounding can carry a time over midnight into another month or year, so the date digits are
// computed anew from the rounded second. A time without a date comes back unchanged.
ShownTime billedTime(const BillingRules& rules, const ShownTime& time, bool isEnd) {
    if (!time.hasDate || !billingRounds(rules))
        return time;
    ShownTime billed;
    billed.second = billedSecond(rules, time.second, isEnd);
    // The civil date of the day number (1 January of year 1 is day 1), by
    // eras of 400 years counted from 1 March of year 0.
    const std::int64_t dayNumber = floorDivide(billed.second, kSecondsPerDay);
    const std::int64_t ofDay = billed.second - dayNumber * kSecondsPerDay;
    const std::int64_t days = dayNumber + 305; // from 1 March of year 0
    const std::int64_t era = floorDivide(days, 146097);
    const std::int64_t dayOfEra = days - era * 146097;
    // Years here start on 1 March, which puts a leap day last. The corrections keep it in its own
    // year: day 1460, a 29 February, gives (1460 - 1) / 365 = 3, where plain division gives 4.
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // From March on, five months in a row take 153 days. Day number 1 has dayOfYear 306, so
    // shiftedMonth is 10, day 1 and month 1, and the year gains one.
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const std::int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    // The digits hold four for the year. An end on 31 December 9999 rounded up to midnight returns
    // here with only its second set.
    if (year < 1 || year > 9999)
        return billed;
    const std::int64_t fields[] = {year / 100,   year % 100,      month,     day,
                                   ofDay / 3600, ofDay / 60 % 60, ofDay % 60};
    for (std::size_t field = 0; field < std::size(fields); ++field) {
        billed.digits[2 * field] = static_cast<char>('0' + fields[field] / 10);
        billed.digits[2 * field + 1] = static_cast<char>('0' + fields[field] % 10);
    }
    billed.length = 14;
    billed.hasDate = true;
    return billed;
}

std::vector<FieldColumn<EntryField>> billedEntryColumns(const BillingRules& rules) {
    std::vector<FieldColumn<EntryField>> columns;
    if (billingRounds(rules)) {
        columns.push_back({"Beginn gerundet", EntryField::BilledStart});
        columns.push_back({"Ende gerundet", EntryField::BilledEnd});
        columns.push_back({"Dauer gerundet", EntryField::BilledDuration});
        columns.push_back({"Stunden gerundet", EntryField::BilledHours});
    }
    if (billingCharges(rules))
        columns.push_back({"Betrag (\xE2\x82\xAC)", EntryField::Amount});
    return columns;
}

std::int64_t billedCents(const BillingRules& rules, std::int64_t seconds) {
    if (!billingCharges(rules) || seconds == 0)
        return 0;
    const bool negative = seconds < 0;
    // The magnitude of INT64_MIN seconds does not fit: one second less is as good.
    const std::uint64_t magnitude =
        negative ? std::uint64_t(-(seconds + 1)) + 1 : static_cast<std::uint64_t>(seconds);
    const auto rate = static_cast<std::uint64_t>(rules.rateCents);
    constexpr std::uint64_t kMost = std::numeric_limits<std::int64_t>::max();
    // Whole hours and the seconds of the last one, so that no product needs more than 64 bits
    // for any rate up to kMost / 3600 cents.
    const std::uint64_t hours = magnitude / 3600;
    const std::uint64_t rest = magnitude % 3600;
    // Past these tests neither rest * rate nor hours * rate can overflow; hours > 0 guards the
    // division.
    if (rate > kMost / 3600 || (hours > 0 && rate > kMost / hours))
        return negative ? std::numeric_limits<std::int64_t>::min()
                        : static_cast<std::int64_t>(kMost);
    // Whole hours come to whole cents, so only the rest is rounded, and on the magnitude, so that
    // both signs mirror each other: 1800 seconds at 8555 cents are 4277.5 and give 4278, negated
    // -4278.
    const std::uint64_t restCents = (rest * rate + 1800) / 3600;
    const std::uint64_t cents = hours * rate;
    if (cents > kMost - restCents)
        return negative ? std::numeric_limits<std::int64_t>::min()
                        : static_cast<std::int64_t>(kMost);
    const auto total = static_cast<std::int64_t>(cents + restCents);
    return negative ? -total : total;
}

// Returns the end of the text and writes no terminator. The caller must provide 21 characters: a
// sign and the 20 offered to to_chars, of which the digits take at most 17 and leave three for the
// decimals.
char* putCents(char* out, std::int64_t cents, char decimalPoint) {
    const std::uint64_t magnitude =
        cents < 0 ? std::uint64_t(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
    if (cents < 0)
        *out++ = '-';
    out = std::to_chars(out, out + 20, magnitude / 100).ptr;
    *out++ = decimalPoint;
    *out++ = static_cast<char>('0' + magnitude % 100 / 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
    return out;
}

std::string euroText(std::int64_t cents) {
    const std::uint64_t magnitude =
        cents < 0 ? std::uint64_t(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
    const std::string euros = std::to_string(magnitude / 100);
    std::string text = cents < 0 ? "-" : "";
    for (std::size_t at = 0; at < euros.size(); ++at) {
        // A dot goes where the digits left form whole groups of three; at > 0 keeps 123 from
        // starting with one.
        if (at > 0 && (euros.size() - at) % 3 == 0)
            text += '.';
        text += euros[at];
    }
    text += ',';
    text += static_cast<char>('0' + magnitude % 100 / 10);
    text += static_cast<char>('0' + magnitude % 10);
    return text;
}

std::string billingText(const BillingRules& rules) {
    std::string text;
    if (billingRounds(rules)) {
        const std::string grid =
            rules.roundingMinutes == 1
                ? std::string("volle Minuten")
                : "volle " + std::to_string(rules.roundingMinutes) + " Minuten";
        switch (rules.rounding) {
        case Rounding::BeginDownEndUp:
            text = "Beginn auf " + grid + " abgerundet, Ende aufgerundet";
            break;
        case Rounding::Nearest:
            // The literal is split because the hex escape would otherwise take the following c as
            // another digit.
            text = "Beginn und Ende auf " + grid +
                   " gerundet (zum n\xC3\xA4"
                   "chstgelegenen Wert)";
            break;
        case Rounding::Down:
            text = "Beginn und Ende auf " + grid + " abgerundet";
            break;
        case Rounding::Up:
            text = "Beginn und Ende auf " + grid + " aufgerundet";
            break;
        case Rounding::None:
            break;
        }
        text += ", je Eintrag";
    }
    if (billingCharges(rules)) {
        if (!text.empty())
            text += "; ";
        text += "Stundensatz " + euroText(rules.rateCents) + " \xE2\x82\xAC";
    }
    return text;
}

} // namespace kvconv
