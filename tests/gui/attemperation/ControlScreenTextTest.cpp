// Every page of the control tab as a user meets it after logging in, in each of the six
// interface languages: every text must be readable whole (the kit's text-fit check). The
// pictures go to <build>/screenshots/control_*_<language>.png.
#include "ControlScreenFixture.h"

#include "attemperation/airErrorViewController.h"
#include "attemperation/airGrayViewController.h"
#include "attemperation/noGroupViewController.h"

#include "kit/AlertView.h"
#include "kit/Button.h"
#include "kit/Label.h"

#include "basic/Aircon.h"
#include "basic/TransmitDevice.h"
#include "util/Base64.h"
#include "util/GlobalQueue.h"

namespace {

class ControlScreenTextTest : public ControlScreenTest {
protected:
    // Logs in afresh in each language, brings the tab to the state and checks the window.
    ::testing::AssertionResult fitsInEveryLanguage(const QString& name,
                                                   const std::function<bool(attemperationMainViewController*)>& reach)
    {
        auto show = [&]() -> QWidget* {
            attemperationMainViewController* screen = logInToControl();
            if (!screen || !reach(screen))
                return nullptr;
            settle(50);
            return app->window();
        };
        auto takeDown = [&] {
            for (AlertView* alert : AlertView::visibleAlerts())
                alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
            settle();
            closeApp();
            GlobalQueue::shutdown();
            TransmitDevice::CloseTransmitConnection();
        };
        return textFitsInAllLanguages(show, takeDown, "control_" + name);
    }
    static bool onUnitPage(attemperationMainViewController* screen) { return waitForUnitPageAtRest(screen); }
    // The unit's page in the power state asked for, through the title's power button.
    bool withPower(attemperationMainViewController* screen, bool on)
    {
        if (!onUnitPage(screen))
            return false;
        const int wanted = on ? attemperationMainViewController::kPoweredOnView : attemperationMainViewController::kPoweredOffView;
        if (screen->currentViewType() != wanted) {
            UserInput::tap(screen->powerButton());
            if (!waitFor([&] { return screen->currentViewType() == wanted && screen->isIndicatorHidden(); }, kWaitMs))
                return false;
        }
        return UserInput::waitUntilReachable(screen->powerButton());
    }
};

TEST_F(ControlScreenTextTest, ThePoweredOnPage)
{
    EXPECT_TRUE(fitsInEveryLanguage("powered_on", [&](attemperationMainViewController* screen) { return withPower(screen, true); }));
}

TEST_F(ControlScreenTextTest, ThePoweredOffPage)
{
    EXPECT_TRUE(fitsInEveryLanguage("powered_off", [&](attemperationMainViewController* screen) { return withPower(screen, false); }));
}

TEST_F(ControlScreenTextTest, TheAlarmPage)
{
    EXPECT_TRUE(fitsInEveryLanguage("alarm", [&](attemperationMainViewController* screen) {
        if (!onUnitPage(screen))
            return false;
        unitAt(manager()->getSelectedDevice()->WiFiMac().c_str()).sendAlarmReport({0x02}, 0);
        const bool shownNow = waitFor([&] { return shown(screen->alarmPage()); }, kWaitMs);
        // The next login starts without the alarm.
        unitAt(manager()->getSelectedDevice()->WiFiMac().c_str()).sendAlarmReport({0x00}, 0);
        return shownNow;
    }));
}

TEST_F(ControlScreenTextTest, TheUnitList)
{
    EXPECT_TRUE(fitsInEveryLanguage("unit_list", [&](attemperationMainViewController* screen) {
        if (!onUnitPage(screen))
            return false;
        UserInput::drag(UserInput::pointIn(screen->view(), {160, 330}), UserInput::pointIn(screen->view(), {165, 120}));
        return waitFor([&] { return screen->unitList()->isShowAirList() && UserInput::isReachable(screen->unitList()->attempBindV()); },
                       kWaitMs);
    }));
}

TEST_F(ControlScreenTextTest, TheAddGroupPage)
{
    EXPECT_TRUE(fitsInEveryLanguage("add_group", [&](attemperationMainViewController* screen) {
        if (!onUnitPage(screen))
            return false;
        for (int turns = 0; turns < 3 && screen->currentViewType() != attemperationMainViewController::kAddGroupView; ++turns) {
            const int page = screen->currentPageIndex();
            UserInput::drag(UserInput::pointIn(screen->view(), {270, 150}), UserInput::pointIn(screen->view(), {50, 160}));
            waitFor([&] { return screen->currentPageIndex() != page && screen->isIndicatorHidden(); }, kWaitMs);
        }
        return screen->currentViewType() == attemperationMainViewController::kAddGroupView;
    }));
}

TEST_F(ControlScreenTextTest, TheOfflinePage)
{
    EXPECT_TRUE(fitsInEveryLanguage("offline", [&](attemperationMainViewController* screen) {
        if (!onUnitPage(screen))
            return false;
        const auto focused = manager()->getSelectedDevice();
        focused->setIsOnlineOnServer(false);
        UnitStandIn& unit = unitAt(focused->WiFiMac().c_str());
        unit.stop();
        const bool offline = waitFor([&] { return screen->currentViewType() == attemperationMainViewController::kOfflineView; }, kWaitMs);
        unit.start();
        return offline;
    }));
}

class NoUnitTextTest : public ControlScreenTextTest {
protected:
    std::vector<BoundUnit> home() const override { return {}; }
};

TEST_F(NoUnitTextTest, TheNoUnitPageWithItsFirstTip)
{
    EXPECT_TRUE(fitsInEveryLanguage("no_unit", [&](attemperationMainViewController* screen) {
        return screen->currentViewType() == attemperationMainViewController::kNoUnitView
               && waitFor([] { return !AlertView::visibleAlerts().isEmpty(); }, kWaitMs);
    }));
}

// The tips put off with their way-out button: the page's own word.
TEST_F(NoUnitTextTest, TheNoUnitPageAfterTheTipsArePutOff)
{
    EXPECT_TRUE(fitsInEveryLanguage("no_unit_put_off", [&](attemperationMainViewController* screen) {
        AlertView* tip = nullptr;
        if (screen->currentViewType() != attemperationMainViewController::kNoUnitView
            || !waitFor([&] { return (tip = AlertView::visibleAlerts().value(0)) != nullptr; }, kWaitMs))
            return false;
        UserInput::tap(tip->buttonAtIndex(tip->cancelButtonIndex()));
        QWidget* caption = screen->noGroupPage()->caption();
        return waitFor([&] { return caption->isVisible() && AlertView::visibleAlerts().isEmpty(); }, kWaitMs);
    }));
}

TEST_F(NoUnitTextTest, AFamilyMembersNoUnitNotice)
{
    accounts.addAccount(kAccount, {Base64::base64Encode(kPassword), "2", "", ""});
    EXPECT_TRUE(fitsInEveryLanguage("no_unit_member", [&](attemperationMainViewController* screen) {
        return screen->currentViewType() == attemperationMainViewController::kNoUnitView && waitFor([] {
            const auto alerts = AlertView::visibleAlerts();
            return alerts.size() == 1 && alerts.front()->message() == homeroad::text("NOAirconToOperationMessage");
        }, kWaitMs);
    }));
}

}  // namespace

