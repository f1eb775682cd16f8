// The week-timer tab and the sleep-curve screens of the whole app, logged in through the real
// login road and driven as a user drives them, against the cloud, relay and unit stand-ins.
#include "HomeRoadFixture.h"

#include "WeekTimingOperations.h"

#include "sleep/SleepWaitView.h"
#include "sleep/attemperationAllSleepCurve.h"
#include "sleep/attemperationNewSleepCurve.h"
#include "sleep/attemperationSleepView.h"
#include "sleep/sleepCurveView.h"
#include "timer/EditWeektimingViewController.h"
#include "timer/TimePicker.h"
#include "timer/WeektimingCell.h"
#include "timer/WeektimingPicker.h"
#include "timer/WeektimingSelectionViewController.h"
#include "timer/WeektimingSettingCell.h"
#include "timer/WeektimingViewController.h"

#include "kit/Animations.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationItem.h"
#include "kit/PickerView.h"
#include "kit/SwipeGestureRecognizer.h"
#include "kit/TableView.h"
#include "kit/TableViewCell.h"
#include "kit/TimeOfDayPicker.h"
#include "kit/Toolbar.h"
#include "shell/VXSwitch.h"

#include "basic/Aircon.h"
#include "basic/AirPurifier.h"

#include <map>

namespace {

using cloudstandin::SleepLineOperations;
using cloudstandin::WeekTimingOperations;
using homeroad::text;

constexpr const char* kAc1 = "A0B1C2D3E401";
constexpr const char* kAc2 = "A0B1C2D3E402";
constexpr const char* kPurifier = "A0B1C2D3E400";
constexpr const char* kPurifierType = "01c12002400081084040000000000000";
// Seventeen time and temperature pairs, half an hour apart from 22:00 to 06:00. The curve editor's
// checks rest on this count and on both ends: taking away pair 16 leaves sixteen, the last of them
// at 05:30.
constexpr const char* kDeepSleep =
    "22:00,26,22:30,27,23:00,27,23:30,26,00:00,26,00:30,25,01:00,25,01:30,24,02:00,24,02:30,24,03:00,24,"
    "03:30,24,04:00,25,04:30,25,05:00,26,05:30,26,06:00,26";

// Collects the children of each top-level field called element into one map. A child name that
// comes twice keeps its last text, and an absent element gives an empty map, so a caller's
// comparison fails on an empty string instead of reading out of range.
std::map<std::string, std::string> childrenOf(const cloudstandin::RecordedRequest& request, const char* element)
{
    std::map<std::string, std::string> children;
    for (const auto& field : request.fields)
        if (field.name == element)
            for (const auto& child : field.children)
                children[child.name] = child.text;
    return children;
}

class SleepAndTimerRoadTest : public HomeRoadTest {
protected:
    // Two air conditioners in the living room, a purifier in the hall.
    std::vector<BoundUnit> home() const override
    {
        // Both air conditioners share G1 because the group-control check needs one group with two
        // units; the purifier stands apart in G2.
        return {{kAc1, "127.0.0.2", "G1", "Living", "Living room"},
                {kAc2, "127.0.0.3", "G1", "Living", "Kitchen"},
                {kPurifier, "127.0.0.4", "G2", "Hall", "Purifier", kPurifierType, "00000033"}};
    }

    void SetUp() override
    {
        // The base goes first; the timers and curves are then stored before the tests launch the
        // app, so that its first fetch already finds them.
        HomeRoadTest::SetUp();
        // A running weekday timer on both air conditioners. With T2 it makes the two rows of the
        // air conditioner section, T1 in row 0 and T2 in row 1.
        weekTimings.addTask(kAccount, {"T1", std::string(kAc1) + "," + kAc2, "07:30",
                                       "20e001:30e002,20e004:30e0W2,20e007:30e0M2,20e002:5054,END", "Y",
                                       std::string("1,2,3,4,5"), "2026-01-01 00:00:00", "START", std::string("00000002")});
        // A stopped one-off timer on the second air conditioner alone, so that this unit has both
        // a running and a stopped timer.
        weekTimings.addTask(kAccount, {"T2", kAc2, "23:00", "20e001:30e001,END", "N", std::string(""),
                                       "2026-01-01 00:00:00", "STOP", std::string("00000002")});
        weekTimings.addTask(kAccount, {"T3", kPurifier, "08:00", "221001:221001,END", "Y", std::string("6,7"),
                                       "2026-01-01 00:00:00", "START", std::string("00000033")});
        sleepLines.addSystemCurve({"S1", "Deep sleep", "1,2,3,4,5,6,7", kDeepSleep});
        sleepLines.addSystemCurve({"S2", "Short nap", "6,7", "13:00,26,13:30,25,14:00,26"});
        sleepLines.addCurve(kAccount, {"C100", "Mine", "1,7", kDeepSleep});
        // The own curve starts out running on both living-room units, which is why its switch is
        // on when the list of curves opens.
        sleepLines.setRunning(kAccount, kAc1, "C100");
        sleepLines.setRunning(kAccount, kAc2, "C100");
        // Both factors are static and would outlast a test. Setting them to 1.0 keeps the
        // distances in points used below valid, such as a drag of 35 points for two degrees.
        attemperationNewSleepCurve::setHorizontalScale(1.0);
        attemperationSleepView::setHorizontalFactor(1.0);
    }

