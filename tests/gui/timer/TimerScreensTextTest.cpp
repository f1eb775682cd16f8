// Every week-timer screen shows its texts whole in each of the six interface languages.
#include "CloudScreensFixture.h"

#include "EditWeektimingViewController.h"
#include "TimePicker.h"
#include "WeektimingPicker.h"
#include "WeektimingSelectionViewController.h"
#include "WeektimingSettingCell.h"
#include "WeektimingViewController.h"

#include "kit/BottomSheet.h"
#include "kit/TableView.h"
#include "kit/TimeOfDayPicker.h"

namespace {

using cloudstandin::WeekTimingOperations;

constexpr const char* kAc1 = "A0B1C2D3E401";
constexpr const char* kAc2 = "A0B1C2D3E402";
constexpr const char* kPurifier = "A0B1C2D3E400";

class TimerScreensTextTest : public CloudScreensTest {
protected:
    void SetUp() override
    {
        CloudScreensTest::SetUp();
        placeUnits({{kAc1, "Living room", false, true}, {kAc2, "Kitchen", false, true}, {kPurifier, "Purifier", true, true}});
        weekTimings.addTask(kAccount, {"T1", "A0B1C2D3E401,A0B1C2D3E402", "07:30",
                                       "20e001:30e002,20e004:30e0W2,20e007:30e0M2,20e002:5054,END", "Y",
                                       std::string("1,2,3,4,5,6"), "2026-01-01 00:00:00", "START", std::string("00000002")});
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
        EXPECT_TRUE(waitFor([] { return Window::mainWindow()->findChildren<BottomSheet*>().isEmpty(); }));
        Window::mainWindow()->setRootViewController(nullptr);
        delete navigation.data();
        settle();
    }

    // The editor on an air-conditioner timer that switches on, in fan mode, every weekday.
    EditWeektimingViewController* openEditor(int kind)
    {
        auto task = WeektimingInfo::newWeektimingInfo(kind, kind == WeektimingInfo::kAirPurifier
                                                                ? WeektimingInfo::Texts{kPurifier}
                                                                : WeektimingInfo::Texts{kAc1, kAc2});
        task->setPowerOn(true);
        task->setMode(WeektimingInfo::kModeCool);
        task->setPeriodArray(WeektimingInfo::Texts{"1", "2", "3", "4", "5", "6"});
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
    EXPECT_TRUE(textFitsInAllLanguages([&] { return openEditor(WeektimingInfo::kAirConditioner), Window::mainWindow(); },
                                       [&] { closeScreens(); }, "timer_text_editor"));
    EXPECT_TRUE(textFitsInAllLanguages([&] { return openEditor(WeektimingInfo::kAirPurifier), Window::mainWindow(); },
                                       [&] { closeScreens(); }, "timer_text_editor_purifier"));
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            openEditor(WeektimingInfo::kAirConditioner)->weektimingInfo()->setMode(WeektimingInfo::kModeFan);
            WeektimingPicker::showPickerWithDelegate(nullptr)->selectMode(WeektimingInfo::kModeFan, 25, 0, false);
            return Window::mainWindow();
        },
        [&] { closeScreens(); }, "timer_text_command_picker"));
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            openEditor(WeektimingInfo::kAirConditioner);
            TimePicker::showTimePicker(new TimeOfDayPicker(), nullptr)->selectTime("19:05", false);
            return Window::mainWindow();
        },
        [&] { closeScreens(); }, "timer_text_time_picker"));
}

TEST_F(TimerScreensTextTest, TheSelectionScreensFitTheirTextsInEveryLanguage)
{
    for (int setting : {EditWeektimingViewController::RepeatSetting, EditWeektimingViewController::UnitsSetting}) {
        EXPECT_TRUE(textFitsInAllLanguages(
            [&] {
                auto* editor = openEditor(WeektimingInfo::kAirConditioner);
                UserInput::tap(editor->tableView()->cellForRowAtIndexPath({editor->tableIndexForSettingIndex(setting), 0}));
                EXPECT_TRUE(top<WeektimingSelectionViewController>());
                return Window::mainWindow();
            },
            [&] { closeScreens(); }, setting == EditWeektimingViewController::RepeatSetting ? "timer_text_days" : "timer_text_units"));
    }
}

}  // namespace
