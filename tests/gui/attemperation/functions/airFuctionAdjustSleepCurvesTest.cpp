// The curve sections of the extra-functions screen against the cloud stand-in: start and stop
// by a tap, stopping everything with the switch, deleting an own idle curve, the refusals and
// a lost connection.
#include "FunctionScreensFixture.h"

#include "SleepLineOperations.h"

#include "kit/AlertView.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/TableViewCell.h"

#include "sleep/SleepCurve.h"

using namespace functionroad;
using cloudstandin::SleepLineOperations;
using cloudstandin::StandinReply;
using homeroad::text;

namespace {

class ExtraFunctionsCurvesTest : public FunctionScreensTest {
protected:
    // The run mark of a curve row: nothing, 0.5 (some units) or 1 (all units).
    static double markOf(airFuctionAdjustViewController* screen, int row)
    {
        TableViewCell* cell = screen->fucAdjustTable()->cellForRowAtIndexPath({1, row});
        auto* mark = cell ? cell->findChild<ImageView*>("runMark") : nullptr;
        return mark ? mark->alpha() : 0.0;
    }
    void tapCurve(airFuctionAdjustViewController* screen, int row)
    {
        tapRow(screen->fucAdjustTable(), {1, row});
        ASSERT_TRUE(overlayGone());
    }
};

TEST_F(ExtraFunctionsCurvesTest, ATapStartsAnIdleCurveOnTheGroupAndStopsARunningOne)
{
    logIn();
    airFuctionAdjustViewController* screen = openFunctions();
    ASSERT_EQ(screen->allSleepIDArry(), (QStringList{"S1", "S2", "C100", "C200"}));
    EXPECT_EQ(markOf(screen, 0), 0.0);
    EXPECT_EQ(markOf(screen, 2), 1.0);
    standin.clearRequests();

    tapCurve(screen, 0);
    const auto starts = requestsTo(SleepLineOperations::kExecPath);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].field("curve_id"), "S1");
    EXPECT_EQ(starts[0].field("mac"), groupMacField());
    EXPECT_EQ(sleepLines.running(kAccount).at(kAc1), "S1");
    // Marked as running on every addressed unit; the curve that ran keeps its mark until the
    // next load.
    EXPECT_EQ(markOf(screen, 0), 1.0);
    EXPECT_EQ(markOf(screen, 2), 1.0);

    tapCurve(screen, 0);
    const auto stops = requestsTo(SleepLineOperations::kUnexecPath);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].field("curve_id"), "S1");
    EXPECT_EQ(markOf(screen, 0), 0.0);
    EXPECT_TRUE(sleepLines.running(kAccount).empty());
    EXPECT_EQ(onlyAlert(), nullptr);
    saveScreenshot(app->window(), "extra_functions_curves");
}

TEST_F(ExtraFunctionsCurvesTest, SwitchingOffStopsEveryRunningCurveInOneBatchAndKeepsTheOnesNotStopped)
{
    // A different curve on each unit: each runs on some of the group.
    sleepLines.setRunning(kAccount, kAc2, "S2");
    logIn();
    airFuctionAdjustViewController* screen = openFunctions();
    EXPECT_EQ(markOf(screen, 1), 0.5);
    EXPECT_EQ(markOf(screen, 2), 0.5);
    ASSERT_TRUE(screen->cellSleepSwitch()->isOn());
    standin.clearRequests();
    // The first stop to arrive is answered with something unreadable: that curve still runs.
    standin.scriptOnce(SleepLineOperations::kUnexecPath, StandinReply::notXml());
    UserInput::tap(screen->cellSleepSwitch());
    ASSERT_TRUE(waitFor([&] { return requestsTo(SleepLineOperations::kUnexecPath).size() == 2; }, kWaitMs));
    ASSERT_TRUE(overlayGone());
    ASSERT_TRUE(waitFor([&] { return screen->allReserveSleepIDAy().size() == 1; }, kWaitMs));
    const auto stillRunning = sleepLines.running(kAccount);
    ASSERT_EQ(stillRunning.size(), 1u);
    EXPECT_EQ(screen->allReserveSleepIDAy().front().toStdString(), stillRunning.begin()->second);
    EXPECT_TRUE(screen->cellSleepSwitch()->isOn());
    EXPECT_EQ(screen->fucAdjustTable()->numberOfRowsInSection(1), 5);

    // Again: the last one stops, the switch goes off and the list closes.
    standin.clearRequests();
    UserInput::tap(screen->cellSleepSwitch());
    ASSERT_TRUE(waitFor([&] { return !screen->cellSleepSwitch()->isOn(); }, kWaitMs));
    ASSERT_TRUE(overlayGone());
    EXPECT_EQ(requestsTo(SleepLineOperations::kUnexecPath).size(), 1u);
    EXPECT_TRUE(sleepLines.running(kAccount).empty());
    EXPECT_EQ(screen->fucAdjustTable()->numberOfRowsInSection(1), 0);
    // Switched on with nothing running: the list opens without a request.
    standin.clearRequests();
    UserInput::tap(screen->cellSleepSwitch());
    EXPECT_EQ(screen->fucAdjustTable()->numberOfRowsInSection(1), 5);
    EXPECT_EQ(standin.requestCount(), 0u);
}

