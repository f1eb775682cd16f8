#pragma once

#include <QDate>
#include <QDateTime>

// The week rules of the energy periods, written out rather than taken from ISO week numbers:
// weeks run Monday to Sunday, and week 1 of a year is the week that holds 1 January (one day
// in the year is enough), so it may begin in December. A date of late December that shares its
// week with 1 January therefore lies in week 1 (of the next year).
class WeekCalendar {
public:
    WeekCalendar() = delete;

    // Monday 00:00 (local time) of the week that holds the moment.
    static QDateTime startOfWeek(const QDateTime& moment);
    static QDate mondayOf(const QDate& date);
    static int weekOfYear(const QDate& date);
    // Monday 1 .. Sunday 7.
    static int weekday(const QDate& date) { return date.dayOfWeek(); }
};
