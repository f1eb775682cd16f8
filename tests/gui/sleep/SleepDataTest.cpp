// The 48 half-hour slots, the time window and both drawing rules.
#include "sleepData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = sleepData::Texts;

// Builds expected windows from the slot table, wrapping past midnight. slotsFrom("22:00", 17)
// starts at index 44, runs to 47, then continues from 0 to 12, which is 06:00. The first argument
// must be an exact slot text, since finding it is what ends the search.
Texts slotsFrom(const std::string& first, int count)
{
    const Texts all = sleepData::timePointAry();
    Texts out;
    int start = 0;
    while (all[static_cast<std::size_t>(start)] != first)
        ++start;
    for (int j = 0; j < count; ++j)
        out.push_back(all[static_cast<std::size_t>((start + j) % 48)]);
    return out;
}

TEST(SleepData, SlotTable)
{
    // The index is twice the hour, plus one for the half hour: 09:30 is 19 and 10:00 is 20. That
    // pair also covers the step from a padded hour to a two-digit one.
    const Texts slots = sleepData::timePointAry();
    ASSERT_EQ(slots.size(), 48u);
    EXPECT_EQ(slots[0], "00:00");
    EXPECT_EQ(slots[1], "00:30");
    EXPECT_EQ(slots[19], "09:30");
    EXPECT_EQ(slots[20], "10:00");
    EXPECT_EQ(slots[47], "23:30");
}

TEST(SleepData, Rotation)
{
    const Texts fromTen = sleepData::getAllTimePoint("22:00");
    ASSERT_EQ(fromTen.size(), 48u);
    EXPECT_EQ((Texts(fromTen.begin(), fromTen.begin() + 5)), (Texts{"22:00", "22:30", "23:00", "23:30", "00:00"}));
    // Rotation keeps all 48 slots, so the last is the one just before the start.
    EXPECT_EQ(fromTen.back(), "21:30");
    // A text that is no slot text starts at midnight.
    EXPECT_EQ(sleepData::getAllTimePoint("7:00"), sleepData::timePointAry());
    EXPECT_EQ(sleepData::getAllTimePoint(""), sleepData::timePointAry());
}

