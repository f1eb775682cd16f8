#pragma once

// A control page as the main control screen holds it, on its own: the page in a host screen on
// the main window, a recording wait-overlay delegate in the main screen's place, and the app's
// unit manager logged in for real against the cloud stand-in, its units reached over their own
// links to unit stand-ins on 127.0.0.N (run inside a network namespace).
#include "ClaimedPort.h"
#include "CloudLoginFixture.h"
#include "GuiTestSupport.h"
#include "UserInput.h"

#include "AroundTempOperation.h"
#include "SleepLineOperations.h"
#include "UnitStandIn.h"
#include "WeekTimingOperations.h"

#include "kit/AlertView.h"
#include "kit/Button.h"
#include "kit/View.h"
#include "kit/ViewController.h"
#include "kit/Window.h"
#include "shell/appShowIndicatorDelegate.h"

#include "basic/AirPurifier.h"
#include "basic/AirPurifierStatus.h"
#include "basic/Aircon.h"
#include "basic/AirconCMDThreadFunction.h"
#include "basic/AirconMng.h"
#include "basic/TransmitDevice.h"
#include "network/User.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/WireBytes.h"
#include "util/AppState.h"
#include "util/Base64.h"
#include "util/GlobalQueue.h"
#include "util/LocalizedStrings.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "util/Settings.h"

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace controlpage {

constexpr int kWaitMs = 15000;
constexpr const char* kAcType = "0000000000000000C040000000041410";
constexpr const char* kDesktopType = "01c1200240008100c100000000000000";
constexpr const char* kPurifierType = "01c12002400081084040000000000000";
// Where a unit-link command message carries its serial number and its appliance frame (behind
// the 80-byte link header).
constexpr size_t kSnOffset = 72;
constexpr size_t kFrameOffset = 80;
constexpr uint32_t kCommandMessage = 10004;
constexpr uint32_t kStatusQueryMessage = 24013;

inline uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A port no other test process of the run draws (the processes share one namespace).
inline int freePort()
{
    return ClaimedPort::claimForProcess();
}

// The main control screen's side of the wait overlay, recorded. hideIndicator may come from the
// command runner's worker thread, as it does to the real screen.
class RecordingIndicator : public appShowIndicatorDelegate {
public:
    unsigned answeredOperations() const override { return ShowIndicator | HideIndicator | IsIndicatorHidden; }
    void showIndicator() override
    {
        shows.fetch_add(1);
        shown.store(true);
    }
    void hideIndicator() override
    {
        hides.fetch_add(1);
        shown.store(false);
    }
    bool isIndicatorHidden() override { return !shown.load(); }

    std::atomic<int> shows{0};
    std::atomic<int> hides{0};
    std::atomic<bool> shown{false};
};

// Holds the page as the main control screen does: a child whose view fills the area between
// the navigation bar and the tab bar.
class HostScreen : public ViewController {
public:
    static constexpr double kPageTop = 64;
    static constexpr double kPageHeight = 455;

    explicit HostScreen(ViewController* page) : m_page(page) {}

protected:
    void viewDidLoad() override
    {
        view()->setBackgroundColor(Qt::black);
        addChildViewController(m_page);
        View::setFrameOf(m_page->view(), QRectF(0, kPageTop - 20, 320, kPageHeight));
        view()->addSubview(m_page->view());
    }

private:
    ViewController* m_page;
};

// One command as a unit stand-in received it: the appliance frame behind the link header.
struct ReceivedCommand {
    uint32_t message = 0;
    uint32_t sn = 0;
    std::vector<uint8_t> frame;
};

}  // namespace controlpage

class ControlPageTest : public GuiTest, protected CloudLoginFixture {
protected:
    using RecordingIndicator = controlpage::RecordingIndicator;
    static constexpr const char* kAccount = "pageuser";
    static constexpr const char* kPassword = "secret-page";

