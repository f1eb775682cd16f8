// The list of the curves running on the group, laid over the window as the main control screen
// lays it, against the cloud stand-in: what each curve shows, its switch stopping and starting
// it, a tap handing the curve on, the empty list closing itself and the refresh timer's life.
#include "FunctionScreensFixture.h"

#include "DrawnScreen.h"

#include "SleepLineOperations.h"

#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/Screen.h"
#include "kit/TableViewCell.h"
#include "kit/Window.h"
#include "shell/FromVXSwitch.h"

#include "sleep/tableSleepDraw.h"

#include "ReplyGate.h"

#include <QFontMetricsF>

#include <memory>

using namespace functionroad;
using cloudstandin::SleepLineOperations;
using cloudstandin::StandinField;
using cloudstandin::StandinReply;
using homeroad::text;

namespace {

class RunningCurvesTest : public FunctionScreensTest {
protected:
    // The list over the window below the status bar, once its load has ended.
    RunSleepCurveViewController* openList()
    {
        auto* list = qobject_cast<RunSleepCurveViewController*>(app->menuScreens().runningCurves());
        EXPECT_TRUE(list);
        list->view()->setFrame(QRectF(0, 20, Screen::width(), Screen::height() - 20));
        View::addSubview(app->window(), list->view());
        list->view()->show();
        EXPECT_TRUE(waitFor([&] { return !list->isLoading(); }, kWaitMs));
        EXPECT_TRUE(overlayGone());
        EXPECT_TRUE(waitFor([&] { return !list->isWaitViewShown(); }, kWaitMs));
        return list;
    }
    void closeList(RunSleepCurveViewController* list)
    {
        View::removeFromSuperview(list->view());
        delete list;
        settle();
    }
    static FromVXSwitch* switchOf(RunSleepCurveViewController* list, int section)
    {
        TableViewCell* cell = list->tableView()->cellForRowAtIndexPath({section, 0});
        return cell ? cell->findChild<FromVXSwitch*>("curveSwitch") : nullptr;
    }
    static QString labelOf(RunSleepCurveViewController* list, int section, const char* name)
    {
        TableViewCell* cell = list->tableView()->cellForRowAtIndexPath({section, 0});
        auto* label = cell ? cell->findChild<Label*>(name) : nullptr;
        return label ? label->text() : QString("<none>");
    }
};

TEST_F(RunningCurvesTest, EachRunningCurveShowsItsNameWindowDaysTemperaturesAndPointNowInForce)
{
    logIn();
    // Both units run the same curve at its third point.
    standin.script(SleepLineOperations::kActiveInfoPath,
                   StandinReply::ok({StandinField("info", std::vector<StandinField>{{"mac", kAc1}, {"id", "C100"}, {"time", "23:00"}}),
                                     StandinField("info", std::vector<StandinField>{{"mac", kAc2}, {"id", "C100"}, {"time", "23:00"}})}));
    standin.clearRequests();
    RunSleepCurveViewController* list = openList();
    const auto selects = requestsTo(SleepLineOperations::kSelectPath);
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0].field("mac"), groupMacField());
    ASSERT_EQ(requestsTo(SleepLineOperations::kActiveInfoPath).size(), 1u);
    ASSERT_EQ(list->tableView()->numberOfSections(), 1);
    EXPECT_EQ(list->runSleepCount(), 1);
    EXPECT_EQ(labelOf(list, 0, "curveName"), "Mine");
    EXPECT_EQ(labelOf(list, 0, "curveWindow"), "(22:00-01:00)");
    EXPECT_EQ(labelOf(list, 0, "curveWeek"), "(" + (text("week11") + text("week77")).trimmed() + ")");
    EXPECT_EQ(labelOf(list, 0, "curveHighest"), "27");
    EXPECT_EQ(labelOf(list, 0, "curveLowest"), "25");
    auto* drawing = list->tableView()->cellForRowAtIndexPath({0, 0})->findChild<tableSleepDraw*>("curveDrawing");
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->currentPoint(), "23:00");
    EXPECT_EQ(drawing->highlightedPointCount(), 3);
    EXPECT_TRUE(switchOf(list, 0)->isOn());
    EXPECT_TRUE(textFits(list->view()));
    saveScreenshot(app->window(), "running_curves");
    closeList(list);
}

