// The week-timer editor with its command and time pickers and its selection screens,
// driven as a user drives them, against the cloud stand-in.
#include "CloudScreensFixture.h"

#include "EditWeektimingViewController.h"
#include "TimePicker.h"
#include "WeektimingCell.h"
#include "WeektimingPicker.h"
#include "WeektimingSelectionCell.h"
#include "WeektimingSelectionViewController.h"
#include "WeektimingSettingCell.h"
#include "WeektimingViewController.h"

#include "kit/ImageView.h"
#include "kit/PickerView.h"
#include "kit/TableView.h"
#include "kit/TimeOfDayPicker.h"
#include "kit/Toolbar.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QVariantAnimation>

#include <map>

namespace {

using cloudstandin::WeekTimingOperations;

constexpr const char* kAc1 = "A0B1C2D3E401";
constexpr const char* kAc2 = "A0B1C2D3E402";
constexpr const char* kPurifier = "A0B1C2D3E400";

// Flattens the children of the request's "task" field into name and text. Order is lost and a
// repeated name keeps its last text, but comparing the whole map also shows that no other element
// was sent.
std::map<std::string, std::string> taskElements(const cloudstandin::RecordedRequest& request)
{
    std::map<std::string, std::string> elements;
    for (const auto& field : request.fields)
        if (field.name == "task")
            for (const auto& child : field.children)
                elements[child.name] = child.text;
    return elements;
}

// Turns a wheel to the row with a finger: a drag over whole rows, as far as it takes.
void turnWheel(PickerView* picker, int component, int row)
{
    // The starting row is read from the wheel, so the helper works from wherever the wheel stands.
    // It does not check where the wheel ends up; that is left to the caller, and one test counts
    // on the drag having no effect.
    const int from = picker->selectedRowInComponent(component);
    if (from == row)
        return;
    const QPointF middle = UserInput::pointIn(picker, picker->rectForComponent(component).center());
    const double rowHeight = picker->rowHeightForComponent(component);
    // A higher row needs an upward, negative drag, and 3 more are added in the direction of
    // travel. With rows 40 high, going from row 0 to 3 drags by -123 and from row 8 to 2 by 243.
    const double distance = (from - row) * rowHeight + (row > from ? -3 : 3);
    UserInput::drag(middle, middle + QPointF(0, distance));
}

class EditWeektimingScreenTest : public CloudScreensTest {
protected:
    void SetUp() override
    {
        CloudScreensTest::SetUp();
        // The purifier is there to be left out: the unit selection of an air conditioner task must
        // list two rows, not three.
        placeUnits({{kAc1, "Living room", false, true}, {kAc2, "Kitchen", false, true}, {kPurifier, "Purifier", true, true}});
    }

    // The editor on a task, pushed above a first screen as the list pushes it.
    EditWeektimingViewController* openEditor(const WeektimingInfo::Ptr& task)
    {
        // The plain first screen gives the editor something to return to, so a closed editor shows
        // as a navigation stack of one.
        show(new ViewController());
        editor = new EditWeektimingViewController(overlay);
        // A task without an id has not been saved yet, so the id alone decides between the new and
        // the existing view. Type and task are both set before the push.
        editor->setViewType(task->taskId() ? EditWeektimingViewController::kExistingTask : EditWeektimingViewController::kNewTask);
        editor->setWeektimingInfo(task);
        navigation->pushViewController(editor, false);
        settle();
        return editor;
    }

    // A setting's number is not its section, because the command row exists only while the power
    // is on and moves the rows after it down by one. The editor does the mapping, and each setting
    // is row 0 of its own section. Fetch the row again after a change to the table instead of
    // keeping an old pointer.
    WeektimingSettingCell* rowOf(int setting) const
    {
        return qobject_cast<WeektimingSettingCell*>(
            editor->tableView()->cellForRowAtIndexPath({editor->tableIndexForSettingIndex(setting), 0}));
    }

    // Searches the whole tree under the window, so it turns null once the sheet is gone. The tests
    // wait for that to know that Done or Cancel has finished.
    WeektimingPicker* commandPicker() const { return Window::mainWindow()->findChild<WeektimingPicker*>(); }
    TimePicker* timePicker() const { return Window::mainWindow()->findChild<TimePicker*>(); }

    // Accepts null, so it can be polled before the sheet exists. A tap or drag during the slide
    // would aim at a position the sheet is just leaving, so both conditions are needed.
    static bool slidIn(BottomSheet* sheet) { return sheet && !sheet->isSliding() && sheet->isShown(); }

