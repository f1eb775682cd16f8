#pragma once

// A logged-in household master whose manager holds one group of linked units, each a unit
// stand-in on loopback, for benchmarks of group commands: one group power command at a time
// through the command runner, timed from the send until every unit's stand-in holds it.
// Run inside a network namespace.
#include "BenchStats.h"

#include "AccountOperations.h"
#include "CloudStandin.h"
#include "UnitStandIn.h"

#include "basic/Aircon.h"
#include "basic/AirconCMDThreadFunction.h"
#include "basic/AirconMng.h"
#include "network/User.h"
#include "network/userLoginDelegate.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/WireBytes.h"
#include "storage/CredentialStore.h"
#include "storage/InMemoryCredentialStore.h"
#include "storage/StorageContext.h"
#include "util/AppState.h"
#include "util/Base64.h"
#include "util/MainQueue.h"
#include "util/PumpedMainQueue.h"
#include "util/Settings.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

class GroupCommandRig {
public:
    struct Config {
        int units = 16;
        int unitPort = 56870;
        std::string subnet = "127.0.4.";  // units at subnet + 2, 3, ...
    };

    // The household master the rig logs in as.
    static constexpr const char* kAccount = "rigmaster";

    GroupCommandRig() = default;
    explicit GroupCommandRig(Config config) : m_config(std::move(config)) {}
    GroupCommandRig(const GroupCommandRig&) = delete;
    GroupCommandRig& operator=(const GroupCommandRig&) = delete;

    ~GroupCommandRig()
    {
        if (m_manager) {
            AirconCMDThreadFunction::deallocAirconCMDThreadFunction();
            m_manager->clearData();
            m_queue.pumpFor(std::chrono::milliseconds(50));
            AppState::shared().setAirconMng(nullptr);
            m_manager.reset();
        }
        for (auto& unit : m_standIns)
            unit->stop();
        m_cloud.stop();
        MainQueue::install(nullptr);
        CredentialStore::install(nullptr);
    }

    // Logs in against the rig's cloud stand-in, links every unit and makes their group current;
    // false when any step failed.
    bool start()
    {
        MainQueue::install(&m_queue);
        StorageContext::reset();
        User::installStorageContext();
        CredentialStore::install(std::make_shared<InMemoryCredentialStore>());
        if (!m_cloud.start())
            return false;
        Settings::shared().set("cloud", "host", "127.0.0.1");
        Settings::shared().set("cloud", "port", std::to_string(m_cloud.port()));
        Settings::shared().set("unit", "port", std::to_string(m_config.unitPort));
        m_accounts.addAccount(kAccount, {Base64::base64Encode(std::string_view("rig-secret")), "1", "", ""});
        auto waiter = std::make_shared<LoginWaiter>();
        User::UsrLogin(kAccount, "rig-secret", true, false, false, waiter);
        if (!m_queue.pumpUntil([&] { return !waiter->results.empty(); }, kWait) || waiter->results.front() != 1)
            return false;
        // A master holds every right; the start-up after a login sets them so.
        User::getLoginUser()->setOperRights(std::nullopt);
        AppState::shared().setWiFiConnected(true);
        m_manager = std::make_unique<AirconMng>();
        AppState::shared().setAirconMng(m_manager.get());
        for (int i = 0; i < m_config.units; ++i) {
            UnitStandIn::Config unit;
            unit.address = m_config.subnet + std::to_string(2 + i);
            unit.unitPort = m_config.unitPort;
            unit.discoveryPort = 0;
            unit.mac = mac(i);
            unit.typeId = kAirconType;
            m_standIns.push_back(std::make_unique<UnitStandIn>(unit));
            if (!m_standIns.back()->start())
                return false;
            auto dev = std::make_shared<_dev_st>();
            dev->lan = 1;
            unitproto::setTextField(dev->mac, unit.mac);
            unitproto::setTextField(dev->ip, unit.address);
            unitproto::setTextField(dev->type_id, kAirconType);
            auto aircon = Aircon::initWithDevInfo(dev);
            m_manager->addAircon2GroupArr(aircon, std::string("GB"), "Bench");
            aircon->Login();
            m_units.push_back(aircon);
        }
        m_manager->SwitchAirconGroupTo(0);
        if (!m_queue.pumpUntil([&] { return std::all_of(m_units.begin(), m_units.end(), [](auto& u) { return u->didSync(); }); },
                               kWait))
            return false;
        User::getLoginUser()->setControlSingel(false);
        AirconCMDThreadFunction::initAirconCMDThreadFunction();
        return true;
    }

    // One group power command through the command runner: microseconds from the send until
    // every unit's stand-in holds it, or a negative value when some never did. Waits for the
    // units' answers before it returns, so the next command starts from quiet links.
    double sendOne(bool on)
    {
        std::vector<std::size_t> before;
        for (const auto& unit : m_standIns)
            before.push_back(unit->receivedMessages().size());
        const auto start = std::chrono::steady_clock::now();
        AirconCMDThreadFunction::sendAirConGroupPowerCMD(on, nullptr);
        bool all = true;
        for (std::size_t i = 0; i < m_standIns.size(); ++i)
            all = m_standIns[i]->waitForMessages(before[i] + 1, kWait) && all;
        const double took = benchstats::micros(std::chrono::steady_clock::now() - start);
        AirconCMDThreadFunction::waitForCommandThreads();
        m_queue.pumpFor(std::chrono::milliseconds(3));
        return all ? took : -1;
    }

    // The last message the first unit received, as it arrived.
    std::vector<uint8_t> lastMessage() const
    {
        const auto messages = m_standIns.empty() ? std::vector<std::vector<uint8_t>>{} : m_standIns[0]->receivedMessages();
        return messages.empty() ? std::vector<uint8_t>{} : messages.back();
    }

    PumpedMainQueue& queue() { return m_queue; }
    // The stand-in of unit i, for benchmarks that watch one unit's socket.
    UnitStandIn& standIn(std::size_t i) { return *m_standIns.at(i); }
    // The cloud stand-in the rig logged in on, for benchmarks that add operations to it.
    cloudstandin::CloudStandin& cloud() { return m_cloud; }
    cloudstandin::AccountOperations& accounts() { return m_accounts; }

private:
    static constexpr auto kWait = std::chrono::seconds(30);
    static constexpr const char* kAirconType = "0000000000000000C040000000041410";

    class LoginWaiter : public userLoginDelegate {
    public:
        void requestDataDidFinish(int result) override { results.push_back(result); }
        void requestDataError(int code, const std::string&) override { results.push_back(-code); }
        std::vector<int> results;
    };

    static std::string mac(int i) { return std::string("c0d1e2f3a4") + (i < 10 ? "0" : "") + std::to_string(i); }

    Config m_config;
    PumpedMainQueue m_queue;
    cloudstandin::CloudStandin m_cloud;
    cloudstandin::AccountOperations m_accounts{m_cloud};
    std::unique_ptr<AirconMng> m_manager;
    std::vector<std::unique_ptr<UnitStandIn>> m_standIns;
    std::vector<std::shared_ptr<Aircon>> m_units;
};
