// Every week-timer screen shows its texts whole in each of the six interface languages.
#include "CloudScreensFixture.h"
#include "DrawnScreen.h"

#include "EditWeektimingViewController.h"
#include "TimePicker.h"
#include "WeektimingPicker.h"
#include "WeektimingSelectionViewController.h"
#include "WeektimingCell.h"
#include "WeektimingSettingCell.h"
#include "WeektimingViewController.h"

#include "kit/BottomSheet.h"
#include "kit/Label.h"
#include "kit/Toolbar.h"
#include "kit/TableView.h"
#include "kit/TimeOfDayPicker.h"

namespace {

using cloudstandin::WeekTimingOperations;

// Task T1 in SetUp spells the two air conditioners' addresses out in one comma-joined text, so a
// change to either constant has to be made there as well.
constexpr const char* kAc1 = "A0B1C2D3E401";
constexpr const char* kAc2 = "A0B1C2D3E402";
constexpr const char* kPurifier = "A0B1C2D3E400";

// The tests hand textFitsInAllLanguages one lambda that builds a screen and one, closeScreens,
// that takes it down. Nothing built for one language may survive into the next, or its texts would
// be measured again in the wrong language.
class TimerScreensTextTest : public CloudScreensTest {
protected:
    void SetUp() override
    {
        CloudScreensTest::SetUp();
        placeUnits({{kAc1, "Living room", false, true}, {kAc2, "Kitchen", false, true}, {kPurifier, "Purifier", true, true}});
        // Six of the seven days are set on purpose. All seven would collapse into the short "every
        // day" text, while six are written out by name and give the repeat line its longest form.
        // Two units do the same for the names line.
        weekTimings.addTask(kAccount, {"T1", "A0B1C2D3E401,A0B1C2D3E402", "07:30",
                                       "20e001:30e002,20e004:30e0W2,20e007:30e0M2,20e002:5054,END", "Y",
                                       std::string("1,2,3,4,5,6"), "2026-01-01 00:00:00", "START", std::string("00000002")});
        // A one-off timer: repeat "N" with an empty day list, so its row shows the one-time text
        // in place of days.
        weekTimings.addTask(kAccount, {"T2", kAc2, "23:00", "20e001:30e001,END", "N", std::string(""), "2026-01-01 00:00:00",
                                       "STOP", std::string("00000002")});
        weekTimings.addTask(kAccount, {"T3", kPurifier, "08:00", "221001:221001,END", "Y", std::string("1,3"),
                                       "2026-01-01 00:00:00", "START", std::string("00000033")});
    }

