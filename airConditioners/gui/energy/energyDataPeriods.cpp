// The period arithmetic of the energy screens: request windows, titles, paging and arrow limits.
#include "energyData.h"

#include "EnergyStrings.h"
#include "WeekCalendar.h"

#include "util/Clock.h"

#include <mutex>

namespace {

// Date formats and title formats of the string tables.
constexpr const char* kDayFormat = "ENERGY_ONEDAY";
constexpr const char* kMonthFormat = "ENERGY_ONEMONTH";
constexpr const char* kThreeMonthFormat = "ENERGY_THREEMONTH";
constexpr const char* kYearFormat = "ENERGY_ONEYEAR";
constexpr const char* kWeekTitle = "formatStr1";
constexpr const char* kMonthTitle = "formatStr2";
constexpr const char* kThreeMonthTitle = "formatStr3";
constexpr const char* kYearTitle = "formatStr4";

constexpr qint64 kDaySeconds = 86400;
constexpr qint64 kSixDaysSeconds = 6 * kDaySeconds;
constexpr qint64 kWeekSeconds = 7 * kDaySeconds;
constexpr qint64 kTwelveDaysSeconds = 12 * kDaySeconds;

// The week anchors: the week the week view shows and the one it showed before the last step.
std::mutex g_anchorMutex;
// Both anchors are invalid until resetSearchStatus or a setter fills them, and stepping an invalid
// anchor leaves it invalid. Hold g_anchorMutex for every access.
QDateTime g_anchor;
QDateTime g_previousAnchor;

// An invalid moment gives an empty string, so a day title that could not be parsed leaves paging
// as an empty title.
QString formatted(const QDateTime& moment, const char* formatKey)
{
    return moment.isValid() ? moment.toString(energyText(formatKey)) : QString();
}

// Text that does not fit the format gives an invalid moment. Its day of year and month are 0,
// which match no real date in the arrow checks.
QDateTime parsed(const QString& text, const char* formatKey)
{
    return QDateTime::fromString(text, energyText(formatKey));
}

QString twoDigits(int number)
{
    return QString("%1").arg(number, 2, 10, QChar('0'));
}

// Character positions counted from 1, as the titles are laid out.
QString chars(const QString& text, int first, int last)
{
    // With "2024-05", positions 6 to 7 become mid(5, 2), which is "05". Positions past the end
    // give a shorter or empty text, and toInt() reads an empty one as 0.
    return text.mid(first - 1, last - first + 1);
}

// The two characters before the last one.
int beforeLast(const QString& text)
{
    // Fits titles that close with one character after a two-digit number: "2024/05." has 8
    // characters, so mid(5, 2) gives 5. Anything there that is no number gives 0.
    return text.mid(text.size() - 3, 2).toInt();
}

std::pair<QDateTime, QDateTime> anchors()
{
    std::lock_guard lock(g_anchorMutex);
    return {g_anchor, g_previousAnchor};
}

int weekOf(const QDateTime& moment)
{
    return moment.isValid() ? WeekCalendar::weekOfYear(moment.date()) : 0;
}

// Moves the week view one week; the previous anchor keeps where it was.
QDateTime stepWeek(qint64 seconds)
{
    // The previous anchor has to be taken before the shown one moves. The lock ends with this
    // call, so formatEnergyTitle can take the mutex again for its own read; a std::mutex must not
    // be locked twice by one thread.
    std::lock_guard lock(g_anchorMutex);
    g_previousAnchor = g_anchor;
    g_anchor = g_anchor.addSecs(seconds);
    return g_anchor;
}

// The separator that the month format puts between year and month (the first three-month
// title is built from a "yyyy-MM" text and must read back with the month format).
QString monthSeparator()
{
    return chars(formatted(energyData::now(), kMonthFormat), 5, 5);
}

}  // namespace

QDateTime energyData::now()
{
    const auto sinceEpoch = Clock::now().time_since_epoch();
    return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
}

// ---- Windows and titles

QStringList energyData::getEnergyTime(int kind)
{
    // The moment is read once, so day, month and year cannot come from two sides of midnight. A
    // week gives today's date alone, and an unknown kind gives two empty texts.
    const QDateTime today = now();
    const QString day = today.toString("yyyy-MM-dd");
    const QString month = today.toString("yyyy-MM");
    const QString year = today.toString("yyyy");
    switch (kind) {
    case Day:
        return {day + " 00", day + " 23"};
    case Week:
        return {day, ""};
    case Month:
        // Day 31 in every month: the service answers the days the month has.
        return {month + "-01", month + "-31"};
    // From April on the window is this month and the two before it: May gives "2024-03" to
    // "2024-05". January to March share one fixed window, so it does not reach into the year
    // before.
    case ThreeMonths:
        if (today.date().month() >= 4)
            return {preThreeMonth(month), month};
        return {year + "-01", year + "-03"};
    case Year:
        return {year + "-01", year + "-12"};
    default:
        return {"", ""};
    }
}

