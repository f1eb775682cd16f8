// The period arithmetic of the energy screens at fixed moments: request windows, titles,
// paging and arrow limits over year ends, February and the week across New Year.
#include "EnergyTestClock.h"
#include "energyData.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace energytest;

// Fixes the language because the titles compared below are Chinese, and lets the clock go after
// each test so that a moment set by fixNow does not carry over into the next one.
class EnergyPeriods : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestEnvironment::reset();
        useLanguage("zh-Hans");
    }
    void TearDown() override { releaseNow(); }
};

// The literals hold Chinese characters, so they are decoded as UTF-8.
QString q(const char* text)
{
    return QString::fromUtf8(text);
}

struct WindowCase {
    QDate now;
    int kind;
    // Start and end as they are sent to the service.
    QStringList window;
};

TEST_F(EnergyPeriods, RequestWindowOfTheCurrentPeriod)
{
    // A week has a single date and an empty end. Three months run from two months before the
    // current one, so 1 April gives February to April; in January and February, where that would
    // reach into the previous year, the window is January to March instead. Kinds 0 and 6, outside
    // the known ones, still give a list of two strings, both empty.
    const WindowCase cases[] = {
        {QDate(2015, 6, 4), energyData::Day, {"2015-06-04 00", "2015-06-04 23"}},
        {QDate(2015, 6, 4), energyData::Week, {"2015-06-04", ""}},
        {QDate(2015, 6, 4), energyData::Month, {"2015-06-01", "2015-06-31"}},  // day 31 in every month
        {QDate(2015, 2, 10), energyData::Month, {"2015-02-01", "2015-02-31"}},
        {QDate(2015, 6, 4), energyData::ThreeMonths, {"2015-04", "2015-06"}},
        {QDate(2015, 4, 1), energyData::ThreeMonths, {"2015-02", "2015-04"}},
        {QDate(2015, 3, 31), energyData::ThreeMonths, {"2015-01", "2015-03"}},
        {QDate(2015, 1, 1), energyData::ThreeMonths, {"2015-01", "2015-03"}},
        {QDate(2015, 12, 31), energyData::ThreeMonths, {"2015-10", "2015-12"}},
        {QDate(2015, 12, 31), energyData::Year, {"2015-01", "2015-12"}},
        {QDate(2015, 6, 4), 0, {"", ""}},
        {QDate(2015, 6, 4), 6, {"", ""}},
    };
    for (const auto& c : cases) {
        fixNow(c.now.year(), c.now.month(), c.now.day());
        EXPECT_EQ(energyData::getEnergyTime(c.kind), c.window) << c.now.toString().toStdString() << " kind " << c.kind;
    }
}

TEST_F(EnergyPeriods, TwoMonthsBeforeAMonth)
{
    // January and February have to borrow from the year: 2015-01 leads to 2014-11 and 2015-02 to
    // 2014-12. The month keeps two digits, as in 2015-09.
    const std::pair<const char*, const char*> cases[] = {
        {"2015-01", "2014-11"}, {"2015-02", "2014-12"}, {"2015-12", "2015-10"}, {"2015-03", "2015-01"}, {"2015-11", "2015-09"}};
    for (const auto& [month, earlier] : cases)
        EXPECT_EQ(energyData::preThreeMonth(month), earlier) << month;
}

struct TitleCase {
    QDate now;
    int kind;
    const char* title;
    // The closing month of a three-month window or the whole-year text of a year; empty for a day
    // and a month.
    const char* second;
};

