// The one calendar of the engine and its programs: the Gregorian calendar,
// proleptic (before 1582 too), as the timestamp text has it. Which days
// exist, how long a month is, and the week of the year as German calendars
// number it. The timestamp text (time/Timestamp.cpp) turns day numbers into
// dates with arithmetic of its own: for every day of a 64-bit count, also
// far beyond the years <chrono> holds, and for years 1 to 9999 in 32 bits.
#pragma once

namespace kvconv {

// Whether year, month and day name a day of the calendar; any year of
// -32767 to 32767, month 1 to 12.
bool isCalendarDay(int year, int month, int day);

// The days of a month (month 1 to 12).
int daysInMonth(int year, int month);

// The calendar week of ISO 8601, as German calendars number them: weeks
// begin on Monday, and week 1 is the week of the year's first Thursday. For
// a day of the calendar.
int calendarWeek(int year, int month, int day);

} // namespace kvconv
