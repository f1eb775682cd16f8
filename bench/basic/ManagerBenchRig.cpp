#include "ManagerBenchRig.h"

#include "basic/AirconMng.h"
#include "network/User.h"
#include "network/userLoginDelegate.h"
#include "storage/CredentialStore.h"
#include "storage/InMemoryCredentialStore.h"
#include "storage/StorageContext.h"
#include "util/AppState.h"
#include "util/Base64.h"
#include "util/NotificationCenter.h"
#include "util/Settings.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

class LoginWaiter : public userLoginDelegate {
public:
    void requestDataDidFinish(int result) override { result_ = result; }
    void requestDataError(int code, const std::string&) override { result_ = -code; }
    // Zero means no answer yet. Errors are stored negated, so code 5 becomes -5 and cannot pass
    // for the success value 1.
    std::atomic<int> result_{0};
};

}  // namespace

ManagerBenchRig::ManagerBenchRig(Pump pump) : m_pump(std::move(pump))
{
    StorageContext::reset();
    User::installStorageContext();
    CredentialStore::install(std::make_shared<InMemoryCredentialStore>());
}

ManagerBenchRig::~ManagerBenchRig()
{
    cloud.stop();
    CredentialStore::install(nullptr);
}

bool ManagerBenchRig::start(int unitPort, int discoveryPort)
{
    if (!cloud.start()) {
        std::fprintf(stderr, "cloud stand-in did not start\n");
        return false;
    }
    Settings& settings = Settings::shared();
    settings.set("cloud", "host", "127.0.0.1");
    settings.set("cloud", "port", std::to_string(cloud.port()));
    settings.set("unit", "port", std::to_string(unitPort));
    // With zero or less, the discovery settings stay as they were.
    if (discoveryPort > 0) {
        settings.set("discovery", "port", std::to_string(discoveryPort));
        settings.set("discovery", "broadcast_address", "127.255.255.255");
    }
    accounts.addAccount(kUser, {Base64::base64Encode(kPassword), "1", "", ""});
    return true;
}

void ManagerBenchRig::bindUnits(int count, const std::function<std::string(int)>& macOf)
{
    for (int i = 0; i < count; ++i) {
        cloudstandin::DeviceOperations::Unit unit;
        unit.mac = macOf(i);
        // Three units put 0 and 2 in Hall and 1 in Room.
        unit.groupId = i % 2 ? "G1" : "G2";
        unit.groupName = i % 2 ? "Room" : "Hall";
        unit.name = "Unit " + std::to_string(i);
        devices.addUnit(kUser, unit);
    }
}

std::unique_ptr<AirconMng> ManagerBenchRig::installManager()
{
    AppState::shared().setWiFiConnected(true);
    auto manager = std::make_unique<AirconMng>();
    // AppState gets a bare pointer while the caller owns the manager, so the caller must clear it
    // there before destroying the manager.
    AppState::shared().setAirconMng(manager.get());
    return manager;
}

bool ManagerBenchRig::logIn()
{
    auto waiter = std::make_shared<LoginWaiter>();
    User::UsrLogin(kUser, kPassword, true, false, false, waiter);
    if (!m_pump([&] { return waiter->result_ != 0; }) || waiter->result_ != 1) {
        std::fprintf(stderr, "login failed (run inside a network namespace)\n");
        return false;
    }
    return true;
}

double ManagerBenchRig::startUp(AirconMng& manager)
{
    std::atomic<bool> finished{false};
    int token = 0;
    // Registered before any work starts, so an early notification is not missed. The address of
    // token is the key for removing the observer, which refers to locals of this call.
    NotificationCenter::defaultCenter().addObserver(AirconMng::kInitFinished, &token,
                                                    [&](const Notification&) { finished.store(true); });
    const auto start = std::chrono::steady_clock::now();
    manager.startLocalSearch();
    // initData runs on its own thread so that this one can keep pumping. The jthread joins on
    // return, before finished is destroyed, so the call waits for initData even if the pump gave
    // up; took leaves that wait out.
    std::jthread worker([&] { manager.initData(); });
    m_pump([&] { return finished.load(); });
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    NotificationCenter::defaultCenter().removeObserversOf(&token);
    return finished.load() ? took : -1;
}