TEST_F(EnergyPeriods, TitlesOfTheCurrentPeriodKeepTheirLayout)
{
    // The three-month rows follow the request windows: May shows March to May, while February
    // shows January to March. The week is left to a test of its own, since its title also depends
    // on the search date.
    const TitleCase cases[] = {
        {QDate(2015, 6, 4), energyData::Day, "2015年06月04日", ""},
        {QDate(2015, 6, 4), energyData::Month, "2015年06月", ""},
        {QDate(2015, 6, 4), energyData::ThreeMonths, "2015年04月", "06月"},
        {QDate(2015, 5, 20), energyData::ThreeMonths, "2015年03月", "05月"},
        {QDate(2015, 2, 10), energyData::ThreeMonths, "2015年01月", "03月"},
        {QDate(2015, 6, 4), energyData::Year, "2015年", "2015年全年"},
        {QDate(2015, 6, 4), 9, "", ""},
    };
    for (const auto& c : cases) {
        fixNow(c.now.year(), c.now.month(), c.now.day());
        const QStringList titles = energyData::getEnergyShowTime(c.kind);
        // Must be an ASSERT: indexing a shorter list below would be invalid.
        ASSERT_EQ(titles.size(), 2);
        EXPECT_EQ(titles[0], q(c.title)) << c.kind;
        EXPECT_EQ(titles[1], q(c.second)) << c.kind;
    }
    // The three-month title reads back: year 1-4, months 6-7 and 10-11.
    fixNow(2015, 6, 4);
    const QStringList pair = energyData::getEnergyShowTime(energyData::ThreeMonths);
    // The two parts joined by a hyphen are the form that getChangeTime and the paging functions
    // take for three months.
    const QString shown = pair[0] + "-" + pair[1];
    EXPECT_EQ(shown, q("2015年04月-06月"));
    EXPECT_EQ(energyData::getChangeTime(shown, energyData::ThreeMonths), (QStringList{"2015-04", "2015-06"}));
    EXPECT_EQ(energyData::getThreeMonth(pair), (QStringList{"4", "5", "6"}));
    // The months in between are counted on through December: from 11 come 12 and then 1. The
    // numbers lose their leading zero.
    EXPECT_EQ(energyData::getThreeMonth({q("2015年11月"), q("01月")}), (QStringList{"11", "12", "1"}));
}

TEST_F(EnergyPeriods, WeekTitlesCountWeeksFromTheOneHoldingTheFirstOfJanuary)
{
    fixNow(2015, 6, 4);  // a Thursday in week 23
    // The week functions work from a search date kept between calls. Resetting it after fixNow
    // starts it from the fixed moment and not from whatever an earlier test left.
    energyData::resetSearchStatus();
    // Week 1 begins on Monday 29 December 2014. From there to 1 June are 154 days, 22 full weeks,
    // so the week of 1 June is number 23.
    EXPECT_EQ(energyData::getEnergyShowTime(energyData::Week)[0], q("2015年06月01日-2015年06月07日 第23周"));
    EXPECT_EQ(energyData::formatEnergyTitle(energyData::Day, energyData::now()), std::nullopt);

    // Monday 29 December to Sunday 4 January: week 1, seen from January.
    fixNow(2015, 1, 2);
    energyData::resetSearchStatus();
    EXPECT_EQ(energyData::getEnergyShowTime(energyData::Week)[0], q("2014年12月29日-2015年01月04日 第1周"));
    // The same week seen from December is week 1 too.
    fixNow(2014, 12, 30);
    energyData::resetSearchStatus();
    EXPECT_EQ(energyData::getEnergyShowTime(energyData::Week)[0], q("2014年12月29日-2015年01月04日 第1周"));
}