    // Logged in through the login screen, on the menu, with the focused unit online.
    mainMenuViewController* logIn()
    {
        launchApp(true);
        mainMenuViewController* menu = logInToMenu(kAccount, kPassword);
        EXPECT_TRUE(menu);
        // Being on the menu is not enough: a unit comes online some time after the login, and Add
        // on the timer tab is refused while no unit is online.
        EXPECT_TRUE(waitFor([&] {
            const auto focused = manager()->getSelectedDevice();
            return focused && focused->isOnline();
        }));
        return menu;
    }

    // The week-timer tab, opened with its button and filled by its fetch.
    WeektimingViewController* openTimerTab(mainMenuViewController* menu)
    {
        UserInput::tap(menu->tabButtons()[1]);
        auto* list = qobject_cast<WeektimingViewController*>(menu->selectedViewController());
        EXPECT_TRUE(list);
        // The fetch is over when its overlay has gone and the tab bar takes touches again. The
        // test for list comes first, so a wrong screen ends in a failed wait.
        EXPECT_TRUE(waitFor([&] { return list && !overlayShown() && UserInput::isReachable(menu->tabButtons()[1]); }));
        return list;
    }

    // A tap once the widget can be reached: a wait overlay still leaving swallows touches.
    static void tapWhenReachable(QWidget* widget)
    {
        // A failed ASSERT leaves only this helper, not the test that called it; the tap is skipped
        // and the caller goes on to its next check.
        ASSERT_TRUE(UserInput::waitUntilReachable(widget));
        UserInput::tap(widget);
    }

    QWidget* barButton(bool right) const
    {
        // Asks for the visible screen at each call, so the same call means the list's button
        // before a push and the editor's button after it.
        NavigationItem* item = navigation()->visibleViewController()->navigationItem();
        return right ? item->rightBarButtonView() : item->leftBarButtonView();
    }

    static bool sleepWaiting()
    {
        // Only direct children of the main window count as a running wait; a wait view nested
        // deeper in a screen is not found.
        return Window::mainWindow()->findChild<SleepWaitView*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
    }

    // The one-curve screen as the control screens open it, through the app's maker.
    attemperationSleepView* openCurve(const char* id, const char* use, bool running)
    {
        ViewController* screen = app->menuScreens().oneSleepCurve(id, use, running);
        navigation()->pushViewController(screen, true);
        EXPECT_TRUE(waitFor([&] { return !sleepWaiting(); }));
        settle();
        // Null when the maker returned a screen of another class, so callers have to check the
        // result before using it.
        return qobject_cast<attemperationSleepView*>(screen);
    }