// Each card is drawn whole, its lower edge within its row, and its time window "(22:00-01:00)"
// ends a gap short of the switch, in every language.
TEST_F(RunningCurvesTest, TheCardIsWholeAndItsTimeWindowStandsClearOfTheSwitch)
{
    constexpr int kLeastGap = 8;
    logIn();
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        setInterfaceLanguage(language);
        RunSleepCurveViewController* list = openList();
        [&] {
            TableViewCell* cell = list->tableView()->cellForRowAtIndexPath({0, 0});
            ASSERT_TRUE(cell);
            ImageView* card = nullptr;
            for (ImageView* picture : cell->findChildren<ImageView*>())
                if (picture->image().name().startsWith("Run_bg"))
                    card = picture;
            ASSERT_TRUE(card);
            const QRectF row = UserInput::frameInWindow(cell);
            EXPECT_LE(UserInput::frameInWindow(card).bottom(), row.bottom());
            EXPECT_GE(UserInput::frameInWindow(card).top(), row.top());
            auto* window = cell->findChild<Label*>("curveWindow");
            ASSERT_TRUE(window);
            const QRectF switchFrame = UserInput::frameInWindow(switchOf(list, 0));
            const QRect ink = DrawnScreen::inkBounds(UserInput::frameInWindow(window));
            ASSERT_FALSE(ink.isEmpty());
            EXPECT_GE(switchFrame.left() - (ink.right() + 1), kLeastGap);
        }();
        closeList(list);
    }
    setInterfaceLanguage("en");
}

// A curve that starts at its highest temperature draws its first point at the top of the
// drawing, on the line of the highest temperature's label: the point is drawn whole and stands
// a clear gap right of the label's "26", with nothing but the temperature line between them.
TEST_F(RunningCurvesTest, TheFirstPointStandsClearOfTheHighestTemperature)
{
    sleepLines.addCurve(kAccount, {"C300", "Warm start", "1", "22:30,26,23:00,26,23:30,25,00:00,25"});
    sleepLines.setRunning(kAccount, kAc1, "C300");
    sleepLines.setRunning(kAccount, kAc2, "C300");
    logIn();
    RunSleepCurveViewController* list = openList();
    [&] {
        ASSERT_EQ(list->tableView()->numberOfSections(), 1);
        TableViewCell* cell = list->tableView()->cellForRowAtIndexPath({0, 0});
        ASSERT_TRUE(cell);
        auto* highest = cell->findChild<Label*>("curveHighest");
        auto* drawing = cell->findChild<tableSleepDraw*>("curveDrawing");
        ASSERT_TRUE(highest && drawing && drawing->dot(0));
        ASSERT_EQ(highest->text(), "26");
        settle();
        saveScreenshot(app->window(), "running_curves_first_point");
        const QRectF label = UserInput::frameInWindow(highest);
        const double textRight = label.left() + QFontMetricsF(highest->font()).horizontalAdvance(highest->text());
        // The first point, level with the label, a gap from its last digit.
        // It lies whole within the drawing, so the card shows all of it.
        EXPECT_TRUE(QRectF(drawing->rect()).contains(drawing->dot(0)->frame())) << drawing->dot(0)->frame().x();
        const QRectF dot = UserInput::frameInWindow(drawing->dot(0));
        const QRectF drawn = dot.intersected(UserInput::frameInWindow(drawing));
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_GE(DrawnScreen::inkPixels(drawn), 12);
        EXPECT_TRUE(drawn.intersects(QRectF(drawn.left(), label.top(), drawn.width(), label.height())));
        EXPECT_GE(drawn.left() - textRight, 6);
        // Between them (a point clear of either edge), level with the digits, only the temperature
        // line, above and below it nothing.
        QRectF line;
        for (ImageView* picture : cell->findChildren<ImageView*>())
            if (picture->image().name().startsWith("line_2") && UserInput::frameInWindow(picture).intersects(label))
                line = UserInput::frameInWindow(picture);
        ASSERT_FALSE(line.isEmpty());
        const double left = textRight + 2;
        const double width = drawn.left() - 3 - left;
        constexpr double kDigitsReach = 5;  // the digits' rows on either side of the line
        EXPECT_EQ(DrawnScreen::inkPixels(QRectF(left, line.top() - kDigitsReach, width, kDigitsReach - 1), 40), 0);
        EXPECT_EQ(DrawnScreen::inkPixels(QRectF(left, line.bottom() + 1, width, kDigitsReach - 1), 40), 0);
    }();
    closeList(list);
}

