// The sleep-curve editor with its canvas and its week-day picker, driven as a user drives
// them, against the cloud stand-in.
#include "SleepScreensFixture.h"

#include "DrawnScreen.h"

#include <QFontMetricsF>

#include "sleepWeekViewController.h"

#include "kit/Button.h"
#include "kit/Image.h"
#include "kit/PickerView.h"
#include "kit/PinchGestureRecognizer.h"
#include "kit/TextField.h"

#include <QTest>

namespace {

using cloudstandin::SleepLineOperations;

// The points the canvas holds: "time,temperature" of each slot that holds one, in slot order.
QString canvasPoints(const attemperationNewSleepCurve* editor)
{
    return QString::fromStdString(SleepCurve::curveDataString(sleepData::changeBackDic(editor->sleepShowDataAy())));
}

const StandinField* curveOf(const cloudstandin::RecordedRequest& request)
{
    for (const auto& field : request.fields)
        if (field.name == "curve")
            return &field;
    return nullptr;
}

class SleepCurveEditorScreenTest : public SleepScreensTest {
protected:
    // Turns the window picker's wheels to a time, as a finger does: strokes of two rows at
    // most, so the finger stays on the screen. The wheels keep their last place from one pick
    // to the next; one that already stands there is turned away and back, so the label follows.
    void turnTo(attemperationNewSleepCurve* editor, int hour, int minuteRow)
    {
        PickerView* wheels = editor->startPicker();
        for (auto [component, row] : {std::pair{0, hour}, std::pair{1, minuteRow}}) {
            if (wheels->selectedRowInComponent(component) == row) {
                const QPointF middle = UserInput::pointIn(wheels, wheels->rectForComponent(component).center());
                const double away = (row > 0 ? 1 : -1) * (wheels->rowHeightForComponent(component) + 3);
                UserInput::drag(middle, middle + QPointF(0, away));
            }
            for (int strokes = 0; strokes < 20 && wheels->selectedRowInComponent(component) != row; ++strokes) {
                const int from = wheels->selectedRowInComponent(component);
                const int step = std::clamp(row - from, -2, 2);
                const QPointF middle = UserInput::pointIn(wheels, wheels->rectForComponent(component).center());
                const double distance = -step * wheels->rowHeightForComponent(component) + (step > 0 ? -3 : 3);
                UserInput::drag(middle, middle + QPointF(0, distance));
            }
            ASSERT_EQ(wheels->selectedRowInComponent(component), row);
        }
    }

    void pickWindow(attemperationNewSleepCurve* editor, int startHour, int startMinute, int endHour, int endMinute)
    {
        UserInput::tap(editor->startBtn());
        ASSERT_FALSE(editor->pickerView()->isHidden());
        EXPECT_FALSE(editor->saveButton()->isEnabled());
        turnTo(editor, startHour, startMinute);
        UserInput::tap(editor->endBtn());
        turnTo(editor, endHour, endMinute);
        UserInput::tap(editor->okButton());
    }

    void tapSlot(attemperationNewSleepCurve* editor, int tag)
    {
        editor->sleepScrollView()->setContentOffset(QPointF(std::max(0, 40 * tag - 120), 0));
        UserInput::tap(editor->timeButton(tag));
    }