    WeektimingInfo::Ptr newAirConditionerTask() const
    {
        return WeektimingInfo::newWeektimingInfo(WeektimingInfo::kAirConditioner, {kAc1, kAc2});
    }

    // A QPointer, so it becomes null by itself when the editor is destroyed. rowOf needs it to
    // point at a live editor.
    QPointer<EditWeektimingViewController> editor;
};

TEST_F(EditWeektimingScreenTest, ANewTimerOpensWithFourRowsAndPowerOnInsertsTheCommandRow)
{
    openEditor(newAirConditionerTask());
    TableView* table = editor->tableView();
    // Power, time, repeat and units; the command row is absent while the timer switches off.
    ASSERT_EQ(table->numberOfSections(), 4);
    EXPECT_EQ(rowOf(EditWeektimingViewController::PowerSetting)->textLabel()->text(), text("fixedTimming") + ":");
    EXPECT_EQ(rowOf(EditWeektimingViewController::PowerSetting)->settingStyle(), WeektimingSettingCell::PowerStyle);
    EXPECT_FALSE(rowOf(EditWeektimingViewController::PowerSetting)->power()->isSelected());
    EXPECT_EQ(rowOf(EditWeektimingViewController::TimeSetting)->description()->text(), "00:00");
    EXPECT_EQ(rowOf(EditWeektimingViewController::RepeatSetting)->description()->text(), text("everyDay"));
    EXPECT_EQ(rowOf(EditWeektimingViewController::UnitsSetting)->description()->text(), "2" + text("AcDes"));
    EXPECT_EQ(rowOf(EditWeektimingViewController::RepeatSetting)->textLabel()->frame().width(), 100);
    saveScreenshot(Window::mainWindow(), "timer_editor_new_off");

    UserInput::tap(rowOf(EditWeektimingViewController::PowerSetting)->power());
    ASSERT_EQ(table->numberOfSections(), 5);
    EXPECT_TRUE(editor->weektimingInfo()->powerOn());
    // Looked up only after the tap, since the row did not exist before it.
    WeektimingSettingCell* command = rowOf(EditWeektimingViewController::CommandSetting);
    EXPECT_EQ(command->settingStyle(), WeektimingSettingCell::CommandStyle);
    // Icons are compared by image name, against the same lookup the cell offers for that mode.
    EXPECT_EQ(command->mode()->image().name(), WeektimingSettingCell::imageOfMode(WeektimingInfo::kModeAuto).name());
    EXPECT_EQ(command->temperature()->text(), "24");
    EXPECT_EQ(command->wind()->image().name(), WeektimingSettingCell::imageOfWind(WeektimingInfo::kWindAuto).name());
    EXPECT_TRUE(rowOf(EditWeektimingViewController::PowerSetting)->power()->isSelected());
    EXPECT_EQ(rowOf(EditWeektimingViewController::TimeSetting)->description()->text(), "00:00");  // moved down a section
    saveScreenshot(Window::mainWindow(), "timer_editor_new_on");

    UserInput::tap(rowOf(EditWeektimingViewController::PowerSetting)->power());
    EXPECT_EQ(table->numberOfSections(), 4);
    EXPECT_FALSE(editor->weektimingInfo()->powerOn());
}

TEST_F(EditWeektimingScreenTest, TheCommandPickerLocksTwentyFiveAndDropsAutoWindInFanMode)
{
    openEditor(newAirConditionerTask());
    UserInput::tap(rowOf(EditWeektimingViewController::PowerSetting)->power());
    UserInput::tap(rowOf(EditWeektimingViewController::CommandSetting)->mode());
    WeektimingPicker* picker = commandPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->slideAnimation()->duration(), 300);
    ASSERT_TRUE(waitFor([&] { return slidIn(picker); }));
    PickerView* wheels = picker->picker();
    EXPECT_EQ(wheels->selectedRowInComponent(WeektimingPicker::ModeColumn), WeektimingInfo::kModeAuto);
    // The temperature wheel starts at 16 degrees, so the row is the temperature minus 16: 24
    // degrees is row 8.
    EXPECT_EQ(wheels->selectedRowInComponent(WeektimingPicker::TemperatureColumn), 24 - 16);
    EXPECT_EQ(wheels->selectedRowInComponent(WeektimingPicker::WindColumn), WeektimingInfo::kWindAuto);
    EXPECT_TRUE(picker->shieldTempView()->isHidden());
    // No selection line strikes through a column's caption.
    for (int column = 0; column < 3; ++column) {
        Label* caption = picker->labelView()->findChild<Label*>(QString("pickerCaption%1").arg(column));
        ASSERT_TRUE(caption && caption->isVisible());
        const QRectF words = UserInput::frameInWindow(caption);
        const QRectF wheelArea = UserInput::frameInWindow(wheels);
        const double rowHeight = wheels->rowHeightForComponent(column);
        // The two selection lines lie half a row above and below the middle of the wheels. With
        // the middle at 500 and rows 40 high they are at 480 and 520, and neither may fall within
        // a caption's height.
        for (const double line : {wheelArea.center().y() - rowHeight / 2, wheelArea.center().y() + rowHeight / 2})
            EXPECT_FALSE(line >= words.top() && line <= words.bottom()) << caption->text().toStdString();
    }
    EXPECT_TRUE(textFits(picker));
    saveScreenshot(Window::mainWindow(), "timer_command_picker_auto");