// Follows one search date through a step back and a step forward. The order of the calls matters,
// because each step moves the kept date that the later calls read.
TEST_F(EnergyPeriods, WeekPagingAcrossNewYear)
{
    fixNow(2015, 1, 7);  // Wednesday of week 2
    energyData::resetSearchStatus();
    const QString current = energyData::getEnergyShowTime(energyData::Week)[0];
    EXPECT_EQ(current, q("2015年01月05日-2015年01月11日 第2周"));
    // Despite the name, true means that the arrow is hidden. From week 2 there is still a page to
    // the left, and none to the right of the current week.
    EXPECT_FALSE(energyData::leftTimeShow(current, energyData::Week));
    EXPECT_TRUE(energyData::rightTimeShow(current, energyData::Week, 0));

    const auto back = energyData::getLeftTimeStr(current, energyData::Week);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, q("2014年12月29日-2015年01月04日 第1周"));
    // The request date comes from the search date, not from the title: seven days before Wednesday
    // 7 January is 31 December, although the title begins on the 29th.
    EXPECT_EQ(energyData::getChangeTime(*back, energyData::Week), (QStringList{"2014-12-31", ""}));
    EXPECT_TRUE(energyData::leftTimeShow(*back, energyData::Week));  // back into the previous year
    EXPECT_FALSE(energyData::rightTimeShow(*back, energyData::Week, 0));

    const auto forward = energyData::getRightTimeStr(*back, energyData::Week);
    ASSERT_TRUE(forward);
    EXPECT_EQ(*forward, current);
    EXPECT_TRUE(energyData::rightTimeShow(*forward, energyData::Week, 1));
    // The step forward brings back the very date it started from, so going back and forth does not
    // drift.
    EXPECT_EQ(energyData::getChangeTime(*forward, energyData::Week), (QStringList{"2015-01-07", ""}));

    // A step forward that leads to a week ending in the next year: the arrow marks the year end.
    energyData::setDateForSearch(QDateTime(QDate(2014, 12, 24), QTime(10, 0)));
    // 24 December 2014 lies in the week of 22 to 28 December; the next one, 29 December to 4
    // January, ends in 2015. The answer is 1 with either second argument.
    EXPECT_EQ(energyData::isEndWeek(energyData::dateForSearch(), 0), 1);
    EXPECT_EQ(energyData::isEndWeek(energyData::dateForSearch(), 1), 1);
}

struct PagingCase {
    int kind;
    const char* title;
    // The title one step earlier, given where the test checks that page.
    const char* left;   // nullptr: the arrow is hidden, no page to check
    const char* right;
    // Expected result of leftTimeShow, where true hides the arrow.
    bool leftHidden;
    bool rightHidden;
};

TEST_F(EnergyPeriods, PagingAndArrowLimitsOfDayMonthThreeMonthsAndYear)
{
    fixNow(2015, 6, 4);
    // Hiding an arrow and working out the page are separate: on 1 January the left arrow is
    // hidden, yet the page before is still given as 31 December 2014. Day, month and three months
    // stop on the left at the start of the year, while years go on back. On the right the period
    // holding the fixed 4 June is the limit. A three-month window moves by one month, not by
    // three.
    const PagingCase cases[] = {
        {energyData::Day, "2015年01月02日", "2015年01月01日", "2015年01月03日", false, false},
        {energyData::Day, "2015年01月01日", "2014年12月31日", "2015年01月02日", true, false},
        {energyData::Day, "2015年06月04日", "2015年06月03日", "2015年06月05日", false, true},
        {energyData::Day, "2015年03月01日", "2015年02月28日", "2015年03月02日", false, false},
        {energyData::Month, "2015年06月", "2015年05月", "2015年07月", false, true},
        {energyData::Month, "2015年01月", nullptr, "2015年02月", true, false},
        {energyData::Month, "2015年09月", "2015年08月", "2015年10月", false, false},
        {energyData::ThreeMonths, "2015年04月-06月", "2015年03月-05月", "2015年05月-07月", false, true},
        {energyData::ThreeMonths, "2015年01月-03月", nullptr, "2015年02月-04月", true, false},
        {energyData::ThreeMonths, "2015年02月-04月", "2015年01月-03月", "2015年03月-05月", false, false},
        {energyData::Year, "2015年", "2014年", "2016年", false, true},
        {energyData::Year, "2012年", "2011年", "2013年", false, false},
    };
    for (const auto& c : cases) {
        const QString title = q(c.title);
        if (c.left) {
            EXPECT_EQ(energyData::getLeftTimeStr(title, c.kind), q(c.left)) << c.title;
        }
        if (c.right) {
            EXPECT_EQ(energyData::getRightTimeStr(title, c.kind), q(c.right)) << c.title;
        }
        EXPECT_EQ(energyData::leftTimeShow(title, c.kind), c.leftHidden) << c.title;
        EXPECT_EQ(energyData::rightTimeShow(title, c.kind, 0), c.rightHidden) << c.title;
    }
    // A kind outside the known ones has no page to go to, and both arrows are hidden.
    EXPECT_EQ(energyData::getLeftTimeStr("x", 0), std::nullopt);
    EXPECT_TRUE(energyData::leftTimeShow("x", 0));
    EXPECT_TRUE(energyData::rightTimeShow("x", 7, 0));
}

