// The curve sections of the extra-functions screen against the cloud stand-in: start and stop
// by a tap, stopping everything with the switch, deleting an own idle curve, the refusals and
// a lost connection.
#include "FunctionScreensFixture.h"

#include "HeldWork.h"
#include "ReplyGate.h"
#include "SleepLineOperations.h"
#include "UnansweringLoopbackHost.h"

#include "kit/AlertView.h"
#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/TableViewCell.h"

#include "network/User.h"
#include "shell/NetworkProbe.h"
#include "shell/ReachabilityTimings.h"
#include "sleep/SleepCurve.h"
#include "util/Base64.h"
#include "util/Log.h"
#include "util/Settings.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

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
    static QString titleOf(airFuctionAdjustViewController* screen, int row)
    {
        TableViewCell* cell = screen->fucAdjustTable()->cellForRowAtIndexPath({1, row});
        auto* title = cell ? cell->findChild<Label*>("curveTitle") : nullptr;
        return title ? title->text() : QString();
    }
    void tapCurve(airFuctionAdjustViewController* screen, int row)
    {
        tapRow(screen->fucAdjustTable(), {1, row});
        ASSERT_TRUE(overlayGone());
    }
    // A finger held on a curve row until some alert answers.
    static void holdRow(airFuctionAdjustViewController* screen, int row)
    {
        TableViewCell* cell = screen->fucAdjustTable()->cellForRowAtIndexPath({1, row});
        ASSERT_TRUE(cell);
        ASSERT_TRUE(UserInput::waitUntilReachable(cell));
        UserInput::longPress(UserInput::centerOf(cell), [] { return !AlertView::visibleAlerts().isEmpty(); });
    }
    static Button* detailArrowOf(airFuctionAdjustViewController* screen, int row)
    {
        TableViewCell* cell = screen->fucAdjustTable()->cellForRowAtIndexPath({1, row});
        return cell ? qobject_cast<Button*>(cell->accessoryView()) : nullptr;
    }
    // Both public hosts the switch probes drop every connection attempt; each attempt then
    // waits out the probe's bound, shortened to the given share.
    void makePublicHostsUnanswering(double boundShare)
    {
        ASSERT_TRUE(silentHost.ready());
        Settings::shared().set("network", "probe_host_1", UnansweringLoopbackHost::kAddress);
        Settings::shared().set("network", "probe_host_2", UnansweringLoopbackHost::kAddress);
        Settings::shared().set("network", "probe_port", std::to_string(silentHost.port()));
        ReachabilityTimings::setScaleForTests(boundShare);
    }
    void makePublicHostsAnswer()
    {
        Settings::shared().set("network", "probe_host_1", "127.0.0.1");
        Settings::shared().set("network", "probe_host_2", "127.0.0.1");
        Settings::shared().set("network", "probe_port", std::to_string(standin.port()));
    }
    void TearDown() override
    {
        ReachabilityTimings::setScaleForTests(1.0);
        FunctionScreensTest::TearDown();
    }
    // The wait overlay's cancel button, once it can be touched.
    QWidget* overlayCancelButton() const { return UserInput::waitForReachableNamed("waitCancelButton"); }

    UnansweringLoopbackHost silentHost;

    // The requests that start, stop or delete curves, as the stand-in recorded them.
    std::size_t curveChanges() const
    {
        return requestsTo(SleepLineOperations::kExecPath).size() + requestsTo(SleepLineOperations::kUnexecPath).size()
               + requestsTo(SleepLineOperations::kDeletePath).size();
    }
};

// Another account of the family (the master's parent, say) whose curve runs on one unit of the
// group.
constexpr const char* kRelative = "grandma";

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