TEST_F(ExtraFunctionsCurvesTest, AnOwnIdleCurveIsDeletedAfterConfirmationAndOthersAreRefused)
{
    logIn();
    ASSERT_TRUE(SleepCurve::saveCurve2Local(std::string("C200"), "Idle", SleepCurve::pointsFromListData("23:00,25,23:30,24"),
                                            SleepCurve::Texts{"2"}, SleepCurve::kOwnCurveType, "C200"));
    airFuctionAdjustViewController* screen = openFunctions();
    TableView* table = screen->fucAdjustTable();
    const auto holdRow = [&](int row) {
        ASSERT_TRUE(UserInput::waitUntilReachable(table->cellForRowAtIndexPath({1, row})));
        UserInput::longPress(UserInput::centerOf(table->cellForRowAtIndexPath({1, row})),
                             [] { return !AlertView::visibleAlerts().isEmpty(); });
    };
    struct Refusal {
        int row;
        const char* message;
    };
    const Refusal refusals[] = {{0, "System curves connot delete"}, {2, "sleepNowRunCannotDelAftCancel"}};
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.message);
        holdRow(r.row);
        ASSERT_TRUE(onlyAlert());
        EXPECT_EQ(onlyAlert()->message(), text(r.message));
        press(onlyAlert(), 0);
        ASSERT_TRUE(waitFor([] { return AlertView::visibleAlerts().isEmpty(); }, kWaitMs));
    }
    standin.clearRequests();
    holdRow(3);
    ASSERT_TRUE(onlyAlert());
    EXPECT_EQ(onlyAlert()->message(), text("sleepDelCannotBack"));
    press(onlyAlert(), 1);
    ASSERT_TRUE(waitFor([&] { return !screen->allSleepIDArry().contains("C200"); }, kWaitMs));
    ASSERT_TRUE(overlayGone());
    const auto deletes = requestsTo(SleepLineOperations::kDeletePath);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].field("curve_id"), "C200");
    EXPECT_EQ(screen->sleepShowNameArr().size(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(1), 4);
    EXPECT_FALSE(SleepCurve::isExistInLocal("C200"));
    EXPECT_EQ(sleepLines.curves(kAccount).size(), 1u);
}

TEST_F(ExtraFunctionsCurvesTest, WithNoPublicHostTheSwitchGoesBackAndThePlainAlertSaysWhy)
{
    logIn();
    airFuctionAdjustViewController* screen = openFunctions();
    ASSERT_TRUE(screen->cellSleepSwitch()->isOn());
    Settings::shared().set("network", "probe_port", std::to_string(homeroad::freeLoopbackPort()));
    standin.clearRequests();
    UserInput::tap(screen->cellSleepSwitch());
    ASSERT_TRUE(waitFor([] { return !AlertView::visibleAlerts().isEmpty(); }, kWaitMs));
    AlertView* alert = AlertView::visibleAlerts().front();
    EXPECT_EQ(alert->message(), text("CannotSetTheSleepCurve"));
    EXPECT_EQ(alert->tag(), airFuctionAdjustViewController::kReconnectAlertTag);
    EXPECT_TRUE(screen->cellSleepSwitch()->isOn());
    EXPECT_TRUE(requestsTo(SleepLineOperations::kUnexecPath).empty());
    // "Try again" loads the curves again.
    Settings::shared().set("network", "probe_port", std::to_string(standin.port()));
    press(alert, 0);
    ASSERT_TRUE(waitFor([&] { return !requestsTo(SleepLineOperations::kListPath).empty(); }, kWaitMs));
    ASSERT_TRUE(overlayGone());
    EXPECT_EQ(screen->allSleepIDArry().size(), 4);
}

TEST_F(ExtraFunctionsCurvesTest, WithoutAConnectionTheReconnectAlertLoadsAgain)
{
    logIn();
    standin.script(SleepLineOperations::kListPath, StandinReply::drop());
    standin.script(SleepLineOperations::kSelectPath, StandinReply::drop());
    ViewController* opened = app->menuScreens().extraFunctions();
    navigation()->pushViewController(opened, true);
    auto* screen = qobject_cast<airFuctionAdjustViewController*>(opened);
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr; }, kWaitMs));
    EXPECT_EQ(onlyAlert()->message(), text("CannotSetTheSleepCurve"));
    EXPECT_EQ(onlyAlert()->buttonTitleAtIndex(0), text("TryToReConncet"));
    EXPECT_TRUE(screen->allSleepIDArry().isEmpty());
    standin.clearScripts();
    press(onlyAlert(), 0);
    ASSERT_TRUE(waitFor([&] { return screen->allSleepIDArry().size() == 4; }, kWaitMs));
    ASSERT_TRUE(overlayGone());
    EXPECT_TRUE(screen->cellSleepSwitch()->isOn());
}

}  // namespace
