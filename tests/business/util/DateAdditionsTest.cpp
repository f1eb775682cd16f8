/*
 * Checks calendar arithmetic on system_clock time points as local time sees it: adding months,
 * days and weeks, month lengths, and whether a date shares the day, week or month of a given now.
 * The fixture fixes the zone before each test and local() turns wall clock fields into time
 * points, so expected values are built the same way as inputs. Cases sit on edges such as month
 * ends, leap years, daylight saving changes and the turn of the year.
 */
#include "util/DateAdditions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace std::chrono_literals;

namespace {

// A zone with daylight saving time, written as a POSIX rule so no zone database is needed.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

class DateAdditionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mktime and the other local time functions take the zone from TZ. tzset makes the C
        // library read the changed value, here and again in TearDown.
        setenv("TZ", kBerlin, 1);
        tzset();
    }
    void TearDown() override
    {
        unsetenv("TZ");
        tzset();
    }

    static DateAdditions::TimePoint local(int year, int month, int day, int hour = 12, int minute = 0)
    {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        // -1 leaves it to mktime to find out whether daylight saving applies; a fixed 0 would
        // shift summer times by an hour.
        tm.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&tm));
    }
};

}  // namespace

TEST_F(DateAdditionsTest, AddingMonthsClampsToTheMonthsLastDay)
{
    struct Case {
        DateAdditions::TimePoint from;
        int months;
        DateAdditions::TimePoint expected;
    };
    // The day is cut to the target month's length: 31 January plus 1 gives 29 February in 2024 and
    // 28 in 2023. Months carry into the year both ways, so January 2024 minus 13 is December 2022.
    const Case cases[] = {
        {local(2023, 1, 31), 1, local(2023, 2, 28)},
        {local(2024, 1, 31), 1, local(2024, 2, 29)},
        {local(2024, 3, 31), -1, local(2024, 2, 29)},
        {local(2024, 5, 31), 1, local(2024, 6, 30)},
        {local(2024, 11, 15), 3, local(2025, 2, 15)},
        {local(2024, 1, 15), -13, local(2022, 12, 15)},
        {local(2024, 8, 31), 0, local(2024, 8, 31)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateAdditions::dkw_dateByAddingMonths(c.from, c.months), c.expected);
    }
}

TEST_F(DateAdditionsTest, AddingDaysAndWeeksKeepsTheWallClockAcrossDaylightSaving)
{
    // 31 March 2024 has 23 hours in this zone.
    EXPECT_EQ(DateAdditions::dkw_dateByAddingDays(local(2024, 3, 30, 12), 1), local(2024, 3, 31, 12));
    EXPECT_EQ(local(2024, 3, 31, 12) - local(2024, 3, 30, 12), 23h);
    EXPECT_EQ(DateAdditions::dkw_dateByAddingDays(local(2024, 1, 1, 8, 30), -1), local(2023, 12, 31, 8, 30));
    // 27 October 2024 is the day the zone leaves daylight saving, so this week lasts 169 hours
    // while the clock still shows 9.
    EXPECT_EQ(DateAdditions::dkw_dateByAddingWeeks(local(2024, 10, 20, 9), 1), local(2024, 10, 27, 9));
    EXPECT_EQ(DateAdditions::dkw_dateByAddingWeeks(local(2024, 3, 3), -2), local(2024, 2, 18));
    // Sub-second parts are kept.
    const auto withMillis = local(2024, 6, 1) + 250ms;
    EXPECT_EQ(DateAdditions::dkw_dateByAddingDays(withMillis, 1), local(2024, 6, 2) + 250ms);
}

TEST_F(DateAdditionsTest, DaysOfMonth)
{
    EXPECT_EQ(DateAdditions::dkw_daysOfMonth(local(2024, 2, 10)), 29);
    EXPECT_EQ(DateAdditions::dkw_daysOfMonth(local(2023, 2, 10)), 28);
    // 1900 divides by 100 but not by 400 and is no leap year; 2000 divides by 400 and is one.
    EXPECT_EQ(DateAdditions::dkw_daysOfMonth(local(1900, 2, 10)), 28);
    EXPECT_EQ(DateAdditions::dkw_daysOfMonth(local(2000, 2, 10)), 29);
    EXPECT_EQ(DateAdditions::dkw_daysOfMonth(local(2024, 4, 30)), 30);
    EXPECT_EQ(DateAdditions::dkw_daysOfMonth(local(2024, 12, 1)), 31);
}

TEST_F(DateAdditionsTest, TodayWeekAndMonthAgainstNow)
{
    const auto now = local(2024, 5, 15, 10);  // a Wednesday
    struct Case {
        DateAdditions::TimePoint date;
        bool today;
        bool week;
        bool month;
    };
    const Case cases[] = {
        {local(2024, 5, 15, 0, 0), true, true, true},
        {local(2024, 5, 15, 23, 59), true, true, true},
        {local(2024, 5, 12, 0, 0), false, true, true},    // Sunday starts the week
        {local(2024, 5, 18, 23, 59), false, true, true},  // Saturday ends it
        {local(2024, 5, 11, 23, 59), false, false, true},
        {local(2024, 5, 19, 0, 0), false, false, true},
        {local(2024, 6, 15), false, false, false},
        {local(2023, 5, 15), false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateAdditions::dkw_isToday(c.date, now), c.today);
        EXPECT_EQ(DateAdditions::dkw_isThisWeek(c.date, now), c.week);
        EXPECT_EQ(DateAdditions::dkw_isThisMonth(c.date, now), c.month);
    }
}

// In ISO numbering both 2 January and 31 December 2024 fall in a week 1, so matching week number
// and calendar year alone would take them for the same week.
TEST_F(DateAdditionsTest, WeeksAreSplitAtTheCalendarYear)
{
    // 31 December 2024 (a Tuesday) and 1 January 2025 (Wednesday) share a Sunday-first
    // week, but belong to different calendar years.
    EXPECT_FALSE(DateAdditions::dkw_isThisWeek(local(2024, 12, 31), local(2025, 1, 1)));
    EXPECT_TRUE(DateAdditions::dkw_isThisWeek(local(2024, 12, 29), local(2024, 12, 31)));
    // The first and the last days of one year are never the same week.
    EXPECT_FALSE(DateAdditions::dkw_isThisWeek(local(2024, 1, 2), local(2024, 12, 31)));
}

TEST_F(DateAdditionsTest, DefaultNowIsTheCurrentTime)
{
    const auto now = std::chrono::system_clock::now();
    EXPECT_TRUE(DateAdditions::dkw_isToday(now));
    EXPECT_TRUE(DateAdditions::dkw_isThisMonth(now));
    EXPECT_FALSE(DateAdditions::dkw_isToday(DateAdditions::dkw_dateByAddingDays(now, 1)));
}
