#pragma once

#include <QDateTime>
#include <QString>

// How a searched date range is fetched: by month when it spans more than a month (or a month
// and some days), by day when it spans days or exactly one month, by hour within one day.
class EnergyRange {
public:
    enum GroupBy { ByHour = 0, ByDay = 1, ByMonth = 2 };

    struct Request {
        int groupBy = ByHour;
        QString start;         // as sent: "yyyy-MM", "yyyy-MM-dd" or "yyyy-MM-dd HH"
        QString end;
        const char* unitLabelKey = "";  // the unit shown beside the statistics
        const char* unitWordKey = "";   // the word after the count of periods
    };

    EnergyRange() = delete;

    // The month and day parts of the calendar difference from start to end (years, months,
    // days and hours as a calendar counts them).
    static std::pair<int, int> monthsAndDays(const QDateTime& start, const QDateTime& end);
    static Request requestFor(const QDateTime& start, const QDateTime& end);
};
