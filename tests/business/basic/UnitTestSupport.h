#pragma once

// Shared pieces of the unit-object tests: a thread-safe notification recorder, a logged-in
// user against the cloud stand-in, a manager with one current group, and unit records as
// the LAN search makes them.
#include "ClaimedPort.h"
#include "AccountOperations.h"
#include "CloudLoginFixture.h"
#include "CloudStandin.h"
#include "RelayStandIn.h"
#include "TestEnvironment.h"
#include "UnitStandIn.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "basic/LinkTimings.h"
#include "basic/TransmitDevice.h"
#include "network/User.h"
#include "network/userLoginDelegate.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/WireBytes.h"
#include "storage/CredentialStore.h"
#include "storage/Device.h"
#include "storage/InMemoryCredentialStore.h"
#include "storage/StorageContext.h"
#include "util/AppState.h"
#include "util/Base64.h"
#include "util/GlobalQueue.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "util/PumpedMainQueue.h"
#include "util/Settings.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace unittest {

using namespace std::chrono_literals;
constexpr auto kWait = std::chrono::seconds(15);

// A port no other test process of the run draws (the processes share one namespace).
inline int freePort()
{
    return ClaimedPort::claimForProcess();
}

// Every notification of the given names, from whatever thread posted it.
class Recorder {
public:
    explicit Recorder(const std::vector<std::string>& names)
    {
        for (const auto& name : names)
            NotificationCenter::defaultCenter().addObserver(name, this, [this](const Notification& n) {
                std::lock_guard lock(m_mutex);
                m_seen.push_back(n);
            });
    }
    ~Recorder() { NotificationCenter::defaultCenter().removeObserversOf(this); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    std::vector<Notification> named(const std::string& name) const
    {
        std::lock_guard lock(m_mutex);
        std::vector<Notification> out;
        for (const auto& n : m_seen)
            if (n.name == name)
                out.push_back(n);
        return out;
    }
    // The first notification of that name whose text at key equals value.
    std::optional<Notification> find(const std::string& name, const std::string& key, const std::string& value) const
    {
        for (const auto& n : named(name))
            if (n.has(key) && n.text(key) == value)
                return n;
        return std::nullopt;
    }
    std::vector<Notification> all() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_seen.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Notification> m_seen;
};

inline bool pump(const std::function<bool()>& done, std::chrono::milliseconds wait = kWait)
{
    return TestEnvironment::mainQueue().pumpUntil(done, wait);
}

inline void pumpFor(std::chrono::milliseconds d)
{
    TestEnvironment::mainQueue().pumpFor(d);
}

// Runs the main queue until everything posted to it before this call has run: a task posted
// now runs after them.
inline bool drainMainQueue()
{
    auto reached = std::make_shared<std::atomic<bool>>(false);
    MainQueue::async([reached] { reached->store(true); });
    return pump([reached] { return reached->load(); });
}

// A unit's command thread writes in order, so once a status query issued now has reached the
// stand-in, whatever the thread was going to write before it has too: the stand-in then holds
// exactly `before` messages plus the query when nothing else was written.
inline bool laterQueryArrived(Aircon& unit, const UnitStandIn& sim, size_t before)
{
    if (!unit.QueryStatus())
        return false;
    return sim.waitForMessages(before + 1, kWait);
}

// Logged-in user, relay and cloud stand-ins, and a manager whose current group is "G1".
class UnitFixture : public ::testing::Test, protected CloudLoginFixture {
protected:
    static constexpr const char* kGroupId = "G1";
    static constexpr const char* kGroupName = "Room";

    void SetUp() override
    {
        TestEnvironment::reset();
        ASSERT_TRUE(startCloud());
        unitPort = freePort();
        ASSERT_GT(unitPort, 0);
        Settings::shared().set("unit", "port", std::to_string(unitPort));
        ASSERT_TRUE(relay.start());
        AppState::shared().reset();
        LinkTimings::setScaleForTests(0.01);
        manager = std::make_unique<AirconMng>();
        AppState::shared().setAirconMng(manager.get());
        login();
    }