// A finger sliding the curves' switch off, as a user does, stops the running curves.
TEST_F(ExtraFunctionsCurvesTest, SlidingTheSwitchOffStopsTheRunningCurves)
{
    logIn();
    airFuctionAdjustViewController* screen = openFunctions();
    VXSwitch* slide = screen->cellSleepSwitch();
    ASSERT_TRUE(slide && slide->isOn());
    ASSERT_TRUE(UserInput::waitUntilReachable(slide));
    standin.clearRequests();
    const QRectF frame = UserInput::frameInWindow(slide);
    UserInput::drag(QPointF(frame.right() - 10, frame.center().y()), QPointF(frame.left() + 4, frame.center().y()));
    ASSERT_TRUE(waitFor([&] { return !requestsTo(SleepLineOperations::kUnexecPath).empty(); }, kWaitMs));
    ASSERT_TRUE(waitFor([&] { return !screen->cellSleepSwitch()->isOn() && overlayGone(); }, kWaitMs));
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
    flip(screen->cellSleepSwitch());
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
    flip(screen->cellSleepSwitch());
    ASSERT_TRUE(waitFor([&] { return !screen->cellSleepSwitch()->isOn(); }, kWaitMs));
    ASSERT_TRUE(overlayGone());
    EXPECT_EQ(requestsTo(SleepLineOperations::kUnexecPath).size(), 1u);
    EXPECT_TRUE(sleepLines.running(kAccount).empty());
    EXPECT_EQ(screen->fucAdjustTable()->numberOfRowsInSection(1), 0);
    // Switched on with nothing running: the list opens without a request.
    standin.clearRequests();
    flip(screen->cellSleepSwitch());
    ASSERT_TRUE(waitFor([&] { return screen->fucAdjustTable()->numberOfRowsInSection(1) == 5; }, kWaitMs));
    ASSERT_TRUE(overlayGone());
    EXPECT_EQ(standin.requestCount(), 0u);
}

TEST_F(ExtraFunctionsCurvesTest, AnOwnIdleCurveIsDeletedAfterConfirmationAndOthersAreRefused)
{
    logIn();
    ASSERT_TRUE(SleepCurve::saveCurve2Local(std::string("C200"), "Idle", SleepCurve::pointsFromListData("23:00,25,23:30,24"),
                                            SleepCurve::Texts{"2"}, SleepCurve::kOwnCurveType, "C200"));
    airFuctionAdjustViewController* screen = openFunctions();
    TableView* table = screen->fucAdjustTable();
    struct Refusal {
        int row;
        const char* message;
    };
    const Refusal refusals[] = {{0, "System curves connot delete"}, {2, "sleepNowRunCannotDelAftCancel"}};
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.message);
        holdRow(screen, r.row);
        ASSERT_TRUE(onlyAlert());
        EXPECT_EQ(onlyAlert()->message(), text(r.message));
        press(onlyAlert(), 0);
        ASSERT_TRUE(waitFor([] { return AlertView::visibleAlerts().isEmpty(); }, kWaitMs));
    }
    standin.clearRequests();
    holdRow(screen, 3);
    ASSERT_TRUE(onlyAlert());
    EXPECT_EQ(onlyAlert()->message(), text("sleepDelCannotBack"));
    press(onlyAlert(), 1);
    ASSERT_TRUE(waitFor([&] { return !screen->allSleepIDArry().contains("C200"); }, kWaitMs));
    ASSERT_TRUE(overlayGone());
    const auto deletes = requestsTo(SleepLineOperations::kDeletePath);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].field("curve_id"), "C200");
    // Lifting the held finger tapped no row: nothing was started or stopped.
    EXPECT_EQ(curveChanges(), 1u);
    EXPECT_EQ(screen->sleepShowNameArr().size(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(1), 4);
    EXPECT_FALSE(SleepCurve::isExistInLocal("C200"));
    EXPECT_EQ(sleepLines.curves(kAccount).size(), 1u);
}

TEST_F(ExtraFunctionsCurvesTest, AnotherAccountsCurveOnTheGroupIsListedLastAndCanOnlyBeStopped)
{
    sleepLines.addCurve(kRelative, {"C900", "Grandma", "1,2,3", "21:30,27,22:00,26,06:30,25"});
    // The kitchen unit now runs her curve in place of the user's.
    sleepLines.setRunning(kRelative, kAc2, "C900");
    logIn();
    airFuctionAdjustViewController* screen = openFunctions();
    ASSERT_EQ(screen->allSleepIDArry(), (QStringList{"S1", "S2", "C100", "C200", "C900"}));
    EXPECT_EQ(screen->userSleepIdAy(), (QStringList{"C100", "C200"}));
    // After the own curves, with its time window in the title; each curve runs on one of the
    // two units.
    EXPECT_EQ(titleOf(screen, 4), "Grandma(21:30-06:30)");
    EXPECT_EQ(markOf(screen, 2), 0.5);
    EXPECT_EQ(markOf(screen, 4), 0.5);
    EXPECT_TRUE(screen->cellSleepSwitch()->isOn());
    saveScreenshot(app->window(), "extra_functions_other_account_curve");
    standin.clearRequests();

    // Her curve is not the user's: the detail arrow opens nothing, a long press may not delete it.
    const std::size_t screens = navigation()->viewControllers().size();
    Button* arrow = detailArrowOf(screen, 4);
    ASSERT_TRUE(arrow);
    ASSERT_TRUE(UserInput::waitUntilReachable(arrow));
    UserInput::tap(arrow);
    EXPECT_EQ(navigation()->viewControllers().size(), screens);
    EXPECT_EQ(navigation()->topViewController(), screen);
    holdRow(screen, 4);
    ASSERT_TRUE(onlyAlert());
    EXPECT_EQ(onlyAlert()->message(), text("sleepNotYouCannotDel"));
    press(onlyAlert(), 0);
    ASSERT_TRUE(waitFor([] { return AlertView::visibleAlerts().isEmpty(); }, kWaitMs));
    EXPECT_EQ(curveChanges(), 0u);
    EXPECT_EQ(sleepLines.curves(kRelative).size(), 1u);

    // A tap stops it on the addressed units; the user's own curve runs on.
    tapCurve(screen, 4);
    const auto stops = requestsTo(SleepLineOperations::kUnexecPath);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].field("curve_id"), "C900");
    EXPECT_EQ(stops[0].field("mac"), groupMacField());
    EXPECT_TRUE(requestsTo(SleepLineOperations::kExecPath).empty());
    EXPECT_TRUE(sleepLines.running(kRelative).empty());
    EXPECT_EQ(sleepLines.running(kAccount), (std::map<std::string, std::string>{{kAc1, "C100"}}));
    EXPECT_EQ(markOf(screen, 4), 0.0);
    EXPECT_EQ(markOf(screen, 2), 0.5);
    EXPECT_TRUE(screen->cellSleepSwitch()->isOn());
    EXPECT_EQ(onlyAlert(), nullptr);
}