    struct Placed {
        UnitStandIn* sim;
        std::shared_ptr<Aircon> unit;
    };

    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(startCloud());
        unitPort = controlpage::freePort();
        ASSERT_GT(unitPort, 0);
        Settings::shared().set("unit", "port", std::to_string(unitPort));
        accounts.addAccount(kAccount, {Base64::base64Encode(kPassword), "1", "", ""});
        const auto result = logIn(kAccount, kPassword, [](const std::function<bool()>& done) { return waitFor(done); });
        ASSERT_TRUE(result);
        ASSERT_EQ(*result, 1);
        User::getLoginUser()->setOperRights(std::nullopt);
        manager = std::make_unique<AirconMng>();
        AppState::shared().setAirconMng(manager.get());
        AirconCMDThreadFunction::initAirconCMDThreadFunction();
        standin.clearRequests();
    }

    void TearDown() override
    {
        for (AlertView* alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(-2, false);
        Window::mainWindow()->setRootViewController(nullptr);
        delete host.data();
        settle();
        AirconCMDThreadFunction::waitForCommandThreads();
        AirconCMDThreadFunction::deallocAirconCMDThreadFunction();
        manager->clearData();
        settle(20);
        GlobalQueue::shutdown();
        AppState::shared().setAirconMng(nullptr);
        manager.reset();
        TransmitDevice::CloseTransmitConnection();
        for (auto& unit : simulated)
            unit->stop();
        stopCloud();
        GuiTest::TearDown();
    }

    // Units of one group, each reached over its own link and synchronised; the first is focused.
    std::vector<Placed> placeUnits(const std::vector<std::string>& types)
    {
        std::vector<Placed> placed;
        for (size_t i = 0; i < types.size(); ++i) {
            char mac[32];
            std::snprintf(mac, sizeof mac, "e0b1c2d3e4%02zx", i);
            UnitStandIn::Config config;
            config.address = "127.0.0." + std::to_string(2 + i);
            config.unitPort = unitPort;
            config.discoveryPort = 0;
            config.mac = mac;
            config.typeId = types[i];
            simulated.push_back(std::make_unique<UnitStandIn>(config));
            EXPECT_TRUE(simulated.back()->start());
            UnitStandIn& sim = *simulated.back();
            auto record = std::make_shared<_dev_st>();
            record->lan = 1;
            unitproto::setTextField(record->mac, config.mac);
            unitproto::setTextField(record->ip, config.address);
            unitproto::setTextField(record->type_id, config.typeId);
            std::shared_ptr<Aircon> unit = types[i] == controlpage::kPurifierType
                ? std::shared_ptr<Aircon>(AirPurifier::initWithDevInfo(record))
                : Aircon::initWithDevInfo(record);
            // The kind the server list gives (a desktop unit is told by it).
            unit->setKind(Aircon::getAirconKind(config.typeId));
            manager->addAircon2GroupArr(unit, std::string("G1"), "Living");
            manager->setCurrentGroupIndex(0);
            EXPECT_TRUE(unit->Login());
            EXPECT_TRUE(waitFor([&] { return unit->didSync(); }));
            // The first status answer comes with the keep-alive serial number, which the unit
            // takes for a curve's doing; no curve runs until a test says so.
            unit->setBExecCurve(false);
            placed.push_back({&sim, unit});
        }
        manager->setFocusedItemWith(0, false);
        settle(30);
        return placed;
    }

    // New status data for a unit: it reports them unasked, and the test waits until the unit
    // object has taken the report (its status notification was posted).
    void report(const Placed& placed, const std::function<void(UnitStandIn::StatusData&)>& change)
    {
        auto data = placed.sim->statusData();
        change(data);
        placed.sim->setStatusData(data);
        std::atomic<int> seen{0};
        const std::string mac = placed.unit->WiFiMac();
        auto& center = NotificationCenter::defaultCenter();
        for (const char* name : {Aircon::kStatusChanged, Aircon::kStatusNoChanged})
            center.addObserver(name, &seen, [&seen, mac](const Notification& n) {
                if (n.text(Aircon::kDevMacKey) == mac)
                    seen.fetch_add(1);
            });
        // The observers go before any check can leave: they hold this frame's counter.
        const bool sent = placed.sim->sendStatusReport(0);
        const bool taken = sent && waitFor([&] { return seen.load() > 0; });
        center.removeObserversOf(&seen);
        ASSERT_TRUE(sent);
        ASSERT_TRUE(taken);
        settle(20);
    }

    // The page shown where the main control screen shows it.
    void show(ViewController* page)
    {
        host = new controlpage::HostScreen(page);
        Window::mainWindow()->setRootViewController(host);
        settle();
    }

    // Every command message a unit stand-in received after the first `skip` messages.
    static std::vector<controlpage::ReceivedCommand> commandsOf(const UnitStandIn& sim, size_t skip = 0)
    {
        std::vector<controlpage::ReceivedCommand> out;
        const auto messages = sim.receivedMessages();
        for (size_t i = skip; i < messages.size(); ++i) {
            const auto& m = messages[i];
            if (m.size() <= controlpage::kFrameOffset || controlpage::be32(m.data()) != controlpage::kCommandMessage)
                continue;
            out.push_back({controlpage::be32(m.data()), controlpage::be32(m.data() + controlpage::kSnOffset),
                           std::vector<uint8_t>(m.begin() + controlpage::kFrameOffset, m.end())});
        }
        return out;
    }

    // The command frames a unit received after `skip` messages, once there are `count` of them.
    static std::vector<controlpage::ReceivedCommand> waitForCommands(const UnitStandIn& sim, size_t skip, size_t count)
    {
        waitFor([&] { return commandsOf(sim, skip).size() >= count; });
        return commandsOf(sim, skip);
    }

    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, controlpage::kWaitMs); }

    // Lets every background task queued so far finish, then every answer those tasks posted to
    // the main thread run: a web request the page started has reached the stand-in by then.
    static void backgroundWorkDone()
    {
        GlobalQueue::shutdown();
        auto reached = std::make_shared<std::atomic<bool>>(false);
        MainQueue::async([reached] { reached->store(true); });
        ASSERT_TRUE(waitFor([&] { return reached->load(); }));
    }

    // Lets every command the page has started reach its unit: the command threads end, then a
    // status query written after them on the same link reaches the unit stand-in, so a command
    // written before it has arrived too.
    static void commandsDelivered(const Placed& placed)
    {
        AirconCMDThreadFunction::waitForCommandThreads();
        const size_t before = placed.sim->receivedMessages().size();
        ASSERT_TRUE(placed.unit->QueryStatus());
        ASSERT_TRUE(waitFor([&] {
            const auto messages = placed.sim->receivedMessages();
            for (size_t i = before; i < messages.size(); ++i)
                if (messages[i].size() >= 4 && controlpage::be32(messages[i].data()) == controlpage::kStatusQueryMessage)
                    return true;
            return false;
        }));
    }
    static AlertView* onlyAlert()
    {
        const auto alerts = AlertView::visibleAlerts();
        return alerts.size() == 1 ? alerts.front() : nullptr;
    }
    static QString text(const char* key) { return QString::fromStdString(LocalizedStrings::text(key)); }

    cloudstandin::AroundTempOperation aroundTemps{standin, accounts};
    std::unique_ptr<AirconMng> manager;
    std::vector<std::unique_ptr<UnitStandIn>> simulated;
    QPointer<ViewController> host;
    int unitPort = 0;
};