    void closeScreens()
    {
        for (AlertView* alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(-2, false);
        // The pickers lie on the window itself, over every screen: they go away first.
        for (BottomSheet* sheet : Window::mainWindow()->findChildren<BottomSheet*>())
            sheet->dismiss();
        // A dismissed sheet may still be a child of the window when dismiss() returns. Going on at
        // once would leave it lying over the next language's screen, where its texts would be
        // measured too.
        EXPECT_TRUE(waitFor([] { return Window::mainWindow()->findChildren<BottomSheet*>().isEmpty(); }));
        // The window lets go of its root before the navigation controller is deleted, so that it
        // does not hold a pointer to a dead object. The settle() after that lets pending work
        // finish before the next screen goes up.
        Window::mainWindow()->setRootViewController(nullptr);
        delete navigation.data();
        settle();
    }

    // The editor on an air-conditioner timer that switches on, in fan mode, every weekday.
    EditWeektimingViewController* openEditor(int kind, const WeektimingInfo::Texts& days = {"1", "2", "3", "4", "5", "6"})
    {
        auto task = WeektimingInfo::newWeektimingInfo(kind, kind == WeektimingInfo::kAirPurifier
                                                                ? WeektimingInfo::Texts{kPurifier}
                                                                : WeektimingInfo::Texts{kAc1, kAc2});
        task->setPowerOn(true);
        task->setMode(WeektimingInfo::kModeCool);
        task->setPeriodArray(days);
        // A bare controller serves as the root. show() has to come before the push, because
        // closeScreens deletes the navigation controller the editor is pushed on.
        show(new ViewController());
        auto* editor = new EditWeektimingViewController(overlay);
        editor->setWeektimingInfo(task);
        navigation->pushViewController(editor, false);
        settle();
        return editor;
    }
};

TEST_F(TimerScreensTextTest, TheListFitsItsTextsInEveryLanguageAlsoInEditMode)
{
    for (bool editing : {false, true}) {
        EXPECT_TRUE(textFitsInAllLanguages(
            [&] {
                auto* list = new WeektimingViewController(overlay);
                show(list);
                // The rows come from a fetch. Without this wait an empty list would be measured,
                // and a screen with no texts fits in any language.
                EXPECT_TRUE(waitFor([&] { return !overlayShown() && list->tableView()->numberOfSections() > 0; }));
                if (editing)
                    UserInput::tap(list->navigationItem()->rightBarButtonView());
                return Window::mainWindow();
            },
            [&] { closeScreens(); }, editing ? "timer_text_list_editing" : "timer_text_list"));
    }
}

TEST_F(TimerScreensTextTest, TheEditorAndItsPickersFitTheirTextsInEveryLanguage)
{
    // The comma operator drops the editor pointer and returns the whole window, so that the
    // navigation bar's texts are measured along with the editor's.
    EXPECT_TRUE(textFitsInAllLanguages([&] { return openEditor(WeektimingInfo::kAirConditioner), Window::mainWindow(); },
                                       [&] { closeScreens(); }, "timer_text_editor"));
    EXPECT_TRUE(textFitsInAllLanguages([&] { return openEditor(WeektimingInfo::kAirPurifier), Window::mainWindow(); },
                                       [&] { closeScreens(); }, "timer_text_editor_purifier"));
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            // The task is put in fan mode to agree with what the picker below selects. The 25
            // passed there is also the temperature that encoding a fan timer leaves behind, as
            // WeektimingInfoTest checks.
            openEditor(WeektimingInfo::kAirConditioner)->weektimingInfo()->setMode(WeektimingInfo::kModeFan);
            WeektimingPicker::showPickerWithDelegate(nullptr)->selectMode(WeektimingInfo::kModeFan, 25, 0, false);
            return Window::mainWindow();
        },
        [&] { closeScreens(); }, "timer_text_command_picker"));
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            openEditor(WeektimingInfo::kAirConditioner);
            // No delegate is given, since the test looks at how the picker is drawn and not at
            // what it reports. The picker lies on the window, which is why the window is returned
            // and not the editor.
            TimePicker::showTimePicker(new TimeOfDayPicker(), nullptr)->selectTime("19:05", false);
            return Window::mainWindow();
        },
        [&] { closeScreens(); }, "timer_text_time_picker"));
}

TEST_F(TimerScreensTextTest, TheSelectionScreensFitTheirTextsInEveryLanguage)
{
    // Days and units are both chosen on a WeektimingSelectionViewController. Each is reached by
    // tapping its row, whose section comes from tableIndexForSettingIndex because a setting's
    // number need not be its place in the table.
    for (int setting : {EditWeektimingViewController::RepeatSetting, EditWeektimingViewController::UnitsSetting}) {
        EXPECT_TRUE(textFitsInAllLanguages(
            [&] {
                auto* editor = openEditor(WeektimingInfo::kAirConditioner);
                UserInput::tap(editor->tableView()->cellForRowAtIndexPath({editor->tableIndexForSettingIndex(setting), 0}));
                // If the tap opened nothing, the editor would be measured a second time and the
                // test would pass without having seen the selection screen.
                EXPECT_TRUE(top<WeektimingSelectionViewController>());
                return Window::mainWindow();
            },
            [&] { closeScreens(); }, setting == EditWeektimingViewController::RepeatSetting ? "timer_text_days" : "timer_text_units"));
    }
}

// The size a label's single line is drawn at within its frame.
int drawnPixelSize(const Label* label)
{
    // fittedFont gives the font after any shrinking to the given width, so this is the size the
    // reader sees and not the one the label was set up with.
    return label->fittedFont(label->frame().width()).pixelSize();
}

