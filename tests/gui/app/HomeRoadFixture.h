#pragma once

// The whole app as a user meets it, for the end-to-end tests: the cloud stand-in knows the
// account and its bound units, a relay stand-in and one unit stand-in per unit answer on
// 127.0.0.N (run inside a network namespace), and the app starts with the real login screen,
// the app's hand-over, its own unit manager and the menu's screens the test hands in.
#include "AppTestSupport.h"
#include "ClaimedPort.h"
#include "UserInput.h"

#include "AppUpdateOperation.h"
#include "DeviceOperations.h"
#include "FamilyOperations.h"
#include "RelayServiceLink.h"
#include "RelayStandIn.h"
#include "SleepLineOperations.h"
#include "UnitStandIn.h"
#include "WeatherOperation.h"

#include "AppParts.h"
#include "shell/AppLoginRoadHandOver.h"
#include "shell/mainMenuViewController.h"

#include "account/loginViewController.h"

#include "kit/Button.h"
#include "kit/NavigationController.h"
#include "kit/TableView.h"
#include "kit/TableViewCell.h"
#include "kit/TextField.h"

#include "basic/AirconMng.h"
#include "basic/TransmitDevice.h"
#include "util/GlobalQueue.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace homeroad {

// A login ends behind the unit search, whose listening passes take up to 3 + 4 + 5 seconds.
constexpr int kRoadWaitMs = 40000;
constexpr const char* kTypeId = "0000000000000000C040000000041410";
constexpr const char* kAirConditionerCatalogue = "00000002";

struct BoundUnit {
    const char* mac;
    const char* address;  // where its stand-in answers the discovery and the link
    const char* groupId;
    const char* groupName;
    const char* name;
    const char* typeId = kTypeId;
    const char* catalogue = kAirConditionerCatalogue;
    // False: the unit does not answer the LAN search, so the app reaches it through the relay.
    bool onLan = true;
};
// The master's home: two units in one group and one in no group.
inline const std::vector<BoundUnit> kHome = {
    {"A0B1C2D3E401", "127.0.0.2", "G1", "Living", "Living room"},
    {"A0B1C2D3E402", "127.0.0.3", "G1", "Living", "Kitchen"},
    {"A0B1C2D3E403", "127.0.0.4", "", "", "Bedroom"},
};

inline int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

inline QString text(const char* key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}

}  // namespace homeroad

class HomeRoadTest : public AppTest {
protected:
    using BoundUnit = homeroad::BoundUnit;
    static constexpr int kRoadWaitMs = homeroad::kRoadWaitMs;