    // Fan mode: 25 under the veil, no auto wind (low instead), the selected 25 stays grey.
    turnWheel(wheels, WeektimingPicker::ModeColumn, WeektimingInfo::kModeFan);
    ASSERT_EQ(wheels->selectedRowInComponent(WeektimingPicker::ModeColumn), WeektimingInfo::kModeFan);
    EXPECT_TRUE(picker->isSelectedAirMode());
    // Nobody turned this wheel: choosing fan mode moved it from 24 to the row for 25.
    EXPECT_EQ(wheels->selectedRowInComponent(WeektimingPicker::TemperatureColumn), WeektimingPicker::kFanTemperatureRow);
    EXPECT_FALSE(picker->shieldTempView()->isHidden());
    EXPECT_TRUE(picker->shieldView()->isHidden());
    EXPECT_EQ(wheels->numberOfRowsInComponent(WeektimingPicker::WindColumn), 3);
    // With auto gone three rows are left, and the constant for low still serves as the row number.
    // The wheel stood on auto, so it had to be given a row that exists.
    EXPECT_EQ(wheels->selectedRowInComponent(WeektimingPicker::WindColumn), WeektimingInfo::kWindLow);
    auto* selectedTemperature = qobject_cast<Label*>(wheels->viewForRow(WeektimingPicker::kFanTemperatureRow, 1));
    ASSERT_TRUE(selectedTemperature);
    EXPECT_EQ(selectedTemperature->text(), "25");
    EXPECT_EQ(selectedTemperature->textColor(), QColor(Qt::gray));
    // The veil takes the touches on the temperature column.
    turnWheel(wheels, WeektimingPicker::TemperatureColumn, 2);
    // The drag aimed at row 2, but the veil lies over the wheel and it stays on 25 degrees.
    EXPECT_EQ(wheels->selectedRowInComponent(WeektimingPicker::TemperatureColumn), WeektimingPicker::kFanTemperatureRow);
    saveScreenshot(Window::mainWindow(), "timer_command_picker_fan");

    // Done reports fan, 25, low; the row shows the fan icon without a temperature.
    UserInput::tap(picker->bar()->rightItem());
    ASSERT_TRUE(waitFor([&] { return commandPicker() == nullptr; }));
    // The reference is used again after the second sheet is cancelled, which works because the
    // editor keeps the same task object throughout.
    WeektimingInfo& task = *editor->weektimingInfo();
    EXPECT_EQ(task.mode(), WeektimingInfo::kModeFan);
    EXPECT_EQ(task.temperature(), 25);
    EXPECT_EQ(task.wind(), WeektimingInfo::kWindLow);
    WeektimingSettingCell* command = rowOf(EditWeektimingViewController::CommandSetting);
    EXPECT_EQ(command->mode()->image().name(), WeektimingSettingCell::imageOfMode(WeektimingInfo::kModeFan).name());
    EXPECT_TRUE(command->temperature()->isHidden());
    EXPECT_TRUE(command->tempUnit()->isHidden());
    // With the temperature and its unit hidden, the wind icon closes up to the mode icon, leaving
    // a gap of 4.
    EXPECT_EQ(command->mode()->frame().right(), command->wind()->frame().x() - 4);