    void typeName(attemperationNewSleepCurve* editor, const QString& name)
    {
        UserInput::tap(editor->nametextField());
        editor->nametextField()->clear();
        UserInput::typeText(name);
        UserInput::keyClick(Qt::Key_Return);
    }
};

TEST_F(SleepCurveEditorScreenTest, ANewCurveStartsFromTenAtNightToSixAtTwentyFiveOnEveryDay)
{
    setLanguage("zh-Hans");
    auto* editor = openEditor(attemperationNewSleepCurve::kAddNewSleep, attemperationNewSleepCurve::kAddNewSleep);
    EXPECT_EQ(editor->nametextField()->text(), text("newSleep"));
    EXPECT_EQ(editor->startLb()->text(), "22:00");
    EXPECT_EQ(editor->endLb()->text(), "06:00");
    EXPECT_EQ(editor->timeButton(0)->currentTitle(), "22:00");
    EXPECT_EQ(editor->timeButton(16)->titleColorForState(Control::Normal), QColor(Qt::black));
    EXPECT_EQ(editor->timeButton(17)->titleColorForState(Control::Normal), QColor(Qt::white));
    EXPECT_EQ(editor->editWeekAy(), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
    // The day texts end in a blank: they read right without a separator.
    EXPECT_EQ(editor->showWeekLb()->text(), QString::fromUtf8("周一 周二 周三 周四 周五 周六 周日 "));
    EXPECT_EQ(canvasPoints(editor), "22:00,25,22:30,25,23:00,25,23:30,25,00:00,25,00:30,25,01:00,25,01:30,25,02:00,25,"
                                    "02:30,25,03:00,25,03:30,25,04:00,25,04:30,25,05:00,25,05:30,25,06:00,25");
    EXPECT_TRUE(requestsTo(SleepLineOperations::kListPath).empty());  // a new curve needs no list
    saveScreenshot(Window::mainWindow(), "sleep_editor_new_zh");

    // Saved as it is: 17 points at 25 on all seven days, under the default name.
    const QString sent = canvasPoints(editor);
    UserInput::tap(editor->saveButton());
    ASSERT_TRUE(waitFor([&] { return top<attemperationNewSleepCurve>() == nullptr; }));
    const auto adds = requestsTo(SleepLineOperations::kAddPath);
    ASSERT_EQ(adds.size(), 1u);
    ASSERT_TRUE(curveOf(adds[0]));
    EXPECT_EQ(curveOf(adds[0])->child("name"), text("newSleep").toStdString());
    EXPECT_EQ(curveOf(adds[0])->child("week"), "1,2,3,4,5,6,7");
    EXPECT_EQ(QString::fromStdString(curveOf(adds[0])->child("data")), sent);
}

// The time pills under the band: each time reads whole on its pill, in bold at 10 points, black
// on a point's pill and white on an empty slot's, both clear on the pill's colour, and off the
// pill's rounded ends (a bold "22:00" ran over them in a 30-point pill, and white on its pale
// grey-blue read at a contrast of 2.2).
TEST_F(SleepCurveEditorScreenTest, TheTimePillsShowTheirTimesWholeAndReadable)
{
    constexpr int kLeastSize = 10;
    constexpr double kLeastContrast = 4.5;
    auto* editor = openEditor(attemperationNewSleepCurve::kAddNewSleep, attemperationNewSleepCurve::kAddNewSleep);
    settle();
    saveScreenshot(Window::mainWindow(), "sleep_editor_time_pills");
    ScrollView* band = editor->sleepScrollView();
    for (const int slot : {0, 3, 16, 17, 20}) {
        SCOPED_TRACE(slot);
        Button* pill = editor->timeButton(slot);
        ASSERT_TRUE(pill);
        // The band is scrolled as a finger does, below the curve's points, until the pill shows.
        for (int drags = 0; drags < 6 && !UserInput::isReachable(pill); ++drags)
            UserInput::drag(UserInput::pointIn(band, {280, 220}), UserInput::pointIn(band, {60, 220}));
        ASSERT_TRUE(waitFor([&] { return UserInput::isReachable(pill); }));
        settle();
        Label* title = pill->titleLabel();
        const QFont drawn = title->fittedFont(title->frame().width());
        EXPECT_GE(drawn.pixelSize(), kLeastSize);
        EXPECT_TRUE(drawn.bold());
        // The rounded ends take a few points at each side that the letters keep off.
        EXPECT_LE(QFontMetricsF(drawn).horizontalAdvance(title->text()), pill->frame().width() - 3) << title->text().toStdString();
        const QRectF onPill = UserInput::frameInWindow(pill).adjusted(4, 2, -4, -2);
        EXPECT_GE(DrawnScreen::inkContrast(onPill), kLeastContrast);
        // Clear of the next pill.
        EXPECT_LT(UserInput::frameInWindow(pill).right(), UserInput::frameInWindow(editor->timeButton(slot + 1)).left());
    }
    EXPECT_TRUE(textFits(Window::mainWindow()));
}

// A name longer than its field shows from its first letters once the typing ends ("My very cool
// long name", not "ay cool long name"), as does a long name the editor opens with.
TEST_F(SleepCurveEditorScreenTest, ALongNameShowsItsStartOutOfEditing)
{
    const QString name = "My very cool long nm";
    auto* editor = openEditor("C100", attemperationNewSleepCurve::kEditNowRunSleep);
    TextField* field = editor->nametextField();
    ASSERT_GT(QFontMetricsF(field->font()).horizontalAdvance(name), field->width());
    UserInput::tap(field);
    field->clear();
    UserInput::typeText(name);
    ASSERT_TRUE(field->isFirstResponder());
    EXPECT_EQ(field->cursorPosition(), name.size());
    // Typing ends with a tap on the start time.
    UserInput::tap(editor->startBtn());
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(field->text(), name);
    EXPECT_EQ(field->cursorPosition(), 0);

    field->setText(name + name);
    EXPECT_EQ(field->cursorPosition(), 0);
}

// Editing a curve: the name field takes the row up to the time buttons, so a longer name shows
// whole, and each time wheel opens at the time it changes.
TEST_F(SleepCurveEditorScreenTest, TheNameShowsWholeAndTheWheelsOpenAtTheCurvesTimes)
{
    auto* editor = openEditor("C100", attemperationNewSleepCurve::kEditNowRunSleep);
    typeName(editor, "Afternoon nap");
    const QRectF field = UserInput::frameInWindow(editor->nametextField());
    EXPECT_GE(field.width(), QFontMetricsF(editor->nametextField()->font()).horizontalAdvance("Afternoon nap") + 4);
    EXPECT_LE(UserInput::frameInWindow(editor->nameBgView()).right(), UserInput::frameInWindow(editor->startBtn()).left());
    EXPECT_TRUE(textFits(Window::mainWindow()));

    // 22:00 to 06:00: the start wheel shows 22 and 00, the end wheel 6 and 00; nothing changed.
    for (const auto& [button, hour] : {std::pair{editor->startBtn(), 22}, std::pair{editor->endBtn(), 6}}) {
        UserInput::tap(button);
        ASSERT_FALSE(editor->pickerView()->isHidden());
        PickerView* wheels = editor->startPicker();
        EXPECT_EQ(editor->titleForRow(wheels, wheels->selectedRowInComponent(0), 0).toInt(), hour);
        EXPECT_EQ(editor->titleForRow(wheels, wheels->selectedRowInComponent(1), 1).toInt(), 0);
    }
    saveScreenshot(Window::mainWindow(), "sleep_editor_end_wheel");
    UserInput::tap(editor->okButton());
    EXPECT_EQ(editor->startLb()->text(), "22:00");
    EXPECT_EQ(editor->endLb()->text(), "06:00");
}

TEST_F(SleepCurveEditorScreenTest, AConfirmedWindowResetsEveryPointAndABadOneIsRefused)
{
    auto* editor = openEditor(attemperationNewSleepCurve::kAddNewSleep, attemperationNewSleepCurve::kAddNewSleep);
    struct Span {
        int startHour, startMinute, endHour, endMinute;
        int points;
        const char* first;
        const char* last;
    };
    for (const Span& w : {Span{6, 0, 6, 1, 2, "06:00", "06:30"}, Span{6, 1, 6, 0, 48, "06:30", "06:00"},
                          Span{22, 0, 6, 0, 17, "22:00", "06:00"}}) {
        pickWindow(editor, w.startHour, w.startMinute, w.endHour, w.endMinute);
        EXPECT_TRUE(editor->pickerView()->isHidden());
        EXPECT_TRUE(editor->saveButton()->isEnabled());
        const auto points = sleepData::changeBackDic(editor->sleepShowDataAy());
        ASSERT_EQ(int(points.size()), w.points);
        EXPECT_EQ(points.front().pTime(), w.first);
        EXPECT_EQ(points.back().pTime(), w.last);
        for (const auto& point : points)
            EXPECT_EQ(point.pVal(), "25");
        EXPECT_EQ(editor->startLb()->text(), w.first);
        EXPECT_EQ(editor->endLb()->text(), w.last);
        EXPECT_EQ(editor->timeButton(0)->currentTitle(), w.first);
    }
    // Hour 7 and minute 30 read 07:30 on the label.
    UserInput::tap(editor->startBtn());
    turnTo(editor, 7, 1);
    EXPECT_EQ(editor->startLb()->text(), "07:30");
    // An end equal to the start: the alert, and the picker stays open.
    UserInput::tap(editor->endBtn());
    turnTo(editor, 7, 1);
    UserInput::tap(editor->okButton());
    ASSERT_TRUE(onlyAlert());
    EXPECT_EQ(onlyAlert()->title(), text("setTimeEffective"));
    EXPECT_EQ(onlyAlert()->message(), text("configureSleeptimeFail"));
    press(onlyAlert(), 0);
    EXPECT_FALSE(editor->pickerView()->isHidden());
    saveScreenshot(Window::mainWindow(), "sleep_editor_window_picker");
    // Cancel: the labels show the confirmed window again.
    UserInput::tap(editor->cancelButton());
    EXPECT_TRUE(editor->pickerView()->isHidden());
    EXPECT_EQ(editor->startLb()->text(), "22:00");
    EXPECT_EQ(editor->endLb()->text(), "06:00");
}

TEST_F(SleepCurveEditorScreenTest, TapsAddAndRemovePointsAndNeverLeaveFewerThanTwo)
{
    auto* editor = openEditor(attemperationNewSleepCurve::kAddNewSleep, attemperationNewSleepCurve::kAddNewSleep);
    // The last point goes alone; the list then begins with the emptied slot.
    tapSlot(editor, 16);
    auto points = sleepData::changeBackDic(editor->sleepShowDataAy());
    ASSERT_EQ(points.size(), 16u);
    EXPECT_EQ(editor->sleepShowDataAy()[0]->timePoints(), "06:00");
    EXPECT_FALSE(editor->sleepShowDataAy()[0]->pointExist());
    EXPECT_EQ(editor->endLb()->text(), "05:30");
    EXPECT_EQ(editor->timeButton(0)->currentTitle(), "06:00");
    // The first point goes alone; the list begins at the old second slot.
    const int first = int(std::find_if(editor->sleepShowDataAy().begin(), editor->sleepShowDataAy().end(),
                                       [](const auto& r) { return r->pointExist(); }) - editor->sleepShowDataAy().begin());
    tapSlot(editor, first);
    points = sleepData::changeBackDic(editor->sleepShowDataAy());
    ASSERT_EQ(points.size(), 15u);
    EXPECT_EQ(points.front().pTime(), "22:30");
    EXPECT_EQ(editor->sleepShowDataAy()[0]->timePoints(), "22:30");
    EXPECT_EQ(editor->startLb()->text(), "22:30");
    // An empty slot three after the last point adds three points at its temperature.
    editor->sleepShowDataAy()[14]->setTimePointData("28");
    tapSlot(editor, 17);
    points = sleepData::changeBackDic(editor->sleepShowDataAy());
    ASSERT_EQ(points.size(), 18u);
    EXPECT_EQ(points.back().pTime(), "07:00");
    EXPECT_EQ(points.back().pVal(), "28");
    // Down to two points by taps, then neither of them may go.
    pickWindow(editor, 6, 0, 6, 1);
    ASSERT_EQ(sleepData::changeBackDic(editor->sleepShowDataAy()).size(), 2u);
    tapSlot(editor, 1);
    ASSERT_TRUE(onlyAlert());
    EXPECT_EQ(onlyAlert()->message(), text("sleepCurvetippingPoint"));
    press(onlyAlert(), 0);
    EXPECT_EQ(sleepData::changeBackDic(editor->sleepShowDataAy()).size(), 2u);
    // An empty slot after them extends the curve with the second point's temperature.
    tapSlot(editor, 2);
    EXPECT_EQ(canvasPoints(editor), "06:00,25,06:30,25,07:00,25");
    // Three points and a tap on the middle one: one would be left, so nothing changes.
    tapSlot(editor, 1);
    ASSERT_TRUE(onlyAlert());
    press(onlyAlert(), 0);
    EXPECT_EQ(canvasPoints(editor), "06:00,25,06:30,25,07:00,25");
    saveScreenshot(Window::mainWindow(), "sleep_editor_three_points");
}

TEST_F(SleepCurveEditorScreenTest, ADragWritesWholeDegreesIntoTheSharedRecordsAndSaveSendsThem)
{
    auto* editor = openEditor("C100", attemperationNewSleepCurve::kEditNowRunSleep);
    ASSERT_EQ(sleepData::changeBackDic(editor->sleepShowDataAy()).size(), 17u);
    EXPECT_EQ(editor->nametextField()->text(), "Mine");
    sleepCurveView* drawing = editor->sleepCurveV();
    // The first handle is drawn whole, on the band's left edge.
    Button* first = drawing->pointButton(0);
    ASSERT_TRUE(first && first->isVisible());
    EXPECT_EQ(first->visibleRegion().boundingRect(), first->rect());
    EXPECT_GE(UserInput::frameInWindow(first).left(), UserInput::frameInWindow(editor->sleepScrollView()).left());
    Button* point = drawing->pointButton(2);
    const QPointF from = UserInput::centerOf(point);
    // 17.5 points a degree: 40 points up from 27 degrees (y 51.4) is y 11.4, that is 29.
    UserInput::drag(from, from - QPointF(0, 40));
    EXPECT_EQ(editor->sleepShowDataAy()[2]->timePointData(), "29");
    EXPECT_EQ(editor->sleepShowDataAy()[2], drawing->sleepTimePointDataAy()[2]);  // one record, shared
    saveScreenshot(Window::mainWindow(), "sleep_editor_dragged");

    // The week days from the week-day picker.
    UserInput::tap(editor->weekButton());
    auto* week = top<sleepWeekViewController>();
    ASSERT_TRUE(week);
    EXPECT_EQ(week->weekSelectAy(), (QStringList{"1", "0", "0", "0", "0", "0", "1"}));
    UserInput::tap(week->dateTableView()->cellForRowAtIndexPath({0, 2}));
    UserInput::tap(week->dateTableView()->cellForRowAtIndexPath({0, 0}));
    EXPECT_EQ(week->weekSelectAy(), (QStringList{"0", "0", "1", "0", "0", "0", "1"}));
    saveScreenshot(Window::mainWindow(), "sleep_week_picker");
    UserInput::tap(week->navigationItem()->leftBarButtonView());
    ASSERT_EQ(top<attemperationNewSleepCurve>(), editor);
    EXPECT_EQ(editor->editWeekAy(), (QStringList{"3", "7"}));
    EXPECT_EQ(editor->showWeekLb()->text(), text("week33") + text("week77"));

    typeName(editor, "Sleep well");
    standin.clearRequests();
    UserInput::tap(editor->saveButton());
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !waiting(); }));
    EXPECT_EQ(onlyAlert()->message(), text("editSleepSuccess"));
    const auto updates = requestsTo(SleepLineOperations::kUpdatePath);
    ASSERT_EQ(updates.size(), 1u);
    const StandinField* curve = curveOf(updates[0]);
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->child("id"), "C100");
    EXPECT_EQ(curve->child("name"), "Sleep well");
    EXPECT_EQ(curve->child("week"), "3,7");
    EXPECT_EQ(QString::fromStdString(curve->child("data")), canvasPoints(editor));
    EXPECT_NE(curve->child("data").find("23:00,29"), std::string::npos);
    EXPECT_EQ(sleepLines.curves(kAccount)[0].name, "Sleep well");

    // The editor stays until the alert goes, then announces the edit once and leaves.
    int announced = 0;
    NotificationCenter::defaultCenter().addObserver(attemperationNewSleepCurve::kShowEditSleep, this,
                                                    [&](const Notification&) { ++announced; });
    EXPECT_EQ(top<attemperationNewSleepCurve>(), editor);
    press(onlyAlert(), 0);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(top<attemperationNewSleepCurve>(), nullptr);
    NotificationCenter::defaultCenter().removeObserversOf(this);
}

