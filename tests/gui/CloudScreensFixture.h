#pragma once

// Shared set-up of the sleep-curve and week-timer screen tests: a real login against the cloud
// stand-in with its sleep-curve and week-timer operations, the app's unit manager holding the
// account's units, and a navigation stack on the main window with the app's wait overlay, as
// the app has them.
#include "CloudLoginFixture.h"
#include "GuiTestSupport.h"
#include "UserInput.h"

#include "SleepLineOperations.h"
#include "WeekTimingOperations.h"

#include "kit/AlertView.h"
#include "kit/Button.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/Window.h"
#include "shell/WaitOverlay.h"

#include "basic/AirPurifier.h"
#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "storage/Device.h"
#include "util/AppState.h"
#include "util/Base64.h"
#include "util/LocalizedStrings.h"

#include <QTest>

#include <memory>
#include <string>
#include <vector>

using cloudstandin::StandinField;
using cloudstandin::StandinReply;

class CloudScreensTest : public GuiTest, protected CloudLoginFixture {
protected:
    static constexpr int kWaitMs = 15000;
    static constexpr const char* kAccount = "alice";
    static constexpr const char* kPassword = "secret-alice";
    static constexpr const char* kAcType = "0000000000000000C040000000041410";

    struct Unit {
        const char* mac;
        const char* name;
        bool purifier;
        bool online;
    };

    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(startCloud());
        accounts.addAccount(kAccount, {Base64::base64Encode(kPassword), "1", "", ""});
        const auto result = logIn(kAccount, kPassword, [](const std::function<bool()>& done) {
            return QTest::qWaitFor(done, kWaitMs);
        });
        ASSERT_TRUE(result);
        ASSERT_EQ(*result, 1);
        // The rights the unit manager gives a household master after the login.
        User::getLoginUser()->setOperRights(std::nullopt);
        standin.clearRequests();
        manager = std::make_unique<AirconMng>();
        AppState::shared().setAirconMng(manager.get());
        overlay = new WaitOverlay();
    }

    void TearDown() override
    {
        for (AlertView* alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(-2, false);
        Window::mainWindow()->setRootViewController(nullptr);
        delete navigation.data();
        settle();
        delete overlay.data();
        AppState::shared().setAirconMng(nullptr);
        manager->clearData();
        manager.reset();
        stopCloud();
        GuiTest::TearDown();
    }

    // The units of the home, placed in one group, as the manager holds them after a login.
    void placeUnits(const std::vector<Unit>& units)
    {
        for (const Unit& unit : units) {
            Device device;
            device.setMac(unit.mac);
            device.setName(unit.name);
            device.setType(unit.purifier ? AirPurifier::kTypeId : kAcType);
            device.setIsOnline(unit.online);
            std::shared_ptr<Aircon> made = unit.purifier ? std::shared_ptr<Aircon>(AirPurifier::initWithDeviceInfo(device))
                                                         : Aircon::initWithDeviceInfo(device);
            // Units reached in the home network: the relay link's news (there is no relay here)
            // does not concern them.
            made->setIsLocalMachine(true);
            made->setIsOnline(unit.online);
            made->setIsOnlineOnServer(unit.online);
            manager->addAircon2GroupArr(made, std::string("G1"), "Living");
        }
        manager->setCurrentGroupIndex(0);
    }

    // A navigation stack on the main window with the screen at its root.
    void show(ViewController* screen)
    {
        navigation = new NavigationController(screen);
        overlay->setRootNavigationController(navigation);
        Window::mainWindow()->setRootViewController(navigation);
        settle();
    }

    // The wait overlay still lies over the stack (also during its short pause before it goes,
    // when it still takes the touches).
    bool overlayShown() const
    {
        if (!navigation)
            return false;
        // A hidden overlay is kept out of sight for the next show.
        for (QWidget* dark : navigation->view()->findChildren<QWidget*>("waitOverlay", Qt::FindDirectChildrenOnly))
            if (dark->isVisible())
                return true;
        return false;
    }

    static QString text(const char* key) { return QString::fromStdString(LocalizedStrings::text(key)); }

    // The logged-in account as a family member holding only the given rights.
    static void becomeMemberWithRights(const std::string& rights)
    {
        User::getLoginUser()->setUserType(User::kMemberType);
        User::getLoginUser()->setOperRights(rights);
    }

    // A transport failure: the connection closes without an answer, also on the client's retry.
    void failTransportOf(const std::string& path) { standin.script(path, StandinReply::drop()); }

    static AlertView* onlyAlert()
    {
        const auto alerts = AlertView::visibleAlerts();
        return alerts.size() == 1 ? alerts.front() : nullptr;
    }

    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWaitMs); }

    // Presses an alert's button as the user does.
    static void press(AlertView* alert, int index) { UserInput::tap(alert->buttonAtIndex(index)); }

    template <typename T>
    T* top() const
    {
        return navigation ? qobject_cast<T*>(navigation->topViewController()) : nullptr;
    }

    cloudstandin::SleepLineOperations sleepLines{standin, accounts};
    cloudstandin::WeekTimingOperations weekTimings{standin, accounts};
    std::unique_ptr<AirconMng> manager;
    QPointer<WaitOverlay> overlay;
    QPointer<NavigationController> navigation;
};
