#pragma once

// The whole app headless in the Chinese interface, as a user meets the energy tab and the air
// report: the real login screen, the app's unit manager and main menu, against the cloud
// stand-in (with its energy operations), a relay stand-in and unit stand-ins on 127.0.0.N.
// The home is one group holding two air conditioners and a purifier; the app's clock stands
// at Thursday 4 June 2015, 10:00.
#include "AppTestSupport.h"
#include "ClaimedPort.h"
#include "EnergyTestClock.h"
#include "NetworkTestSupport.h"
#include "UserInput.h"

#include "DeviceOperations.h"
#include "EnergyOperations.h"
#include "RelayStandIn.h"
#include "SleepLineOperations.h"
#include "UnitStandIn.h"

#include "energy/AirReportViewController.h"
#include "energy/energyViewController.h"

#include "shell/AppLoginRoadHandOver.h"
#include "shell/WaitOverlay.h"
#include "shell/mainMenuViewController.h"

#include "kit/AlertView.h"
#include "kit/Button.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/TextField.h"
#include "kit/Window.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "basic/TransmitDevice.h"
#include "util/GlobalQueue.h"

#include <QTest>

class EnergyAppTest : public AppTest {
public:
    static constexpr const char* kAc1 = "A0B1C2D3E401";
    static constexpr const char* kAc2 = "A0B1C2D3E402";
    static constexpr const char* kPurifier = "A0B1C2D3E400";

protected:
    // Logging in waits behind the unit search, whose listening passes take up to 12 seconds.
    static constexpr int kRoadWaitMs = 40000;
    static constexpr const char* kAcType = "0000000000000000C040000000041410";
    static constexpr const char* kPurifierType = "01c12002400081084040000000000000";
    using Day = cloudstandin::EnergyOperations::Day;

    struct HomeUnit {
        const char* mac;
        const char* address;
        const char* typeId;
        const char* catalogue;
        const char* name;
    };

    static std::vector<HomeUnit> home()
    {
        return {{kAc1, "127.0.0.2", kAcType, "00000002", "客厅空调"},
                {kAc2, "127.0.0.3", kAcType, "00000002", "卧室空调"},
                {kPurifier, "127.0.0.4", kPurifierType, "00000033", "净化器"}};
    }

    void SetUp() override
    {
        AppTest::SetUp();
        setLanguage("zh-Hans");
        energytest::fixNow(2015, 6, 4, 10);
        ASSERT_TRUE(relay.start());
        accounts.setRelayServer("127.0.0.1", relay.port());
        const int unitPort = unusedLoopbackPort();
        const int discoveryPort = discoveryClaim.port();
        ASSERT_GT(discoveryPort, 0);
        Settings::shared().set("unit", "port", std::to_string(unitPort));
        Settings::shared().set("discovery", "port", std::to_string(discoveryPort));
        Settings::shared().set("discovery", "broadcast_address", "127.255.255.255");
        for (const HomeUnit& unit : home()) {
            cloudstandin::DeviceOperations::Unit bound;
            bound.mac = unit.mac;
            bound.typeId = unit.typeId;
            bound.catalogue = unit.catalogue;
            bound.groupId = "G1";
            bound.groupName = "客厅";
            bound.name = unit.name;
            devices.addUnit(kAccount, bound);
            energy.setUnitName(unit.mac, unit.name);
            UnitStandIn::Config config;
            config.address = unit.address;
            config.unitPort = unitPort;
            config.discoveryPort = discoveryPort;
            config.mac = unit.mac;
            config.typeId = unit.typeId;
            unitStandIns.push_back(std::make_unique<UnitStandIn>(config));
            ASSERT_TRUE(unitStandIns.back()->start());
            relay.addUnit(unit.mac, unit.address, unitPort);
        }
    }

    void TearDown() override
    {
        GlobalQueue::shutdown();
        LoginRoadHandOver::install(nullptr);
        AppTest::TearDown();
        TransmitDevice::CloseTransmitConnection();
        for (auto& unit : unitStandIns)
            unit->stop();
        relay.stop();
        energytest::releaseNow();
    }

    void reading(const char* mac, Day day, int hour, double kwh, int minutes = 60)
    {
        cloudstandin::EnergyOperations::HourReading r;
        r.kwh = kwh;
        r.minutes = minutes;
        energy.addReading(mac, day, hour, r);
    }

    // ---- The app as a user starts it, logged in to the menu.

