#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

struct Energy;

// One point of an energy chart (its value, its label and its place in the chart view), and, as
// class operations, the calendar arithmetic and scaling of the energy screens: the request
// window, title and paging of each period kind, the arrow limits, the chart slot of a reply
// item, the chart maximum, and the look-ups that read a point series under a finger.
//
// Titles carry their period at fixed character positions (year 1-4, month 6-7, ...), which the
// string tables' date and title formats keep; paging reads the numbers back from there. The only
// state is the pair of week anchors of the week view, written on the main thread.
class energyData {
public:
    // Period kinds (also the tags of the period buttons).
    enum Kind { Day = 1, Week = 2, Month = 3, ThreeMonths = 4, Year = 5 };

    // ---- The point record.
    QString energyValue;   // the value as decimal text ("0" for a slot without item)
    QString energyTime;    // the label: a slot number, or the reply item's date text
    double energyWide = 0;    // x in the chart view
    double energyHeight = 0;  // y in the chart view, downwards from its top

    using Series = std::vector<energyData>;

    // ---- Windows and titles. The current moment comes from the app's clock.
    // [start, end] of the current period's request.
    static QStringList getEnergyTime(int kind);
    // [start, end] of the request for the period a title shows.
    static QStringList getChangeTime(const QString& title, int kind);
    // [title, second text] of the current period.
    static QStringList getEnergyShowTime(int kind);
    // The week title of the week that holds the date; nothing for any kind but the week.
    static std::optional<QString> formatEnergyTitle(int kind, const QDateTime& date);
    // The three month numbers of the pair a three-month title is made of.
    static QStringList getThreeMonth(const QStringList& pair);
    // "yyyy-MM" of the month two months before a "yyyy-MM" text.
    static QString preThreeMonth(const QString& yearMonth);

    // ---- Paging (the week moves the week anchor). Nothing for no period.
    static std::optional<QString> getLeftTimeStr(const QString& title, int kind);
    static std::optional<QString> getRightTimeStr(const QString& title, int kind);
    static QString OnMonthLeft(const QString& title);
    static QString OnMonthRight(const QString& title);
    static QString ThreeMonthLeft(const QString& title);
    static QString ThreeMonthRight(const QString& title);
    static QString OneYearLeft(const QString& title);
    static QString OneYearRight(const QString& title);
    // A fresh week view at the current week.
    static void resetSearchStatus();
    static void setDateForSearch(const QDateTime& date);
    static void setOldDateForSearch(const QDateTime& date);
    static QDateTime dateForSearch();
    static QDateTime oldDateForSearch();

    // ---- Arrows: true when the arrow is to be hidden.
    static bool leftTimeShow(const QString& title, int kind);
    // clickBtn: 1 when the right arrow was the button just pressed.
    static bool rightTimeShow(const QString& title, int kind, int clickBtn);
    // side: 1 right, 0 left.
    static bool checkMonthTime(const QString& title, int side);
    static bool checkThreeMonthTime(const QString& title, int side);
    static int isEndWeek(const QDateTime& date, int clickBt);

    // ---- Slots and scaling.
    // The chart slot of a reply item's date text; a number outside the kind's slots when none.
    static int getValueFromDate(const QString& dateText, int kind);
    static int getMonthDay(int year, int month);
    static int SecondMonth(int year);
    // The greatest value (not below 0) rounded up to a whole number, then to a multiple of 4.
    static int getEnergyMost(const std::vector<Energy>& items);
    static double getEnergyMostdata(const std::vector<Energy>& items);
    static double getEnergyCountData(const std::vector<Energy>& items);
    // The points the charts draw for a kind; nothing for no period.
    static std::optional<Series> selectShowData(int kind, const Series& points);
    static Series getDayData(const Series& points);
    static Series getWeekData(const Series& points);
    static Series getOneMonthData(const Series& points);
    static Series getThreeMonthData(const Series& points);
    static Series getYearData(const Series& points);
    // [number of inner labels, points per label]; nothing below 8 points.
    static std::optional<std::pair<int, int>> getEnergyXPointInterval(const Series& points);

    // ---- Look-ups under a finger.
    // [x, y] texts of the last point above the chart's bottom (the first point when none is).
    static std::optional<std::pair<QString, QString>> touchLengthwidth(const QStringList& xs, const QStringList& ys,
                                                                      double viewHeight);
    static QString getHeightTime(double x, const Series& points);
    static double getHeightData(double x, const Series& points, int drawnPoints);
    static double getTwoHeightData(double first, double second, const Series& points);
    static int getPointIndex(int kind, double x);

    // ---- Kept with the class; no screen uses them.
    static int getNewWeekDay();
    static int getHoursFromDate(const QString& text);
    static std::optional<QDateTime> changeTimeStyletoDate(int kind, const QString& title);
    static QString OneDayLeft(const QString& title);
    static QString OneDayRight(const QString& title);
    static bool checkDayTime(const QString& title, int side);

    // The current moment as the energy screens see it (the app's clock, local time).
    static QDateTime now();
};
