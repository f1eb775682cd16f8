// The strip of active functions on the powered-on page of the control tab, end to end: the
// week-timer icon shows while a started week timer applies to the focused unit, as the menu's
// week-timer tab knows from the page's fetch, and a tap on it opens that tab; a function icon
// opens the extra-functions screen.
#include "ControlScreenFixture.h"

#include "WeekTimingOperations.h"

#include "attemperation/functions/airFuctionAdjustViewController.h"
#include "attemperation/powerONViewController.h"
#include "shell/FunctionStatusBar.h"
#include "shell/VxSwitchOnOff.h"
#include "timer/WeektimingCell.h"
#include "timer/WeektimingViewController.h"

#include "kit/TableView.h"

namespace {

using cloudstandin::WeekTimingOperations;

constexpr const char* kLiving = "A0B1C2D3E401";
constexpr const char* kKitchen = "A0B1C2D3E402";
constexpr const char* kTimerIcon = "dingshi";
constexpr const char* kLockIcon = "af_suoding";

class ControlFunctionBarTest : public ControlScreenTest {
protected:
    // One group of two air conditioners: whichever is focused, the timer applies to it. The
    // stand-in units are on, with their lock and up-down swing working.
    std::vector<BoundUnit> home() const override
    {
        return {{kLiving, "127.0.0.2", "G1", "Living", "Living room"},
                {kKitchen, "127.0.0.3", "G1", "Living", "Kitchen"}};
    }

    void addTimer(const char* status)
    {
        weekTimings.addTask(kAccount, {"T1", std::string(kLiving) + "," + kKitchen, "07:30", "20e001:30e002,END", "Y",
                                       std::string("1,2,3,4,5"), "2026-01-01 00:00:00", status,
                                       std::string("00000002")});
    }

    // On the control tab with the powered-on page up, its first fetch of the week timers handed
    // to the menu's week-timer tab.
    powerONViewController* poweredOnPage()
    {
        attemperationMainViewController* screen = logInToControl();
        EXPECT_TRUE(screen);
        if (!screen)
            return nullptr;
        EXPECT_TRUE(waitFor([&] {
            return screen->currentViewType() == attemperationMainViewController::kPoweredOnView
                   && shown(screen->powerOnPage()) && screen->isIndicatorHidden();
        }));
        EXPECT_TRUE(waitFor([&] { return timerTab() && timerTab()->airConTaskArray().size() == 1; }));
        return screen->powerOnPage();
    }

    WeektimingViewController* timerTab() const
    {
        mainMenuViewController* menu = menuOnTop();
        return menu ? qobject_cast<WeektimingViewController*>(menu->viewControllers().at(1)) : nullptr;
    }

    // The strip's icons by picture, as the user sees them: only those shown on the page.
    static QStringList shownIcons(powerONViewController* page)
    {
        QStringList names;
        for (QWidget* icon : page->funcBar()->icons())
            if (icon->isVisible())
                names << icon->objectName();
        return names;
    }
    static QWidget* icon(powerONViewController* page, const char* picture)
    {
        for (QWidget* icon : page->funcBar()->icons())
            if (icon->objectName() == picture)
                return icon;
        return nullptr;
    }

    WeekTimingOperations weekTimings{standin, accounts};
};

TEST_F(ControlFunctionBarTest, AStartedTimerShowsTheIconThatOpensTheTimerTabAndGoesWhenStopped)
{
    addTimer("START");
    powerONViewController* page = poweredOnPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitFor([&] { return shownIcons(page).contains(kTimerIcon); }, kWaitMs));
    // The timer's icon is the strip's last, after the unit's own functions.
    EXPECT_EQ(shownIcons(page).last(), kTimerIcon);
    EXPECT_TRUE(shownIcons(page).contains(kLockIcon));
    EXPECT_EQ(shownIcons(page).count(kTimerIcon), 1);

    // A tap on it opens the week-timer tab, its bar button selected and the timer's row in sight.
    mainMenuViewController* menu = menuOnTop();
    ASSERT_TRUE(UserInput::waitUntilReachable(icon(page, kTimerIcon)));
    UserInput::tap(icon(page, kTimerIcon));
    WeektimingViewController* timers = timerTab();
    ASSERT_TRUE(waitFor([&] { return menu->selectedViewController() == timers && overlayGone(); }, kWaitMs));
    EXPECT_TRUE(menu->tabButtons()[1]->isSelected());
    EXPECT_FALSE(menu->tabButtons()[0]->isSelected());
    ASSERT_TRUE(waitFor([&] { return timers->tableView()->numberOfSections() == 1; }, kWaitMs));
    auto* row = qobject_cast<WeektimingCell*>(timers->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->taskSwitch()->isOn());

    // The user stops the timer there and goes back to the control tab: the icon is left out,
    // and the page fetches the timers again on appearing.
    ASSERT_TRUE(UserInput::waitUntilReachable(row->taskSwitch()));
    UserInput::tap(row->taskSwitch());
    ASSERT_TRUE(waitFor([&] { return weekTimings.tasks(kAccount).at(0).status == "STOP" && !overlayShown(); }, kWaitMs));
    const size_t fetches = requestsTo(WeekTimingOperations::kGetPath).size();
    ASSERT_TRUE(UserInput::waitUntilReachable(menu->tabButtons()[0]));
    UserInput::tap(menu->tabButtons()[0]);
    ASSERT_TRUE(waitFor([&] { return menu->selectedIndex() == 0 && shown(page); }, kWaitMs));
    ASSERT_TRUE(waitFor([&] {
        return requestsTo(WeekTimingOperations::kGetPath).size() > fetches && !shownIcons(page).contains(kTimerIcon);
    }, kWaitMs));
    EXPECT_TRUE(shownIcons(page).contains(kLockIcon));
}

TEST_F(ControlFunctionBarTest, AStoppedTimerGivesNoIconAndAFunctionIconOpensTheExtraFunctions)
{
    addTimer("STOP");
    powerONViewController* page = poweredOnPage();
    ASSERT_TRUE(page);
    // The fetched list reached the tab and the strip was built from it.
    drainMainQueue();
    EXPECT_FALSE(shownIcons(page).contains(kTimerIcon));
    ASSERT_TRUE(shownIcons(page).contains(kLockIcon));

    ASSERT_TRUE(UserInput::waitUntilReachable(icon(page, kLockIcon)));
    UserInput::tap(icon(page, kLockIcon));
    ASSERT_TRUE(waitFor([&] { return top<airFuctionAdjustViewController>() != nullptr; }, kWaitMs));
    EXPECT_EQ(menuOnTop(), nullptr);
}

}  // namespace