// Reads the numbers by position, whatever separators stand between them: year at 1 to 4, month at
// 6 to 7, day at 9 to 10, and the last of three months at 10 to 11.
QStringList energyData::getChangeTime(const QString& title, int kind)
{
    switch (kind) {
    case Day: {
        const QString day = chars(title, 1, 4) + "-" + chars(title, 6, 7) + "-" + chars(title, 9, 10);
        return {day + " 00", day + " 23"};
    }
    // The week title is not read. The window comes from the shown anchor, so the step has to be
    // made before this is asked.
    case Week:
        return {anchors().first.toString("yyyy-MM-dd"), ""};
    case Month: {
        const QString month = chars(title, 1, 4) + "-" + chars(title, 6, 7);
        return {month + "-01", month + "-31"};
    }
    case ThreeMonths: {
        const QString last = chars(title, 1, 4) + "-" + chars(title, 10, 11);
        return {preThreeMonth(last), last};
    }
    case Year:
        return {chars(title, 1, 4) + "-01", chars(title, 1, 4) + "-12"};
    default:
        return {"", ""};
    }
}

// Gives the month two before, the first of a window of three. January and February go back a year:
// "2024-01" gives "2023-11" and "2024-02" gives "2023-12". The result has a hyphen whatever
// separator came in.
QString energyData::preThreeMonth(const QString& yearMonth)
{
    const int year = chars(yearMonth, 1, 4).toInt();
    const int month = chars(yearMonth, 6, 7).toInt();
    if (month == 1)
        return QString::number(year - 1) + "-11";
    if (month == 2)
        return QString::number(year - 1) + "-12";
    return chars(yearMonth, 1, 4) + "-" + twoDigits(month - 2);
}

QStringList energyData::getEnergyShowTime(int kind)
{
    const QDateTime moment = now();
    switch (kind) {
    case Day:
        return {formatted(moment, kDayFormat), ""};
    case Week:
        return {formatEnergyTitle(Week, moment).value_or(QString()), ""};
    case Month:
        return {formatted(moment, kMonthFormat), ""};
    case ThreeMonths: {
        const QString current = formatted(moment, kThreeMonthFormat);
        // Same April rule as in getEnergyTime, so title and request window agree. In May the start
        // is "2024-03" with its hyphen exchanged for the month format's separator, and the end is
        // the last two characters of the current text.
        if (moment.date().month() >= 4) {
            QString first = preThreeMonth(current);
            first.replace(4, 1, monthSeparator());
            return {energyText("startTime2").arg(first), energyText("endTime2").arg(current.right(2))};
        }
        return {energyText("startTime1").arg(chars(current, 1, 4)), energyText("endTime1")};
    }
    case Year: {
        const QString year = formatted(moment, kYearFormat);
        return {year, energyText("decStr").arg(year)};
    }
    default:
        return {"", ""};
    }
}

// Only a week gets a title here. The previous anchor takes part in the numbering, so stepWeek has
// to run first, as it does in getLeftTimeStr and getRightTimeStr.
std::optional<QString> energyData::formatEnergyTitle(int kind, const QDateTime& date)
{
    if (kind != Week)
        return std::nullopt;
    const QDateTime start = WeekCalendar::startOfWeek(date);
    const QDateTime end = start.addSecs(kSixDaysSeconds);
    int week = weekOf(date);
    const int previousWeek = weekOf(anchors().second);
    // A week that began outside the current year and is numbered above the previous one takes the
    // number of its last day. If it starts on 30 December 2024 and now is in 2025, 5 January
    // decides.
    if (formatted(start, kYearFormat) != formatted(now(), kYearFormat) && week > previousWeek)
        week = weekOf(end);
    return energyText(kWeekTitle).arg(formatted(start, kDayFormat), formatted(end, kDayFormat), QString::number(week));
}

