#pragma once

#include <chrono>

// Calendar tests and arithmetic on points in time, in the local time zone's Gregorian
// calendar. "now" defaults to the current time and is a parameter for tests.
class DateAdditions {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static bool dkw_isToday(TimePoint date, TimePoint now = std::chrono::system_clock::now());
    // Same week of the year (weeks start on Sunday, week 1 holds 1 January) and same year.
    static bool dkw_isThisWeek(TimePoint date, TimePoint now = std::chrono::system_clock::now());
    static bool dkw_isThisMonth(TimePoint date, TimePoint now = std::chrono::system_clock::now());

    // Calendar arithmetic: the wall-clock time stays, a month step clamps to the month's end.
    static TimePoint dkw_dateByAddingDays(TimePoint date, int days);
    static TimePoint dkw_dateByAddingWeeks(TimePoint date, int weeks);
    static TimePoint dkw_dateByAddingMonths(TimePoint date, int months);
    static int dkw_daysOfMonth(TimePoint date);
};
