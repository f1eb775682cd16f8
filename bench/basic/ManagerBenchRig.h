#pragma once

#include "AccountOperations.h"
#include "CloudStandin.h"
#include "DeviceOperations.h"

#include <functional>
#include <memory>
#include <string>

class AirconMng;

// What the unit-manager benchmarks start from: storage and credentials in memory, the cloud
// stand-in with the bench account, the settings pointed at it and at the units' loopback
// ports, and the steps of a login road (the manager made, the login, its start-up). Made in
// main after the main queue is installed, before any measurement; the benchmark keeps the
// manager and the unit stand-ins, which it takes down before the rig.
class ManagerBenchRig {
public:
    static constexpr const char* kUser = "benchuser";
    static constexpr const char* kPassword = "secret-bench";

    // Runs the main thread until done() holds; false when the benchmark's bound ran out first.
    using Pump = std::function<bool(const std::function<bool()>& done)>;

    explicit ManagerBenchRig(Pump pump);
    ~ManagerBenchRig();
    ManagerBenchRig(const ManagerBenchRig&) = delete;
    ManagerBenchRig& operator=(const ManagerBenchRig&) = delete;

    // Starts the cloud stand-in with the bench account and points the settings at it, the units'
    // port at unitPort and, when discoveryPort is above 0, discovery at that port on loopback's
    // broadcast address. False, said on stderr, when the cloud stand-in does not start.
    bool start(int unitPort, int discoveryPort);
    // Binds units 0 to count - 1 to the bench account, odd ones in "Room", even ones in "Hall".
    void bindUnits(int count, const std::function<std::string(int)>& macOf);
    // The app's manager, on Wi-Fi and installed as the app installs it.
    static std::unique_ptr<AirconMng> installManager();
    // Logs the bench account in as the login screen does: true when the cloud took it.
    bool logIn();
    // The search and start-up that follow a login: the seconds until "InitFinished" reached the
    // main thread, or -1 when it did not.
    double startUp(AirconMng& manager);

    cloudstandin::CloudStandin cloud;
    cloudstandin::AccountOperations accounts{cloud};
    cloudstandin::DeviceOperations devices{cloud, accounts};

private:
    Pump m_pump;
};