TEST_F(TimerScreensTextTest, TheListCaptionsStandClearOfTheirValuesInEveryLanguage)
{
    // "Repeat" beside "Weekly: …" and "Units" beside the names: a gap must part the caption's
    // letters from the value's, or they read as one word ("RepeatWeekly"); nor may a caption
    // shrink out of reading, or fade into the row's dark blue ("Повтор" and "Приборы" were
    // drawn at 9 points in a grey of contrast 3.4 there).
    constexpr int kLeastGap = 5;
    constexpr int kLeastCaptionSize = 11;
    constexpr double kLeastContrast = 4.5;
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        setInterfaceLanguage(language);
        auto* list = new WeektimingViewController(overlay);
        show(list);
        ASSERT_TRUE(waitFor([&] { return !overlayShown() && list->tableView()->numberOfSections() > 0; }));
        settle();
        int rows = 0;
        // findChildren also returns hidden cells. The window shows something else at their place,
        // so ink measured there would belong to other views.
        for (WeektimingCell* cell : list->tableView()->findChildren<WeektimingCell*>()) {
            if (!cell->isVisible())
                continue;
            ++rows;
            for (const auto& [caption, value] : {std::pair{cell->repeatLabel(), cell->periodLabel()},
                                                 std::pair{cell->actOnLabel(), cell->acNameLabel()}}) {
                SCOPED_TRACE(caption->text().toStdString() + " | " + value->text().toStdString());
                // The gap is taken between drawn pixels, not frames: a frame can have blank room
                // at its ends and says little about how close the letters stand.
                const QRect captionInk = DrawnScreen::inkBounds(UserInput::frameInWindow(caption));
                const QRect valueInk = DrawnScreen::inkBounds(UserInput::frameInWindow(value));
                ASSERT_FALSE(captionInk.isEmpty());
                ASSERT_FALSE(valueInk.isEmpty());
                // QRect::right() is the last column inside the rectangle, hence the + 1. Caption
                // ink from column 10 to 39 and value ink starting at 45 give 45 - 40 = 5 free
                // columns, which just passes.
                EXPECT_GE(valueInk.left() - (captionInk.right() + 1), kLeastGap);
                EXPECT_GE(drawnPixelSize(caption), kLeastCaptionSize);
                EXPECT_GE(DrawnScreen::inkContrast(UserInput::frameInWindow(caption)), kLeastContrast);
            }
        }
        // Guards against a loop that checked nothing. The two air-conditioner timers are listed
        // whether or not the language also shows the purifier section.
        EXPECT_GE(rows, 2);
        closeScreens();
    }
    setInterfaceLanguage("en");
}

TEST_F(TimerScreensTextTest, TheEditorSetsEveryDayInTheSizeOfTheOtherValues)
{
    // A repeat value that fits its line ("Every day") is as large as the time beside it; only
    // a list of days too long for one line wraps in a smaller size.
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        setInterfaceLanguage(language);
        // All seven days are passed in place of openEditor's default six, so that the repeat row
        // shows the single phrase compared below.
        auto* editor = openEditor(WeektimingInfo::kAirConditioner, {"1", "2", "3", "4", "5", "6", "7"});
        const auto rowOf = [&](int setting) {
            return qobject_cast<WeektimingSettingCell*>(
                editor->tableView()->cellForRowAtIndexPath({editor->tableIndexForSettingIndex(setting), 0}));
        };
        WeektimingSettingCell* repeat = rowOf(EditWeektimingViewController::RepeatSetting);
        WeektimingSettingCell* time = rowOf(EditWeektimingViewController::TimeSetting);
        // rowOf yields null when the row has no cell or one of another class, and both cells are
        // dereferenced next.
        ASSERT_TRUE(repeat && time);
        EXPECT_EQ(repeat->description()->text(), text("everyDay"));
        EXPECT_EQ(repeat->description()->numberOfLines(), 1);
        EXPECT_EQ(drawnPixelSize(repeat->description()), drawnPixelSize(time->description()));
        closeScreens();
    }
    setInterfaceLanguage("en");
}

TEST_F(TimerScreensTextTest, NothingReadsThroughThePickersToolbar)
{
    // The editor's rows lie behind the command picker's bar; between Cancel and Done the bar
    // shows its own even black, not "Repeat: Weekly…" or "2 air conditioners" through it.
    openEditor(WeektimingInfo::kAirConditioner);
    WeektimingPicker* picker = WeektimingPicker::showPickerWithDelegate(nullptr);
    // While the picker slides, its bar moves, and frames read now would not match the pixels read
    // later.
    ASSERT_TRUE(waitFor([&] { return picker->isShown() && !picker->isSliding(); }));
    settle();
    Toolbar* bar = picker->bar();
    const QRectF left = UserInput::frameInWindow(bar->leftItem());
    const QRectF right = UserInput::frameInWindow(bar->rightItem());
    const QRectF frame = UserInput::frameInWindow(bar);
    // The probe keeps 4 pixels off both buttons and 2 off the bar's top and bottom. With the left
    // button ending at 70 and the right one starting at 250, it begins at 74 and is 250 - 4 - 74 =
    // 172 wide.
    const QRectF between(left.right() + 4, frame.top() + 2, right.left() - 4 - (left.right() + 4), frame.height() - 4);
    // A narrow or negative rectangle would hold no ink and let the next check pass for nothing.
    ASSERT_GT(between.width(), 100);
    EXPECT_EQ(DrawnScreen::inkPixels(between, 8), 0);
    closeScreens();
}

}  // namespace