// The lines beside the labels of the highest and the lowest temperature are those
// temperatures' lines: the points at 26 and at 25 are drawn centred on them, as a reader of the
// card takes them to be.
TEST_F(RunningCurvesTest, ThePointsOfTheHighestAndLowestTemperatureStandOnTheirLines)
{
    sleepLines.addCurve(kAccount, {"C300", "My night", "1",
                                   "22:30,26,23:00,26,23:30,25,00:00,25,00:30,25,01:00,25,01:30,26,02:00,26"});
    sleepLines.setRunning(kAccount, kAc1, "C300");
    sleepLines.setRunning(kAccount, kAc2, "C300");
    logIn();
    RunSleepCurveViewController* list = openList();
    [&] {
        ASSERT_EQ(list->tableView()->numberOfSections(), 1);
        TableViewCell* cell = list->tableView()->cellForRowAtIndexPath({0, 0});
        ASSERT_TRUE(cell);
        auto* drawing = cell->findChild<tableSleepDraw*>("curveDrawing");
        ASSERT_TRUE(drawing);
        settle();
        saveScreenshot(app->window(), "running_curves_points_on_lines");
        struct Case {
            const char* label;
            const char* temperature;
            int dot;
        };
        // Points clear of the week days' text above the first ones.
        for (const Case& c : {Case{"curveHighest", "26", 1}, Case{"curveHighest", "26", 6}, Case{"curveLowest", "25", 2},
                              Case{"curveLowest", "25", 5}}) {
            SCOPED_TRACE(c.dot);
            auto* label = cell->findChild<Label*>(c.label);
            ASSERT_TRUE(label && drawing->dot(c.dot));
            ASSERT_EQ(label->text(), c.temperature);
            QRectF line;
            for (ImageView* picture : cell->findChildren<ImageView*>())
                if (picture->image().name().startsWith("line_2") &&
                    UserInput::frameInWindow(picture).intersects(UserInput::frameInWindow(label)))
                    line = UserInput::frameInWindow(picture);
            ASSERT_FALSE(line.isEmpty());
            // The dot's column, a little above and below the line: what is drawn there is the
            // line, the curve through the dot and the dot, whose ink runs as far above the
            // line's middle as below it when the dot stands on the line.
            const double x = UserInput::centerOf(drawing->dot(c.dot)).x();
            const QRect ink = DrawnScreen::inkBounds(QRectF(x - 1, line.center().y() - 10, 3, 20), 40);
            ASSERT_FALSE(ink.isEmpty());
            EXPECT_NEAR((ink.top() + ink.bottom() + 1) / 2.0, line.center().y(), 1.0) << ink.top() << " to " << ink.bottom();
        }
    }();
    closeList(list);
}

// The list's texts fit in every interface language.
TEST_F(RunningCurvesTest, ItsTextsFitInEveryLanguage)
{
    logIn();
    RunSleepCurveViewController* list = nullptr;
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            list = openList();
            return app->window();
        },
        [&] { closeList(list); }, "running_curves_text"));
}

TEST_F(RunningCurvesTest, TheSwitchStopsAndRestartsTheCurveAndAFailedStartShowsTheStoredState)
{
    logIn();
    RunSleepCurveViewController* list = openList();
    ASSERT_EQ(list->tableView()->numberOfSections(), 1);
    standin.clearRequests();
    flip(switchOf(list, 0));
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr; }, kWaitMs));
    EXPECT_EQ(onlyAlert()->message(), text("cancelSleepCurveSuc"));
    EXPECT_EQ(requestsTo(SleepLineOperations::kUnexecPath).size(), 1u);
    EXPECT_EQ(requestsTo(SleepLineOperations::kUnexecPath)[0].field("curve_id"), "C100");
    EXPECT_TRUE(sleepLines.running(kAccount).empty());
    EXPECT_EQ(list->lists().switchTagAy, QStringList{"0"});
    EXPECT_EQ(list->runSleepCount(), 0);
    EXPECT_FALSE(switchOf(list, 0)->isOn());
    press(onlyAlert(), 0);

    // The service refuses the start: our alert, and the switch shows the curve stopped again.
    standin.scriptOnce(SleepLineOperations::kExecPath, StandinReply::code("ERROR_LINE_NULL"));
    ASSERT_TRUE(UserInput::waitUntilReachable(switchOf(list, 0)));
    flip(switchOf(list, 0));
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && onlyAlert()->message() == text("runSleepCurveFail"); }, kWaitMs));
    EXPECT_FALSE(switchOf(list, 0)->isOn());
    EXPECT_EQ(list->runSleepCount(), 0);
    press(onlyAlert(), 0);

    ASSERT_TRUE(waitFor([&] { return AlertView::visibleAlerts().isEmpty(); }, kWaitMs));
    ASSERT_TRUE(UserInput::waitUntilReachable(switchOf(list, 0)));
    flip(switchOf(list, 0));
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && onlyAlert()->message() == text("configureSleepSuc"); }, kWaitMs));
    EXPECT_EQ(sleepLines.running(kAccount).size(), 2u);
    EXPECT_TRUE(switchOf(list, 0)->isOn());
    EXPECT_EQ(list->runSleepCount(), 1);
    press(onlyAlert(), 0);
    closeList(list);
}