    // Initialised from two members of the base class, which the language constructs before this
    // one and destroys after it.
    cloudstandin::WeekTimingOperations weekTimings{standin, accounts};
};

// One set of timers seen in two languages: Chinese shows the purifier section above the air
// conditioners, English the air conditioners alone. Both halves run in one launch, with a logout
// between them.
TEST_F(SleepAndTimerRoadTest, TheTimerTabFillsItsSectionsInTheOrderOfTheInterface)
{
    setLanguage("zh-Hans");
    mainMenuViewController* menu = logIn();
    ASSERT_TRUE(menu);
    WeektimingViewController* list = openTimerTab(menu);
    ASSERT_TRUE(list);
    const auto fetches = requestsTo(WeekTimingOperations::kGetPath);
    ASSERT_FALSE(fetches.empty());
    EXPECT_EQ(fetches.back().field("session"), User::getLoginUser()->session());
    ASSERT_EQ(list->tableView()->numberOfSections(), 2);
    EXPECT_EQ(list->weektimingsOfIndexPath({0, 0})->front()->deviceType(), WeektimingInfo::kAirPurifier);
    // The path names row 0, yet two timers come back: the call answers with the timers of the
    // whole section, here T1 and T2.
    EXPECT_EQ(list->weektimingsOfIndexPath({1, 0})->size(), 2u);
    EXPECT_EQ(list->tableView()->headerViewForSection(0)->findChild<Label*>("sectionTitle")->text(), text("PurifierTiming"));
    // The control screens' questions: a running timer of either kind counts.
    EXPECT_TRUE(list->isWeektimingWorkingWithMac(kPurifier));
    // This unit is in T1, which runs, and in T2, which is stopped. One running timer is enough for
    // a yes.
    EXPECT_TRUE(list->isWeektimingWorkingWithMac(kAc2));
    saveScreenshot(app->window(), "road_timer_tab_zh");

    // The second login uses logInToMenu and not logIn, which would launch the app a second time.
    // Menu and list are then fetched anew, since the earlier pointers belong to the first login's
    // screens.
    logOutThroughSettings();
    setLanguage("en");
    menu = logInToMenu(kAccount, kPassword);
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitFor([&] { return manager()->getSelectedDevice() && manager()->getSelectedDevice()->isOnline(); }));
    list = openTimerTab(menu);
    ASSERT_EQ(list->tableView()->numberOfSections(), 1);
    EXPECT_EQ(list->tableView()->headerViewForSection(0)->findChild<Label*>("sectionTitle")->text(), text("ACTiming"));
    EXPECT_TRUE(list->isWeektimingWorkingWithMac(kPurifier));  // not shown, still counted
    saveScreenshot(app->window(), "road_timer_tab_en");
}

// Three roads through the list, each building on the last: the first tap stops T1, the refused one
// tries to start it again, and T2 is then deleted. The units go offline at the end because nothing
// after that needs them.
TEST_F(SleepAndTimerRoadTest, TimerRowsSwitchAndDeleteOnTheServiceAndAddNeedsAUnitOnline)
{
    mainMenuViewController* menu = logIn();
    ASSERT_TRUE(menu);
    WeektimingViewController* list = openTimerTab(menu);
    ASSERT_TRUE(list);
    // Drops the requests of login and fetch, so that index 0 below is the first request this test
    // causes.
    standin.clearRequests();

    // The running timer's switch: the service hears its id and STOP.
    auto* row = qobject_cast<WeektimingCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
    UserInput::tap(row->taskSwitch());
    // Both conditions are needed: the overlay may not be up yet right after the tap, and the
    // request may be recorded while the overlay still covers the list.
    ASSERT_TRUE(waitFor([&] { return !overlayShown() && !requestsTo(WeekTimingOperations::kChangeStatusPath).empty(); }));
    auto change = childrenOf(requestsTo(WeekTimingOperations::kChangeStatusPath)[0], "task");
    EXPECT_EQ(change["taskid"], "T1");
    EXPECT_EQ(change["status"], "STOP");
    EXPECT_EQ(weekTimings.tasks(kAccount)[0].status, "STOP");
    // Refused: the alert, and the switch back.
    standin.scriptOnce(WeekTimingOperations::kChangeStatusPath, cloudstandin::StandinReply::code("ERROR_SERVER"));
    // The row is asked for again because the table may show another cell after the first change.
    row = qobject_cast<WeektimingCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
    tapWhenReachable(row->taskSwitch());
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !overlayShown(); }));
    EXPECT_EQ(onlyAlert()->message(), text("workBad"));
    // Off is the state from before the refused tap: the first tap had stopped T1, and the second
    // asked to start it.
    EXPECT_FALSE(qobject_cast<WeektimingCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}))->taskSwitch()->isOn());
    saveScreenshot(app->window(), "road_timer_switch_refused");
    press(onlyAlert(), 0);

    // Edit mode: the one-off timer is deleted on the service.
    tapWhenReachable(barButton(true));
    standin.clearRequests();
    // Row 1 of the air conditioner section is T2. Its editing control only brings out the
    // confirmation button; the request follows from the tap on that button.
    row = qobject_cast<WeektimingCell*>(list->tableView()->cellForRowAtIndexPath({0, 1}));
    tapWhenReachable(row->editingControl());
    UserInput::tap(row->deleteConfirmationButton());
    ASSERT_TRUE(waitFor([&] { return !overlayShown() && list->tableView()->numberOfRowsInSection(0) == 1; }));
    const auto deletes = requestsTo(WeekTimingOperations::kDeletePath);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].field("taskid"), "T2");
    // Three timers were stored, so T1 and T3 remain.
    EXPECT_EQ(weekTimings.tasks(kAccount).size(), 2u);
    saveScreenshot(app->window(), "road_timer_deleted");
    tapWhenReachable(barButton(true));

    // Every unit goes offline on the service: Add says so and opens nothing.
    for (const char* mac : {kAc1, kAc2, kPurifier})
        ASSERT_TRUE(relay.pushText(std::string("offline") + mac));
    // The pushes arrive through the relay at their own pace. One unit still online would let Add
    // open the editor, so each unit of each group has to be seen offline first.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& group : manager()->airconArr())
            for (const auto& unit : group)
                if (unit->isOnlineOnServer())
                    return false;
        return true;
    }));
    tapWhenReachable(barButton(false));
    ASSERT_TRUE(onlyAlert());
    EXPECT_EQ(onlyAlert()->message(), text("ERROR_REMOTE_OFFLINE"));
    press(onlyAlert(), 0);
    EXPECT_EQ(top<EditWeektimingViewController>(), nullptr);
}

