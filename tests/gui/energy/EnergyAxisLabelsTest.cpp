// The time axis under a searched range's curve.
#include "EnergyAxisLabels.h"

#include <gtest/gtest.h>

namespace {

// Spreads the points evenly so the first stands at x 0 and the last at the full width. A single
// point has no gap to divide by, so it stays at 0.
energyData::Series series(const std::vector<QString>& periods, double width = 281)
{
    energyData::Series points;
    const int n = int(periods.size());
    for (int i = 0; i < n; ++i) {
        energyData p;
        p.energyTime = periods[std::size_t(i)];
        p.energyWide = n > 1 ? i * width / (n - 1) : 0;
        points.push_back(p);
    }
    return points;
}

// Hours count from 00, so 24 of them end at 23. The labels read one higher: "00" becomes "1" and
// "23" becomes "24".
std::vector<QString> hours(int count)
{
    std::vector<QString> out;
    for (int h = 0; h < count; ++h)
        out.push_back(QString("2015-06-04 %1").arg(h, 2, 10, QChar('0')));
    return out;
}

std::vector<QString> days(QDate first, int count)
{
    std::vector<QString> out;
    for (int i = 0; i < count; ++i)
        out.push_back(first.addDays(i).toString("yyyy-MM-dd"));
    return out;
}

// Reads only the first count texts, since entries past count can be filled too, as the five-hour
// case shows.
std::vector<QString> used(const EnergyAxisLabels::Layout& layout)
{
    return std::vector<QString>(layout.texts.begin(), layout.texts.begin() + layout.count);
}

TEST(EnergyAxisLabels, HoursOfADayAtEveryFourthPoint)
{
    const auto layout = EnergyAxisLabels::layout(series(hours(24)), 0, 281, 242);
    EXPECT_EQ(layout.count, 7);
    EXPECT_EQ(used(layout), (std::vector<QString>{"1", "5", "9", "13", "17", "21", "24"}));
    ASSERT_EQ(layout.labels.size(), 7u);
    // 24 points leave 23 gaps, and a label stands at every fourth point: 4 * 281 / 23 is about
    // 48.9.
    const double pitch = 4 * 281.0 / 23;
    EXPECT_EQ(layout.labels[0], QRectF(5, 220, 20, 20));
    EXPECT_DOUBLE_EQ(layout.labels[3].x(), 5 + 3 * pitch);
    // The last label belongs to point 23, only three points after the sixth; a full pitch would
    // put it at about 293, past the width.
    EXPECT_DOUBLE_EQ(layout.labels[6].x(), 5 + 281);
    ASSERT_EQ(layout.gridLines.size(), 6u);
    EXPECT_EQ(layout.gridLines[0], QRectF(5 + pitch + 9, 70, 2, 153));
    // Fewer hours: the seventh label still reads 24.
    EXPECT_EQ(EnergyAxisLabels::layout(series(hours(5)), 0, 281, 242).texts[6], "24");
}

TEST(EnergyAxisLabels, DaysAndMonths)
{
    auto layout = EnergyAxisLabels::layout(series(days(QDate(2015, 6, 1), 30)), 1, 281, 242);
    // Steps of five days would reach 31 next, so the last label takes the final day, 30.
    EXPECT_EQ(used(layout), (std::vector<QString>{"01", "06", "11", "16", "21", "26", "30"}));
    layout = EnergyAxisLabels::layout(series(days(QDate(2015, 6, 1), 8)), 1, 281, 242);
    EXPECT_EQ(used(layout), (std::vector<QString>{"01", "03", "05", "07", "08"}));
    // Seven points: one evenly spaced label per point.
    layout = EnergyAxisLabels::layout(series(days(QDate(2015, 6, 28), 7)), 1, 281, 242);
    EXPECT_EQ(used(layout), (std::vector<QString>{"28", "29", "30", "01", "02", "03", "04"}));
    EXPECT_DOUBLE_EQ(layout.labels[1].x(), 5 + 281.0 / 6);
    layout = EnergyAxisLabels::layout(series(days(QDate(2015, 6, 1), 3)), 1, 281, 242);
    EXPECT_EQ(layout.count, 3);
    EXPECT_EQ(layout.gridLines.size(), 2u);
    // Months from November read on across the year.
    layout = EnergyAxisLabels::layout(series({"2014-11", "2014-12", "2015-01", "2015-02"}), 2, 281, 242);
    // Months drop their leading zero, while days keep theirs.
    EXPECT_EQ(used(layout), (std::vector<QString>{"11", "12", "1", "2"}));
}

TEST(EnergyAxisLabels, OnePointHasOneLabelAndNoGrid)
{
    auto layout = EnergyAxisLabels::layout(series({"2015-06-04"}), 1, 281, 242);
    // The count stays 0 although one text and one label are filled, so the text is read directly;
    // used() would return nothing here.
    EXPECT_EQ(layout.count, 0);
    EXPECT_EQ(layout.texts[0], "04");
    ASSERT_EQ(layout.labels.size(), 1u);
    EXPECT_EQ(layout.labels[0], QRectF(6, 222, 20, 20));
    EXPECT_TRUE(layout.gridLines.empty());
    // A lone hour keeps its whole period text instead of being cut down to the hour.
    EXPECT_EQ(EnergyAxisLabels::layout(series({"2015-06-04 13"}), 0, 281, 242).texts[0], "2015-06-04 13");
    EXPECT_EQ(EnergyAxisLabels::layout({}, 0, 281, 242).labels.size(), 0u);
    EXPECT_EQ(EnergyAxisLabels::getShowDataPointNum(6), 6);
    EXPECT_EQ(EnergyAxisLabels::getShowDataPointNum(7), 6);
    EXPECT_EQ(EnergyAxisLabels::getShowDataPointNum(8), 13);
}

}  // namespace