    // The units the account has bound; a test fixture may give another home.
    virtual std::vector<BoundUnit> home() const { return homeroad::kHome; }

    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(relay.start());
        accounts.setRelayServer("127.0.0.1", relay.port());
        // The service runs smart mode through the relay, as the run command's stand-ins do.
        devices.setCloudModeStarter([port = relay.port()](const std::vector<std::string>& macs) {
            cloudstandin::RelayServiceLink("127.0.0.1", port).startSmartMode(macs);
        });
        const int unitPort = homeroad::freeLoopbackPort();
        discoveryPort = discoveryClaim.port();
        ASSERT_GT(unitPort, 0);
        ASSERT_GT(discoveryPort, 0);
        Settings::shared().set("unit", "port", std::to_string(unitPort));
        Settings::shared().set("discovery", "port", std::to_string(discoveryPort));
        Settings::shared().set("discovery", "broadcast_address", "127.255.255.255");
        for (const BoundUnit& unit : home()) {
            devices.addUnit(kAccount, cloudUnit(unit));
            family.bindUnit(kAccount, unit.mac, unit.name);

            UnitStandIn::Config config;
            config.address = unit.address;
            config.unitPort = unitPort;
            config.discoveryPort = discoveryPort;
            config.mac = unit.mac;
            config.typeId = unit.typeId;
            config.answerDiscovery = unit.onLan;
            unitStandIns.push_back(std::make_unique<UnitStandIn>(config));
            ASSERT_TRUE(unitStandIns.back()->start());
            relay.addUnit(unit.mac, unit.address, unitPort);
        }
        devices.setMemberLookup(family.memberLookup());
    }

    void TearDown() override
    {
        // Every road has ended by now; the workers' last answers are drained before the app goes.
        GlobalQueue::shutdown();
        LoginRoadHandOver::install(nullptr);
        AppTest::TearDown();
        TransmitDevice::CloseTransmitConnection();
        for (auto& unit : unitStandIns)
            unit->stop();
        relay.stop();
    }

    // The app as it starts for a user: the real login screen, the app's hand-over and the
    // app's own unit manager behind the menu; with the app's own parts the menu's screens too.
    void launchApp(bool withAppScreens = false)
    {
        GuideMngTable::setUsed(GuideMngTable::kLauncher, true);
        AppDelegate::Parts parts = realLoginScreenParts();
        if (withAppScreens) {
            parts = AppParts::make();
            parts.reachability = source;
        }
        app = new AppDelegate(parts);
        LoginRoadHandOver::install(std::make_shared<AppLoginRoadHandOver>(app));
        ASSERT_TRUE(app->didFinishLaunchingWithOptions());
        settle();
        ASSERT_NE(loginScreen(), nullptr);
    }

    // The unit as the cloud stand-in lists it to an account that bound it.
    static cloudstandin::DeviceOperations::Unit cloudUnit(const BoundUnit& unit)
    {
        return {.mac = unit.mac,
                .catalogue = unit.catalogue,
                .typeId = unit.typeId,
                .groupId = unit.groupId,
                .groupName = unit.groupName,
                .name = unit.name};
    }

    NavigationController* navigation() const { return app->navigationController(); }
    AirconMng* manager() const { return AppState::shared().pAirconMng(); }
    loginViewController* loginScreen() const
    {
        return qobject_cast<loginViewController*>(navigation()->viewControllers().front());
    }
    bool loginOnTop() const
    {
        return navigation()->viewControllers().size() == 1 && navigation()->topViewController() == loginScreen();
    }
    mainMenuViewController* menuOnTop() const
    {
        return qobject_cast<mainMenuViewController*>(navigation()->topViewController());
    }
    bool overlayShown() const { return !app->isHiddenIndicator(navigation()->view()); }
    template <typename T>
    T* top() const
    {
        return qobject_cast<T*>(navigation()->topViewController());
    }
    // Every touch and key goes through the window, as a user's does.
    static void tap(QWidget* widget)
    {
        ASSERT_TRUE(widget);
        UserInput::tap(widget);
    }
    // A tap into the field, then the keys, as the user types them (what it held is replaced).
    static void type(TextField* field, const QString& value)
    {
        tap(field);
        UserInput::keyClick(Qt::Key_A, Qt::ControlModifier);
        UserInput::keyClick(Qt::Key_Backspace);
        UserInput::typeText(value);
    }
    // Waits until no wait overlay is in sight any more: a hidden one stays for a moment.
    bool overlayGone() const
    {
        return waitFor([&] {
            for (const QWidget* dark : app->window()->findChildren<QWidget*>("waitOverlay"))
                if (dark->isVisible())
                    return false;
            return true;
        }, kWaitMs);
    }
    // A user's tap on a row of a list, once nothing lies over it.
    void tapRow(TableView* table, const IndexPath& row)
    {
        ASSERT_TRUE(overlayGone());
        TableViewCell* cell = table->cellForRowAtIndexPath(row);
        ASSERT_TRUE(cell);
        ASSERT_TRUE(UserInput::isReachable(cell));
        UserInput::tap(cell);
    }
    void typeAndLogIn(const QString& name, const QString& password)
    {
        loginViewController* login = loginScreen();
        type(login->userName(), name);
        type(login->userPwd(), password);
        tap(login->view()->findChild<Button*>("loginButton"));
    }
    static bool waitFor(const std::function<bool()>& done, int milliseconds = kRoadWaitMs)
    {
        return QTest::qWaitFor(done, milliseconds);
    }
    mainMenuViewController* logInToMenu(const QString& name, const QString& password)
    {
        typeAndLogIn(name, password);
        EXPECT_TRUE(waitFor([&] { return menuOnTop() != nullptr; }));
        EXPECT_TRUE(overlayGone());
        return menuOnTop();
    }
    // The settings tab's logout, confirmed in its alert, back to the login screen.
    void logOutThroughSettings()
    {
        mainMenuViewController* menu = menuOnTop();
        ASSERT_TRUE(menu);
        // On a busy machine the settings page can show after the tap has returned, and a tap
        // that comes while the menu is still settling can be taken by nothing: tapped again then.
        const auto logout = [&] { return app->window()->findChild<Button*>("settingsLogoutButton"); };
        for (int attempt = 0; attempt < 3 && !logout(); ++attempt) {
            tap(menu->tabButtons().back());
            waitFor([&] { return logout() != nullptr; }, kWaitMs / 3);
        }
        ASSERT_TRUE(logout());
        tap(logout());
        ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr; }, kWaitMs));
        press(onlyAlert(), 1);
        ASSERT_TRUE(waitFor([&] { return loginOnTop(); }, kWaitMs));
    }
    // A screen shown over the menu at once, for a look at the whole window (its text fit).
    QWidget* showOverMenu(ViewController* screen)
    {
        navigation()->pushViewController(screen, false);
        settle();
        return app->window();
    }
    // Back to the menu at once, any alert dismissed unanswered.
    void backToMenu()
    {
        for (AlertView* alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(-2, false);
        navigation()->popToViewController(navigation()->viewControllers()[1], false);
        settle();
    }
    // The shown alert with that message, once one shows (none after the wait).
    static AlertView* alertWithMessage(const QString& message)
    {
        AlertView* found = nullptr;
        (void)QTest::qWaitFor([&] {
            for (AlertView* alert : AlertView::visibleAlerts())
                if (alert->message() == message)
                    found = alert;
            return found != nullptr;
        }, kWaitMs);
        return found;
    }
    std::vector<cloudstandin::RecordedRequest> requestsTo(const std::string& path) const
    {
        std::vector<cloudstandin::RecordedRequest> out;
        for (const auto& request : standin.requests())
            if (request.operation == path)
                out.push_back(request);
        return out;
    }

    cloudstandin::DeviceOperations devices{standin, accounts};
    cloudstandin::FamilyOperations family{standin, accounts};
    cloudstandin::SleepLineOperations sleepLines{standin, accounts};  // asked on every group switch
    // The control tab's start-up notices: no weather for any city and no newer version unless
    // a test sets them.
    cloudstandin::WeatherOperation weather{standin, accounts};
    cloudstandin::AppUpdateOperation appUpdate{standin, accounts};
    RelayStandIn relay;
    std::vector<std::unique_ptr<UnitStandIn>> unitStandIns;
    ClaimedPort discoveryClaim;
    int discoveryPort = 0;
};
