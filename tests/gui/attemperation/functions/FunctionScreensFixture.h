#pragma once

// The control screens' extra functions and running curves as a user meets them: logged in
// through the real login screen against the cloud, relay and unit stand-ins, the screen opened
// through the app's maker, every touch delivered to the window.
#include "HomeRoadFixture.h"

#include "AroundTempOperation.h"

#include "attemperation/ControlTimings.h"
#include "attemperation/functions/RunSleepCurveViewController.h"
#include "attemperation/functions/airFuctionAdjustViewController.h"

#include "kit/ScrollView.h"
#include "shell/AdditionalFunctionCell.h"
#include "shell/VxSwitchOnOff.h"

#include "basic/Aircon.h"
#include "basic/LinkTimings.h"

#include <cstdint>
#include <optional>

namespace functionroad {

constexpr const char* kAc1 = "A0B1C2D3E401";
constexpr const char* kAc2 = "A0B1C2D3E402";
constexpr const char* kPurifier = "A0B1C2D3E400";
constexpr const char* kPurifierType = "01c12002400081084040000000000000";
constexpr const char* kNight = "22:00,26,22:30,26,23:00,27,23:30,27,00:00,26,00:30,25,01:00,25";
// Where the message id, the serial number and the frame sit in a unit-link command message.
constexpr std::size_t kFrameOffset = 80;
constexpr std::uint32_t kCommandMessage = 10004;

inline std::uint32_t be32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

}  // namespace functionroad

class FunctionScreensTest : public HomeRoadTest {
protected:
    // Two air conditioners in the living room, a purifier in the hall.
    std::vector<BoundUnit> home() const override
    {
        using namespace functionroad;
        return {{kAc1, "127.0.0.2", "G1", "Living", "Living room"},
                {kAc2, "127.0.0.3", "G1", "Living", "Kitchen"},
                {kPurifier, "127.0.0.4", "G2", "Hall", "Purifier", kPurifierType, "00000033"}};
    }

    void SetUp() override
    {
        HomeRoadTest::SetUp();
        // The public hosts the screens probe are the cloud stand-in here.
        Settings::shared().set("network", "probe_host_1", "127.0.0.1");
        Settings::shared().set("network", "probe_host_2", "127.0.0.1");
        Settings::shared().set("network", "probe_port", std::to_string(standin.port()));
        using namespace functionroad;
        sleepLines.addSystemCurve({"S1", "Deep sleep", "1,2,3,4,5,6,7", kNight});
        sleepLines.addSystemCurve({"S2", "Short nap", "6,7", "13:00,26,13:30,25,14:00,26"});
        sleepLines.addCurve(kAccount, {"C100", "Mine", "1,7", kNight});
        sleepLines.addCurve(kAccount, {"C200", "Idle", "2", "23:00,25,23:30,24"});
        sleepLines.setRunning(kAccount, kAc1, "C100");
        sleepLines.setRunning(kAccount, kAc2, "C100");
    }

    void TearDown() override
    {
        ControlTimings::setScaleForTests(1.0);
        HomeRoadTest::TearDown();
    }

    // Logged in through the login screen, on the menu, with the focused unit online.
    void logIn()
    {
        launchApp(true);
        ASSERT_TRUE(logInToMenu(kAccount, kPassword));
        ASSERT_TRUE(waitFor([&] {
            const auto focused = manager()->getSelectedDevice();
            return focused && focused->isOnline();
        }));
        focusedStatusKnown();
    }

    // The focused unit's status read: a unit whose first answer was missed reports again, as
    // units do now and then by themselves.
    void focusedStatusKnown()
    {
        ASSERT_TRUE(waitFor([&] {
            const auto focused = manager()->getSelectedDevice();
            if (focused && focused->isOnline() && focused->didSync())
                return true;
            focusedUnit().sendStatusReport(0);
            settle(100);
            return false;
        }));
    }

    // The MACs of the current group in the manager's order, joined as the curve requests join them.
    std::string groupMacField() const
    {
        std::string joined;
        for (const auto& mac : manager()->curveUnits().groupMacs)
            joined += (joined.empty() ? "" : ",") + mac;
        return joined;
    }