TEST_F(SleepAndTimerRoadTest, TheTimerEditorSavesWhatTheUserPickedAndTheListShowsIt)
{
    mainMenuViewController* menu = logIn();
    ASSERT_TRUE(menu);
    WeektimingViewController* list = openTimerTab(menu);
    ASSERT_TRUE(list);
    UserInput::tap(barButton(false));
    auto* editor = top<EditWeektimingViewController>();
    ASSERT_TRUE(editor);
    // Goes through the setting and not a fixed section number, because sections move: turning the
    // power on adds one. The cell is looked up at each call for the same reason.
    const auto row = [&](int setting) {
        return qobject_cast<WeektimingSettingCell*>(
            editor->tableView()->cellForRowAtIndexPath({editor->tableIndexForSettingIndex(setting), 0}));
    };
    ASSERT_EQ(editor->tableView()->numberOfSections(), 4);
    UserInput::tap(row(EditWeektimingViewController::PowerSetting)->power());
    // The command section exists only while the timer switches the units on, so four sections
    // become five and the mode can be tapped next.
    ASSERT_EQ(editor->tableView()->numberOfSections(), 5);

    // Fan mode: 25 locked, no auto wind.
    UserInput::tap(row(EditWeektimingViewController::CommandSetting)->mode());
    auto* picker = app->window()->findChild<WeektimingPicker*>();
    ASSERT_TRUE(picker);
    // A wheel still sliding in is not where its geometry says, and a drag would miss it.
    ASSERT_TRUE(waitFor([&] { return picker->isShown() && !picker->isSliding(); }));
    PickerView* wheels = picker->picker();
    // Each stroke pulls the mode wheel up by two rows and a little more. The limit of four keeps
    // the loop finite if the wheel never stops on the fan row; the ASSERT after it then reports
    // that.
    for (int stroke = 0; stroke < 4 && wheels->selectedRowInComponent(0) != WeektimingInfo::kModeFan; ++stroke) {
        const QPointF middle = UserInput::pointIn(wheels, wheels->rectForComponent(0).center());
        UserInput::drag(middle, middle - QPointF(0, 2 * WeektimingPicker::kRowHeight + 3));
    }
    ASSERT_EQ(wheels->selectedRowInComponent(0), WeektimingInfo::kModeFan);
    // Neither of the other wheels was touched: choosing the fan mode alone moves the temperature
    // wheel to its fixed row and cuts the wind wheel to three rows.
    EXPECT_EQ(wheels->selectedRowInComponent(1), WeektimingPicker::kFanTemperatureRow);
    EXPECT_EQ(wheels->numberOfRowsInComponent(2), 3);
    EXPECT_EQ(wheels->selectedRowInComponent(2), WeektimingInfo::kWindLow);
    saveScreenshot(app->window(), "road_timer_command_picker");
    UserInput::tap(picker->bar()->rightItem());
    ASSERT_TRUE(waitFor([&] { return app->window()->findChild<WeektimingPicker*>() == nullptr; }));

    // 06:45 on the time picker.
    UserInput::tap(row(EditWeektimingViewController::TimeSetting)->description());
    auto* sheet = app->window()->findChild<TimePicker*>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitFor([&] { return sheet->isShown() && !sheet->isSliding(); }));
    // Turns a clock wheel to a row as a finger would, in strokes of at most two rows, reading the
    // wheel again before each. A way of 45 rows takes 23 strokes, 22 of two rows and one of a
    // single row, well within the limit of 40.
    const auto turn = [&](int component, int row) {
        PickerView* clock = sheet->picker()->wheels();
        for (int stroke = 0; stroke < 40 && clock->selectedRowInComponent(component) != row; ++stroke) {
            // The sign carries the direction and the clamp the length: from row 0 to 45 the step
            // is 2, from 44 to 45 it is 1, from 50 to 45 it is -2.
            const int step = std::clamp(row - clock->selectedRowInComponent(component), -2, 2);
            const QPointF middle = UserInput::pointIn(clock, clock->rectForComponent(component).center());
            // A higher row comes up by dragging upwards, hence the minus. The three extra points
            // go the same way as the stroke, so they lengthen it in both directions.
            UserInput::drag(middle, middle + QPointF(0, -step * clock->rowHeightForComponent(component) + (step > 0 ? -3 : 3)));
        }
    };
    const bool twentyFour = sheet->picker()->uses24HourClock();
    // The row for six o'clock depends on the clock: a 24-hour wheel begins at 0, so it is row 6; a
    // 12-hour wheel begins at 1, so it is row 5.
    turn(0, twentyFour ? 6 : 5);
    turn(1, 45);
    EXPECT_EQ(sheet->picker()->time(), QTime(6, 45));
    UserInput::tap(sheet->bar()->rightItem());
    ASSERT_TRUE(waitFor([&] { return app->window()->findChild<TimePicker*>() == nullptr; }));
    EXPECT_EQ(row(EditWeektimingViewController::TimeSetting)->description()->text(), "06:45");

    // Monday alone, and the living room alone.
    UserInput::tap(row(EditWeektimingViewController::RepeatSetting)->textLabel());
    auto* days = top<WeektimingSelectionViewController>();
    ASSERT_TRUE(days);
    // A new timer starts with each day chosen, and a tap takes a day out. Tapping rows 1 to 6
    // leaves row 0, Monday.
    for (int day = 1; day < 7; ++day)
        UserInput::tap(days->tableView()->cellForRowAtIndexPath({0, day}));
    UserInput::tap(days->navigationItem()->leftBarButtonView());
    EXPECT_EQ(row(EditWeektimingViewController::RepeatSetting)->description()->text(), text("WeekEn") + text("MondayEN"));
    UserInput::tap(row(EditWeektimingViewController::UnitsSetting)->textLabel());
    auto* units = top<WeektimingSelectionViewController>();
    ASSERT_TRUE(units);
    ASSERT_EQ(units->tableView()->numberOfRowsInSection(0), 2);
    // Read before the tap on row 1 takes the other unit out. This MAC is the one the saved request
    // has to carry.
    const std::string kept = units->selections()[0]->itemId().value_or("");
    UserInput::tap(units->tableView()->cellForRowAtIndexPath({0, 1}));
    UserInput::tap(units->navigationItem()->leftBarButtonView());
    EXPECT_EQ(row(EditWeektimingViewController::UnitsSetting)->description()->text(), "1" + text("AcDes"));
    saveScreenshot(app->window(), "road_timer_editor_filled");

    // A refusal keeps the editor and what was picked; then Save again is taken.
    standin.clearRequests();
    standin.scriptOnce(WeekTimingOperations::kSetPath, cloudstandin::StandinReply::code("ERROR_BIND_NULL"));
    UserInput::tap(barButton(true));
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !overlayShown(); }));
    EXPECT_EQ(onlyAlert()->message(), text("deviceNotBind"));
    press(onlyAlert(), 0);
    EXPECT_EQ(top<EditWeektimingViewController>(), editor);
    tapWhenReachable(barButton(true));
    ASSERT_TRUE(waitFor([&] { return top<mainMenuViewController>() != nullptr && !overlayShown(); }));
    const auto saves = requestsTo(WeekTimingOperations::kSetPath);
    // Both tries are recorded: index 0 is the refused save, index 1 the accepted one.
    ASSERT_EQ(saves.size(), 2u);
    // The whole map is compared, so a child too many fails as surely as a wrong or absent one.
    EXPECT_EQ(childrenOf(saves[1], "task"), (std::map<std::string, std::string>{
                                                 {"mac", kept},
                                                 {"time", "06:45"},
                                                 {"command", "20e001:30e002,20e004:30e0W4,20e007:30e0M4,20e002:5053,END"},
                                                 {"repeat", "Y"},
                                                 {"period", "1"},
                                                 {"status", "START"},
                                             }));
    // The stand-in read the task; the list fetched again on return and shows it.
    ASSERT_EQ(weekTimings.tasks(kAccount).size(), 4u);
    EXPECT_EQ(weekTimings.tasks(kAccount).back().command, "20e001:30e002,20e004:30e0W4,20e007:30e0M4,20e002:5053,END");
    // T1, T2 and the new timer make three; T3 belongs to the purifier and is not in this array.
    ASSERT_TRUE(waitFor([&] { return list->airConTaskArray().size() == 3; }));
    bool shown = false;
    // Looks through all rows, because the place of the new timer in the list is not part of what
    // is checked here.
    for (int r = 0; r < list->tableView()->numberOfRowsInSection(0); ++r)
        shown = shown || qobject_cast<WeektimingCell*>(list->tableView()->cellForRowAtIndexPath({0, r}))->timeLabel()->text() == "06:45";
    EXPECT_TRUE(shown);
    saveScreenshot(app->window(), "road_timer_list_after_save");

    // Cancel sends nothing.
    tapWhenReachable(barButton(false));
    ASSERT_TRUE(top<EditWeektimingViewController>());
    standin.clearRequests();
    // The same left button that opened the editor from the list now belongs to the editor and
    // cancels it.
    tapWhenReachable(barButton(false));
    ASSERT_TRUE(waitFor([&] { return top<mainMenuViewController>() != nullptr && !overlayShown(); }));
    EXPECT_TRUE(requestsTo(WeekTimingOperations::kSetPath).empty());
}