// Lists the three months of a title pair without leading zeros. Month 12 in the first part and
// "02" at the start of the second give 12, 1 and 2. Fewer than two parts give an empty list.
QStringList energyData::getThreeMonth(const QStringList& pair)
{
    if (pair.size() < 2)
        return {};
    const int first = chars(pair[0], 6, 7).toInt();
    const int last = chars(pair[1], 1, 2).toInt();
    return {QString::number(first), QString::number(first == 12 ? 1 : first + 1), QString::number(last)};
}

// ---- Paging

std::optional<QString> energyData::getLeftTimeStr(const QString& title, int kind)
{
    // A day goes through a real date and crosses months and years: 1 March 2024 gives 29 February.
    // A week moves the shared anchor, so a second call steps again. The other kinds only change
    // digits in the title.
    switch (kind) {
    case Day:
        return formatted(parsed(title, kDayFormat).addSecs(-kDaySeconds), kDayFormat);
    case Week:
        return formatEnergyTitle(Week, stepWeek(-kWeekSeconds));
    case Month:
        return OnMonthLeft(title);
    case ThreeMonths:
        return ThreeMonthLeft(title);
    case Year:
        return OneYearLeft(title);
    default:
        return std::nullopt;
    }
}

std::optional<QString> energyData::getRightTimeStr(const QString& title, int kind)
{
    switch (kind) {
    case Day:
        return formatted(parsed(title, kDayFormat).addSecs(kDaySeconds), kDayFormat);
    case Week:
        return formatEnergyTitle(Week, stepWeek(kWeekSeconds));
    case Month:
        return OnMonthRight(title);
    case ThreeMonths:
        return ThreeMonthRight(title);
    case Year:
        return OneYearRight(title);
    default:
        return std::nullopt;
    }
}

// Keeps the year and lowers only the month digits, so a January title has no valid month to its
// left; checkMonthTime with side 0 recognises it.
QString energyData::OnMonthLeft(const QString& title)
{
    return energyText(kMonthTitle).arg(chars(title, 1, 4), twoDigits(beforeLast(title) - 1));
}

QString energyData::OnMonthRight(const QString& title)
{
    return energyText(kMonthTitle).arg(chars(title, 1, 4), twoDigits(beforeLast(title) + 1));
}

// Moves both ends by one month, not by three: 03 to 05 becomes 02 to 04.
QString energyData::ThreeMonthLeft(const QString& title)
{
    return energyText(kThreeMonthTitle)
        .arg(chars(title, 1, 4), twoDigits(chars(title, 6, 7).toInt() - 1), twoDigits(beforeLast(title) - 1));
}

QString energyData::ThreeMonthRight(const QString& title)
{
    return energyText(kThreeMonthTitle)
        .arg(chars(title, 1, 4), twoDigits(chars(title, 6, 7).toInt() + 1), twoDigits(beforeLast(title) + 1));
}

QString energyData::OneYearLeft(const QString& title)
{
    return energyText(kYearTitle).arg(chars(title, 1, 4).toInt() - 1);
}

QString energyData::OneYearRight(const QString& title)
{
    return energyText(kYearTitle).arg(chars(title, 1, 4).toInt() + 1);
}

// Both anchors get the same moment, so the next week title does not count as a step forward in
// formatEnergyTitle.
void energyData::resetSearchStatus()
{
    const QDateTime moment = now();
    std::lock_guard lock(g_anchorMutex);
    g_anchor = moment;
    g_previousAnchor = moment;
}

void energyData::setDateForSearch(const QDateTime& date)
{
    std::lock_guard lock(g_anchorMutex);
    g_anchor = date;
}

void energyData::setOldDateForSearch(const QDateTime& date)
{
    std::lock_guard lock(g_anchorMutex);
    g_previousAnchor = date;
}

QDateTime energyData::dateForSearch()
{
    return anchors().first;
}

QDateTime energyData::oldDateForSearch()
{
    return anchors().second;
}

// ---- Arrows

bool energyData::leftTimeShow(const QString& title, int kind)
{
    // True means the title stands at its left limit: 1 January for a day, January for the month
    // kinds. A year has no left limit, and an unknown kind counts as being at it.
    switch (kind) {
    case Day:
        return parsed(title, kDayFormat).date().dayOfYear() == 1;
    case Week: {
        // Within one year the limit is week 1. Across New Year it is reached when the step went
        // back into the earlier year.
        const auto [anchor, previous] = anchors();
        if (anchor.toString("yyyy") == previous.toString("yyyy")) {
            if (weekOf(anchor) > weekOf(previous))
                return false;
            return weekOf(anchor) == 1;
        }
        return anchor.date().year() < previous.date().year();
    }
    case Month:
        return checkMonthTime(title, 0);
    case ThreeMonths:
        return checkThreeMonthTime(title, 0);
    case Year:
        return false;
    default:
        return true;
    }
}