namespace controlpage {

// A single-attribute command frame as the unit expects it: start, length, zeros, the unit
// mask 00 01, 01, class, command, the value bytes and the 8-bit sum from the length byte on.
inline std::vector<uint8_t> withChecksum(std::vector<uint8_t> frame)
{
    uint8_t sum = 0;
    for (size_t i = 2; i < frame.size(); ++i)
        sum = uint8_t(sum + frame[i]);
    frame.push_back(sum);
    return frame;
}

inline std::vector<uint8_t> singleFrame(uint8_t cls, uint8_t command, std::vector<uint8_t> value = {})
{
    std::vector<uint8_t> frame(12 + value.size(), 0);
    const uint8_t head[] = {0xFF, 0xFF, uint8_t(value.empty() ? 0x0A : 0x0C), 0, 0, 0, 0, 0x00, 0x01, 0x01, cls, command};
    std::copy(std::begin(head), std::end(head), frame.begin());
    std::copy(value.begin(), value.end(), frame.begin() + 12);
    return withChecksum(frame);
}

// The purifier's all-settings frame for the settings that these status data report: every
// setting sits 12 bytes further on than in the report; a step at or above its limit reads as
// its default step; the readings stay zero.
inline std::vector<uint8_t> purifierSettingsFrame(const UnitStandIn::StatusData& d)
{
    const auto step = [](uint8_t b, uint8_t limit, uint8_t fallback) { return b < limit ? b : fallback; };
    std::vector<uint8_t> frame(36, 0);
    const uint8_t head[] = {0xFF, 0xFF, 0x22, 0, 0, 0, 0, 0x00, 0x01, 0x01, 0x4D, 0x5F};
    std::copy(std::begin(head), std::end(head), frame.begin());
    frame[15] = step(d[3], 7, 0);
    frame[21] = step(d[9], 5, 0);
    frame[23] = step(d[11], 9, 0);
    frame[25] = step(d[13], 5, 3);
    frame[27] = step(d[15], 3, 2);
    frame[28] = uint8_t(d[16] & 0x80);
    frame[29] = uint8_t(d[17] & 0x41);
    return withChecksum(frame);
}

}  // namespace controlpage

namespace controlpage {

// The air conditioner's all-settings frame that states the settings these status data report:
// mode, wind, swings, the switchable functions and the set temperature, each 12 bytes further on
// than in the report; what a command does not carry (readings, humidity setting) stays zero.
inline std::vector<uint8_t> acSettingsFrame(const UnitStandIn::StatusData& d)
{
    std::vector<uint8_t> frame(36, 0);
    const uint8_t head[] = {0xFF, 0xFF, 0x22, 0, 0, 0, 0, 0x00, 0x01, 0x01, 0x4D, 0x5F};
    std::copy(std::begin(head), std::end(head), frame.begin());
    frame[23] = d[11] <= 4 || d[11] == 0x30 ? d[11] : 0;
    frame[25] = d[13] <= 2 ? d[13] : 3;
    frame[27] = uint8_t(d[15] & 0x03);
    frame[28] = uint8_t(d[16] & 0x90);
    frame[29] = uint8_t(d[17] & 0x4F);
    frame[31] = uint8_t(d[19] & 0x01);
    frame[35] = d[23];
    return withChecksum(frame);
}

inline void setTemperatureOf(UnitStandIn::StatusData& d, int celsius)
{
    d[22] = 0;
    d[23] = uint8_t(celsius - 16);
}

}  // namespace controlpage