namespace {

// Units with longer names, as the run command's stand-ins name them.
class UnitListLookTest : public ControlScreenTest {
protected:
    std::vector<BoundUnit> home() const override
    {
        return {{"A0B1C2D3E401", "127.0.0.2", "G1", "Living", "Living room unit"},
                {"A0B1C2D3E402", "127.0.0.3", "G1", "Living", "Kitchen unit"}};
    }
};

// The pulled-up unit list shows each unit's whole name and whole picture, above the tab bar.
TEST_F(UnitListLookTest, NamesAndPicturesShowWholeAboveTheTabBar)
{
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] {
        return (screen->currentViewType() == attemperationMainViewController::kPoweredOnView
                || screen->currentViewType() == attemperationMainViewController::kPoweredOffView)
               && screen->isIndicatorHidden();
    }, kWaitMs));
    UserInput::drag(UserInput::pointIn(screen->view(), {160, 330}), UserInput::pointIn(screen->view(), {165, 120}));
    ASSERT_TRUE(waitFor([&] { return screen->unitList()->isShowAirList() && UserInput::isReachable(screen->unitList()->attempBindV()); },
                        kWaitMs));
    settle();
    const double tabBarTop = UserInput::frameInWindow(menuOnTop()->tabBarView()).top();
    int names = 0;
    for (Label* name : screen->unitList()->attempBindV()->findChildren<Label*>()) {
        if (!name->objectName().startsWith("unitName"))
            continue;
        ++names;
        EXPECT_LE(UserInput::frameInWindow(name).bottom(), tabBarTop);
    }
    EXPECT_EQ(names, 2);
    int pictures = 0;
    for (Button* unit : screen->unitList()->attempBindV()->findChildren<Button*>()) {
        if (!unit->objectName().startsWith("unitIcon"))
            continue;
        ++pictures;
        EXPECT_LE(UserInput::frameInWindow(unit).bottom(), tabBarTop) << unit->objectName().toStdString();
    }
    EXPECT_EQ(pictures, 2);
    EXPECT_TRUE(textFits(app->window()));
    saveScreenshot(app->window(), "control_unit_list_long_names");
}

}  // namespace
