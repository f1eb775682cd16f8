// Every sleep-curve screen shows its texts whole in each of the six interface languages.
#include "SleepScreensFixture.h"

#include "DrawnScreen.h"
#include "sleepWeekViewController.h"

#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/Label.h"

namespace {

// Each test passes expectFits an opener that brings one screen into one state, and
// textFitsInAllLanguages gets closeScreens along with it to clear the window again. The two tests
// that look at drawn pixels loop over the languages themselves and call closeScreens at the end of
// each round.
class SleepScreensTextTest : public SleepScreensTest {
protected:
    // push() shows a new first screen only while navigation is null, so the old controller has to
    // be deleted here. Otherwise the next round would stack its screen above the last one's.
    void closeScreens()
    {
        for (AlertView* alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(-2, false);
        // The window lets go of its root controller before the navigation is deleted, so that it
        // never holds a deleted one.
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
    // The tap belongs to the opener, so what the start button brings up is already on the window
    // when the texts are measured.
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
            // If the tap opened nothing, the editor would still be on the window and the fit would
            // be judged on the wrong screen.
            EXPECT_TRUE(top<sleepWeekViewController>());
        },
        "sleep_text_week_picker");
}

TEST_F(SleepScreensTextTest, TheCurvesWithTheirBubbleShownFitTheirTextsInEveryLanguage)
{
    expectFits(
        [&] {
            auto* screen = openCurve("C100", attemperationSleepView::kAllSleepCurveShow);
            UserInput::tap(screen->sleepCurveV()->pointButton(0));
            EXPECT_FALSE(screen->sleepCurveV()->ShowDetailView()->isHidden());
        },
        "sleep_text_curve_bubble");
    expectFits(
        [&] {
            auto* editor = openEditor("C100", attemperationNewSleepCurve::kEditNowRunSleep);
            const QPointF from = UserInput::centerOf(editor->sleepCurveV()->pointButton(2));
            // Window y grows downwards, so subtracting 40 drags the third point up. The bubble has
            // to be still there once the finger has lifted.
            UserInput::drag(from, from - QPointF(0, 40));
            EXPECT_FALSE(editor->sleepCurveV()->ShowDetailView()->isHidden());
        },
        "sleep_text_editor_bubble");
}

TEST_F(SleepScreensTextTest, TheWeekDayPickerHeadingOffersNoArrowThatLeadsNowhere)
{
    // The heading over the days only names them: tapping it opens nothing, so it shows no
    // disclosure arrow at its right end, in any language.
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        setInterfaceLanguage(language);
        auto* editor = openEditor("C100", attemperationNewSleepCurve::kEditNowRunSleep);
        UserInput::tap(editor->weekButton());
        auto* picker = top<sleepWeekViewController>();
        ASSERT_TRUE(picker);
        ASSERT_TRUE(UserInput::waitUntilReachable(picker->dateTableView()));
        const QRectF heading = UserInput::frameInWindow(picker->sleepWeekDayImage());
        // Its right end, inside the border: where the editor's days button draws its arrow.
        const QRectF rightEnd(heading.right() - 40, heading.top() + 4, 34, heading.height() - 8);
        // The strip begins 40 inside the heading's right end and is 34 wide, so it stops 6 short
        // of it: with the end at 310 it covers 270 to 304. The 4 left out at top and bottom keep
        // the border from counting as ink.
        EXPECT_EQ(DrawnScreen::inkPixels(rightEnd), 0);
        closeScreens();
    }
    setInterfaceLanguage("en");
}

TEST_F(SleepScreensTextTest, TheOneCurveScreensTimeWindowKeepsOffTheWindowEdge)
{
    // "22:00—06:00" ends as far from the right edge as the curve's name starts from the left.
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        setInterfaceLanguage(language);
        attemperationSleepView* screen = openCurve("C100", attemperationSleepView::kNowRunSleepShow, true);
        ASSERT_EQ(screen->timeLabel()->text(), QString::fromUtf8("22:00—06:00"));
        // The drawn pixels are measured, not the label frames, because a frame can be wider than
        // its text.
        const QRect time = DrawnScreen::inkBounds(UserInput::frameInWindow(screen->timeLabel()));
        const QRect name = DrawnScreen::inkBounds(UserInput::frameInWindow(screen->sleepNameLb()));
        ASSERT_FALSE(time.isEmpty());
        ASSERT_FALSE(name.isEmpty());
        const double windowWidth = Window::mainWindow()->width();
        // QRect::right() is the last pixel inside, hence the + 1. In a window 375 wide, ink ending
        // at pixel 360 leaves a gap of 14, which passes for a name starting at 16 but not at 17.
        EXPECT_GE(windowWidth - (time.right() + 1), name.left() - 2);
        closeScreens();
    }
    setInterfaceLanguage("en");
}

}  // namespace
