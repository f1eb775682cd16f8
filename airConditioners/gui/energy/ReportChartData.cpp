/*
 * Turns the time and value texts of an air report into slots, labels and points, keeping no state
 * between calls. chartFor reads the values, has yLabelsForData choose a scale around them, and
 * then puts each value into the slot that slotOfTime names, as a share of that scale. plotFor
 * takes those shares, not raw readings, and turns them into line pieces and dots in view
 * coordinates.
 */
#include "ReportChartData.h"

#include "EnergyStrings.h"

#include <QString>

#include <algorithm>
#include <iterator>
#include <cctype>
#include <cmath>

namespace {
constexpr int kDaySlots = 12;
constexpr int kWeekSlots = 7;
// A month report has 31 slots whatever the month, while xLabels writes only as many labels as the
// month has days.
constexpr int kMonthSlots = 31;
constexpr int kLabelCount = 6;

// No indoor temperature, humidity or fine-dust index lies outside this; a reading that does
// is no reading, and counts as missing.
constexpr double kLowestReading = -50;
constexpr double kHighestReading = 1000;

bool isPhysical(double value)
{
    // Besides dropping nonsense, the limits keep the later casts to long long in range, since
    // converting an infinite or huge number to an integer is undefined.
    return std::isfinite(value) && value >= kLowestReading && value <= kHighestReading;
}

// The value of a reading, when it is one.
std::optional<double> readingValue(const ReportChartData::Reading& reading)
{
    if (!reading.second)
        return std::nullopt;
    // A text that does not begin with a number ("inf", "n/a") holds none.
    const std::string& text = *reading.second;
    const std::size_t first = text.find_first_not_of(" \t");
    // The cast to unsigned char is needed because isdigit is undefined for negative values, which
    // the bytes of UTF-8 text can be where char is signed.
    if (first == std::string::npos || !(std::isdigit(static_cast<unsigned char>(text[first])) || text[first] == '-' ||
                                        text[first] == '+' || text[first] == '.'))
        return std::nullopt;
    const double value = leadingNumber(text);
    return isPhysical(value) ? std::optional<double>(value) : std::nullopt;
}
}  // namespace

std::optional<int> ReportChartData::slotCount(int reportKind)
{
    switch (reportKind) {
    case DayReport:
        return kDaySlots;
    case WeekReport:
        return kWeekSlots;
    case MonthReport:
        return kMonthSlots;
    default:
        return std::nullopt;
    }
}

std::optional<int> ReportChartData::slotOfTime(const std::optional<std::string>& time, int reportKind)
{
    if (!time)
        return std::nullopt;
    if (reportKind == WeekReport) {
        // The text must equal a weekday name exactly; "周一" gives slot 0 and "周日" slot 6.
        for (int i = 0; i < kWeekSlots; ++i)
            if (*time == kWeekdayNames[i])
                return i;
        return std::nullopt;
    }
    // A time that is no number names no slot.
    const std::size_t first = time->find_first_not_of(" \t");
    if (first == std::string::npos
        || !(std::isdigit(static_cast<unsigned char>((*time)[first])) || (*time)[first] == '-' || (*time)[first] == '+'))
        return std::nullopt;
    const long long hour = leadingInteger(*time);
    // Two hours share a slot through the integer division: 2 and 3 give slot 0, 24 and 25 give
    // slot 11. Hours 0 and 1 would give -1, so the range starts at 2.
    if (reportKind == DayReport && hour >= 2 && hour <= 25)
        return int(hour / 2 - 1);
    // The number is itself the slot, counted from 0, so 30 is the last of the 31.
    if (reportKind == MonthReport && hour >= 0 && hour <= 30)
        return int(hour);
    return std::nullopt;
}

