// Billing rules applied to an entry's times: its start and end rounded to a
// grid of minutes, and the amount its duration comes to at an hourly rate.
// The timesheet shows the billed times; the other documents keep the exact
// ones, and the CSV and the spreadsheets add the billed ones in columns of
// their own where rules are given.
#pragma once

#include "document/StandardText.h"
#include "kvconv/DocumentFormats.h"

#include <cstdint>
#include <string>

namespace kvconv {

// Whether the rules move times at all: a grid of at least a minute and a mode.
bool billingRounds(const BillingRules& rules);
// Whether the rules name an hourly rate.
inline bool billingCharges(const BillingRules& rules) { return rules.rateCents >= 0; }

// A time as a whole second from the start of day number 0, rounded as the
// rules say for a start (`isEnd` false) or an end. The grid begins at the
// time's own midnight, so that a grid that does not divide a day still
// gives the same clock times every day; a time rounded up may land on the
// next midnight.
std::int64_t billedSecond(const BillingRules& rules, std::int64_t second, bool isEnd);

// A start or end as billedSecond rounds it, shown as the standard formats
// show a time (its digits and its second); one rounded past the year 9999
// has no date. A time without a date stays without one.
ShownTime billedTime(const BillingRules& rules, const ShownTime& time, bool isEnd);

// What `seconds` of work come to at the rules' rate, in cents, halves away
// from zero; saturated at the bounds of the type rather than overflowing.
std::int64_t billedCents(const BillingRules& rules, std::int64_t seconds);

// Cents as a plain decimal number of euros ("-1234.50" with '.'), written to
// `out` (kNumberLength bytes); returns the end.
char* putCents(char* out, std::int64_t cents, char decimalPoint);

// Cents as euros with a decimal comma and dots between thousands: "1.234,56".
std::string euroText(std::int64_t cents);

// The sentence a timesheet's head shows for the rules, in German; empty
// when they neither round nor charge.
std::string billingText(const BillingRules& rules);

} // namespace kvconv
