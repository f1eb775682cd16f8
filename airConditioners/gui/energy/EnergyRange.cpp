/*
 * Measures the calendar distance between two moments and turns it into the grouping, the period
 * texts and the string keys of a request.
 */
#include "EnergyRange.h"

std::pair<int, int> EnergyRange::monthsAndDays(const QDateTime& start, const QDateTime& end)
{
    int months = (end.date().year() - start.date().year()) * 12 + end.date().month() - start.date().month();
    // The month numbers ignore day and time, so a month not yet complete is taken back, and days
    // likewise below. From 15 January 10:00 to 15 March 09:00 in a common year this gives 1 month
    // and 27 days.
    while (months > 0 && start.addMonths(months) > end)
        --months;
    const QDateTime afterMonths = start.addMonths(months);
    qint64 days = afterMonths.date().daysTo(end.date());
    while (days > 0 && afterMonths.addDays(days) > end)
        --days;
    return {months % 12, int(std::max<qint64>(days, 0))};
}

EnergyRange::Request EnergyRange::requestFor(const QDateTime& start, const QDateTime& end)
{
    const auto [months, days] = monthsAndDays(start, end);
    const int span = end.date().month() - start.date().month() == 1 ? 1 : months;
    Request request;
    if (span > 1 || (span == 1 && days > 0)) {
        request = {ByMonth, start.toString("yyyy-MM"), end.toString("yyyy-MM"), "month", "month"};
    } else if ((span == 1 && days == 0) || (span == 0 && (days > 0 || end.date().day() - start.date().day() == 1))) {
        // Two neighbouring dates also count as days when less than 24 hours lie between them.
        request = {ByDay, start.toString("yyyy-MM-dd"), end.toString("yyyy-MM-dd"), "day", "day2"};
    } else {
        const QString day = start.toString("yyyy-MM-dd");
        request = {ByHour, day + " 00", day + " 23", "hour", "hour"};
    }
    return request;
}
