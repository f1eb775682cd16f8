// Chart slots, the chart maximum and total, the series the charts draw, the label spacing and
// the look-ups that read a point series under one or two fingers.
#include "Energy.h"
#include "EnergyTestClock.h"
#include "energyData.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace energytest;

// Builds a chart point from its horizontal place, its value as text and its label, the three
// fields these tests use.
energyData point(double x, const char* value, const char* label = "")
{
    energyData p;
    p.energyWide = x;
    p.energyValue = value;
    p.energyTime = label;
    return p;
}

// Date and time are fillers, as the maximum and the total read the values alone.
std::vector<Energy> items(std::initializer_list<const char*> values)
{
    std::vector<Energy> out;
    for (const char* value : values)
        out.push_back({"2015-06-01", value, ""});
    return out;
}

TEST(EnergyScaling, SlotOfAReplyItem)
{
    TestEnvironment::reset();
    useLanguage("zh-Hans");
    struct Case {
        const char* text;
        int kind;
        int slot;
    };
    // The slot is the hour for a day, the day number for a month, the month number for three
    // months and a year, and the weekday from Monday 1 to Sunday 7. An hour that is no number and
    // an unknown kind both give -1.
    const Case cases[] = {
        {"2015-06-04 13", energyData::Day, 13},      {"2015-06-04 00", energyData::Day, 0},
        {"2015-06-04", energyData::Month, 4},        {"2015-02-28", energyData::Month, 28},
        {"2015-06", energyData::ThreeMonths, 6},     {"2015-12", energyData::Year, 12},
        {"周三", energyData::Week, 3},               {"周日", energyData::Week, 7},
        {"2015-06-04 xx", energyData::Day, -1},      {"2015-06", 8, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(energyData::getValueFromDate(QString::fromUtf8(c.text), c.kind), c.slot) << c.text;
    // A weekday of another language falls on no slot.
    const int english = energyData::getValueFromDate("Wed", energyData::Week);
    // Checks no exact number, just that the result lies outside the seven slots, so a caller must
    // check the range before using it.
    EXPECT_TRUE(english < 1 || english > 7);
    useLanguage("en");
    EXPECT_EQ(energyData::getValueFromDate("Wed", energyData::Week), 3);
}

TEST(EnergyScaling, MonthLengths)
{
    // The century rule is covered by 2000, a leap year since 400 divides it, and 1900, which is
    // none. The month is not checked: 13 and 0 both give 30.
    const int cases[][3] = {{2000, 2, 29}, {2012, 2, 29}, {1900, 2, 28}, {2013, 2, 28}, {2015, 4, 30},
                            {2015, 12, 31}, {2015, 1, 31}, {2015, 13, 30}, {2015, 0, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(energyData::getMonthDay(c[0], c[1]), c[2]) << c[0] << "-" << c[1];
}

TEST(EnergyScaling, ChartMaximumIsAWholeMultipleOfFourAndTheTotalCountsEveryNumber)
{
    struct Case {
        std::vector<Energy> items;
        int most;
        double total;
    };
    // The maximum is the smallest multiple of four not below the largest value: 12.0 stays 12,
    // 12.5 and 8.01 go up to 16 and 12. A negative value does not raise it but still counts in the
    // total, -3 + 1 = -2. Texts such as nan, inf and 0x10 count as 0, so they cannot spoil the
    // sum.
    const Case cases[] = {
        {items({}), 0, 0},
        {items({"0.3", "2.0"}), 4, 2.3},
        {items({"12.0"}), 12, 12},
        {items({"12.5"}), 16, 12.5},
        {items({"8.01"}), 12, 8.01},
        {items({"5"}), 8, 5},
        {items({"-3", "1"}), 4, -2},
        {items({"abc", "5"}), 8, 5},   // a value that is no number counts as 0
        {items({"nan", "inf", "0x10"}), 0, 0},
        {items({"0", "0"}), 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(energyData::getEnergyMost(c.items), c.most);
        EXPECT_DOUBLE_EQ(energyData::getEnergyCountData(c.items), c.total);
    }
}

TEST(EnergyScaling, SeriesToDrawAndLabelSpacing)
{
    energyData::Series month;
    for (int i = 0; i < 30; ++i)
        month.push_back(point(i * 10, QByteArray::number(i).constData(), QByteArray::number(i + 1).constData()));
    // A month series gets its last point once more at the end, so 30 points become 31 with the
    // last two at the same place; the other kinds come back with their 30.
    const auto drawn = energyData::selectShowData(energyData::Month, month);
    ASSERT_TRUE(drawn);
    ASSERT_EQ(drawn->size(), 31u);
    EXPECT_EQ(drawn->at(30).energyTime, drawn->at(29).energyTime);
    EXPECT_EQ(drawn->at(30).energyWide, drawn->at(29).energyWide);
    for (int kind : {energyData::Day, energyData::Week, energyData::ThreeMonths, energyData::Year})
        EXPECT_EQ(energyData::selectShowData(kind, month)->size(), 30u) << kind;
    EXPECT_EQ(energyData::selectShowData(0, month), std::nullopt);

    // Below 8 points there is no spacing. In the other rows the second number is one less than the
    // count, divided by the first and rounded down: 7 / 3 = 2, 23 / 5 = 4, 24 / 5 = 4, 29 / 5 = 5.
    const std::pair<int, std::optional<std::pair<int, int>>> spacing[] = {
        {7, std::nullopt}, {8, std::pair(3, 2)}, {25, std::pair(5, 4)}, {24, std::pair(5, 4)}, {30, std::pair(5, 5)}};
    for (const auto& [count, expected] : spacing)
        EXPECT_EQ(energyData::getEnergyXPointInterval(energyData::Series(std::size_t(count))), expected) << count;
}

TEST(EnergyLookups, LastPointWithAValue)
{
    // Heights count down from the top, so a point whose height text equals the full height of 100
    // has the value 0.
    const double h = 100;
    // All values 0: the first point.
    EXPECT_EQ(energyData::touchLengthwidth({"0", "10", "20"}, {"100", "100", "100"}, h),
              std::pair(QString("0"), QString("100")));
    // The last three are 0: the fourth from the end.
    EXPECT_EQ(energyData::touchLengthwidth({"0", "10", "20", "30", "40", "50"}, {"50", "40", "60", "100", "100", "100"}, h),
              std::pair(QString("20"), QString("60")));
    // No horizontal places means no point, even though a height is given.
    EXPECT_EQ(energyData::touchLengthwidth({}, {"1"}, h), std::nullopt);
}

TEST(EnergyLookups, LabelAndValueUnderOneFinger)
{
    const energyData::Series series{point(0, "2", "a"), point(10, "4", "b"), point(20, "6", "c")};
    // A label takes over just before its point and not halfway between two: 9.4 still reads a, 9.6
    // already reads b. Left of the first point and right of the last, the nearest end's label is
    // given.
    const std::pair<double, const char*> labels[] = {{9.6, "b"}, {9.4, "a"}, {25, "c"}, {0, "a"}, {-3, "a"}, {10, "b"}};
    for (const auto& [x, label] : labels)
        EXPECT_EQ(energyData::getHeightTime(x, series), label) << x;

    const energyData::Series two{point(0, "2"), point(10, "4")};
    // Between two points the value is interpolated: halfway from 2 to 4 is 3. The last argument is
    // how many points are drawn so far; with one drawn, the same place lies beyond the curve and
    // gives 0.
    EXPECT_DOUBLE_EQ(energyData::getHeightData(5, two, 2), 3);
    EXPECT_DOUBLE_EQ(energyData::getHeightData(5, two, 1), 0);   // right of the drawn curve
    EXPECT_DOUBLE_EQ(energyData::getHeightData(0, two, 1), 2);
    EXPECT_DOUBLE_EQ(energyData::getHeightData(15, two, 2), 0);
    EXPECT_DOUBLE_EQ(energyData::getHeightData(5, {point(0, "4"), point(10, "2")}, 2), 3);  // falling alike
    EXPECT_DOUBLE_EQ(energyData::getHeightData(5, {}, 2), 0);
}

TEST(EnergyLookups, TotalBetweenTwoFingers)
{
    // With the fingers in order, the points right of the first and up to the second are added. For
    // 5 and 25 these are the points at 10 and 20, 2 + 3 = 5.
    const energyData::Series series{point(0, "1"), point(10, "2"), point(20, "3"), point(30, "4")};
    struct Case {
        double first;
        double second;
        double total;
    };
    const Case cases[] = {
        {5, 25, 5},    // 2 + 3
        {25, 5, 5},    // either order
        {10, 30, 7},   // the point under the second finger counts, the one under the first does not
        {15, 15, 2},   // between the same two points: the point left of them
        {-5, -5, 1},   // left of the first point
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(energyData::getTwoHeightData(c.first, c.second, series), c.total) << c.first << " " << c.second;
    const energyData::Series withZeroEnd{point(0, "1"), point(10, "2"), point(20, "3"), point(30, "4"), point(40, "0")};
    // In the series without the closing zero, two fingers between the same points read the point
    // to their left; here that would be 4, but the zero that follows ends the data, so the total
    // is 0.
    EXPECT_DOUBLE_EQ(energyData::getTwoHeightData(35, 35, withZeroEnd), 0);  // past the last point with a value
    EXPECT_DOUBLE_EQ(energyData::getTwoHeightData(1, 2, {}), 0);
}

}  // namespace
