// The air-report charts' slots, y labels and plot pieces.
#include "ReportChartData.h"

#include <gtest/gtest.h>

namespace {

using Reading = ReportChartData::Reading;

QStringList numbers(std::initializer_list<int> values)
{
    QStringList out;
    for (int v : values)
        out << QString::number(v);
    return out;
}

TEST(ReportChartData, YLabelsInWholeSteps)
{
    struct Case {
        std::vector<float> values;
        QStringList labels;
    };
    // Each scale has six labels at equal whole steps. For 35 and 180 it starts at 32 and climbs by
    // 30 to 182, which encloses both values. No values give 0 to 5, and a negative least value
    // does not pull the start below 0: -3 and 2 give 0 to 10 in steps of 2.
    const Case cases[] = {
        {{24, 26}, numbers({22, 23, 24, 25, 26, 27})},
        {{35, 180}, numbers({32, 62, 92, 122, 152, 182})},
        {{45, 60}, numbers({42, 46, 50, 54, 58, 62})},
        {{21.5f, 22.0f}, numbers({19, 20, 21, 22, 23, 24})},
        {{}, numbers({0, 1, 2, 3, 4, 5})},
        {{-3, 2}, numbers({0, 2, 4, 6, 8, 10})},
    };
    for (const auto& c : cases) {
        const auto scale = ReportChartData::yLabelsForData(c.values);
        EXPECT_EQ(scale.labels, c.labels);
        // The numeric ends must equal the outer labels, since values are placed between start and
        // end while the user reads the labels.
        EXPECT_EQ(scale.start, c.labels.front().toFloat());
        EXPECT_EQ(scale.end, c.labels.back().toFloat());
    }
}

TEST(ReportChartData, SlotsOfDayWeekAndMonthReports)
{
    struct Case {
        const char* time;
        int kind;
        std::optional<int> slot;
    };
    // Kind 0 pairs the hours: "02" and "03" share slot 0, "24" is slot 11, and "00" and "26" fall
    // outside. Kind 1 takes weekday names counted from Monday, not dates. Kind 2 uses the number
    // itself as the slot, so "00" is 0 and "31" has none.
    const Case cases[] = {
        {"02", 0, 0},  {"24", 0, 11}, {"03", 0, 0},  {"00", 0, std::nullopt}, {"26", 0, std::nullopt},
        {"周三", 1, 2}, {"2015-06-03", 1, std::nullopt},
        {"01", 2, 1},  {"00", 2, 0},  {"31", 2, std::nullopt}, {"abc", 2, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportChartData::slotOfTime(std::string(c.time), c.kind), c.slot) << c.time;
    EXPECT_EQ(ReportChartData::slotOfTime(std::nullopt, 2), std::nullopt);
    EXPECT_EQ(ReportChartData::xLabels(0, 0).size(), 12);
    EXPECT_EQ(ReportChartData::xLabels(0, 0).back(), "24");
    EXPECT_EQ(ReportChartData::xLabels(1, 0).front(), QString::fromUtf8("周一"));
    EXPECT_EQ(ReportChartData::xLabels(2, 30).size(), 30);
    // A kind other than 0, 1 and 2 has no labels, whatever the day count.
    EXPECT_TRUE(ReportChartData::xLabels(3, 30).isEmpty());
}

TEST(ReportChartData, ChartOfASeries)
{
    // Day report: the later reading of a slot wins; a dropped reading still shapes the scale.
    const std::vector<Reading> readings{{"02", "24"}, {"04", "26"}, {"03", "25"}, {"00", "40"}, {"06", std::nullopt}};
    // The "00" reading has no slot, yet its 40 lifts the scale's top to 42, so the span is 20 and
    // not the 5 that 24 to 26 alone would give.
    const auto chart = ReportChartData::chartFor(readings, 0);
    ASSERT_EQ(chart.slotValues.size(), 12u);
    EXPECT_EQ(chart.scale.labels.front(), "22");
    EXPECT_EQ(chart.scale.labels.back(), "42");
    // Slot values are fractions of the scale: 25 from "03" replaces 24 from "02" and gives 3/20 =
    // 0.15.
    EXPECT_FLOAT_EQ(*chart.slotValues[0], (25 - 22) / 20.0f);
    EXPECT_FLOAT_EQ(*chart.slotValues[1], (26 - 22) / 20.0f);
    EXPECT_FALSE(chart.slotValues[2]);  // a point without a value is skipped
    EXPECT_TRUE(ReportChartData::chartFor(readings, 5).slotValues.empty());
}

TEST(ReportChartData, ReadingsOutsideAnyPhysicalRangeCountAsMissing)
{
    const std::string huge(86, '9');
    // The times fill slots 0 to 6 in order. The 86 digits and 1e300 exceed a float, while -40000
    // fits in one and must be dropped for its size.
    const std::vector<Reading> readings{{"02", "24"},  {"04", huge},      {"06", "-" + huge}, {"08", "1e300"},
                                        {"10", "26"}, {"12", "-40000"}, {"14", "inf"}};
    const auto chart = ReportChartData::chartFor(readings, 0);
    ASSERT_EQ(chart.slotValues.size(), 12u);
    // The scale spans the two real readings only, and never backwards.
    EXPECT_EQ(chart.scale.labels.front(), "22");
    EXPECT_EQ(chart.scale.labels.back(), "27");
    EXPECT_LT(chart.scale.start, chart.scale.end);
    EXPECT_FLOAT_EQ(*chart.slotValues[0], (24 - 22) / 5.0f);
    EXPECT_FLOAT_EQ(*chart.slotValues[4], (26 - 22) / 5.0f);
    for (std::size_t slot : {1u, 2u, 3u, 5u, 6u})
        EXPECT_FALSE(chart.slotValues[slot]) << slot;
    // Values handed straight to the labels are read the same.
    const auto scale = ReportChartData::yLabelsForData({3e38f, -3e38f, 24, 26});
    // 3e38 is still a finite float, so a check for infinity alone would let it stretch the scale.
    EXPECT_EQ(scale.labels, numbers({22, 23, 24, 25, 26, 27}));
}

TEST(ReportChartData, GapsBreakTheLine)
{
    const std::vector<ReportChartData::Slot> slotValues{0.0f, 1.0f, std::nullopt, 0.5f, std::nullopt, 0.25f, 0.5f};
    // Slots are 22 wide with points at their middles, so slot 3 lies at 3 * 22 + 11 = 77. With
    // height 140 and margin 20, y runs from 120 up to 20, and 0.5 lands at 70.
    const auto plot = ReportChartData::plotFor(slotValues, 140, 22, 20);
    ASSERT_EQ(plot.pieces.size(), 3u);
    EXPECT_EQ(plot.pieces[0], (std::vector<QPointF>{{11, 120}, {33, 20}}));  // 0 on the bottom line, 1 on the top
    EXPECT_EQ(plot.pieces[1], (std::vector<QPointF>{{77, 70}}));              // a lone value: only its dot shows
    EXPECT_EQ(plot.pieces[2].size(), 2u);
    // One dot for each slot with a value: seven slots less two gaps.
    EXPECT_EQ(plot.dots.size(), 5u);
}

}  // namespace