    // Back to cool: the veil lifts and auto returns; Cancel reports nothing.
    UserInput::tap(command->mode());
    // The first sheet is gone, so both the picker and its wheels have to be fetched anew.
    picker = commandPicker();
    ASSERT_TRUE(waitFor([&] { return slidIn(picker); }));
    wheels = picker->picker();
    // The new sheet starts from what the task holds, so fan mode and low wind have survived the
    // round trip.
    EXPECT_EQ(wheels->selectedRowInComponent(WeektimingPicker::WindColumn), WeektimingInfo::kWindLow);
    turnWheel(wheels, WeektimingPicker::ModeColumn, WeektimingInfo::kModeCool);
    EXPECT_TRUE(picker->shieldTempView()->isHidden());
    EXPECT_EQ(wheels->numberOfRowsInComponent(WeektimingPicker::WindColumn), 4);
    turnWheel(wheels, WeektimingPicker::TemperatureColumn, 14);
    // Row 14 is 30 degrees. That the wheel turns at all shows that the veil no longer takes the
    // touches.
    EXPECT_EQ(wheels->selectedRowInComponent(WeektimingPicker::TemperatureColumn), 14);
    UserInput::tap(picker->bar()->leftItem());
    ASSERT_TRUE(waitFor([&] { return commandPicker() == nullptr; }));
    // The wheels stood on cool and 30 degrees when Cancel was tapped, yet the task keeps fan and
    // 25.
    EXPECT_EQ(task.mode(), WeektimingInfo::kModeFan);
    EXPECT_EQ(task.temperature(), 25);
}

TEST_F(EditWeektimingScreenTest, TheTimePickerReportsHoursAndMinutesWhateverTheClockFormat)
{
    // The default locale holds for the whole process, so it is put back further down once the
    // 12-hour part is done.
    QLocale::setDefault(QLocale("en_US"));  // a locale that shows a 12-hour clock
    openEditor(newAirConditionerTask());
    UserInput::tap(rowOf(EditWeektimingViewController::TimeSetting)->description());
    TimePicker* sheet = timePicker();
    ASSERT_TRUE(waitFor([&] { return slidIn(sheet); }));
    TimeOfDayPicker* picker = sheet->picker();
    ASSERT_FALSE(picker->uses24HourClock());
    EXPECT_EQ(picker->time(), QTime(0, 0));

    // 7:05 in the evening, turned on the wheels.
    turnWheel(picker->wheels(), 0, 6);
    turnWheel(picker->wheels(), 1, 5);
    turnWheel(picker->wheels(), 2, 1);
    // Row 6 of the hour wheel is 7, row 5 of the minutes is 05 and row 1 of the last wheel is the
    // afternoon half, so the time is 7 + 12 = 19 hours and 5 minutes.
    EXPECT_EQ(picker->time(), QTime(19, 5));
    saveScreenshot(Window::mainWindow(), "timer_time_picker_12h");
    UserInput::tap(sheet->bar()->rightItem());
    ASSERT_TRUE(waitFor([&] { return timePicker() == nullptr; }));
    // The task stores 24-hour text with two digits each, whatever clock the wheels show.
    EXPECT_EQ(editor->weektimingInfo()->time().value_or(""), "19:05");
    EXPECT_EQ(rowOf(EditWeektimingViewController::TimeSetting)->description()->text(), "19:05");
    QLocale::setDefault(QLocale::c());

    // A starting time that is no "HH:mm" leaves the wheels where they are; Cancel changes nothing.
    editor->weektimingInfo()->setTime(std::string("7pm"));
    UserInput::tap(rowOf(EditWeektimingViewController::TimeSetting)->description());
    sheet = timePicker();
    ASSERT_TRUE(waitFor([&] { return slidIn(sheet); }));
    // "7pm" cannot be read as a time, so the new sheet stays at midnight. It does not take over
    // the 19:05 chosen on the earlier sheet either.
    EXPECT_EQ(sheet->picker()->time(), QTime(0, 0));
    UserInput::tap(sheet->bar()->leftItem());
    ASSERT_TRUE(waitFor([&] { return timePicker() == nullptr; }));
    // The unreadable text itself stays in the task: opening and cancelling the sheet must not
    // replace it with 00:00.
    EXPECT_EQ(editor->weektimingInfo()->time().value_or(""), "7pm");
}

