// Provisioning a new unit against stand-ins that answer at once (run inside a network namespace):
//  - from the form's OK to "InitFinished" of the unit manager's start-up with the new unit:
//    the configuration run, the cloud binding and the manager's start-up, beside the sum of the
//    fixed waits the road sets (the pause before the configuration, the pause after the binding
//    and the LAN search's first listening pass), as a ratio;
//  - the process's threads and open descriptors after 100 runs, half of them refused by the
//    module three times, against those before.
#include "ManagerBenchRig.h"
#include "ModuleStandIn.h"
#include "RelayStandIn.h"

#include "ADHocCtrler.h"
#include "ConfigurationRun.h"
#include "SetupTimings.h"

#include "basic/AirconMng.h"
#include "protocol/ProtocolTypes.h"
#include "basic/TransmitDevice.h"
#include "storage/DeviceTable.h"
#include "util/AppState.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "util/PumpedMainQueue.h"
#include "util/Settings.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWait = std::chrono::seconds(60);
constexpr const char* kModuleHost = "127.0.0.10";
constexpr const char* kUnitAddress = "127.0.0.11";
constexpr int kModulePort = 56797;
constexpr int kUnitPort = 56840;
constexpr int kDiscoveryPort = 57093;
constexpr int kRuns = 100;
// The road's fixed waits: before the configuration, after the binding, the search's first pass.
constexpr double kFixedWaits = 0.002 + 0.3 + 3.0;

int threadCount()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

int descriptorCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

std::unique_ptr<ModuleStandIn> startModule(bool becomeUnit)
{
    ModuleStandIn::Config config;
    config.address = kModuleHost;
    config.port = kModulePort;
    if (becomeUnit) {
        config.unitAddress = kUnitAddress;
        config.unitPort = kUnitPort;
        config.discoveryPort = kDiscoveryPort;
    }
    auto module = std::make_unique<ModuleStandIn>(config);
    return module->start() ? std::move(module) : nullptr;
}

// One search of the module's networks, as the network list screen starts it.
std::shared_ptr<ADHocCtrler> queried(PumpedMainQueue& queue)
{
    auto controller = std::make_shared<ADHocCtrler>();
    std::atomic<int> answers{0};
    int token = 0;
    NotificationCenter::defaultCenter().addObserver(ADHocCtrler::kGetAPSOK, &token, [&](const Notification& n) {
        if (n.object == controller->identity())
            ++answers;
    });
    controller->getAPInfo();
    queue.pumpUntil([&] { return answers.load() > 0; }, kWait);
    NotificationCenter::defaultCenter().removeObserversOf(&token);
    queue.pumpUntil([&] { return controller->task() == ADHocCtrler::kIdle; }, kWait);
    controller->setCityid("101010100");
    return answers.load() > 0 ? controller : nullptr;
}

_conf_info_ homeNetwork()
{
    _conf_info_ conf{};
    std::memcpy(conf.ap_sid, "HomeNet", 7);
    std::memcpy(conf.ap_pass, "bench-pass-01", 13);
    conf.useDHCP = 1;
    return conf;
}

ConfigurationRun::Environment environment(AirconMng& manager)
{
    return {[] { return std::optional<std::string>("homenet"); }, [] { return true; },
            [&manager] { return manager.syncWithServer(); }, {}};
}

// One run from OK; true when it ended as expected (bound, or refused when refused).
bool oneRun(PumpedMainQueue& queue, AirconMng& manager, bool refused)
{
    auto module = startModule(false);
    if (!module)
        return false;
    if (refused)
        module->setRefuseConfigurations(SetupTimings::configAttempts);
    auto controller = queried(queue);
    if (!controller)
        return false;
    std::atomic<bool> bound{false};
    std::atomic<bool> failed{false};
    ConfigurationRun::Events events;
    events.bound = [&] { bound = true; };
    events.configurationFailed = [&] { failed = true; };
    {
        ConfigurationRun run(controller, homeNetwork(), "Bench", "Hall", events, environment(manager));
        run.start();
        queue.pumpUntil([&] { return bound.load() || failed.load(); }, kWait);
    }
    module->stop();
    return refused ? failed.load() : bound.load();
}

}  // namespace