TEST_F(ExtraFunctionsCurvesTest, AnotherAccountsCurveStaysListedWhenTheRunningCurvesAnswerFirst)
{
    sleepLines.addCurve(kRelative, {"C900", "Grandma", "1,2,3", "21:30,27,22:00,26,06:30,25"});
    sleepLines.setRunning(kRelative, kAc2, "C900");
    logIn();
    // The list of curves is answered only once the screen has the running ones.
    const auto gate = ReplyGate::holdAnswersTo(standin, SleepLineOperations::kListPath);
    ASSERT_TRUE(gate);

    ViewController* pushed = app->menuScreens().extraFunctions();
    navigation()->pushViewController(pushed, true);
    auto* screen = qobject_cast<airFuctionAdjustViewController*>(pushed);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] { return screen->allReserveSleepIDAy().contains("C900"); }));
    EXPECT_FALSE(screen->curvesLoaded());
    gate->release();
    ASSERT_TRUE(waitFor([&] { return screen->curvesLoaded(); }));
    ASSERT_TRUE(overlayGone());

    // The same rows as when the list comes first: her curve last, with its run mark.
    EXPECT_EQ(screen->allSleepIDArry(), (QStringList{"S1", "S2", "C100", "C200", "C900"}));
    EXPECT_EQ(screen->userSleepIdAy(), (QStringList{"C100", "C200"}));
    EXPECT_EQ(titleOf(screen, 4), "Grandma(21:30-06:30)");
    EXPECT_EQ(markOf(screen, 4), 0.5);
    EXPECT_TRUE(screen->cellSleepSwitch()->isOn());
}