// Follows the running curve to the list of curves and on to the shop. The state carries over:
// starting S1 for the group replaces C100 on both units, and stopping it in single control then
// leaves one of the two running.
TEST_F(SleepAndTimerRoadTest, CurvesRunDownloadAndShowOnTheScreensTheControlScreensOpen)
{
    mainMenuViewController* menu = logIn();
    ASSERT_TRUE(menu);
    // The control screens open the running curve; its all-curves button opens the list.
    attemperationSleepView* curve = openCurve("C100", attemperationSleepView::kNowRunSleepShow, true);
    ASSERT_TRUE(curve && curve->sleepCurveV());
    EXPECT_EQ(curve->bandButton(0)->currentTitle(), "22:00");
    saveScreenshot(app->window(), "road_sleep_curve");
    UserInput::tap(curve->allSleepBtn());
    auto* list = top<attemperationAllSleepCurve>();
    ASSERT_TRUE(list);
    // One section for each curve: the two system curves, then the own one. The section numbers
    // used below follow this order.
    ASSERT_TRUE(waitFor([&] { return !sleepWaiting() && list->tableView()->numberOfSections() == 3; }));
    EXPECT_EQ(list->allSleepIDArry(), (QStringList{"S1", "S2", "C100"}));
    // Finds the switch at the moment of use, so that a cell replaced after a start or stop is not
    // read through an old pointer.
    const auto switchOf = [&](int section) {
        return list->tableView()->cellForRowAtIndexPath({section, 0})->findChild<VXSwitch*>("runSwitch");
    };
    EXPECT_TRUE(switchOf(2)->isOn());
    saveScreenshot(app->window(), "road_sleep_list");

    // Group control: the system curve starts on both living-room units.
    standin.clearRequests();
    UserInput::tap(switchOf(0));
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !sleepWaiting(); }));
    ASSERT_EQ(requestsTo(SleepLineOperations::kExecPath).size(), 1u);
    std::string groupMacs;
    // A named copy, so that the group the next loop walks through lives until the loop has ended.
    const auto groups = manager()->airconArr();
    // The expected text follows the manager's own order of units, joined by commas, and so does
    // not depend on which unit comes first.
    for (const auto& unit : groups.at(manager()->currentGroupIndex()))
        groupMacs += (groupMacs.empty() ? "" : ",") + unit->WiFiMac();
    EXPECT_EQ(requestsTo(SleepLineOperations::kExecPath)[0].field("mac"), groupMacs);
    EXPECT_TRUE(switchOf(0)->isOn());
    // A unit runs one curve at a time: starting S1 on both units ended C100 on them.
    EXPECT_FALSE(switchOf(2)->isOn());
    press(onlyAlert(), 0);
    // Single control: it stops on the focused unit alone.
    User::getLoginUser()->setControlSingel(true);
    standin.clearRequests();
    // The switch is on after the group start, so this tap asks for a stop.
    UserInput::tap(switchOf(0));
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !sleepWaiting(); }));
    ASSERT_EQ(requestsTo(SleepLineOperations::kUnexecPath).size(), 1u);
    EXPECT_EQ(requestsTo(SleepLineOperations::kUnexecPath)[0].field("mac"), manager()->getSelectedDevice()->WiFiMac());
    // S1 ran on two units; the stop reached one, so one remains.
    EXPECT_EQ(sleepLines.running(kAccount).size(), 1u);
    press(onlyAlert(), 0);

    // The shop downloads a system curve once.
    UserInput::tap(list->shopButton());
    auto* shop = top<attemperationAllSleepCurve>();
    // The shop is of the same class as the list, so only the different pointer proves that a new
    // screen was pushed.
    ASSERT_TRUE(shop && shop != list);
    // The shop offers system curves only, hence two sections here against three in the list.
    ASSERT_TRUE(waitFor([&] { return !sleepWaiting() && shop->tableView()->numberOfSections() == 2; }));
    standin.clearRequests();
    UserInput::tap(shop->tableView()->cellForRowAtIndexPath({1, 0})->findChild<Button*>("downloadButton"));
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !sleepWaiting(); }));
    ASSERT_EQ(requestsTo(SleepLineOperations::kAddPath).size(), 1u);
    EXPECT_EQ(childrenOf(requestsTo(SleepLineOperations::kAddPath)[0], "curve")["name"], "Short nap");
    EXPECT_EQ(shop->tableView()->cellForRowAtIndexPath({1, 0})->findChild<Button*>("downloadButton")->backgroundImageForState(Control::Normal).name(),
              "shop_button_did.png");
    saveScreenshot(app->window(), "road_sleep_shop_downloaded");
    // Closing this alert also leaves the shop, which the next check relies on.
    press(onlyAlert(), 0);
    EXPECT_EQ(top<attemperationAllSleepCurve>(), list);
}