int main()
{
    Log::setLevel(Log::Level::Error);
    PumpedMainQueue queue;
    MainQueue::install(&queue);
    ManagerBenchRig rig([&](const std::function<bool()>& done) { return queue.pumpUntil(done, kWait); });
    RelayStandIn relay;
    if (!rig.start(kUnitPort, kDiscoveryPort) || !relay.start())
        return 1;
    Settings::shared().set("module", "host", kModuleHost);
    Settings::shared().set("module", "port", std::to_string(kModulePort));
    rig.accounts.setRelayServer("127.0.0.1", relay.port());
    relay.addUnit("c8934612ab01", kUnitAddress, kUnitPort);
    auto manager = ManagerBenchRig::installManager();
    if (!rig.logIn())
        return 1;
    AppState::shared().setBusinessHost("127.0.0.1:" + std::to_string(relay.port()));

    // OK -> InitFinished, the waits at their real lengths.
    auto module = startModule(true);
    if (!module) {
        std::fprintf(stderr, "module stand-in did not start (run inside a network namespace)\n");
        return 1;
    }
    auto controller = queried(queue);
    if (!controller) {
        std::fprintf(stderr, "no answer from the module stand-in\n");
        return 1;
    }
    std::atomic<bool> finished{false};
    int token = 0;
    NotificationCenter::defaultCenter().addObserver(AirconMng::kInitFinished, &token,
                                                    [&](const Notification&) { finished = true; });
    std::jthread startUp;
    ConfigurationRun::Events events;
    events.bound = [&] {
        manager->startLocalSearch();
        startUp = std::jthread([&] { manager->initData(); });
    };
    const auto start = Clock::now();
    {
        ConfigurationRun run(controller, homeNetwork(), "Bench", "Hall", events, environment(*manager));
        run.start();
        queue.pumpUntil([&] { return finished.load(); }, kWait);
    }
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    NotificationCenter::defaultCenter().removeObserversOf(&token);
    startUp = {};
    if (!finished) {
        std::fprintf(stderr, "no InitFinished\n");
        return 1;
    }
    std::printf("OK -> InitFinished (configure, bind, start-up with the new unit)\n");
    std::printf("%-28s %7.3f s  fixed waits %7.3f s  ratio %6.2f\n", "stand-ins answering at once", took, kFixedWaits,
                took / kFixedWaits);
    manager->clearData();
    queue.pumpFor(std::chrono::milliseconds(50));
    module->stop();
    module.reset();

    // Resources after many runs, the waits scaled down.
    SetupTimings::setScaleForTests(0.01);
    const int threadsBefore = threadCount();
    const int descriptorsBefore = descriptorCount();
    int asExpected = 0;
    for (int i = 0; i < kRuns; ++i)
        asExpected += oneRun(queue, *manager, i % 2 == 1) ? 1 : 0;
    DeviceTable::deleteUnbindDevice(ManagerBenchRig::kUser);
    queue.pumpFor(std::chrono::milliseconds(200));  // the detached queries' last steps
    const int threadsAfter = threadCount();
    const int descriptorsAfter = descriptorCount();
    std::printf("%d runs (%d refused three times), %d ended as expected\n", kRuns, kRuns / 2, asExpected);
    std::printf("%-28s before %4d  after %4d  ratio %6.2f\n", "threads", threadsBefore, threadsAfter,
                double(threadsAfter) / threadsBefore);
    std::printf("%-28s before %4d  after %4d  ratio %6.2f\n", "open descriptors", descriptorsBefore, descriptorsAfter,
                double(descriptorsAfter) / descriptorsBefore);

    AppState::shared().setAirconMng(nullptr);
    manager.reset();
    GlobalQueue::shutdown();
    TransmitDevice::CloseTransmitConnection();
    relay.stop();
    return 0;
}
