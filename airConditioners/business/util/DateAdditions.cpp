/*
 * Splits a point in time into local calendar fields and a sub-second rest, then compares the
 * fields or changes them and joins both parts again. The tests compare fields of two dates, while
 * the arithmetic goes through localParts() and fromLocalParts(), so the fraction of a second
 * survives.
 */
#include "DateAdditions.h"

#include <ctime>

namespace {

constexpr int kDaysPerWeek = 7;
constexpr int kMonthsPerYear = 12;

struct Parts {
    std::tm tm{};
    std::chrono::system_clock::duration subSecond{};
};

Parts localParts(DateAdditions::TimePoint date)
{
    Parts parts;
    // floor() rounds down even before 1970, so the rest is never negative: -0.25 s becomes second
    // -1 and a rest of 0.75 s.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(date);
    parts.subSecond = date - seconds;
    const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
    localtime_r(&t, &parts.tm);
    return parts;
}

DateAdditions::TimePoint fromLocalParts(Parts parts)
{
    parts.tm.tm_isdst = -1;  // let the zone's rules decide for the new day
    const std::time_t t = std::mktime(&parts.tm);
    return std::chrono::system_clock::from_time_t(t) + parts.subSecond;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysIn(int yearSince1900, int month)
{
    static constexpr int kDays[kMonthsPerYear] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Months count from 0 here, so 1 is February.
    if (month == 1 && isLeapYear(yearSince1900 + 1900))
        return 29;
    return kDays[month];
}

// Week of the year with Sunday-first weeks, week 1 being the one that holds 1 January.
// Counted within the calendar year, so the last days of December never read as week 1.
int weekOfYear(const std::tm& tm)
{
    // Steps back from the date's weekday to that of 1 January; adding 7 keeps the result from
    // being negative. Wednesday 10 January has tm_wday 3 and tm_yday 9, so 3 - 2 gives 1, a
    // Monday, and the week is (9 + 1) / 7 + 1 = 2.
    const int weekdayOfFirstJanuary = ((tm.tm_wday - tm.tm_yday % kDaysPerWeek) + kDaysPerWeek) % kDaysPerWeek;
    return (tm.tm_yday + weekdayOfFirstJanuary) / kDaysPerWeek + 1;
}

}  // namespace

bool DateAdditions::dkw_isToday(TimePoint date, TimePoint now)
{
    const auto a = localParts(date).tm;
    const auto b = localParts(now).tm;
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday;
}

bool DateAdditions::dkw_isThisWeek(TimePoint date, TimePoint now)
{
    const auto a = localParts(date).tm;
    const auto b = localParts(now).tm;
    return a.tm_year == b.tm_year && weekOfYear(a) == weekOfYear(b);
}

bool DateAdditions::dkw_isThisMonth(TimePoint date, TimePoint now)
{
    const auto a = localParts(date).tm;
    const auto b = localParts(now).tm;
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon;
}

DateAdditions::TimePoint DateAdditions::dkw_dateByAddingDays(TimePoint date, int days)
{
    Parts parts = localParts(date);
    // May leave the month's range, or fall below 1; mktime() carries it over, so 32 January
    // becomes 1 February.
    parts.tm.tm_mday += days;
    return fromLocalParts(parts);
}

DateAdditions::TimePoint DateAdditions::dkw_dateByAddingWeeks(TimePoint date, int weeks)
{
    return dkw_dateByAddingDays(date, weeks * kDaysPerWeek);
}

DateAdditions::TimePoint DateAdditions::dkw_dateByAddingMonths(TimePoint date, int months)
{
    Parts parts = localParts(date);
    // Months counted from January 1900, so a step across a year's end needs no special case:
    // January 2024 less one month is 124 * 12 + 0 - 1 = 1487, which splits into year 123 and month
    // 11, December 2023.
    const long monthIndex = static_cast<long>(parts.tm.tm_year) * kMonthsPerYear + parts.tm.tm_mon + months;
    long year = monthIndex / kMonthsPerYear;
    long month = monthIndex % kMonthsPerYear;
    // Division truncates toward zero, so dates before 1900 need a correction: index -1 gives year
    // 0 and month -1, turned into year -1 and month 11, December 1899.
    if (month < 0) {
        month += kMonthsPerYear;
        --year;
    }
    parts.tm.tm_year = static_cast<int>(year);
    parts.tm.tm_mon = static_cast<int>(month);
    const int lastDay = daysIn(parts.tm.tm_year, parts.tm.tm_mon);
    // Clamped before mktime(), which would otherwise carry 31 February over into March.
    if (parts.tm.tm_mday > lastDay)
        parts.tm.tm_mday = lastDay;
    return fromLocalParts(parts);
}

int DateAdditions::dkw_daysOfMonth(TimePoint date)
{
    const auto tm = localParts(date).tm;
    return daysIn(tm.tm_year, tm.tm_mon);
}