bool energyData::rightTimeShow(const QString& title, int kind, int clickBtn)
{
    const QDateTime moment = now();
    switch (kind) {
    case Day:
        return parsed(title, kDayFormat).date().dayOfYear() == moment.date().dayOfYear();
    case Week: {
        const QDateTime anchor = anchors().first;
        // The week is at the right limit while now is not past its start plus six days. An older
        // week is at the limit only when isEndWeek answers 1.
        const QDateTime sunday = WeekCalendar::startOfWeek(anchor).addSecs(kSixDaysSeconds);
        if (moment <= sunday)
            return true;
        return isEndWeek(anchor, clickBtn) == 1;
    }
    case Month:
        return parsed(title, kMonthFormat).date().month() == moment.date().month();
    case ThreeMonths:
        if (moment.date().month() <= 3)
            return true;
        // Joins the year part and the last month into a text for the month format: "2024/03/-05/"
        // gives "2024/" and "05/", which reads as May 2024 if the format has that layout.
        return parsed(title.left(5) + title.right(3), kMonthFormat).date().month() == moment.date().month();
    case Year:
        return title == formatted(moment, kYearFormat);
    default:
        return true;
    }
}

bool energyData::checkMonthTime(const QString& title, int side)
{
    if (side == 0)
        return beforeLast(title) == 1;
    if (side == 1)
        return beforeLast(title) == 12;
    return true;
}

bool energyData::checkThreeMonthTime(const QString& title, int side)
{
    if (side == 0)
        return beforeLast(title) == 1 || chars(title, 6, 7).toInt() == 1;
    if (side == 1)
        return beforeLast(title) == 12;
    return true;
}

// Answers a number that rightTimeShow compares with 1, not a yes or no. With clickBt 0 it is the
// number of the next week; the 2 below just means "not 1", for a week that ends in the current
// year.
int energyData::isEndWeek(const QDateTime& date, int clickBt)
{
    const QDateTime start = WeekCalendar::startOfWeek(date);
    if (clickBt == 0)
        return weekOf(start.addSecs(kWeekSeconds));
    if (formatted(start.addSecs(kSixDaysSeconds), kYearFormat) == formatted(now(), kYearFormat))
        return 2;
    return weekOf(start.addSecs(kTwelveDaysSeconds));
}

// ---- Kept with the class

int energyData::getNewWeekDay()
{
    return now().date().dayOfWeek();
}

std::optional<QDateTime> energyData::changeTimeStyletoDate(int kind, const QString& title)
{
    switch (kind) {
    case Day:
        return parsed(title, kDayFormat).addSecs(-kDaySeconds);
    // Notes the shown week as the previous one and returns the week before it, but unlike stepWeek
    // leaves the shown anchor in place.
    case Week: {
        std::lock_guard lock(g_anchorMutex);
        g_previousAnchor = g_anchor;
        return g_anchor.addSecs(-kWeekSeconds);
    }
    case Month:
        return parsed(title, kMonthFormat);
    case ThreeMonths:
        // Rebuilds a one-month title from the year and the last month, because the month format
        // cannot read a title with two months.
        return parsed(energyText(kMonthTitle).arg(chars(title, 1, 4), twoDigits(beforeLast(title))), kMonthFormat);
    case Year:
        return parsed(title, kYearFormat);
    default:
        return std::nullopt;
    }
}

QString energyData::OneDayLeft(const QString& title)
{
    return chars(title, 1, 4) + energyText("year") + twoDigits(chars(title, 6, 7).toInt()) + energyText("month")
           + twoDigits(std::max(1, beforeLast(title) - 1)) + energyText("day");
}

QString energyData::OneDayRight(const QString& title)
{
    return chars(title, 1, 4) + energyText("year") + twoDigits(chars(title, 6, 7).toInt()) + energyText("month")
           + twoDigits(beforeLast(title) + 1) + energyText("day");
}

// The last day comes from getMonthDay, so side 1 is reached on 29 February in 2024 and on 28
// February in 2023.
bool energyData::checkDayTime(const QString& title, int side)
{
    const int day = beforeLast(title);
    if (side == 1)
        return day >= getMonthDay(chars(title, 1, 4).toInt(), chars(title, 6, 7).toInt());
    if (side == 0)
        return day < 2;
    return true;
}
