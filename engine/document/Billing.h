// Billing rules applied to an entry's times: its start and end rounded to a
// grid of minutes, and the amount its duration comes to at an hourly rate.
// The timesheet shows the billed times; the other documents keep the exact
// ones.
#pragma once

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

// What `seconds` of work come to at the rules' rate, in cents, halves away
// from zero; saturated at the bounds of the type rather than overflowing.
std::int64_t billedCents(const BillingRules& rules, std::int64_t seconds);

// Cents as euros with a decimal comma and dots between thousands: "1.234,56".
std::string euroText(std::int64_t cents);

// The sentence a timesheet's head shows for the rules, in German; empty
// when they neither round nor charge.
std::string billingText(const BillingRules& rules);

} // namespace kvconv
