// The unit manager with 16 units on loopback (run inside a network namespace):
//  - start-up after a login with 16 bound units: the time from the login's search and
//    start-up to "InitFinished", less the LAN search's fixed listening time, with all units
//    answering in the LAN and with all of them reached through the relay. Baseline of the same
//    run: one device-list request to the cloud stand-in plus 16 plain TCP connects to the units;
//  - a group power command through the command runner (group control): from the send to its
//    bytes on all 16 units' sockets, median and p99, against the same bytes written straight
//    to 16 raw TCP sockets on loopback in the same run.
// Logging runs at the app's level (Info); run with stderr sent elsewhere to keep the figures.
#include "BenchSockets.h"
#include "BenchStats.h"
#include "ManagerBenchRig.h"

#include "RelayStandIn.h"
#include "UnitStandIn.h"

#include "StandInWire.h"

#include "basic/Aircon.h"
#include "basic/AirconCMDThreadFunction.h"
#include "basic/AirconMng.h"
#include "basic/TransmitDevice.h"
#include "network/HttpClass.h"
#include "network/OperationAddress.h"
#include "network/User.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/WireBytes.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/PumpedMainQueue.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kUnits = 16;
constexpr int kUnitPort = 56830;
constexpr int kDiscoveryPort = 57083;
constexpr auto kWait = std::chrono::seconds(60);
// What the search listens before it can end: the first pass when units answer, all three
// passes when none does.
constexpr double kLanSearchWait = 3.0;
constexpr double kSilentSearchWait = 3.0 + 4.0 + 5.0;

std::string address(int i, int subnet) { return "127.0." + std::to_string(subnet) + "." + std::to_string(2 + i); }
std::string mac(int i) { return std::string("a0b1c2d3e4") + (i < 10 ? "0" : "") + std::to_string(i); }
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double baseline(int subnet)
{
    const auto start = Clock::now();
    HttpClass::RequestWithAddrAndGetResponse(operationAddress("device/get_info"), "<?xml version=\"1.0\"?><get_dev/>");
    for (int i = 0; i < kUnits; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(kUnitPort);
        ::inet_pton(AF_INET, address(i, subnet).c_str(), &a.sin_addr);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::close(fd);
    }
    return seconds(Clock::now() - start);
}

constexpr int kCommands = 200;
constexpr int kWarmUpCommands = 5;
constexpr const char* kAcType = "0000000000000000C040000000041410";

using benchstats::micros;
using benchstats::Stats;
using benchstats::stats;

// The same message written straight to 16 loopback TCP sockets, each read whole by a thread
// of its own on the far side: the least that putting one command on 16 units' links costs.
Stats rawFanOut(const std::vector<uint8_t>& message, int samples)
{
    std::mutex mutex;
    std::condition_variable arrived;
    long long received = 0;
    std::vector<int> clients;
    std::vector<int> servers;
    std::vector<std::thread> readers;
    for (int i = 0; i < kUnits; ++i) {
        sockaddr_in a{};
        const int listener = benchsockets::listenOnLoopback(a);
        const int client = benchsockets::connectWithoutDelay(a);
        const int server = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        clients.push_back(client);
        servers.push_back(server);
        readers.emplace_back([&, server] {
            std::vector<uint8_t> buffer(message.size());
            while (standin::readFull(server, buffer.data(), buffer.size())) {
                std::lock_guard lock(mutex);
                ++received;
                arrived.notify_all();
            }
        });
    }
    std::vector<double> times;
    for (int s = 0; s < samples; ++s) {
        const long long target = static_cast<long long>(s + 1) * kUnits;
        const auto start = Clock::now();
        for (const int client : clients)
            standin::writeFull(client, message.data(), message.size());
        std::unique_lock lock(mutex);
        arrived.wait(lock, [&] { return received >= target; });
        times.push_back(micros(Clock::now() - start));
    }
    for (const int client : clients)
        ::shutdown(client, SHUT_RDWR);
    for (auto& reader : readers)
        reader.join();
    for (const int fd : clients)
        ::close(fd);
    for (const int fd : servers)
        ::close(fd);
    return stats(times);
}