// The bubble of a point dragged up to 29 degrees shows "29°" on the bubble's white, clear of
// its time strip, and "23:00" whole on the strip: the texts' ink (where the bubble shows other
// than its picture) stands on the part of the picture that is meant for it.
TEST_F(SleepCurveEditorScreenTest, TheBubbleShowsItsTemperatureAboveTheTimeStripAndItsTimeWholeOnIt)
{
    auto* editor = openEditor("C100", attemperationNewSleepCurve::kEditNowRunSleep);
    sleepCurveView* drawing = editor->sleepCurveV();
    Button* point = drawing->pointButton(2);
    const QPointF from = UserInput::centerOf(point);
    UserInput::drag(from, from - QPointF(0, 40));
    ASSERT_EQ(drawing->ShowDetailDu()->text(), QString::fromUtf8("29°"));
    ASSERT_EQ(drawing->ShowDetailTimePoint()->text(), "23:00");
    settle();
    View* bubble = drawing->ShowDetailView();
    ASSERT_TRUE(bubble->isVisible());
    ASSERT_EQ(bubble->visibleRegion().boundingRect(), bubble->rect());
    saveScreenshot(Window::mainWindow(), "sleep_editor_bubble");

    const QImage paper =
        Image::named("sleep_paper.png").rendered(bubble->size()).pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage shown = DrawnScreen::windowPicture().copy(UserInput::frameInWindow(bubble).toAlignedRect());
    ASSERT_EQ(shown.size(), paper.size());
    // Row by row: is the picture's strip there (not white, inside its border), and does a text
    // draw there (in the texts' columns, which the neighbouring points' handles, lying over the
    // bubble's corners, leave free).
    constexpr int kInset = 6;
    constexpr int kTextInset = 16;
    constexpr int kDifference = 12;
    std::vector<bool> strip(std::size_t(paper.height()), false);
    std::vector<bool> ink(std::size_t(paper.height()), false);
    for (int y = 0; y < paper.height(); ++y) {
        const QColor inside = paper.pixelColor(kInset, y);
        strip[std::size_t(y)] = inside.alpha() == 255 && inside.lightness() < 230;
        for (int x = kTextInset; x < paper.width() - kTextInset; ++x) {
            const QRgb p = paper.pixel(x, y);
            const QRgb s = shown.pixel(x, y);
            if (qAlpha(p) == 255 && std::max({std::abs(qRed(p) - qRed(s)), std::abs(qGreen(p) - qGreen(s)),
                                              std::abs(qBlue(p) - qBlue(s))}) > kDifference)
                ink[std::size_t(y)] = true;
        }
    }
    // The runs of rows with ink, from the top: the temperature's, then the time's.
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < paper.height(); ++y)
        if (ink[std::size_t(y)]) {
            if (runs.empty() || runs.back().second != y - 1)
                runs.push_back({y, y});
            runs.back().second = y;
        }
    ASSERT_EQ(runs.size(), 2u) << "the texts' ink from row " << runs.front().first << " to " << runs.back().second;
    for (int y = runs[0].first; y <= runs[0].second; ++y)
        EXPECT_FALSE(strip[std::size_t(y)]) << "the temperature's row " << y << " is on the strip";
    for (int y = runs[1].first; y <= runs[1].second; ++y)
        EXPECT_TRUE(strip[std::size_t(y)]) << "the time's row " << y << " is off the strip";
    EXPECT_TRUE(textFits(Window::mainWindow()));
}

