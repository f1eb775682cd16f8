#pragma once

// The control tab of the whole app, for its end-to-end tests: logged in through the real login
// screen against the cloud, relay and unit stand-ins, with the app's own screens, and the
// screens that unit setup will build standing as recording makers.
#include "HomeRoadFixture.h"
#include "QueuedCallCounter.h"

#include "attemperation/ControlTimings.h"
#include "attemperation/groupMng/attemperationMainViewController.h"

#include "kit/AlertView.h"
#include "kit/NavigationItem.h"
#include "kit/Window.h"
#include "shell/securityViewController.h"

#include <vector>

class ControlScreenTest : public HomeRoadTest {
protected:
    void TearDown() override
    {
        ControlTimings::setScaleForTests(1.0);
        HomeRoadTest::TearDown();
    }

    // The app's parts, with the network list recording the unit kind it is opened for.
    void launchControlApp()
    {
        GuideMngTable::setUsed(GuideMngTable::kLauncher, true);
        AppDelegate::Parts parts = AppParts::make();
        parts.reachability = source;
        parts.menuScreens.networkList = [this](int kind) -> ViewController* {
            networkListKinds.push_back(kind);
            auto* list = new securityViewController(nullptr);
            list->setObjectName("networkListStandIn");
            return list;
        };
        parts.menuScreens.control = [screens = parts.menuScreens] {
            return new attemperationMainViewController(AppDelegate::appDelegate()->waitOverlay(), screens);
        };
        app = new AppDelegate(parts);
        LoginRoadHandOver::install(std::make_shared<AppLoginRoadHandOver>(app));
        ASSERT_TRUE(app->didFinishLaunchingWithOptions());
        settle();
        ASSERT_NE(loginScreen(), nullptr);
    }

    // Logged in as the master, on the control tab, its first wait over.
    attemperationMainViewController* logInToControl()
    {
        launchControlApp();
        mainMenuViewController* menu = logInToMenu(kAccount, kPassword);
        EXPECT_TRUE(menu);
        if (!menu)
            return nullptr;
        auto* screen = qobject_cast<attemperationMainViewController*>(menu->selectedViewController());
        EXPECT_TRUE(screen);
        EXPECT_TRUE(waitFor([&] { return screen && screen->isIndicatorHidden(); }));
        return screen;
    }

    attemperationMainViewController* control() const
    {
        mainMenuViewController* menu = menuOnTop();
        return menu ? qobject_cast<attemperationMainViewController*>(menu->selectedViewController()) : nullptr;
    }
    NavigationItem* barItem() const { return menuOnTop()->navigationItem(); }
    static bool shown(ViewController* page) { return page && page->isViewLoaded() && page->view()->isVisible(); }
    // Waits for the focused unit's powered-on or powered-off page with no wait over it.
    static bool waitForUnitPageAtRest(attemperationMainViewController* screen)
    {
        return waitFor([&] {
            return (screen->currentViewType() == attemperationMainViewController::kPoweredOnView
                    || screen->currentViewType() == attemperationMainViewController::kPoweredOffView)
                   && screen->isIndicatorHidden();
        }, kWaitMs);
    }
    // The one alert on screen with that tag.
    static AlertView* alertTagged(int tag)
    {
        for (AlertView* alert : AlertView::visibleAlerts())
            if (alert->tag() == tag)
                return alert;
        return nullptr;
    }
    // The cancel button of the wait overlay in sight (an overlay that ended leaves after a pause).
    static QWidget* overlayCancelButton() { return UserInput::waitForReachableNamed("waitCancelButton"); }
    UnitStandIn& unitAt(const char* mac)
    {
        for (auto& unit : unitStandIns)
            if (unit->config().mac == mac)
                return *unit;
        return *unitStandIns.front();
    }

    std::vector<int> networkListKinds;
};