TEST_F(ExtraFunctionsCurvesTest, WithNoPublicHostTheSwitchGoesBackAndThePlainAlertSaysWhy)
{
    logIn();
    airFuctionAdjustViewController* screen = openFunctions();
    ASSERT_TRUE(screen->cellSleepSwitch()->isOn());
    Settings::shared().set("network", "probe_port", std::to_string(homeroad::freeLoopbackPort()));
    standin.clearRequests();
    flip(screen->cellSleepSwitch());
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

// The probe of the public hosts waits for seconds when their packets are lost: the screen
// keeps drawing and taking input meanwhile, and the flip ends as for a host that is not there.
TEST_F(ExtraFunctionsCurvesTest, WhileThePublicHostsDropPacketsAFlipNeverStallsTheScreen)
{
    constexpr double kBoundShare = 0.2;  // 600 ms for each of the two hosts
    logIn();
    airFuctionAdjustViewController* screen = openFunctions();
    ASSERT_TRUE(screen->cellSleepSwitch()->isOn());
    makePublicHostsUnanswering(kBoundShare);
    standin.clearRequests();

    // The probe runs on a worker: held there, the screen still answers and the flip waits.
    WorkThreads::resetForTests();
    HeldWork probe(NetworkProbe::kProbeWork);
    const long droppedBefore = silentHost.attemptsDropped();
    flip(screen->cellSleepSwitch());
    ASSERT_TRUE(probe.waitUntilHeld(kWaitMs));
    EXPECT_TRUE(probe.screenAnswersWhileHeld());
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    probe.release();
    ASSERT_TRUE(waitFor([] { return !AlertView::visibleAlerts().isEmpty(); }, kWaitMs));
    // The probe asked both hosts, never on the main thread.
    EXPECT_GE(WorkThreads::runs(NetworkProbe::kProbeWork), 2);
    EXPECT_EQ(WorkThreads::runsOnMainThread(NetworkProbe::kProbeWork), 0);
    if (droppedBefore >= 0) {
        EXPECT_GE(silentHost.attemptsDropped() - droppedBefore, 2);
    }

    AlertView* alert = AlertView::visibleAlerts().front();
    EXPECT_EQ(alert->message(), text("CannotSetTheSleepCurve"));
    EXPECT_EQ(alert->tag(), airFuctionAdjustViewController::kReconnectAlertTag);
    EXPECT_TRUE(screen->cellSleepSwitch()->isOn());
    EXPECT_TRUE(requestsTo(SleepLineOperations::kUnexecPath).empty());
    EXPECT_TRUE(overlayGone());
    EXPECT_EQ(sleepLines.running(kAccount).size(), 2u);
}

// Cancel on the overlay gives the flip up: the switch is back at once, and the probe's answer,
// when it comes at last, changes nothing of the newer flip made since.
TEST_F(ExtraFunctionsCurvesTest, ACancelledFlipsLateProbeAnswerChangesNothingNewer)
{
    logIn();
    airFuctionAdjustViewController* screen = openFunctions();
    ASSERT_TRUE(screen->cellSleepSwitch()->isOn());
    std::atomic<bool> lateAnswerHeard{false};
    Log::setCapture([&](Log::Level, const std::string& line) {
        if (line.find("the probe answered a flip that is over") != std::string::npos)
            lateAnswerHeard = true;
    });
    makePublicHostsUnanswering(0.3);
    standin.clearRequests();

    flip(screen->cellSleepSwitch());
    QWidget* cancel = overlayCancelButton();
    ASSERT_TRUE(cancel);
    UserInput::tap(cancel);
    ASSERT_TRUE(overlayGone());
    VxSwitchOnOff* sleepSwitch = screen->cellSleepSwitch();
    EXPECT_TRUE(sleepSwitch->isOn());
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());

    // Again with the hosts answering: every running curve stops and the switch ends off.
    makePublicHostsAnswer();
    ASSERT_TRUE(waitFor([&] { return !sleepSwitch->isAnimating(); }, kWaitMs));
    flip(sleepSwitch);
    ASSERT_TRUE(waitFor([&] { return !requestsTo(SleepLineOperations::kUnexecPath).empty(); }, kWaitMs));
    ASSERT_TRUE(waitFor([&] { return lateAnswerHeard.load(); }, kWaitMs));
    ASSERT_TRUE(waitFor([&] { return !sleepSwitch->isOn(); }, kWaitMs));
    ASSERT_TRUE(overlayGone());
    drainMainQueue();
    Log::setCapture(nullptr);
    // The old flip's "no host" left no alert and did not put the switch back on.
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    EXPECT_FALSE(sleepSwitch->isOn());
    EXPECT_TRUE(sleepLines.running(kAccount).empty());
    EXPECT_EQ(screen->fucAdjustTable()->numberOfRowsInSection(1), 0);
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


// Users who may not touch the curves: a family member without the curve right, and the demo
// account, whose rights never hold it. They see the curves running on their units, and every
// way into the curve sections ends in the refusal, with nothing sent and nothing changed.
struct CurveRefusalCase {
    const char* name;
    bool demo;
};

class ExtraFunctionsCurveRightsTest : public ExtraFunctionsCurvesTest,
                                      public ::testing::WithParamInterface<CurveRefusalCase> {
protected:
    static constexpr const char* kMember = "bob02";
    static constexpr const char* kMemberPassword = "member77";
    static constexpr const char* kDemoMac = "FFFFFFFFFFFF";

    // Logged in as the case's user, with a curve of someone else running on its units.
    void logInWithoutTheRight()
    {
        if (GetParam().demo) {
            const std::string demo = Settings::shared().demoAccountName();
            accounts.addAccount(demo, {Base64::base64Encode(std::string_view("780915")), "1", "", ""});
            sleepLines.setRunning(kAccount, kDemoMac, "S1");
            launchApp(true);
            UserInput::drag({160, 450}, {160, 150});  // up the login screen, into the demo
            ASSERT_TRUE(waitFor([&] { return menuOnTop() != nullptr; }));
            ASSERT_TRUE(overlayGone());
            return;
        }
        // A member of the household: the same units, every right but the curves'.
        accounts.addAccount(kMember, {Base64::base64Encode(std::string_view(kMemberPassword)), "2", "", ""});
        for (const BoundUnit& unit : home())
            devices.addUnit(kMember, cloudUnit(unit));
        devices.setRights(kMember, "20e001,20e002,20e004,20e005,20e006,20e007,20e00a,20e00b,20e00c,20e00d,20e00e");
        sleepLines.addCurve(kMember, {"C300", "Bob's", "5", "23:30,26,00:30,27"});
        launchApp(true);
        ASSERT_TRUE(logInToMenu(kMember, kMemberPassword));
        ASSERT_TRUE(waitFor([&] {
            const auto focused = manager()->getSelectedDevice();
            return focused && focused->isOnline();
        }));
    }
};

TEST_P(ExtraFunctionsCurveRightsTest, EveryWayIntoTheCurvesEndsInTheRefusal)
{
    logInWithoutTheRight();
    ASSERT_FALSE(HasFatalFailure());
    const auto user = User::getLoginUser();
    ASSERT_TRUE(user && user->getOperRights());
    EXPECT_EQ(user->getOperRights()->count(airFuctionAdjustViewController::kCurveRight), 0u);

    airFuctionAdjustViewController* screen = openFunctions();
    ASSERT_TRUE(screen);
    // What runs on the units is shown all the same, once both answers of the curve load came.
    ASSERT_TRUE(waitFor([&] { return screen->curvesLoaded(); }));
    ASSERT_TRUE(screen->cellSleepSwitch()->isOn());
    ASSERT_FALSE(screen->allReserveSleepIDAy().isEmpty());
    const QString running = screen->allReserveSleepIDAy().front();
    const int runningRow = int(screen->allSleepIDArry().indexOf(running));
    ASSERT_GE(runningRow, 0);
    const double mark = markOf(screen, runningRow);
    EXPECT_GT(mark, 0.0);
    const QStringList listed = screen->allSleepIDArry();
    standin.clearRequests();

    struct Attempt {
        const char* what;
        std::function<void()> act;
    };
    TableView* table = screen->fucAdjustTable();
    const Attempt attempts[] = {
        {"a tap on the switch's row", [&] {
             TableViewCell* row = table->cellForRowAtIndexPath({0, 0});
             ASSERT_TRUE(row);
             UserInput::tap(UserInput::pointIn(row, {60, row->height() / 2.0}));
         }},
        {"the switch flipped off", [&] { flip(screen->cellSleepSwitch()); }},
        {"a tap on an idle curve", [&] { tapRow(table, {1, runningRow == 0 ? 1 : 0}); }},
        {"a tap on the running curve", [&] { tapRow(table, {1, runningRow}); }},
        {"a long press on a curve", [&] { holdRow(screen, int(listed.size()) - 1); }},
        {"the detail arrow", [&] {
             Button* arrow = detailArrowOf(screen, 0);
             ASSERT_TRUE(arrow);
             ASSERT_TRUE(UserInput::waitUntilReachable(arrow));
             UserInput::tap(arrow);
         }},
    };
    const std::size_t screens = navigation()->viewControllers().size();
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.what);
        attempt.act();
        ASSERT_TRUE(waitFor([] { return onlyAlert() != nullptr; }, kWaitMs));
        EXPECT_EQ(onlyAlert()->message(), text("No Limits"));
        // The switch is drawn on again, where it was.
        VxSwitchOnOff* sleepSwitch = screen->cellSleepSwitch();
        EXPECT_TRUE(waitFor([&] { return !sleepSwitch->isAnimating() && sleepSwitch->drawnPosition() == 1.0; }, kWaitMs));
        EXPECT_TRUE(sleepSwitch->isOn());
        if (std::string(attempt.what) == "the switch flipped off")
            saveScreenshot(app->window(), QString("extra_functions_curve_refusal_%1").arg(GetParam().name));
        press(onlyAlert(), 0);
        ASSERT_TRUE(waitFor([] { return AlertView::visibleAlerts().isEmpty(); }, kWaitMs));
        EXPECT_TRUE(overlayGone());
        EXPECT_EQ(screen->allSleepIDArry(), listed);
        EXPECT_EQ(markOf(screen, runningRow), mark);
        EXPECT_EQ(navigation()->viewControllers().size(), screens);
    }
    EXPECT_EQ(curveChanges(), 0u);
    EXPECT_FALSE(sleepLines.running(kAccount).empty());
}

INSTANTIATE_TEST_SUITE_P(Users, ExtraFunctionsCurveRightsTest,
                         ::testing::Values(CurveRefusalCase{"member", false}, CurveRefusalCase{"demo", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