TEST_F(SleepCurveEditorScreenTest, SaveChecksTheRightThenTheNameInTheirOrder)
{
    auto* editor = openEditor(attemperationNewSleepCurve::kAddNewSleep, attemperationNewSleepCurve::kAddNewSleep);
    struct Check {
        std::function<void()> arrange;
        QString title;
        QString message;
    };
    const std::vector<Check> checks{
        // Without the right the name is not even looked at.
        {[&] {
             becomeMemberWithRights("20e001");
             editor->nametextField()->setText("");
         },
         "", QString::fromUtf8("您不具有该权限，无法操作")},
        {[&] {
             becomeMemberWithRights(User::kFullRights);
             typeName(editor, QString(21, QChar('n')));
         },
         text("tishi"), text("sleepCurvetippingPoint2")},
        {[&] { editor->nametextField()->setText(""); }, text("tishi"), text("SleepNameCannotNull")},
        {[&] { typeName(editor, text("menCurve")); }, "", text("ERROR_SLEEPLINE_REPEAT")},
    };
    for (const Check& check : checks) {
        check.arrange();
        UserInput::tap(editor->saveButton());
        ASSERT_TRUE(waitFor([] { return onlyAlert() != nullptr; })) << check.message.toStdString();
        // The rights check may raise its own refusal first; only one alert shows.
        EXPECT_EQ(onlyAlert()->title(), check.title);
        EXPECT_EQ(onlyAlert()->message(), check.message);
        press(onlyAlert(), 0);
        ASSERT_TRUE(waitFor([] { return AlertView::visibleAlerts().isEmpty(); }));
    }
    EXPECT_TRUE(requestsTo(SleepLineOperations::kAddPath).empty());
    // Twenty characters are fine, and so is a reserved name in other letter case.
    for (const QString& name : {QString("Twenty characters ok"), text("menCurve").toUpper()}) {
        typeName(editor, name);
        UserInput::tap(editor->saveButton());
        ASSERT_TRUE(waitFor([&] { return top<attemperationNewSleepCurve>() == nullptr; })) << name.toStdString();
        EXPECT_EQ(sleepLines.curves(kAccount).back().name, name.toStdString());
        editor = openEditor(attemperationNewSleepCurve::kAddNewSleep, attemperationNewSleepCurve::kAddNewSleep);
    }
    EXPECT_EQ(requestsTo(SleepLineOperations::kAddPath).size(), 2u);
}