QStringList ReportChartData::xLabels(int reportKind, int daysInMonth)
{
    QStringList labels;
    switch (reportKind) {
    case DayReport:
        for (int hour = 2; hour <= 24; hour += 2)
            labels << QString::number(hour);
        break;
    case WeekReport:
        for (const char* name : kWeekdayNames)
            labels << QString::fromUtf8(name);
        break;
    case MonthReport:
        for (int day = 1; day <= daysInMonth; ++day)
            labels << QString::number(day);
        break;
    default:
        break;
    }
    return labels;
}

ReportChartData::Scale ReportChartData::yLabelsForData(const std::vector<float>& values)
{
    std::vector<float> readings;
    std::copy_if(values.begin(), values.end(), std::back_inserter(readings), [](float value) { return isPhysical(value); });
    float least = 0;
    float most = 0;
    // With no usable reading both extremes stay 0, which leads to the labels 0 to 5; min_element
    // of an empty range must not be dereferenced.
    if (!readings.empty()) {
        least = *std::min_element(readings.begin(), readings.end());
        most = *std::max_element(readings.begin(), readings.end());
    }
    // Readings from 20.5 to 26.2 give low 19 and high 28. The 9 between them over five steps is
    // 1.8, rounded up to a step of 2. Half of the five steps below the middle 23.5 is 18.5,
    // rounded down to 18, so the labels run 18, 20, 22, 24, 26, 28.
    const long long low = (long long)std::floor(least) - 1;
    const long long high = (long long)std::ceil(most) + 1;
    const double steps = std::ceil(double(high - low) / (kLabelCount - 1));
    const long long step = steps > 1 ? (long long)steps : 1;
    const float middle = float(double(high + low) / 2);
    long long start = (long long)std::floor(middle - 2.5 * double(step));
    if (start <= 0)
        start = 0;
    Scale scale;
    for (int i = 0; i < kLabelCount; ++i)
        scale.labels << QString::number(start + i * step);
    scale.start = float(start);
    scale.end = float(start + (kLabelCount - 1) * step);
    return scale;
}

ReportChartData::Chart ReportChartData::chartFor(const std::vector<Reading>& readings, int reportKind)
{
    // The scale needs all values before any share can be computed, hence two passes over the
    // readings.
    std::vector<float> values;
    for (const Reading& reading : readings)
        if (const auto value = readingValue(reading))
            values.push_back(float(*value));
    Chart chart;
    chart.scale = yLabelsForData(values);
    const auto count = slotCount(reportKind);
    if (!count)
        return chart;
    chart.slotValues.assign(std::size_t(*count), std::nullopt);
    // The span is five steps of at least 1, so the division below never meets zero. On a scale
    // from 18 to 28 a reading of 23 becomes 0.5.
    const float span = chart.scale.end - chart.scale.start;
    for (const Reading& reading : readings) {
        const auto value = readingValue(reading);
        if (!value)
            continue;
        if (const auto slot = slotOfTime(reading.first, reportKind))
            chart.slotValues[std::size_t(*slot)] = float((*value - chart.scale.start) / span);
    }
    return chart;
}

ReportChartData::Plot ReportChartData::plotFor(const std::vector<Slot>& slotValues, double height, double labelWidth,
                                               double labelHeight)
{
    Plot plot;
    // Tells whether the last piece may still grow. Two values, a gap and one value give a piece of
    // two points, a piece of one point, and three dots.
    bool open = false;
    for (std::size_t i = 0; i < slotValues.size(); ++i) {
        if (!slotValues[i]) {
            open = false;
            continue;
        }
        // Points sit in the middle of their slot, and a label height stays free above and below.
        // With height 200 and label height 20, a share of 0.25 lies at 20 + 160 * 0.75 = 140.
        const QPointF point((double(i) + 0.5) * labelWidth, labelHeight + (height - 2 * labelHeight) * (1 - *slotValues[i]));
        if (!open)
            plot.pieces.emplace_back();
        plot.pieces.back().push_back(point);
        plot.dots.push_back(point);
        open = true;
    }
    return plot;
}
