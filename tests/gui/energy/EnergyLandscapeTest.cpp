// The energy tab turned, end to end: the window turns by its key, the curve of the
// portrait's period loads once, the arrows page through periods within their limits, fingers
// read the curve, and turning back follows the period chosen while turned.
#include "EnergyAppTest.h"

#include "energy/energyBarView.h"
#include "energy/energyCurveView.h"

#include "kit/ImageView.h"

#include <QPointingDevice>

namespace {

class EnergyLandscapeTest : public EnergyAppTest {
protected:
    void SetUp() override
    {
        EnergyAppTest::SetUp();
        reading(kAc1, {2015, 6, 1}, 9, 2.0);
        reading(kAc2, {2015, 6, 3}, 14, 3.0);
        reading(kAc1, {2015, 6, 4}, 8, 1.5);
        reading(kAc1, {2015, 5, 20}, 8, 7.0);
    }

    energyViewController* tab() const { return energyTab(); }
    QString text(const char* name) const { return tab()->label(name)->text(); }

    // Turns the window and waits until the screen has settled in its new shape.
    void turn(bool expectLandscape)
    {
        turnTheWindow();
        ASSERT_EQ(window()->width(), expectLandscape ? 568 : 320);
        ASSERT_TRUE(waitFor([&] { return !overlayShown() && !tab()->isLoading(energyViewController::kLandscape)
                                         && !tab()->isLoading(energyViewController::kPortrait); }));
        settle();
    }
    void tapAndWait(QWidget* control)
    {
        const std::size_t before = standin.requestCount();
        tap(control);
        ASSERT_TRUE(waitFor([&] { return standin.requestCount() > before && !overlayShown()
                                         && !tab()->isLoading(energyViewController::kLandscape); }));
        settle();
    }
    std::string lastRequest() const
    {
        const auto all = energyRequests();
        // Without the MACs at the end.
        return all.empty() ? std::string() : all.back().substr(0, all.back().rfind(' '));
    }
    bool arrowShown(const char* name) const { return !tab()->button(name)->isHidden(); }
};

TEST_F(EnergyLandscapeTest, TurningShowsTheCurveOfThePortraitPeriodAndLoadsItOnce)
{
    launchAndLogIn();
    openEnergyTab();
    standin.clearRequests();
    turn(true);
    EXPECT_EQ(window()->height(), 320);
    EXPECT_TRUE(tab()->bLandscapeShow());
    EXPECT_FALSE(tab()->landscapeContainerView()->isHidden());
    EXPECT_TRUE(navigation()->isNavigationBarHidden());
    EXPECT_EQ(energyRequests(), std::vector<std::string>{"2015-06-01..2015-06-31 STEP_DAY " + acMacs()});
    energyCurveView* curve = tab()->energyl();
    ASSERT_TRUE(curve);
    // 30 days and the last repeated: 31 points from x 0 to x 420.
    ASSERT_EQ(curve->LineArray().size(), 31);
    EXPECT_DOUBLE_EQ(curve->LineArray().front().toDouble(), 0);
    EXPECT_DOUBLE_EQ(curve->LineArray().back().toDouble(), 420);
    EXPECT_EQ(curve->drawnPointCount(), 4);  // up to today, the last day with use
    EXPECT_EQ(View::frameOf(curve), QRectF(24, 84, 420, 210));
    EXPECT_EQ(text("HENGShowTimeLb"), QString::fromUtf8("2015年06月"));
    EXPECT_EQ(text("temperLb"), QString::fromUtf8("6.50度"));
    EXPECT_EQ(text("HengtimeTitle1LB"), "4");
    EXPECT_EQ(text("HengtimeTitle4LB"), "1");
    EXPECT_TRUE(arrowShown("dateLeftBtn"));
    EXPECT_FALSE(arrowShown("dateRightBtn"));  // the current month
    saveScreenshot(window(), "energy_landscape_month");

    // Back and forth with nothing changed: the curve stays, nothing is asked again.
    turn(false);
    EXPECT_EQ(window()->size(), QSize(320, 568));
    EXPECT_FALSE(tab()->portraitView()->isHidden());
    EXPECT_FALSE(navigation()->isNavigationBarHidden());
    turn(true);
    EXPECT_EQ(tab()->energyl(), curve);
    EXPECT_EQ(energyRequests().size(), 1u);
}

TEST_F(EnergyLandscapeTest, PagingAsksForThePeriodTheLabelShowsWithinTheArrowsLimits)
{
    launchAndLogIn();
    openEnergyTab();
    turn(true);
    tapAndWait(tab()->button("dateLeftBtn"));
    EXPECT_EQ(lastRequest(), "2015-05-01..2015-05-31 STEP_DAY");
    EXPECT_EQ(text("HENGShowTimeLb"), QString::fromUtf8("2015年05月"));
    EXPECT_FALSE(tab()->label("month_31dateIMV")->isHidden());
    EXPECT_TRUE(arrowShown("dateRightBtn"));
    EXPECT_EQ(text("temperLb"), QString::fromUtf8("7.00度"));
    for (int month = 4; month >= 1; --month)
        tapAndWait(tab()->button("dateLeftBtn"));
    EXPECT_EQ(text("HENGShowTimeLb"), QString::fromUtf8("2015年01月"));
    EXPECT_FALSE(arrowShown("dateLeftBtn"));  // the month view stays within the year
    tapAndWait(tab()->button("dateRightBtn"));
    EXPECT_EQ(lastRequest(), "2015-02-01..2015-02-31 STEP_DAY");
    EXPECT_FALSE(tab()->label("month_28dateIMV")->isHidden());
    saveScreenshot(window(), "energy_landscape_february");

    struct Case {
        const char* button;
        std::string request;
        const char* title;
        const char* back;         // the request after one step back
        const char* backTitle;
    };
    const Case cases[] = {
        {"LanddayBtn", "2015-06-04 00..2015-06-04 23 STEP_HOUR", "2015年06月04日", "2015-06-03 00..2015-06-03 23 STEP_HOUR",
         "2015年06月03日"},
        {"LandthreemonthBtn", "2015-04..2015-06 STEP_MONTH", "2015年04月-06月", "2015-03..2015-05 STEP_MONTH",
         "2015年03月-05月"},
        {"LandyearBtn", "2015-01..2015-12 STEP_MONTH", "2015年", "2014-01..2014-12 STEP_MONTH", "2014年"},
    };
    for (const auto& c : cases) {
        tapAndWait(tab()->button(c.button));
        EXPECT_EQ(lastRequest(), c.request) << c.button;
        EXPECT_EQ(text("HENGShowTimeLb"), QString::fromUtf8(c.title)) << c.button;
        EXPECT_FALSE(arrowShown("dateRightBtn")) << c.button;  // each starts at the present
        tapAndWait(tab()->button("dateLeftBtn"));
        EXPECT_EQ(lastRequest(), c.back) << c.button;
        EXPECT_EQ(text("HENGShowTimeLb"), QString::fromUtf8(c.backTitle)) << c.button;
        EXPECT_TRUE(arrowShown("dateRightBtn")) << c.button;
    }
    // Three months paged back: the month labels follow the window.
    tapAndWait(tab()->button("LandthreemonthBtn"));
    tapAndWait(tab()->button("dateLeftBtn"));
    EXPECT_EQ(text("threeMonth_fristLb"), "3");
    EXPECT_EQ(text("threeMonth_secondLb"), "4");
    EXPECT_EQ(text("threeMonth_threeLb"), "5");
}

TEST_F(EnergyLandscapeTest, FingersOnTheCurveShowValuesTotalsAndTheDaysTheyTouch)
{
    launchAndLogIn();
    openEnergyTab();
    turn(true);
    energyCurveView* curve = tab()->energyl();
    ASSERT_TRUE(curve);
    QPointingDevice* device = QTest::createTouchDevice();
    const int y = 150 + 12;  // the curve widget reaches 12 above the chart

    // One finger on the 1st: its value, the day in the label, the buttons and arrows away.
    QTest::touchEvent(curve, device).press(0, QPoint(0, y));
    settle();
    EXPECT_EQ(curve->touchShowData(), QString::fromUtf8("2.00度"));
    EXPECT_EQ(text("HENGShowTimeLb"), QString::fromUtf8("2015年06月1日"));
    EXPECT_TRUE(tab()->view()->findChild<View*>("dayBtnView")->isHidden());
    EXPECT_TRUE(tab()->label("temperLb")->isHidden());
    EXPECT_FALSE(tab()->button("dateLeftBtn")->isEnabled());
    saveScreenshot(window(), "energy_landscape_one_finger");

    // A second finger past the 4th: the total of the days between, and both days.
    QTest::touchEvent(curve, device).stationary(0).press(1, QPoint(50, y));
    settle();
    EXPECT_EQ(curve->touchShowData(), QString::fromUtf8("4.50度"));  // 0 + 3 + 1.5
    EXPECT_EQ(text("HENGShowTimeLb"), QString::fromUtf8("2015年06月1日-2015年06月4日"));
    EXPECT_FALSE(curve->findChild<QWidget*>("totalBox")->isHidden());
    saveScreenshot(window(), "energy_landscape_two_fingers");

    QTest::touchEvent(curve, device).release(0, QPoint(0, y)).release(1, QPoint(50, y));
    settle();
    EXPECT_EQ(text("HENGShowTimeLb"), QString::fromUtf8("2015年06月"));
    EXPECT_FALSE(tab()->view()->findChild<View*>("dayBtnView")->isHidden());
    EXPECT_TRUE(tab()->button("dateLeftBtn")->isEnabled());

    // The week: two days named by weekday.
    const std::size_t before = standin.requestCount();
    tap(tab()->button("LandweekBtn"));
    ASSERT_TRUE(waitFor([&] {
        return standin.requestCount() > before && tab()->energyl() && tab()->energyl()->showEnergyType() == energyData::Week
               && !overlayShown();
    }));
    settle();
    curve = tab()->energyl();
    const double step = 420.0 / 6;
    QTest::touchEvent(curve, device).press(0, QPoint(1, y)).press(1, QPoint(int(2 * step + 1), y));
    settle();
    const QString kept = QString::fromUtf8("2015年06月01日-2015年06月07日 第23周");
    EXPECT_EQ(text("HENGShowTimeLb"), kept + QString::fromUtf8(" 周一- 周三").replace("- ", "-"));
    QTest::touchEvent(curve, device).release(0, QPoint(1, y)).release(1, QPoint(int(2 * step + 1), y));
    settle();
    EXPECT_EQ(text("HENGShowTimeLb"), kept);
}

TEST_F(EnergyLandscapeTest, TurningBackFollowsThePeriodChosenWhileTurned)
{
    launchAndLogIn();
    openEnergyTab();
    turn(true);
    tapAndWait(tab()->button("LandyearBtn"));
    standin.clearRequests();
    turn(false);
    EXPECT_EQ(energyRequests(), std::vector<std::string>{"2015-01..2015-12 STEP_MONTH " + acMacs()});
    EXPECT_EQ(tab()->NowProDateType(), energyData::Year);
    EXPECT_FALSE(tab()->view()->findChild<ImageView*>("protyearBtnImg")->isHidden());
    ASSERT_TRUE(tab()->barChart());
    EXPECT_EQ(tab()->barChart()->values().size(), 12u);
    saveScreenshot(window(), "energy_portrait_after_turn");
}

TEST_F(EnergyLandscapeTest, TurningWhileALoadRunsDrawsEachReplyWithItsOwnRequest)
{
    launchAndLogIn();
    openEnergyTab();
    // The upright year load gets a slow reply of its own.
    auto slow = cloudstandin::StandinReply::raw(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><get_zaircon_cloud_electric_result><error>ERROR_OK</error><group>"
        "<item><date>2015-02</date><value>4.00</value><time>1</time></item>"
        "<item><date>2015-06</date><value>8.00</value><time>2</time></item></group></get_zaircon_cloud_electric_result>");
    standin.scriptOnce(cloudstandin::EnergyOperations::kElectricPath, slow.after(std::chrono::milliseconds(2000)));
    const std::size_t before = standin.requestCount();
    tap(tab()->button("protyearBtn"));
    ASSERT_TRUE(standin.waitForRequests(before + 1, std::chrono::seconds(30)));
    EXPECT_TRUE(tab()->isLoading(energyViewController::kPortrait));
    // Turned while it runs: the landscape load asks for the year too and is drawn as a curve.
    turnTheWindow();
    ASSERT_TRUE(waitFor([&] {
        return !tab()->isLoading(energyViewController::kLandscape) && tab()->energyl()
               && tab()->energyl()->LineArray().size() == 12;
    }));
    ASSERT_TRUE(waitFor([&] { return !tab()->isLoading(energyViewController::kPortrait); }));
    settle();
    energyCurveView* curve = tab()->energyl();
    EXPECT_DOUBLE_EQ(curve->LineArray().back().toDouble(), 385);
    EXPECT_EQ(text("temperLb"), QString::fromUtf8("13.50度"));  // May and June as the service keeps them
    EXPECT_EQ(text("HENGShowTimeLb"), QString::fromUtf8("2015年"));
    // The slow upright reply went to the bars, with the upright request's year of months.
    ASSERT_TRUE(tab()->barChart());
    std::vector<double> expected(12, 0.0);
    expected[1] = 0.5;
    expected[5] = 1.0;
    EXPECT_EQ(tab()->barChart()->values(), expected);
    EXPECT_EQ(text("landStemperLb"), QString::fromUtf8("12.00度"));
    EXPECT_EQ(tab()->energyl(), curve);
    turn(false);
    EXPECT_EQ(tab()->barChart()->values(), expected);
}

}  // namespace