    // The group of that id current, its focused unit online and synchronised.
    void switchToGroup(const char* groupId)
    {
        const int index = manager()->getIndexOfGroupID(groupId);
        ASSERT_GE(index, 0);
        ASSERT_TRUE(manager()->SwitchAirconGroupTo(index));
        ASSERT_TRUE(waitFor([&] {
            const auto focused = manager()->getSelectedDevice();
            return focused && focused->isOnline();
        }));
        focusedStatusKnown();
    }

    // The extra-functions screen through the app's maker, once its curves are loaded.
    airFuctionAdjustViewController* openFunctions()
    {
        ViewController* screen = app->menuScreens().extraFunctions();
        navigation()->pushViewController(screen, true);
        EXPECT_TRUE(overlayGone());
        settle();
        return qobject_cast<airFuctionAdjustViewController*>(screen);
    }

    // The extra-functions screen opened in each interface language in turn, handed to `look`,
    // and closed again; English afterwards.
    void inEveryLanguage(const std::function<void(airFuctionAdjustViewController*)>& look)
    {
        for (const auto& language : interfaceLanguages()) {
            SCOPED_TRACE(language);
            setInterfaceLanguage(language);
            airFuctionAdjustViewController* screen = openFunctions();
            ASSERT_TRUE(screen);
            look(screen);
            saveScreenshot(app->window(), QString("extra_functions_%1_%2")
                                              .arg(manager()->isSeletedAirPurifier() ? "purifier" : "look",
                                                   QString::fromStdString(language)));
            navigation()->popViewController(false);
            settle();
        }
        setInterfaceLanguage("en");
    }

    // Scrolls the table as a finger does until the widget can be touched.
    static bool scrollTo(ScrollView* table, QWidget* widget)
    {
        for (int attempt = 0; attempt < 6 && !UserInput::isReachable(widget); ++attempt) {
            const QPointF middle = UserInput::centerOf(table);
            const QRectF target = UserInput::frameInWindow(widget);
            const double step = target.center().y() > middle.y() ? -150 : 150;
            UserInput::drag(middle, middle + QPointF(0, step));
            settle(50);
        }
        return UserInput::waitUntilReachable(widget);
    }

    // A user's tap on a slide switch.
    static void flip(VXSwitch* slide)
    {
        ASSERT_TRUE(slide);
        UserInput::tap(slide);
    }

    static AdditionalFunctionCell* functionCell(airFuctionAdjustViewController* screen, int section, int row)
    {
        return qobject_cast<AdditionalFunctionCell*>(screen->fucAdjustTable()->cellForRowAtIndexPath({section, row}));
    }

    // The first command message a unit received after `from` messages, if any.
    static std::optional<std::vector<std::uint8_t>> commandAfter(const UnitStandIn& unit, std::size_t from)
    {
        const auto messages = unit.receivedMessages();
        for (std::size_t i = from; i < messages.size(); ++i)
            if (messages[i].size() > functionroad::kFrameOffset + 12
                && functionroad::be32(messages[i].data()) == functionroad::kCommandMessage)
                return messages[i];
        return std::nullopt;
    }
    bool waitForCommand(const UnitStandIn& unit, std::size_t from)
    {
        return waitFor([&] { return commandAfter(unit, from).has_value(); }, kWaitMs);
    }

    UnitStandIn& unit(const char* mac)
    {
        for (auto& standIn : unitStandIns)
            if (standIn->config().mac == mac)
                return *standIn;
        return *unitStandIns.front();
    }

    // The stand-in of the focused unit.
    UnitStandIn& focusedUnit()
    {
        const auto focused = manager()->getSelectedDevice();
        const QString mac = focused ? QString::fromStdString(focused->WiFiMac()) : QString();
        for (auto& standIn : unitStandIns)
            if (QString::fromStdString(standIn->config().mac).compare(mac, Qt::CaseInsensitive) == 0)
                return *standIn;
        return *unitStandIns.front();
    }

    static bool bitOf(const UnitStandIn& unit, int byte, int bit) { return (unit.statusData()[byte] >> bit) & 1; }

    // What the control tab behind these screens asks of the service.
    cloudstandin::AroundTempOperation aroundTemps{standin, accounts};
};