// The power row says on and off in every language (never yes and no), and each caption stands
// whole, clear of its value, however long the value is.
TEST_F(EditWeektimingScreenTest, CaptionsStandClearOfTheirValuesAndPowerSaysOnAndOffInEveryLanguage)
{
    // Stops at six days on purpose. All seven would collapse into the short text for every day,
    // while one to six days give a value that grows with each day.
    const WeektimingInfo::Texts week{"1", "2", "3", "4", "5", "6"};
    for (const std::string& language : interfaceLanguages())
      for (size_t days = 1; days <= week.size(); ++days) {
        SCOPED_TRACE(language + " " + std::to_string(days));
        setLanguage(language);
        auto task = newAirConditionerTask();
        task->setPeriodArray(WeektimingInfo::Texts(week.begin(), week.begin() + days));
        // Only the first round needs the first screen and the navigation. Later rounds push a
        // fresh editor onto the same stack, which the pop at the end of each round has brought
        // back to its first screen.
        if (!navigation) {
            openEditor(task);
        } else {
            editor = new EditWeektimingViewController(overlay);
            editor->setViewType(EditWeektimingViewController::kNewTask);
            editor->setWeektimingInfo(task);
            navigation->pushViewController(editor, false);
            settle();
        }
        WeektimingSettingCell* power = rowOf(EditWeektimingViewController::PowerSetting);
        EXPECT_EQ(power->powerOnLabel()->text(), text("switchOnOff_on"));
        // French is held to the literal words as well, since comparing with the language table
        // alone would also accept yes and no there.
        if (language == "fr") {
            EXPECT_EQ(power->powerOnLabel()->text() + "/" + power->powerOffLabel()->text(), "ON/OFF");
        }
        for (int setting : {EditWeektimingViewController::TimeSetting, EditWeektimingViewController::RepeatSetting,
                            EditWeektimingViewController::UnitsSetting}) {
            WeektimingSettingCell* row = rowOf(setting);
            Label* caption = row->textLabel();
            Label* value = row->description();
            const QFontMetricsF captionMetrics(caption->font());
            // The end of the caption's words, not of its frame, which may reach further to the
            // right.
            const double captionRight = UserInput::frameInWindow(caption).left() + captionMetrics.horizontalAdvance(caption->text());
            EXPECT_LE(captionMetrics.horizontalAdvance(caption->text()), caption->frame().width() + 0.5) << caption->text().toStdString();
            const QRectF valueFrame = UserInput::frameInWindow(value);
            // A one-line value may be drawn in a smaller font to fit its frame, so it is measured
            // in that fitted font. A value of several lines keeps its font and wraps.
            const QFont drawn = value->numberOfLines() == 1 ? value->fittedFont(valueFrame.width()) : value->font();
            // Laid out in the label's own frame with its own flags, so that a wrapped value counts
            // by its widest line and not by its whole length.
            const double valueWidth = QFontMetricsF(drawn)
                                          .boundingRect(QRectF(QPointF(), valueFrame.size()), value->textFlags(), value->text())
                                          .width();
            // The value ends at the right of its frame, so its words begin at the frame's right
            // minus their width. With the frame ending at 300 and words 120 wide they begin at
            // 180, and the caption has to end by 174.
            EXPECT_GE(valueFrame.right() - valueWidth, captionRight + 6) << caption->text().toStdString() << " | " << value->text().toStdString();
        }
        // One picture per language is enough; three days make a value of middling length.
        if (days == 3)
            saveScreenshot(Window::mainWindow(), QString("timer_editor_captions_%1").arg(QString::fromStdString(language)));
        navigation->popViewController(false);
        settle();
    }
    setLanguage("en");
}