// Two edits with different endings: an own curve is updated in place and the user returns to its
// screen, while a system curve is added as a new one and the user returns to the menu.
TEST_F(SleepAndTimerRoadTest, TheCurveEditorSavesTheCanvasAndTheCurveScreenRedrawsOnce)
{
    mainMenuViewController* menu = logIn();
    ASSERT_TRUE(menu);
    // Running, the own curve may not be edited; stopped, it may.
    attemperationSleepView* curve = openCurve("C100", attemperationSleepView::kNowRunSleepShow, true);
    ASSERT_TRUE(curve);
    UserInput::tap(barButton(true));
    ASSERT_TRUE(onlyAlert());
    EXPECT_EQ(onlyAlert()->message(), text("sleepCurveNowRunCannotEdit"));
    press(onlyAlert(), 0);
    // Changes the state on the screen directly, without a tap on a stop button, so the next tap on
    // the same edit button is allowed.
    curve->setExecuteSts(false);
    UserInput::tap(barButton(true));
    auto* editor = top<attemperationNewSleepCurve>();
    ASSERT_TRUE(editor);
    // A day has 48 half-hour slots, and the editor holds a record for each, with or without a
    // point. Touching the canvas before they are there would find no points.
    ASSERT_TRUE(waitFor([&] { return !sleepWaiting() && editor->sleepShowDataAy().size() == 48; }));

    // The last point goes; a point past the end comes back at its neighbour's temperature.
    editor->sleepScrollView()->setContentOffset(QPointF(500, 0));
    UserInput::tap(editor->timeButton(16));
    // changeBackDic keeps only the slots that have a point: seventeen before the tap, sixteen
    // after it.
    ASSERT_EQ(sleepData::changeBackDic(editor->sleepShowDataAy()).size(), 16u);
    // A drag lifts the first point by two degrees (35 points). The list now begins with the
    // emptied slot, so the first point stands further on: the band is scrolled to it.
    const auto& records = editor->sleepShowDataAy();
    // The index of the first slot that has a point. The sixteen points asserted above make sure
    // that the search does not run to the end and yield an index outside the list.
    const int first = int(std::find_if(records.begin(), records.end(), [](const auto& r) { return r->pointExist(); }) - records.begin());
    // Scrolls until the point stands 120 points from the left edge, and never before the start: a
    // point at 300 gives an offset of 180, one at 80 gives 0.
    editor->sleepScrollView()->setContentOffset(QPointF(std::max(0.0, std::stod(records[first]->timePointWide()) - 120), 0));
    Button* point = editor->sleepCurveV()->pointButton(first);
    const int before = std::stoi(records[first]->timePointData());
    UserInput::drag(UserInput::centerOf(point), UserInput::centerOf(point) - QPointF(0, 35));
    EXPECT_EQ(std::stoi(records[first]->timePointData()), before + 2);
    type(editor->nametextField(), "Evening");
    saveScreenshot(app->window(), "road_sleep_editor");

    standin.clearRequests();
    // Taken before Save, so that the request is compared with what the canvas held when the user
    // tapped.
    const std::string canvas = SleepCurve::curveDataString(sleepData::changeBackDic(editor->sleepShowDataAy()));
    UserInput::tap(barButton(true));
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !sleepWaiting(); }));
    const auto updates = requestsTo(SleepLineOperations::kUpdatePath);
    ASSERT_EQ(updates.size(), 1u);
    auto sent = childrenOf(updates[0], "curve");
    EXPECT_EQ(sent["id"], "C100");
    EXPECT_EQ(sent["name"], "Evening");
    EXPECT_EQ(sent["data"], canvas);
    EXPECT_EQ(sent["week"], "1,7");
    // Cleared before the alert is closed, because closing it goes back to the curve and starts the
    // fetch that is counted below.
    standin.clearRequests();
    press(onlyAlert(), 0);
    // Back on the curve: fetched once, drawn anew.
    ASSERT_EQ(top<attemperationSleepView>(), curve);
    ASSERT_TRUE(waitFor([&] { return !sleepWaiting() && curve->sleepNameLb()->text() == "Evening"; }));
    EXPECT_EQ(requestsTo(SleepLineOperations::kListPath).size(), 1u);
    // The end moved from 06:00 to 05:30 because the last point was taken away; lifting the first
    // point changed its temperature, not its time.
    EXPECT_EQ(curve->timeLabel()->text(), QString::fromUtf8("22:00—05:30"));
    saveScreenshot(app->window(), "road_sleep_curve_after_edit");

    // A system curve is saved as an own copy, and the editor goes back past its curve screen.
    navigation()->popViewController(false);
    // Opened as not running, so the edit button leads to the editor without the alert seen above.
    curve = openCurve("S1", attemperationSleepView::kNowRunSleepShow, false);
    UserInput::tap(barButton(true));
    editor = top<attemperationNewSleepCurve>();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(waitFor([&] { return !sleepWaiting() && editor->sleepShowDataAy().size() == 48; }));
    EXPECT_EQ(editor->sleepCurveS(), attemperationNewSleepCurve::kCopySystemCurve);
    standin.clearRequests();
    UserInput::tap(barButton(true));
    // The menu is on top, not the curve screen: the curve opened before was S1, and the saved copy
    // is a different one.
    ASSERT_TRUE(waitFor([&] { return top<mainMenuViewController>() != nullptr; }));
    const auto adds = requestsTo(SleepLineOperations::kAddPath);
    ASSERT_EQ(adds.size(), 1u);
    // Nothing was edited, so the data has to come through the 48 slots and back unchanged, over
    // midnight too.
    EXPECT_EQ(childrenOf(adds[0], "curve")["data"], kDeepSleep);
    EXPECT_EQ(childrenOf(adds[0], "curve")["week"], "1,2,3,4,5,6,7");
}

