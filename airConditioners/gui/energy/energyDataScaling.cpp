// Chart slots, chart maximum, the series the charts draw, and the look-ups under a finger.
#include "energyData.h"

#include "Energy.h"
#include "EnergyStrings.h"

#include "util/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr const char* kWeekdayKeys[] = {"Mon", "Tues", "Wedn", "Thur", "Fri", "Satu", "Sun"};
// An hour can be 0, so a missing slot needs -1. Weekdays count from 1 and leave 0 free for no
// match.
constexpr int kNoSlot = -1;
constexpr int kNoWeekday = 0;
// A chart scale beyond this is no electricity use of a home; it keeps the rounding in range.
constexpr double kLargestScale = 1e9;

QString itemFormat(int kind)
{
    switch (kind) {
    case energyData::Day:
        return "yyyy-MM-dd HH";
    case energyData::Week:
    case energyData::Month:
        return "yyyy-MM-dd";
    case energyData::ThreeMonths:
    case energyData::Year:
        return "yyyy-MM";
    default:
        return {};
    }
}

}  // namespace

// Gives the chart slot of an item: "2024-05-17 09" is hour 9 of a day, "2024-05-17" is day 17 of a
// month and "2024-05" is month 5. A week item is matched by its weekday name in the string table,
// Monday being 1.
int energyData::getValueFromDate(const QString& dateText, int kind)
{
    const QDateTime date = QDateTime::fromString(dateText, itemFormat(kind));
    switch (kind) {
    case Day:
        return date.isValid() ? date.time().hour() : kNoSlot;
    case Week:
        for (int i = 0; i < 7; ++i)
            if (dateText == energyText(kWeekdayKeys[i]))
                return i + 1;
        return kNoWeekday;
    case Month:
        return date.isValid() ? date.date().day() : kNoSlot;
    case ThreeMonths:
    case Year:
        return date.isValid() ? date.date().month() : kNoSlot;
    default:
        return kNoSlot;
    }
}

int energyData::SecondMonth(int year)
{
    return (year % 400 == 0 || (year % 4 == 0 && year % 100 != 0)) ? 29 : 28;
}

// A month outside 1 to 12, such as the 0 read from a title without digits, gets 30 days.
int energyData::getMonthDay(int year, int month)
{
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 2:
        return SecondMonth(year);
    default:
        return 30;
    }
}

double energyData::getEnergyMostdata(const std::vector<Energy>& items)
{
    double most = 0;
    for (const Energy& item : items)
        most = std::max(most, leadingNumber(item.SavedVal));
    return most;
}

// Rounds up to a whole number and then to a multiple of 4, so half and quarter of the scale are
// whole: 9.2 becomes 10 and then 12, while 8 stays. The cap comes before the cast, because a
// double too large for int has no defined conversion. No items give 0.
int energyData::getEnergyMost(const std::vector<Energy>& items)
{
    const double most = std::min(getEnergyMostdata(items), kLargestScale);
    int rounded = int(most);
    if (most > rounded)
        ++rounded;
    if (rounded % 4 != 0)
        rounded += 4 - rounded % 4;
    return rounded;
}

double energyData::getEnergyCountData(const std::vector<Energy>& items)
{
    double total = 0;
    for (const Energy& item : items)
        total += leadingNumber(item.SavedVal);
    return total;
}

std::optional<energyData::Series> energyData::selectShowData(int kind, const Series& points)
{
    switch (kind) {
    case Day:
        return getDayData(points);
    case Week:
        return getWeekData(points);
    case Month:
        return getOneMonthData(points);
    case ThreeMonths:
        return getThreeMonthData(points);
    case Year:
        return getYearData(points);
    default:
        return std::nullopt;
    }
}

energyData::Series energyData::getDayData(const Series& points) { return points; }
energyData::Series energyData::getWeekData(const Series& points) { return points; }
energyData::Series energyData::getThreeMonthData(const Series& points) { return points; }
energyData::Series energyData::getYearData(const Series& points) { return points; }

energyData::Series energyData::getOneMonthData(const Series& points)
{
    // The month's curve ends on a repeat of its last day.
    Series copy = points;
    if (!copy.empty())
        copy.push_back(copy.back());
    return copy;
}

// Tries five labels down to one and takes the first count whose step exceeds its rest. Eight
// points leave 6 to divide: five labels give step 1 and rest 1, four give 1 and 2, three give 2
// and 0, so the answer is three labels with step 2.
std::optional<std::pair<int, int>> energyData::getEnergyXPointInterval(const Series& points)
{
    const int count = int(points.size());
    if (count < 8)
        return std::nullopt;
    for (int labels = 5; labels >= 1; --labels) {
        const int step = (count - 2) / labels;
        const int rest = (count - 2) % labels;
        if (step > rest)
            return std::pair(labels, step);
    }
    return std::pair(0, 0);
}

// ---- Look-ups under a finger