TEST_F(EditWeektimingScreenTest, DayAndUnitSelectionsChangeTheirRows)
{
    auto task = newAirConditionerTask();
    task->setMacArray(WeektimingInfo::Texts{kAc2, "FFFFFFFFFFFF"});  // one unit the manager does not know
    openEditor(task);
    // The task holds two MACs, but only the one that belongs to a known unit is counted.
    EXPECT_EQ(rowOf(EditWeektimingViewController::UnitsSetting)->description()->text(), "1" + text("AcDes"));

    // Days: all seven ticked; the user leaves Monday and Wednesday.
    UserInput::tap(rowOf(EditWeektimingViewController::RepeatSetting)->textLabel());
    auto* days = top<WeektimingSelectionViewController>();
    ASSERT_TRUE(days);
    EXPECT_EQ(days->title(), text("stupidRepeat"));
    ASSERT_EQ(days->tableView()->numberOfRowsInSection(0), 7);
    // Every row starts ticked, so tapping these five unticks them and leaves rows 0 and 2. A day's
    // number is its row plus one, which gives "1" and "3" below.
    for (int row : {1, 3, 4, 5, 6})
        UserInput::tap(days->tableView()->cellForRowAtIndexPath({0, row}));
    auto* monday = qobject_cast<WeektimingSelectionCell*>(days->tableView()->cellForRowAtIndexPath({0, 0}));
    EXPECT_EQ(monday->textLabel()->text(), text("Monday"));
    EXPECT_FALSE(monday->checkImage()->isHidden());
    EXPECT_TRUE(qobject_cast<WeektimingSelectionCell*>(days->tableView()->cellForRowAtIndexPath({0, 1}))->checkImage()->isHidden());
    saveScreenshot(Window::mainWindow(), "timer_selection_days");
    UserInput::tap(days->navigationItem()->leftBarButtonView());
    // The left button leads back to the editor and hands over the selection; the screen needs no
    // separate confirmation.
    ASSERT_EQ(top<EditWeektimingViewController>(), editor);
    EXPECT_EQ(*editor->weektimingInfo()->periodArray(), (WeektimingInfo::Texts{"1", "3"}));
    // The repeat flag follows from the days: "Y" while at least one is left and "N" once the list
    // is empty.
    EXPECT_EQ(editor->weektimingInfo()->repeat().value_or(""), "Y");
    EXPECT_EQ(rowOf(EditWeektimingViewController::RepeatSetting)->description()->text(),
              QString("Weekly: Mon, Wed"));

    // No day left: once.
    UserInput::tap(rowOf(EditWeektimingViewController::RepeatSetting)->textLabel());
    // A new selection screen is opened each time, so the pointer is fetched again. It starts with
    // Monday and Wednesday ticked, and tapping their two rows leaves none.
    days = top<WeektimingSelectionViewController>();
    UserInput::tap(days->tableView()->cellForRowAtIndexPath({0, 0}));
    UserInput::tap(days->tableView()->cellForRowAtIndexPath({0, 2}));
    UserInput::tap(days->navigationItem()->leftBarButtonView());
    EXPECT_TRUE(editor->weektimingInfo()->periodArray()->empty());
    EXPECT_EQ(editor->weektimingInfo()->repeat().value_or(""), "N");
    EXPECT_EQ(rowOf(EditWeektimingViewController::RepeatSetting)->description()->text(), text("onelyONE"));

    // Units: the manager's air conditioners, the known one ticked; the unknown MAC leaves the task.
    UserInput::tap(rowOf(EditWeektimingViewController::UnitsSetting)->textLabel());
    auto* units = top<WeektimingSelectionViewController>();
    ASSERT_TRUE(units);
    EXPECT_EQ(units->title(), text("ApplyTo"));
    // Only the two air conditioners are offered; the purifier is of another kind and the unknown
    // MAC has no row.
    ASSERT_EQ(units->tableView()->numberOfRowsInSection(0), 2);
    auto* kitchen = qobject_cast<WeektimingSelectionCell*>(units->tableView()->cellForRowAtIndexPath({0, 1}));
    EXPECT_EQ(kitchen->textLabel()->text(), "Kitchen");
    EXPECT_FALSE(kitchen->checkImage()->isHidden());
    UserInput::tap(units->tableView()->cellForRowAtIndexPath({0, 0}));
    saveScreenshot(Window::mainWindow(), "timer_selection_units");
    UserInput::tap(units->navigationItem()->leftBarButtonView());
    // The MACs come back in the order of the list, not of the taps: Kitchen was ticked first, yet
    // Living room stands before it. The unknown MAC is dropped because it has no row to be ticked
    // in.
    EXPECT_EQ(*editor->weektimingInfo()->macArray(), (WeektimingInfo::Texts{kAc1, kAc2}));
    EXPECT_EQ(rowOf(EditWeektimingViewController::UnitsSetting)->description()->text(), "2" + text("AcDes"));
}

