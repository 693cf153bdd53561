/*
 * Answers questions about Gregorian dates with the chrono calendar types: whether a day exists,
 * how long a month is, and which Monday-based week a day falls in.
 */
#include "kvconv/Calendar.h"

#include <chrono>

namespace kvconv {

namespace {

std::chrono::year_month_day calendarDay(int year, int month, int day) {
    return {std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
            std::chrono::day(static_cast<unsigned>(day))};
}

} // namespace

bool isCalendarDay(int year, int month, int day) {
    // The ranges are tested first because chrono's month and day hold small unsigned values, which
    // a large or negative number would not survive; ok() then rejects days such as 30 February.
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && calendarDay(year, month, day).ok();
}

int daysInMonth(int year, int month) {
    const std::chrono::year_month_day_last last{
        std::chrono::year(year),
        std::chrono::month_day_last(std::chrono::month(static_cast<unsigned>(month)))};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

int calendarWeek(int year, int month, int day) {
    using namespace std::chrono;
    const sys_days date{calendarDay(year, month, day)};
    // The week's Thursday decides the year the week belongs to.
    const sys_days thursday = date - (weekday(date) - Monday) + days(3);
    const year_month_day ofThursday{thursday};
    const sys_days firstOfThatYear{ofThursday.year() / January / 1};
    // For Friday 1 January 2021 the Thursday is 31 December 2020, 365 days after 1 January 2020:
    // 365 / 7 + 1 gives week 53.
    return static_cast<int>((thursday - firstOfThatYear).count() / 7 + 1);
}

} // namespace kvconv
