// Every sleep-curve screen shows its texts whole in each of the six interface languages.
#include "SleepScreensFixture.h"

#include "sleepWeekViewController.h"

#include "kit/Button.h"

namespace {

class SleepScreensTextTest : public SleepScreensTest {
protected:
    void closeScreens()
    {
        for (AlertView* alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(-2, false);
        Window::mainWindow()->setRootViewController(nullptr);
        delete navigation.data();
        settle();
    }

    void expectFits(const std::function<void()> open, const char* name)
    {
        EXPECT_TRUE(textFitsInAllLanguages(
            [&] {
                open();
                return Window::mainWindow();
            },
            [&] { closeScreens(); }, name));
    }
};

TEST_F(SleepScreensTextTest, TheListAndTheShopFitTheirTextsInEveryLanguage)
{
    expectFits([&] { openList(); }, "sleep_text_list");
    expectFits([&] { openList(attemperationAllSleepCurve::kShowAllSleepShop); }, "sleep_text_shop");
}

TEST_F(SleepScreensTextTest, TheOneCurveScreenFitsItsTextsInEveryUseAndLanguage)
{
    expectFits([&] { openCurve("C100", attemperationSleepView::kNowRunSleepShow, true); }, "sleep_text_curve_running");
    expectFits([&] { openCurve("S1", attemperationSleepView::kDownSleep); }, "sleep_text_curve_shop");
}

TEST_F(SleepScreensTextTest, TheEditorAndTheWeekDayPickerFitTheirTextsInEveryLanguage)
{
    expectFits([&] { openEditor(attemperationNewSleepCurve::kAddNewSleep, attemperationNewSleepCurve::kAddNewSleep); },
               "sleep_text_editor_new");
    expectFits(
        [&] {
            auto* editor = openEditor("S1", attemperationNewSleepCurve::kCopySystemCurve);
            UserInput::tap(editor->startBtn());
        },
        "sleep_text_editor_copy_window");
    expectFits(
        [&] {
            auto* editor = openEditor("C100", attemperationNewSleepCurve::kEditNowRunSleep);
            UserInput::tap(editor->weekButton());
            EXPECT_TRUE(top<sleepWeekViewController>());
        },
        "sleep_text_week_picker");
}

}  // namespace