TEST_F(EditWeektimingScreenTest, SaveSendsTheTaskAndTheListShowsItOnReturn)
{
    auto* list = new WeektimingViewController(overlay);
    show(list);
    // The overlay covers the first fetch. Until it is gone, an empty table could merely mean that
    // no answer has come yet.
    ASSERT_TRUE(waitFor([&] { return !overlayShown(); }));
    EXPECT_EQ(list->tableView()->numberOfSections(), 0);
    UserInput::tap(list->navigationItem()->leftBarButtonView());
    editor = top<EditWeektimingViewController>();
    ASSERT_TRUE(editor);
    UserInput::tap(rowOf(EditWeektimingViewController::PowerSetting)->power());
    // Calls the editor's time callback directly, with no sheet, since turning the wheels has a
    // test of its own.
    editor->timePicker(nullptr, "06:45");
    // Forgets the list's first fetch, so that what is recorded from here on comes from the save
    // and what follows it.
    standin.clearRequests();

    UserInput::tap(editor->navigationItem()->rightBarButtonView());
    EXPECT_TRUE(overlayShown());
    ASSERT_TRUE(waitFor([&] { return top<WeektimingViewController>() == list && !overlayShown(); }));
    const auto saves = requestsTo(WeekTimingOperations::kSetPath);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].element, "set_weektiming");
    EXPECT_EQ(saves[0].field("session"), User::getLoginUser()->session());
    // The whole map is compared, so an unexpected element such as a task id would fail here just
    // as a wrong value would.
    EXPECT_EQ(taskElements(saves[0]), (std::map<std::string, std::string>{
                                          {"mac", "A0B1C2D3E401,A0B1C2D3E402"},
                                          {"time", "06:45"},
                                          {"command", "20e001:30e002,20e004:30e0W6,20e007:30e0M1,20e002:5052,20e00r:30e002,END"},
                                          {"repeat", "Y"},
                                          {"period", "1,2,3,4,5,6,7"},
                                          {"status", "START"},
                                      }));  // a new task carries no id
    // The stand-in read the task and keeps it; the list fetched again and shows it.
    ASSERT_EQ(weekTimings.tasks(kAccount).size(), 1u);
    EXPECT_EQ(weekTimings.tasks(kAccount)[0].type.value_or(""), "00000002");
    // The new row comes from a second fetch, which may end after the editor has already closed.
    ASSERT_TRUE(waitFor([&] { return list->tableView()->numberOfSections() == 1; }));
    auto* row = qobject_cast<WeektimingCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->timeLabel()->text(), "06:45");
    EXPECT_EQ(row->temperatureLabel()->text(), "24");
    saveScreenshot(Window::mainWindow(), "timer_list_after_save");

    // The saved timer opens again with its id, and a save then carries it.
    UserInput::tap(row->timeLabel());
    // This is a new editor on the saved task. The member has to be set to it again because rowOf
    // and the checks below go through it.
    editor = top<EditWeektimingViewController>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->viewType(), EditWeektimingViewController::kExistingTask);
    standin.clearRequests();
    UserInput::tap(editor->navigationItem()->rightBarButtonView());
    ASSERT_TRUE(waitFor([&] { return top<WeektimingViewController>() == list; }));
    ASSERT_EQ(requestsTo(WeekTimingOperations::kSetPath).size(), 1u);
    // Indexing the map gives an empty text when the element is absent, so a save without its id
    // would show up as a mismatch.
    EXPECT_EQ(taskElements(requestsTo(WeekTimingOperations::kSetPath)[0])["taskid"], weekTimings.tasks(kAccount)[0].taskid);
}