// Group power commands through the command runner to 16 LAN units of one group; each sample
// lasts from the send until every unit's stand-in holds the command. Also hands back one of
// the messages as the units received it.
Stats runnerFanOut(PumpedMainQueue& queue, AirconMng& manager, std::vector<uint8_t>& message)
{
    std::vector<std::unique_ptr<UnitStandIn>> sims;
    std::vector<std::shared_ptr<Aircon>> units;
    for (int i = 0; i < kUnits; ++i) {
        UnitStandIn::Config config;
        config.address = address(i, 2);
        config.unitPort = kUnitPort;
        config.discoveryPort = 0;
        config.mac = mac(i);
        config.typeId = kAcType;
        sims.push_back(std::make_unique<UnitStandIn>(config));
        if (!sims.back()->start())
            return {};
        auto dev = std::make_shared<_dev_st>();
        dev->lan = 1;
        unitproto::setTextField(dev->mac, mac(i));
        unitproto::setTextField(dev->ip, address(i, 2));
        unitproto::setTextField(dev->type_id, kAcType);
        auto unit = Aircon::initWithDevInfo(dev);
        manager.addAircon2GroupArr(unit, std::string("GB"), "Bench");
        unit->Login();
        units.push_back(unit);
    }
    manager.SwitchAirconGroupTo(0);
    queue.pumpUntil([&] { return std::all_of(units.begin(), units.end(), [](auto& u) { return u->didSync(); }); }, kWait);
    User::getLoginUser()->setControlSingel(false);
    AirconCMDThreadFunction::initAirconCMDThreadFunction();

    std::vector<double> times;
    for (int s = 0; s < kWarmUpCommands + kCommands; ++s) {
        std::vector<size_t> before;
        for (const auto& sim : sims)
            before.push_back(sim->receivedMessages().size());
        const auto start = Clock::now();
        AirconCMDThreadFunction::sendAirConGroupPowerCMD(s % 2, nullptr);
        bool all = true;
        for (size_t i = 0; i < sims.size(); ++i)
            all = sims[i]->waitForMessages(before[i] + 1, kWait) && all;
        const double took = micros(Clock::now() - start);
        if (all && s >= kWarmUpCommands)
            times.push_back(took);
        // Let the units' answers come in before the next command.
        AirconCMDThreadFunction::waitForCommandThreads();
        queue.pumpFor(std::chrono::milliseconds(3));
    }
    if (!sims.empty() && !sims[0]->receivedMessages().empty())
        message = sims[0]->receivedMessages().back();
    if (times.size() != static_cast<size_t>(kCommands))
        std::fprintf(stderr, "%zu of %d commands reached all units\n", times.size(), kCommands);
    AirconCMDThreadFunction::deallocAirconCMDThreadFunction();
    manager.clearData();
    queue.pumpFor(std::chrono::milliseconds(50));
    for (auto& sim : sims)
        sim->stop();
    return stats(times);
}

}  // namespace

int main()
{
    Log::setLevel(Log::Level::Info);  // the app's own level: its lines go to stderr as the app's do
    PumpedMainQueue queue;
    MainQueue::install(&queue);
    ManagerBenchRig rig([&](const std::function<bool()>& done) { return queue.pumpUntil(done, kWait); });
    if (!rig.start(kUnitPort, kDiscoveryPort))
        return 1;
    rig.bindUnits(kUnits, mac);
    RelayStandIn relay;
    if (!relay.start())
        return 1;
    auto manager = ManagerBenchRig::installManager();

    std::printf("login -> InitFinished with %d bound units, less the search's fixed listening time\n", kUnits);
    for (const bool lan : {true, false}) {
        const int subnet = lan ? 0 : 1;
        std::vector<std::unique_ptr<UnitStandIn>> sims;
        for (int i = 0; i < kUnits; ++i) {
            UnitStandIn::Config config;
            config.address = address(i, subnet);
            config.unitPort = kUnitPort;
            config.discoveryPort = kDiscoveryPort;
            config.mac = mac(i);
            config.answerDiscovery = lan;
            sims.push_back(std::make_unique<UnitStandIn>(config));
            if (!sims.back()->start()) {
                std::fprintf(stderr, "unit stand-in did not start (run inside a network namespace)\n");
                return 1;
            }
            relay.addUnit(mac(i), address(i, subnet), kUnitPort);
        }
        if (!rig.logIn())
            return 1;
        AppState::shared().setBusinessHost("127.0.0.1:" + std::to_string(relay.port()));
        const double base = baseline(subnet);
        const double took = rig.startUp(*manager);
        if (took < 0) {
            std::fprintf(stderr, "no InitFinished\n");
            return 1;
        }
        const double net = took - (lan ? kLanSearchWait : kSilentSearchWait);
        std::printf("%-28s total %7.3f s  less search %7.3f s  baseline %7.4f s  ratio %7.1f\n",
                    lan ? "all units in the LAN" : "all units through the relay", took, net, base, net / base);
        manager->clearData();
        queue.pumpFor(std::chrono::milliseconds(50));
        for (auto& sim : sims)
            sim->stop();
    }
    // The logged-in master of the last run commands a group of 16 LAN units.
    std::vector<uint8_t> message;
    const Stats runner = runnerFanOut(queue, *manager, message);
    if (message.empty()) {
        std::fprintf(stderr, "no command reached the units\n");
        return 1;
    }
    const Stats raw = rawFanOut(message, kCommands);
    std::printf("group power (%zu bytes) through the command runner -> bytes on all %d units' sockets\n",
                message.size(), kUnits);
    std::printf("%-28s median %9.1f us  p99 %9.1f us\n", "raw write to 16 sockets", raw.median, raw.p99);
    std::printf("%-28s median %9.1f us (%6.2f x raw)  p99 %9.1f us (%6.2f x raw)\n", "command runner", runner.median,
                runner.median / raw.median, runner.p99, runner.p99 / raw.p99);

    AppState::shared().setAirconMng(nullptr);
    manager.reset();
    TransmitDevice::CloseTransmitConnection();
    relay.stop();
    return 0;
}