std::optional<std::pair<QString, QString>> energyData::touchLengthwidth(const QStringList& xs, const QStringList& ys,
                                                                       double viewHeight)
{
    if (xs.isEmpty() || ys.isEmpty())
        return std::nullopt;
    Log::debug("=======height=%.3f", viewHeight);
    const int count = int(std::min(xs.size(), ys.size()));
    // Stays on the first point if none is more than 0.1 away from viewHeight; otherwise the last
    // such point wins.
    int last = 0;
    for (int i = 0; i < count; ++i) {
        const double y = ys[i].toDouble();
        Log::debug("=======dataHg=%.3f", y);
        if (std::abs(y - viewHeight) > 0.1)
            last = i;
    }
    return std::pair(xs[last], ys[last]);
}

QString energyData::getHeightTime(double x, const Series& points)
{
    if (points.empty())
        return {};
    // Needs the points in rising order of energyWide. A point exactly at x counts as left of the
    // finger.
    const auto next = std::find_if(points.begin(), points.end(), [x](const energyData& p) { return p.energyWide > x; });
    if (next == points.end())
        return points.back().energyTime;
    if (next == points.begin())
        return points.front().energyTime;
    // The point at or left of the finger, the next one only within half a point.
    return next->energyWide - x < 0.5 ? next->energyTime : std::prev(next)->energyTime;
}

double energyData::getHeightData(double x, const Series& points, int drawnPoints)
{
    // A lone point at 0 has nothing to its right, so the search below would answer 0 for it.
    if (drawnPoints == 1 && x == 0 && !points.empty())
        return leadingNumber(points.front().energyValue);
    if (points.empty())
        return 0;
    const auto next = std::find_if(points.begin(), points.end(), [x](const energyData& p) { return p.energyWide > x; });
    const long index = next - points.begin();
    if (next == points.end() || index >= drawnPoints)
        return 0;
    if (index == 0)
        return leadingNumber(points.front().energyValue);
    const energyData& left = points[index - 1];
    const double p = leadingNumber(left.energyValue);
    const double q = leadingNumber(next->energyValue);
    // Straight line between the neighbours: values 2 at 10 and 4 at 20 give 3 at 15. The divisor
    // is above 0, because left is not beyond x and next is.
    return p + (q - p) * (x - left.energyWide) / (next->energyWide - left.energyWide);
}

// Adds the values between two fingers, given in either order. With points at 0, 10, 20 and 30
// valued 1, 2, 3 and 4, fingers at 5 and 25 find indexes 1 and 3, and the sum is 2 + 3 = 5.
double energyData::getTwoHeightData(double first, double second, const Series& points)
{
    if (points.empty())
        return 0;
    const int last = int(points.size()) - 1;
    auto indexRightOf = [&](double x) {
        for (int i = 0; i <= last; ++i)
            if (points[i].energyWide > x)
                return i;
        return last;
    };
    const int a = indexRightOf(first);
    const int b = indexRightOf(second);
    const int lo = std::min(a, b);
    const int hi = std::max(a, b);
    double total = 0;
    for (int i = lo; i < hi; ++i)
        total += leadingNumber(points[i].energyValue);
    int lastWithValue = 0;
    for (int i = 0; i <= last; ++i)
        if (leadingNumber(points[i].energyValue) > 0.001)
            lastWithValue = i;
    // Both fingers are in one gap: the point at its left counts, but the gap after the last point
    // with a value gives 0.
    if (lo == hi) {
        if (hi < 1)
            total = leadingNumber(points.front().energyValue);
        else if (hi - 1 == lastWithValue)
            total = 0;
        else
            total = leadingNumber(points[hi - 1].energyValue);
    }
    // The search looks strictly to the right, so equality only occurs when it fell back to the
    // last point, which the loop above left out.
    if (points[hi].energyWide == second)
        total += leadingNumber(points[hi].energyValue);
    return total;
}

int energyData::getPointIndex(int kind, double x)
{
    static constexpr int kIntervals[] = {23, 6, 30, 2, 11};
    // The table relies on the kinds running from Day to Year in this order. For a day the spacing
    // is 398.5 / 23 = 17.33, so x = 100 is 5.77 and rounds to hour 6. Other kinds count from 1: in
    // a month the same x is 7.53, rounds to 8 and gives day 9.
    const int intervals = kind >= Day && kind <= Year ? kIntervals[kind - Day] : 0;
    const double q = intervals > 0 ? x / (398.5 / intervals) : 0;
    int index = int(q);
    if (q - index > 0.5)
        ++index;
    return kind == Day ? index : index + 1;
}

int energyData::getHoursFromDate(const QString& text)
{
    // Unreadable text gives 0, the same answer as midnight.
    const QDateTime date = QDateTime::fromString(text, "yyyy/MM/dd HH:mm");
    return date.isValid() ? date.time().hour() : 0;
}