// On 10 February the window is January to March. It already ends after the current month, so the
// right arrow is hidden, and it begins in January, so the left one is too.
TEST_F(EnergyPeriods, InTheFirstQuarterTheThreeMonthWindowCannotMoveForward)
{
    fixNow(2015, 2, 10);
    const QStringList pair = energyData::getEnergyShowTime(energyData::ThreeMonths);
    const QString title = pair[0] + "-" + pair[1];
    EXPECT_EQ(title, q("2015年01月-03月"));
    EXPECT_TRUE(energyData::rightTimeShow(title, energyData::ThreeMonths, 0));
    EXPECT_TRUE(energyData::leftTimeShow(title, energyData::ThreeMonths));
}

struct ChangeCase {
    int kind;
    const char* title;
    QStringList window;
};

TEST_F(EnergyPeriods, RequestWindowOfAShownTitle)
{
    fixNow(2015, 6, 4);
    // Unlike the windows of the current period, these are read from the title alone, so 2014 gives
    // 2014-01 to 2014-12 although the clock stands in 2015. The closing day of a month is 31 here
    // as well, even in February.
    const ChangeCase cases[] = {
        {energyData::Day, "2015年02月28日", {"2015-02-28 00", "2015-02-28 23"}},
        {energyData::Month, "2015年02月", {"2015-02-01", "2015-02-31"}},
        {energyData::Month, "2015年04月", {"2015-04-01", "2015-04-31"}},
        {energyData::ThreeMonths, "2015年01月-03月", {"2015-01", "2015-03"}},
        {energyData::Year, "2014年", {"2014-01", "2014-12"}},
        {0, "2014年", {"", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(energyData::getChangeTime(q(c.title), c.kind), c.window) << c.title;
}

TEST_F(EnergyPeriods, OperationsNoScreenUses)
{
    fixNow(2015, 6, 4);  // a Thursday
    // Weekdays count from Monday as 1, so Thursday is 4.
    EXPECT_EQ(energyData::getNewWeekDay(), 4);
    EXPECT_EQ(energyData::getHoursFromDate("2015/06/04 13:45"), 13);
    EXPECT_EQ(energyData::OneDayLeft(q("2015年06月01日")), q("2015年06月01日"));
    EXPECT_EQ(energyData::OneDayRight(q("2015年06月04日")), q("2015年06月05日"));
    EXPECT_TRUE(energyData::checkDayTime(q("2015年02月28日"), 1));
    // With 1 the question is whether the day is the last of its month: 28 February is in 2015 but
    // not in the leap year 2016. With 0 it is whether the day is the first.
    EXPECT_FALSE(energyData::checkDayTime(q("2016年02月28日"), 1));
    EXPECT_TRUE(energyData::checkDayTime(q("2015年02月01日"), 0));
    EXPECT_EQ(energyData::changeTimeStyletoDate(energyData::Month, q("2015年06月"))->date(), QDate(2015, 6, 1));
    // A three-month title stands for the first day of its closing month.
    EXPECT_EQ(energyData::changeTimeStyletoDate(energyData::ThreeMonths, q("2015年04月-06月"))->date(), QDate(2015, 6, 1));
    EXPECT_EQ(energyData::changeTimeStyletoDate(energyData::Day, q("2015年06月04日"))->date(), QDate(2015, 6, 3));
    EXPECT_EQ(energyData::changeTimeStyletoDate(6, q("2015年")), std::nullopt);
    EXPECT_EQ(energyData::getPointIndex(energyData::Day, 0), 0);
    EXPECT_EQ(energyData::getPointIndex(energyData::Day, 398.5), 23);
    // The last point lies at 398.5. With 11 steps between twelve months, 2.6 steps along is
    // nearest to point 3 counted from 0, which is month 4; hours of a day count from 0, so the end
    // there is 23.
    EXPECT_EQ(energyData::getPointIndex(energyData::Year, 398.5 / 11 * 2.6), 4);
}

}  // namespace
