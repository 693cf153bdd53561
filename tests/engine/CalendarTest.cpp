// The one calendar: which days exist, the months' lengths and the weeks as
// German calendars number them, at the edges where calendars go wrong.
#include "kvconv/Calendar.h"

#include <gtest/gtest.h>

namespace {

using namespace kvconv;

TEST(Calendar, DaysThatExist) {
    struct Case {
        int year, month, day;
        bool exists;
    };
    const Case cases[] = {
        {2004, 2, 29, true},  {2003, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
        {2004, 4, 31, false}, {2004, 12, 31, true}, {2004, 13, 1, false}, {2004, 0, 1, false},
        {2004, 1, 0, false},  {2004, 1, 32, false}, {1, 1, 1, true},      {9999, 12, 31, true},
        {1582, 10, 10, true}, // proleptic: no days are missing in 1582
    };
    for (const Case& each : cases)
        EXPECT_EQ(isCalendarDay(each.year, each.month, each.day), each.exists)
            << each.year << "-" << each.month << "-" << each.day;
}

TEST(Calendar, MonthLengths) {
    const int lengths2003[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(daysInMonth(2003, month), lengths2003[month - 1]) << month;
    EXPECT_EQ(daysInMonth(2004, 2), 29);
    EXPECT_EQ(daysInMonth(1900, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
}

// Weeks at the turn of the year: a week belongs to the year of its Thursday.
TEST(Calendar, CalendarWeeks) {
    struct Case {
        int year, month, day, week;
    };
    const Case cases[] = {
        {2004, 1, 1, 1},   // a Thursday
        {2004, 3, 15, 12}, // a Monday
        {2004, 12, 31, 53}, {2005, 1, 2, 53},   {2005, 1, 3, 1},  {2008, 12, 29, 1},
        {2009, 12, 31, 53}, {2010, 1, 3, 53},   {2010, 1, 4, 1},  {2021, 1, 3, 53},
        {2021, 1, 4, 1},    {2026, 12, 31, 53}, {2027, 1, 1, 53}, {1, 1, 1, 1},
        {9999, 12, 31, 52},
    };
    for (const Case& each : cases)
        EXPECT_EQ(calendarWeek(each.year, each.month, each.day), each.week)
            << each.year << "-" << each.month << "-" << each.day;
}

} // namespace