// Both ends are included, so 22:00 to 06:00 is sixteen half hours but 17 slots. An end that is no
// slot text, such as 06:15, never stops the walk and yields the whole day. 06:00 to 05:30 also
// gives 48, because its end is the last slot. A start of 7:00 isn't padded, so it falls back to
// midnight.
TEST(SleepData, TimeWindow)
{
    const struct {
        const char* start;
        const char* end;
        Texts expected;
    } cases[] = {
        {"22:00", "06:00", slotsFrom("22:00", 17)},
        {"06:00", "06:30", {"06:00", "06:30"}},
        {"06:00", "05:30", slotsFrom("06:00", 48)},
        {"22:00", "06:15", slotsFrom("22:00", 48)},
        {"7:00", "01:00", {"00:00", "00:30", "01:00"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sleepData::sleepTimeReloadAy(c.start, c.end), c.expected) << c.start << "-" << c.end;
}

// The end may be earlier on the clock, since the window wraps: 22:00 to 21:30 is valid. Equal
// times are refused, and so is an end that isn't a slot text.
TEST(SleepData, WindowCheck)
{
    const struct {
        const char* start;
        const char* end;
        bool expected;
    } cases[] = {
        {"22:00", "22:00", false},
        {"22:00", "21:30", true},
        {"22:00", "22:30", true},
        {"22:00", "06:00", true},
        {"22:00", "22:15", false},
        {"22:00", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sleepData::selectTimeCheck(c.start, c.end), c.expected) << c.start << "-" << c.end;
}

TEST(SleepData, FixedGrid)
{
    // Slot i sits at 5 + 40 * i, so the last is 5 + 40 * 47 = 1885. Coordinates are held as text
    // with six decimals, so they are compared as strings.
    const Texts widths = sleepData::sleepPointAllWidth();
    ASSERT_EQ(widths.size(), 48u);
    EXPECT_EQ(widths[0], "5.000000");
    EXPECT_EQ(widths[1], "45.000000");
    EXPECT_EQ(widths[47], "1885.000000");
}

TEST(SleepData, FullCurveHeight)
{
    // The scale runs from 30 at the top (0) to 16 at the bottom (full height): height * (30 - t) /
    // 14. For 25 that is 240 * 5 / 14 = 85.714287. Fractions are cut, so 25.9 is placed like 25.
    // Text without a number counts as 0 and lands at 514.285714, below the view.
    const struct {
        const char* temperature;
        float expected;
    } cases[] = {
        {"30", 0.0f}, {"16", 240.0f}, {"23", 120.0f}, {"25", 85.714287f}, {"25.9", 85.714287f}, {"abc", 514.285714f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(sleepData::changeAllPointToHeight(240.0f, c.temperature), c.expected) << c.temperature;
    EXPECT_EQ(sleepData::formatCoordinate(sleepData::changeAllPointToHeight(240.0f, "25")), "85.714287");
}

TEST(SleepData, NewCurveOnTheFixedGrid)
{
    const float height = 280.0f;
    // The width of 320 doesn't affect the positions, which follow the fixed grid of 40 per slot.
    // At this height a temperature of 25 lies at 280 * 5 / 14 = 100.
    const auto records = sleepData::newSleep(320.0f, height);
    ASSERT_EQ(records.size(), 48u);
    const Texts expectedTimes = slotsFrom("22:00", 48);
    const std::string y = sleepData::formatCoordinate(static_cast<float>(height * 5.0 / 14.0));
    EXPECT_EQ(y, "100.000000");
    for (std::size_t j = 0; j < records.size(); ++j) {
        SCOPED_TRACE(j);
        const auto& record = *records[j];
        EXPECT_EQ(record.timePoints(), expectedTimes[j]);
        EXPECT_EQ(record.timePointWide(), sleepData::formatCoordinate(5.0f + 40.0f * static_cast<float>(j)));
        // The first 17 slots, 22:00 to 06:00, get a point at 25. The rest keep their time and x
        // position but have no point, with empty texts for temperature and height, so code reading
        // them must check pointExist first.
        if (j < 17) {
            EXPECT_TRUE(record.pointExist());
            EXPECT_EQ(record.timePointData(), "25");
            EXPECT_EQ(record.timePointHeight(), y);
        } else {
            EXPECT_FALSE(record.pointExist());
            EXPECT_EQ(record.timePointData(), "");
            EXPECT_EQ(record.timePointHeight(), "");
        }
    }
    EXPECT_EQ(records[16]->timePoints(), "06:00");
    EXPECT_EQ(records[16]->timePointWide(), "645.000000");
    EXPECT_EQ(records[17]->timePointWide(), "685.000000");
}

TEST(SleepData, FullCurvePlacesPointsByPositionAndReadsBack)
{
    EXPECT_TRUE(sleepData::sleepAllDatachange({}, 100.0f, 100.0f).empty());
    // The later points' own times are not consulted: one point per slot from the first time.
    const std::vector<CurvePoint> points{{"23:30", "30"}, {"05:00", "16"}, {"00:30", "23"}};
    // Temperatures are assigned by position in the list: the 16 given for 05:00 lands on 00:00,
    // the slot after 23:30. With a height of 140 each degree is 10 units, so 16 lies at 140 and 23
    // at 70.
    const auto records = sleepData::sleepAllDatachange(points, 0.0f, 140.0f);
    ASSERT_EQ(records.size(), 48u);
    EXPECT_EQ(records[0]->timePoints(), "23:30");
    EXPECT_EQ(records[1]->timePoints(), "00:00");
    EXPECT_EQ(records[0]->timePointHeight(), "0.000000");
    EXPECT_EQ(records[1]->timePointHeight(), "140.000000");
    EXPECT_EQ(records[2]->timePointHeight(), "70.000000");
    // Only slots that hold a point are read back, so 48 records return three points, now carrying
    // the slot times instead of the original ones.
    EXPECT_EQ(sleepData::changeBackDic(records),
              (std::vector<CurvePoint>{{"23:30", "30"}, {"00:00", "16"}, {"00:30", "23"}}));
    // A dragged temperature written into a shared record comes back.
    records[1]->setTimePointData("18");
    EXPECT_EQ(sleepData::changeBackDic(records)[1], CurvePoint("00:00", "18"));
}

TEST(SleepData, SmallViewRule)
{
    // Here the scale comes from the curve itself, not from 16 to 30. The warmest value, 28, lies
    // at 0 and the coolest, 24, at the full 40, so 26 gives 40 * 2 / 4 = 20. The x step is the
    // width divided by the number of points, 200 / 4 = 50, so the last point stays one step short
    // of the right edge.
    const std::vector<CurvePoint> points{{"22:00", "24"}, {"22:30", "26"}, {"23:00", "25"}, {"23:30", "28"}};
    const auto records = sleepData::sleepDatachange(points, 200.0f, 40.0f);
    ASSERT_EQ(records.size(), 4u);
    const Texts xs{"0.000000", "50.000000", "100.000000", "150.000000"};
    const Texts ys{"40.000000", "20.000000", "30.000000", "0.000000"};
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i]->timePointWide(), xs[i]);
        EXPECT_EQ(records[i]->timePointHeight(), ys[i]);
        EXPECT_EQ(records[i]->timePoints(), points[i].pTime());
        EXPECT_EQ(records[i]->timePointData(), points[i].pVal());
        EXPECT_TRUE(records[i]->pointExist());
    }
    EXPECT_TRUE(sleepData::sleepDatachange({}, 200.0f, 40.0f).empty());
}

TEST(SleepData, FlatCurveLiesAtMidHeight)
{
    const std::vector<CurvePoint> flat{{"22:00", "25"}, {"22:30", "25"}, {"23:00", "25"}};
    // With equal temperatures the span between warmest and coolest is 0 and can't be divided by,
    // so the point goes to half the height. A single point is the same case.
    EXPECT_FLOAT_EQ(sleepData::getSleepHeightLeng(flat, 60.0f, 25.0f), 30.0f);
    const auto records = sleepData::sleepDatachange(flat, 90.0f, 60.0f);
    ASSERT_EQ(records.size(), 3u);
    for (const auto& record : records)
        EXPECT_EQ(record->timePointHeight(), "30.000000");
    const auto one = sleepData::sleepDatachange({{"22:00", "25"}}, 90.0f, 60.0f);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0]->timePointHeight(), "30.000000");
    EXPECT_EQ(one[0]->timePointWide(), "0.000000");
}

TEST(SleepData, NeedsTwoPoints)
{
    // The argument types are spelled out because checkBackData accepts both points and records,
    // and a bare braced list wouldn't say which is meant.
    EXPECT_FALSE(sleepData::checkBackData(std::vector<CurvePoint>{{"22:00", "25"}}));
    EXPECT_TRUE(sleepData::checkBackData(std::vector<CurvePoint>{{"22:00", "25"}, {"22:30", "25"}}));
    EXPECT_FALSE(sleepData::checkBackData(sleepData::Records{}));
}

}  // namespace