TEST_F(SleepCurveEditorScreenTest, ACopyOfASystemCurveGoesBackPastTheOneCurveScreen)
{
    openList();
    openCurve("S1", attemperationSleepView::kAllSleepCurveShow);
    UserInput::tap(top<attemperationSleepView>()->navigationItem()->rightBarButtonView());
    auto* editor = top<attemperationNewSleepCurve>();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(waitFor([&] { return !waiting() && editor->sleepNowCurve(); }));
    EXPECT_EQ(editor->nametextField()->text(), text("userSleepCurve"));
    EXPECT_EQ(qobject_cast<Button*>(editor->navigationItem()->rightBarButtonView())->currentTitle(), text("saveAS"));
    // A failed copy stays with its entries.
    standin.scriptOnce(SleepLineOperations::kAddPath, StandinReply::code("ERROR_SERVER", std::string("busy")));
    UserInput::tap(editor->saveButton());
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !waiting(); }));
    EXPECT_EQ(onlyAlert()->message(), text("addSleepFailed"));
    press(onlyAlert(), 0);
    EXPECT_EQ(top<attemperationNewSleepCurve>(), editor);
    UserInput::tap(editor->saveButton());
    ASSERT_TRUE(waitFor([&] { return top<attemperationAllSleepCurve>() != nullptr; }));
    EXPECT_EQ(sleepLines.curves(kAccount).back().name, text("userSleepCurve").toStdString());
}