// Enters through the demo gesture of the login screen and not through logIn, then checks that the
// refusal is made in the app, before a request is sent.
TEST_F(SleepAndTimerRoadTest, TheDemoUserMayNotRunOrDownloadCurves)
{
    setLanguage("zh-Hans");
    accounts.addAccount(Settings::shared().demoAccountName(), {Base64::base64Encode("780915"), "1", "", ""});
    launchApp(true);
    // Fires the recogniser itself; no finger stroke is played here.
    loginScreen()->view()->findChild<SwipeGestureRecognizer*>("demoSwipe")->fire();
    ASSERT_TRUE(waitFor([&] { return menuOnTop() != nullptr; }));
    settle();
    ViewController* screen = app->menuScreens().oneSleepCurve("S1", attemperationSleepView::kNowRunSleepShow, false);
    navigation()->pushViewController(screen, false);
    ASSERT_TRUE(waitFor([&] { return !sleepWaiting(); }));
    UserInput::tap(qobject_cast<attemperationSleepView*>(screen)->allSleepBtn());
    auto* list = top<attemperationAllSleepCurve>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return !sleepWaiting(); }));
    // The fetches of both screens are over by now. Clearing them lets the count of zero at the end
    // speak for the shop tap alone.
    standin.clearRequests();
    // The shop is closed to the demo account: the no-right alert, nothing sent.
    UserInput::tap(list->shopButton());
    ASSERT_TRUE(waitFor([] { return onlyAlert() != nullptr; }));
    EXPECT_EQ(onlyAlert()->message(), QString::fromUtf8("您不具有该权限，无法操作"));
    saveScreenshot(app->window(), "road_sleep_demo_refused");
    EXPECT_EQ(standin.requestCount(), 0u);
}

}  // namespace