TEST_F(RunningCurvesTest, AStopAnsweredAfterTheListLoadedAgainLeavesTheOtherCurveOn)
{
    sleepLines.setRunning(kAccount, kAc2, "C200");
    logIn();
    ControlTimings::setScaleForTests(0.000005);  // the list loads again about every half second
    RunSleepCurveViewController* list = openList();
    ASSERT_EQ(list->lists().sleepIDAy.size(), 2);
    const QString stopped = list->lists().sleepIDAy[0];
    const QString other = list->lists().sleepIDAy[1];
    // The service stops the curve at once but answers only once the list on the screen has
    // loaded again without it.
    const auto reloaded = ReplyGate::holdAnswersTo(standin, SleepLineOperations::kUnexecPath);
    ASSERT_TRUE(reloaded);

    flip(switchOf(list, 0));
    ASSERT_TRUE(waitFor([&] { return list->lists().sleepIDAy == QStringList{other}; }, kWaitMs));
    reloaded->release();
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr; }, kWaitMs));
    EXPECT_EQ(onlyAlert()->message(), text("cancelSleepCurveSuc"));
    EXPECT_EQ(requestsTo(SleepLineOperations::kUnexecPath)[0].field("curve_id"), stopped.toStdString());
    // The curve still running keeps its switch on.
    EXPECT_EQ(list->lists().sleepIDAy, QStringList{other});
    EXPECT_EQ(list->lists().switchTagAy, QStringList{"1"});
    EXPECT_EQ(list->runSleepCount(), 1);
    EXPECT_TRUE(switchOf(list, 0)->isOn());
    press(onlyAlert(), 0);
    closeList(list);
}

TEST_F(RunningCurvesTest, ATapHandsTheCurveOnAndLeavingWithNothingOnHidesTheButton)
{
    logIn();
    NotificationRecorder notices({RunSleepCurveViewController::kSleepShowView, RunSleepCurveViewController::kHideSleepView});
    RunSleepCurveViewController* list = openList();
    tapRow(list->tableView(), {0, 0});
    ASSERT_EQ(notices.count(RunSleepCurveViewController::kSleepShowView), 1);
    const Notification shown = notices.seen().front();
    EXPECT_EQ(shown.text(RunSleepCurveViewController::kSleepDataKey), "C100");
    EXPECT_EQ(shown.text(RunSleepCurveViewController::kStatusKey), "1");
    // A curve still on: leaving does not hide the main screen's button.
    EXPECT_TRUE(list->isRefreshing());
    View::removeFromSuperview(list->view());
    EXPECT_FALSE(list->isRefreshing());
    EXPECT_EQ(notices.count(RunSleepCurveViewController::kHideSleepView), 0);
    delete list;
}

TEST_F(RunningCurvesTest, WithNoCurveTheAlertClosesTheList)
{
    logIn();
    standin.script(SleepLineOperations::kSelectPath, StandinReply::ok());  // nothing runs
    NotificationRecorder notices({RunSleepCurveViewController::kHideSleepView});
    RunSleepCurveViewController* list = openList();
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr; }, kWaitMs));
    EXPECT_EQ(onlyAlert()->message(), text("NoExcuteSleepCurve"));
    EXPECT_EQ(onlyAlert()->tag(), RunSleepCurveViewController::kNoCurveAlertTag);
    press(onlyAlert(), 0);
    ASSERT_TRUE(waitFor([&] { return list->view()->parentWidget() == nullptr; }, kWaitMs));
    EXPECT_FALSE(list->isRefreshing());
    EXPECT_EQ(notices.count(RunSleepCurveViewController::kHideSleepView), 1);
    delete list;
}

TEST_F(RunningCurvesTest, TheListLoadsAgainWhileItIsOnTheWindowOnly)
{
    logIn();
    ControlTimings::setScaleForTests(0.000005);  // 30 hours become about half a second
    RunSleepCurveViewController* list = openList();
    const std::size_t first = requestsTo(SleepLineOperations::kSelectPath).size();
    ASSERT_TRUE(waitFor([&] { return requestsTo(SleepLineOperations::kSelectPath).size() >= first + 2; }, kWaitMs));
    View::removeFromSuperview(list->view());
    ASSERT_TRUE(waitFor([&] { return !list->isLoading(); }, kWaitMs));
    EXPECT_FALSE(list->isRefreshing());
    delete list;
}

}  // namespace