TEST_F(SleepCurveEditorScreenTest, WithoutItsCurveTheCanvasIsEmptyAndSaveIsRefused)
{
    auto* editor = openEditor("C999", attemperationNewSleepCurve::kEditNowRunSleep);
    EXPECT_TRUE(editor->sleepShowDataAy().empty());
    EXPECT_EQ(editor->timeButton(0), nullptr);
    EXPECT_EQ(editor->startLb()->text(), "");
    EXPECT_EQ(editor->endLb()->text(), "");
    // A window confirmed now leaves the canvas empty as well.
    pickWindow(editor, 22, 0, 23, 0);
    EXPECT_TRUE(editor->sleepShowDataAy().empty());
    typeName(editor, "Name");
    UserInput::tap(editor->saveButton());
    ASSERT_TRUE(waitFor([] { return onlyAlert() != nullptr; }));
    EXPECT_EQ(onlyAlert()->message(), text("sleepCureDataNotValid"));
    EXPECT_TRUE(requestsTo(SleepLineOperations::kUpdatePath).empty());
    saveScreenshot(Window::mainWindow(), "sleep_editor_without_curve");
}

TEST_F(SleepCurveEditorScreenTest, PinchingStretchesTheBandForEveryEditorWithinItsLimits)
{
    auto* editor = openEditor(attemperationNewSleepCurve::kAddNewSleep, attemperationNewSleepCurve::kAddNewSleep);
    ScrollView* band = editor->sleepScrollView();
    for (int i = 0; i < 6; ++i)
        band->pinchGestureRecognizer()->pinchBy(1.3);
    EXPECT_LE(attemperationNewSleepCurve::horizontalScale(), 2.0);
    EXPECT_GE(attemperationNewSleepCurve::horizontalScale(), 1.7);
    EXPECT_DOUBLE_EQ(band->contentScaleX(), attemperationNewSleepCurve::horizontalScale());
    EXPECT_EQ(band->frame(), attemperationNewSleepCurve::kBandFrame);
    saveScreenshot(Window::mainWindow(), "sleep_editor_stretched");
    // A tap on a stretched band still reaches the slot under the finger.
    tapSlot(editor, 16);
    EXPECT_EQ(sleepData::changeBackDic(editor->sleepShowDataAy()).size(), 16u);
    for (int i = 0; i < 12; ++i)
        band->pinchGestureRecognizer()->pinchBy(0.8);
    EXPECT_GE(attemperationNewSleepCurve::horizontalScale(), 0.3);
    EXPECT_LT(attemperationNewSleepCurve::horizontalScale(), 0.5);
    const double left = attemperationNewSleepCurve::horizontalScale();
    navigation->popViewController(false);
    editor = openEditor(attemperationNewSleepCurve::kAddNewSleep, attemperationNewSleepCurve::kAddNewSleep);
    EXPECT_DOUBLE_EQ(editor->sleepScrollView()->contentScaleX(), left);
}

}  // namespace