    void launchAndLogIn()
    {
        GuideMngTable::setUsed(GuideMngTable::kLauncher, true);
        AppDelegate::Parts parts = realLoginScreenParts();
        parts.menuScreens.energy = [] { return new energyViewController(AppDelegate::appDelegate()->waitOverlay()); };
        parts.menuScreens.airReport = [] { return new AirReportViewController(AppDelegate::appDelegate()->waitOverlay()); };
        app = new AppDelegate(parts);
        LoginRoadHandOver::install(std::make_shared<AppLoginRoadHandOver>(app));
        ASSERT_TRUE(app->didFinishLaunchingWithOptions());
        settle();
        auto* login = qobject_cast<loginViewController*>(navigation()->viewControllers().front());
        ASSERT_TRUE(login);
        type(login->userName(), kAccount);
        type(login->userPwd(), kPassword);
        tap(login->view()->findChild<Button*>("loginButton"));
        ASSERT_TRUE(waitFor([&] { return menu() != nullptr; }, kRoadWaitMs));
        settle();
        standin.clearRequests();
    }

    NavigationController* navigation() const { return app->navigationController(); }
    mainMenuViewController* menu() const
    {
        return qobject_cast<mainMenuViewController*>(navigation()->topViewController());
    }
    template <typename T>
    T* top() const
    {
        return qobject_cast<T*>(navigation()->topViewController());
    }
    AirconMng* manager() const { return AppState::shared().pAirconMng(); }
    // Whether the user sees a wait overlay (one that is leaving still covers the screen).
    static bool overlayShown()
    {
        for (QWidget* overlay : window()->findChildren<QWidget*>("waitOverlay"))
            if (overlay->isVisible())
                return true;
        return false;
    }
    energyViewController* energyTab() const
    {
        mainMenuViewController* shown = menu();
        return shown ? qobject_cast<energyViewController*>(shown->viewControllers()[2]) : nullptr;
    }

    // Opens the energy tab as the user does and waits for its first chart.
    energyViewController* openEnergyTab()
    {
        tap(menu()->tabButtons()[2]);
        energyViewController* tab = energyTab();
        EXPECT_TRUE(tab);
        EXPECT_TRUE(waitFor([&] { return tab && !tab->isLoading(energyViewController::kPortrait) && !overlayShown(); }));
        settle();
        return tab;
    }

    // ---- Input through the window, as a finger and a keyboard reach the screen.

    static Window* window() { return Window::mainWindow(); }
    static void tapAt(QPointF windowPoint) { UserInput::tap(windowPoint); }
    static void tap(QWidget* widget)
    {
        ASSERT_TRUE(widget);
        ASSERT_TRUE(UserInput::waitUntilReachable(widget)) << widget->objectName().toStdString();
        UserInput::tap(widget);
    }
    static void type(TextField* field, const QString& value)
    {
        tap(field);
        field->clear();
        UserInput::typeText(value);
    }
    // The window turns by its key.
    static void turnTheWindow() { UserInput::keyClick(Qt::Key_T, Qt::ControlModifier); }

    static bool waitFor(const std::function<bool()>& done, int milliseconds = kWaitMs)
    {
        return QTest::qWaitFor(done, milliseconds);
    }

    std::vector<cloudstandin::RecordedRequest> requestsTo(const std::string& path) const
    {
        std::vector<cloudstandin::RecordedRequest> out;
        for (const auto& request : standin.requests())
            if (request.operation == path)
                out.push_back(request);
        return out;
    }
    // The electricity requests so far as (start, end, step) or (date) lines.
    std::vector<std::string> energyRequests() const
    {
        std::vector<std::string> out;
        for (const auto& request : standin.requests()) {
            if (request.operation == cloudstandin::EnergyOperations::kElectricPath)
                out.push_back(request.field("start") + ".." + request.field("end") + " " + request.field("step") + " "
                              + request.field("mac"));
            else if (request.operation == cloudstandin::EnergyOperations::kWeekPath)
                out.push_back("week " + request.field("date") + " " + request.field("mac"));
        }
        return out;
    }
    std::string session() const { return accounts.sessionOf(kAccount).value_or("?"); }
    // The air conditioners' MACs in the manager's order, joined as the requests send them.
    std::string acMacs() const
    {
        std::string out;
        for (const auto& unit : manager()->devicesWithType(0))
            out += (out.empty() ? "" : ",") + unit->WiFiMac();
        return out;
    }
    // The widget of that name the user can see now (pages left behind may still hold one).
    template <typename T = QWidget>
    static T* visible(const char* name)
    {
        for (T* widget : window()->findChildren<T*>(name))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }

    cloudstandin::DeviceOperations devices{standin, accounts};
    cloudstandin::EnergyOperations energy{standin, accounts};
    cloudstandin::SleepLineOperations sleepLines{standin, accounts};
    RelayStandIn relay;
    ClaimedPort discoveryClaim;
    std::vector<std::unique_ptr<UnitStandIn>> unitStandIns;
};