TEST_F(EditWeektimingScreenTest, EachRefusalShowsItsAlertAndKeepsTheEditorAndCancelSendsNothing)
{
    auto task = newAirConditionerTask();
    openEditor(task);
    // Turning the power on gives the editor an unsaved change, and the loop checks after each
    // refusal that it is still there.
    UserInput::tap(rowOf(EditWeektimingViewController::PowerSetting)->power());
    struct Refusal {
        StandinReply reply;
        QString message;
    };
    // Two codes have texts of their own. An unknown code is shown as the code itself and not as
    // the text that came with it, so "x" must not appear. A null text and a dropped connection
    // both fall back to the general message.
    for (const Refusal& refusal : {Refusal{StandinReply::code("ERROR_SERVER", std::string("busy")), text("workBad")},
                                   Refusal{StandinReply::code("ERROR_BIND_NULL", std::string("none")), text("deviceNotBind")},
                                   Refusal{StandinReply::code("ERROR_TIME_CONFLICT", std::string("x")), "ERROR_TIME_CONFLICT"},
                                   Refusal{StandinReply::nullText(), text("workBad")},
                                   Refusal{StandinReply::drop(), text("workBad")}}) {
        // Takes away the failure set up in the round before, so each round meets its own reply
        // only.
        standin.clearScripts();
        // A one-time script answers a single request, so a dropped connection is set up through
        // failTransportOf instead. The count below is a minimum for the same reason: a failed
        // transport may be tried more than once.
        if (refusal.reply.kind() == StandinReply::Kind::Drop)
            failTransportOf(WeekTimingOperations::kSetPath);
        else
            standin.scriptOnce(WeekTimingOperations::kSetPath, refusal.reply);
        standin.clearRequests();
        UserInput::tap(editor->navigationItem()->rightBarButtonView());
        ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !overlayShown(); })) << refusal.message.toStdString();
        EXPECT_EQ(onlyAlert()->message(), refusal.message);
        EXPECT_GE(requestsTo(WeekTimingOperations::kSetPath).size(), 1u);
        EXPECT_EQ(top<EditWeektimingViewController>(), editor);
        EXPECT_TRUE(editor->weektimingInfo()->powerOn());
        EXPECT_EQ(editor->tableView()->numberOfSections(), 5);
        press(onlyAlert(), 0);
        // The old alert has to be gone before the next round, whose wait for an alert would
        // otherwise be satisfied by it at once.
        ASSERT_TRUE(waitFor([] { return AlertView::visibleAlerts().isEmpty(); }));
    }
    standin.clearScripts();
    // None of the refused saves may have left a task on the service.
    EXPECT_TRUE(weekTimings.tasks(kAccount).empty());

    // A task that came without its time is not sent at all.
    standin.clearRequests();
    editor->weektimingInfo()->setTime(std::nullopt);
    UserInput::tap(editor->navigationItem()->rightBarButtonView());
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !overlayShown(); }));
    EXPECT_EQ(onlyAlert()->message(), text("workBad"));
    // The alert is the same as for a failed request, so only the empty record shows that the task
    // was stopped before sending.
    EXPECT_TRUE(requestsTo(WeekTimingOperations::kSetPath).empty());
    press(onlyAlert(), 0);

    // Cancel: nothing sent, the editor goes.
    standin.clearRequests();
    UserInput::tap(editor->navigationItem()->leftBarButtonView());
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // Counts requests to every path, not just saves, so Cancel must not cause a fetch either.
    EXPECT_EQ(standin.requestCount(), 0u);
}

TEST_F(EditWeektimingScreenTest, APurifierTimerHasFourRowsAndSendsItsPowerOnly)
{
    // The language is fixed because the texts below are compared with literal Chinese words and
    // not with the language table.
    setLanguage("zh-Hans");
    openEditor(WeektimingInfo::newWeektimingInfo(WeektimingInfo::kAirPurifier, {kPurifier}));
    ASSERT_EQ(editor->tableView()->numberOfSections(), 4);
    WeektimingSettingCell* power = rowOf(EditWeektimingViewController::PowerSetting);
    // The power row of a purifier shows its state as text and hides the on and off switch that the
    // air conditioner rows use.
    EXPECT_EQ(power->settingStyle(), WeektimingSettingCell::TextStyle);
    EXPECT_EQ(power->description()->text(), QString::fromUtf8("定时关"));
    EXPECT_TRUE(power->powerView()->isHidden());
    EXPECT_EQ(rowOf(EditWeektimingViewController::UnitsSetting)->description()->text(), QString::fromUtf8("1台净化器"));
    saveScreenshot(Window::mainWindow(), "timer_editor_purifier_zh");
    UserInput::tap(editor->navigationItem()->rightBarButtonView());
    // There is no timer list beneath this editor, so a successful save shows only in the stack
    // going back to its first screen.
    ASSERT_TRUE(waitFor([&] { return navigation->viewControllers().size() == 1; }));
    const auto saves = requestsTo(WeekTimingOperations::kSetPath);
    ASSERT_EQ(saves.size(), 1u);
    // The timer was saved as it opened, switching off, so the command holds the power part and
    // none of the mode, wind or temperature parts an air conditioner task sends.
    EXPECT_EQ(taskElements(saves[0])["command"], "221002:221002,END");
    // The type differs from the one kept for the air conditioner task, though again the test never
    // sets it.
    EXPECT_EQ(weekTimings.tasks(kAccount)[0].type.value_or(""), "00000033");
}

}  // namespace