    void TearDown() override
    {
        manager->clearData();
        pumpFor(20ms);
        GlobalQueue::shutdown();
        AppState::shared().setAirconMng(nullptr);
        manager.reset();
        TransmitDevice::CloseTransmitConnection();
        LinkTimings::setScaleForTests(1.0);
        pumpFor(20ms);
        resetUsers();
        for (auto& unit : simulated)
            unit->stop();
        relay.stop();
        stopCloud();
    }

    void login()
    {
        accounts.addAccount("unituser", {Base64::base64Encode("secret-unit"), "1", "", ""});
        ASSERT_EQ(logIn("unituser", "secret-unit", [](const std::function<bool()>& done) { return pump(done); }), 1);
        ASSERT_FALSE(session().empty());
        AppState::shared().setBusinessHost("127.0.0.1:" + std::to_string(relay.port()));
        standin.clearRequests();
    }

    static std::string session() { return User::getLoginUser() ? User::getLoginUser()->session() : ""; }

    UnitStandIn& startUnit(const std::string& address, const std::string& mac,
                           const std::string& typeId = "0000000000000000C040000000041410")
    {
        return startUnit(unitConfig(address, mac, typeId));
    }
    UnitStandIn::Config unitConfig(const std::string& address, const std::string& mac,
                                   const std::string& typeId = "0000000000000000C040000000041410") const
    {
        UnitStandIn::Config config;
        config.address = address;
        config.unitPort = unitPort;
        config.discoveryPort = 0;
        config.mac = mac;
        config.typeId = typeId;
        return config;
    }
    UnitStandIn& startUnit(const UnitStandIn::Config& config)
    {
        simulated.push_back(std::make_unique<UnitStandIn>(config));
        EXPECT_TRUE(simulated.back()->start());
        return *simulated.back();
    }

    // The record the LAN search makes for a unit it found.
    static std::shared_ptr<_dev_st> foundRecord(const UnitStandIn& unit)
    {
        auto dev = std::make_shared<_dev_st>();
        dev->lan = 1;
        unitproto::setTextField(dev->mac, unit.config().mac);
        unitproto::setTextField(dev->ip, unit.config().address);
        unitproto::setTextField(dev->type_id, unit.config().typeId);
        return dev;
    }

    // A unit of the current group built from the LAN search's record (not yet logged in).
    std::shared_ptr<Aircon> lanUnit(const UnitStandIn& sim)
    {
        auto unit = Aircon::initWithDevInfo(foundRecord(sim));
        manager->addAircon2GroupArr(unit, std::string(kGroupId), kGroupName);
        manager->setCurrentGroupIndex(0);  // no status query of its own to race the test's commands
        return unit;
    }

    // A unit of the current group known only from the server list.
    std::shared_ptr<Aircon> serverUnit(const std::string& mac, bool online = true)
    {
        Device device;
        device.setMac(mac);
        device.setName("Server unit");
        device.setType("0000000000000000C040000000041410");
        device.setIsOnline(online);
        auto unit = Aircon::initWithDeviceInfo(device);
        unit->setIsOnlineOnServer(online);
        manager->addAircon2GroupArr(unit, std::string(kGroupId), kGroupName);
        manager->setCurrentGroupIndex(0);  // no status query of its own to race the test's commands
        return unit;
    }

    // The relay link with its reader running, logged in once.
    std::shared_ptr<TransmitDevice> startRelay()
    {
        auto link = TransmitDevice::getTransmitDevice();
        link->ReceiveReportMsg();
        EXPECT_TRUE(relay.waitForLogins(1, kWait));
        EXPECT_GT(link->getConnection(), 0);
        pumpFor(20ms);  // the first announcement reaches the main thread
        return link;
    }

    RelayStandIn relay;
    std::vector<std::unique_ptr<UnitStandIn>> simulated;
    std::unique_ptr<AirconMng> manager;
    int unitPort = 0;
};

}  // namespace unittest
