/*
 * Computes weeks by plain date arithmetic, with each calculation starting from the Monday that
 * mondayOf finds.
 */
#include "WeekCalendar.h"

namespace {
constexpr int kDaysPerWeek = 7;
}

QDate WeekCalendar::mondayOf(const QDate& date)
{
    // A Monday stays as it is (1 - 1 = 0) and a Sunday goes back six days (1 - 7).
    return date.addDays(1 - date.dayOfWeek());
}

QDateTime WeekCalendar::startOfWeek(const QDateTime& moment)
{
    return mondayOf(moment.date()).startOfDay();
}

int WeekCalendar::weekOfYear(const QDate& date)
{
    const QDate monday = mondayOf(date);
    const QDate sunday = monday.addDays(kDaysPerWeek - 1);
    // The week that holds next year's 1 January is that year's first week.
    if (monday.year() == date.year() && sunday.year() != date.year())
        return 1;
    // If 1 January is a Wednesday, this is 30 December; 6 January lies 7 days later and so falls
    // in week 2.
    const QDate firstMonday = mondayOf(QDate(date.year(), 1, 1));
    return int(firstMonday.daysTo(monday) / kDaysPerWeek) + 1;
}
