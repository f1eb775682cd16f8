// Unit objects with 16 simulated units on loopback (run inside a network namespace):
//  - setter -> first message on the unit's socket, and report on the socket -> "AirconStsChanged",
//    median and p99, on the LAN and through the relay, each as a ratio to a raw TCP ping-pong on
//    loopback measured in the same run;
//  - CPU time, thread count and resident memory of the process over 60 idle seconds with 16
//    connected units (the simulated units run in a child process, so only the app is counted).
#include "BenchSockets.h"
#include "BenchStats.h"
#include "ManagerBenchRig.h"

#include "RelayStandIn.h"
#include "StandInWire.h"
#include "UnitStandIn.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "basic/Instructor.h"
#include "basic/TransmitDevice.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/WireBytes.h"
#include "storage/Device.h"
#include "util/AppState.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "util/PumpedMainQueue.h"
#include "util/Settings.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kUnits = 16;
constexpr int kSamplesPerUnit = 25;
constexpr auto kIdle = 60s;
constexpr auto kWait = 10s;
constexpr int kPort = 56850;
constexpr int kIdlePort = 56851;
constexpr int kIdleRelayPort = 56852;

std::string address(int i, int subnet = 0) { return "127.0." + std::to_string(subnet) + "." + std::to_string(2 + i); }
// Twelve characters as long as i stays within 0 to 99: unit 7 gives "a0b1c2d3e407". A different
// lead gives the idle units identities that do not clash with those of the measured ones.
std::string mac(int i, char lead = 'a') { return std::string(1, lead) + "0b1c2d3e4" + (i < 10 ? "0" : "") + std::to_string(i); }

using benchstats::micros;
using benchstats::Stats;
using benchstats::stats;

// Both figures are divided by the same percentile of base, median by median and p99 by p99. The
// base is a full round trip, while the measured paths run one way.
void print(const char* what, const Stats& s, const Stats& base)
{
    std::printf("%-44s median %9.1f us (%6.2f x ping-pong)   p99 %9.1f us (%6.2f x ping-pong)\n", what, s.median,
                s.median / base.median, s.p99, s.p99 / base.p99);
}

// Raw TCP ping-pong of one 93-byte message on loopback: the least a command and its answer cost.
Stats pingPong(int samples)
{
    sockaddr_in a{};
    const int listener = benchsockets::listenOnLoopback(a);
    // The connect below can complete from the listen backlog before this thread reaches accept, so
    // the two need no further ordering. The loop ends when the client closes and readFull no
    // longer gets a whole message.
    std::thread echo([listener] {
        const int fd = ::accept(listener, nullptr, nullptr);
        uint8_t buffer[93];
        while (standin::readFull(fd, buffer, sizeof buffer))
            standin::writeFull(fd, buffer, sizeof buffer);
        ::close(fd);
    });
    const int client = benchsockets::connectWithoutDelay(a);
    std::vector<double> times;
    uint8_t message[93] = {};
    for (int i = 0; i < samples; ++i) {
        const auto start = Clock::now();
        standin::writeFull(client, message, sizeof message);
        standin::readFull(client, message, sizeof message);
        // One sample covers the way there and back, since the read returns only after the echo has
        // sent all 93 bytes.
        times.push_back(micros(Clock::now() - start));
    }
    ::close(client);
    // The client has to be closed before this join: the echo thread sits in readFull until its
    // peer goes away.
    echo.join();
    ::close(listener);
    return stats(times);
}

// Runs setters on a thread of its own, as the command runner does.
class Runner {
public:
    // The thread starts in the constructor, so m_thread is declared last: the mutex, the condition
    // and the queue exist before run() touches them. On destruction it goes first, asking for the
    // stop and joining while they are still alive.
    Runner() : m_thread([this](std::stop_token stop) { run(stop); }) {}
    // Waits until every task posted so far has run.
    void drain()
    {
        // A marker task is posted and waited for. With one thread taking tasks from the front, the
        // marker runs only after everything posted earlier has returned. Calling this from inside
        // a task would wait for itself for ever.
        std::promise<void> done;
        auto future = done.get_future();
        post([&done] { done.set_value(); });
        future.wait();
    }
    void post(std::function<void()> task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_all();
    }

private:
    void run(std::stop_token stop)
    {
        std::unique_lock lock(m_mutex);
        // The wait gives back the predicate's value, so a stop request ends the loop only when the
        // queue is empty; tasks already posted still run.
        while (m_wake.wait(lock, stop, [&] { return !m_tasks.empty(); })) {
            auto task = std::move(m_tasks.front());
            m_tasks.pop_front();
            // The lock is released while the task runs, so post() is not held up by a slow setter
            // and a task may itself post.
            lock.unlock();
            task();
            lock.lock();
        }
    }
    std::mutex m_mutex;
    // The _any variant is needed because the wait that takes a stop token exists only there.
    std::condition_variable_any m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::jthread m_thread;
};

// Times of "AirconStsChanged" by serial number.
class ChangeClock {
public:
    ChangeClock()
    {
        // Registered with this as the observer, which is the key the destructor uses to remove it;
        // the handler captures this and must not outlive the object.
        NotificationCenter::defaultCenter().addObserver(Aircon::kStatusChanged, this, [this](const Notification& n) {
            const auto now = Clock::now();
            std::lock_guard lock(m_mutex);
            // Entries are kept for the object's whole life and a repeated serial overwrites the
            // earlier time, so callers need serials that are unique across all phases. A
            // notification without a serial lands under -1.
            m_seen[n.integer(Aircon::kCommandSnKey, -1)] = now;
            m_changed.notify_all();
        });
    }
    ~ChangeClock() { NotificationCenter::defaultCenter().removeObserversOf(this); }
    // Pumps the main queue until the serial has been seen, or returns nothing after kWait. The
    // time returned was taken in the handler, so the pump's own polling adds nothing to a sample.
    std::optional<Clock::time_point> wait(long long sn, PumpedMainQueue& queue)
    {
        std::optional<Clock::time_point> at;
        queue.pumpUntil(
            [&] {
                std::lock_guard lock(m_mutex);
                if (auto it = m_seen.find(sn); it != m_seen.end())
                    at = it->second;
                return at.has_value();
            },
            kWait);
        return at;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<long long, Clock::time_point> m_seen;
};

// The CPU time is a running total and means something only as the difference of two samples;
// threads and memory are the values of the moment.
struct ProcessSample {
    double cpuSeconds = 0;
    int threads = 0;
    long rssKiB = 0;
};

ProcessSample sampleProcess()
{
    ProcessSample s;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // User and system time together: 1 s 250000 us plus 0 s 500000 us gives 1.75. Child processes
    // are not part of RUSAGE_SELF.
    s.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The offset skips the eight characters of the label, and atoi skips the blanks that
        // follow it.
        if (line.rfind("Threads:", 0) == 0)
            s.threads = std::atoi(line.c_str() + 8);
        if (line.rfind("VmRSS:", 0) == 0)
            s.rssKiB = std::atol(line.c_str() + 6);
    }
    return s;
}

// The idle phase's simulated units and relay, in a child process that lives until the pipe closes.
pid_t startIdlePeers(int& keepAlive)
{
    // The pipe carries no data; its closing is the signal. A failed pipe or fork gives -1, on
    // which main leaves the idle phase out.
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t child = ::fork();
    // The child first drops its copy of the write end. If it kept it, its own read below would
    // never see the end of the pipe.
    if (child == 0) {
        ::close(fds[1]);
        std::vector<std::unique_ptr<UnitStandIn>> units;
        for (int i = 0; i < kUnits; ++i) {
            UnitStandIn::Config config;
            config.address = address(i, 1);
            config.unitPort = kIdlePort;
            config.discoveryPort = 0;
            config.mac = mac(i, 'c');
            units.push_back(std::make_unique<UnitStandIn>(config));
            units.back()->start();
        }
        RelayStandIn::Config relayConfig;
        relayConfig.port = kIdleRelayPort;
        RelayStandIn relay(relayConfig);
        relay.start();
        char byte;
        // Blocks until the last write end is closed, which also happens when the parent exits
        // early, so the peers do not stay behind.
        while (::read(fds[0], &byte, 1) > 0) {
        }
        for (auto& unit : units)
            unit->stop();
        relay.stop();
        // Leaves without running exit handlers or static destructors, or flushing stdio buffers,
        // that the child copied from the parent.
        std::_Exit(0);
    }
    ::close(fds[0]);
    keepAlive = fds[1];
    return child;
}

}  // namespace

int main()
{
    // The app's own logging level: its command path logs as it does for the user.
    Log::setLevel(Log::Level::Info);
    // Forked before any thread of this process exists.
    int idlePipe = -1;
    const pid_t idlePeers = startIdlePeers(idlePipe);

    PumpedMainQueue queue;
    MainQueue::install(&queue);
    ManagerBenchRig rig([&](const std::function<bool()>& done) { return queue.pumpUntil(done, kWait); });
    if (!rig.start(kPort, 0) || !rig.logIn())
        return 1;

    RelayStandIn relay;
    std::vector<std::unique_ptr<UnitStandIn>> sims;
    for (int i = 0; i < kUnits; ++i) {
        UnitStandIn::Config config;
        config.address = address(i);
        config.unitPort = kPort;
        config.discoveryPort = 0;
        config.mac = mac(i);
        sims.push_back(std::make_unique<UnitStandIn>(config));
        if (!sims.back()->start()) {
            std::fprintf(stderr, "unit stand-in %s did not start (run inside a network namespace)\n", address(i).c_str());
            return 1;
        }
    }
    if (!relay.start())
        return 1;
    for (int i = 0; i < kUnits; ++i)
        relay.addUnit(mac(i), address(i), kPort);
    AppState::shared().setBusinessHost("127.0.0.1:" + std::to_string(relay.port()));
    auto manager = std::make_unique<AirconMng>();
    // AppState is handed a plain pointer while the unique_ptr here keeps ownership, hence the
    // reset to nullptr before the manager is destroyed at the end.
    AppState::shared().setAirconMng(manager.get());
    auto link = TransmitDevice::getTransmitDevice();
    link->HeartCheckStart();
    link->ReceiveReportMsg();

    const int samples = kUnits * kSamplesPerUnit;
    // 16 units times 25 samples make 400 per path; the baseline takes 800 round trips.
    const Stats base = pingPong(samples * 2);
    std::printf("raw TCP ping-pong on loopback (93 bytes)      median %9.1f us   p99 %9.1f us\n", base.median,
                base.p99);

    Runner runner;
    ChangeClock changes;
    // Raised by 100000 on each call of measure, so the LAN reports use 1100000 to 1100399 and the
    // relay reports 1200000 to 1200399, and ChangeClock never finds a time from the earlier phase.
    uint32_t snBase = 1000000;
    auto measure = [&](const char* label, std::vector<std::shared_ptr<Aircon>>& units, bool rawFloor) {
        snBase += 100000;
        std::vector<double> toByte;
        std::vector<double> toChange;
        std::vector<double> rawToByte;
        // The floor: the same bytes written to the same stand-in on a plain socket of its own,
        // one message at a time with the same idle gaps, until the stand-in holds them.
        std::vector<int> rawLinks;
        if (rawFloor) {
            for (int i = 0; i < kUnits; ++i) {
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_port = htons(static_cast<uint16_t>(kPort));
                ::inet_pton(AF_INET, address(i).c_str(), &to.sin_addr);
                rawLinks.push_back(benchsockets::connectWithoutDelay(to));
            }
        }
        for (int s = 0; s < samples; ++s) {
            const int i = s % kUnits;
            auto& sim = *sims[static_cast<size_t>(i)];
            // Messages are counted rather than matched: the one at index before is taken as the
            // command's first, so nothing else may still be on its way to this unit.
            const size_t before = sim.receivedMessages().size();
            // Runs from 17 to 29. A unit's turn comes every 16 samples, which moves the value by
            // 3, so unit 0 gets 17, 20, 23 and never the same temperature twice running.
            const int temp = 17 + s % 13;
            auto unit = units[static_cast<size_t>(i)];
            // Taken before the post, so the hand-over to the runner's thread is part of the
            // figure.
            const auto start = Clock::now();
            runner.post([unit, temp] {
                unit->setTemp(temp, unit->produceCommand("20e002", std::to_string(temp).c_str(), 0));
            });
            if (sim.waitForMessages(before + 1, kWait))
                toByte.push_back(micros(Clock::now() - start));
            // A caller on the relay pauses after issuing; the next sample starts after it.
            runner.drain();
            queue.pumpFor(2ms);
            if (rawFloor && sim.receivedMessages().size() > before) {
                const auto bytes = sim.receivedMessages()[before];
                // Counted afresh, because the setter may have led to more than one message by now;
                // with the old count the wait would be over before the raw bytes arrived.
                const size_t rawBefore = sim.receivedMessages().size();
                const auto rawStart = Clock::now();
                standin::writeFull(rawLinks[static_cast<size_t>(i)], bytes.data(), bytes.size());
                if (sim.waitForMessages(rawBefore + 1, kWait))
                    rawToByte.push_back(micros(Clock::now() - rawStart));
                queue.pumpFor(2ms);
            }
        }
        for (const int fd : rawLinks)
            ::close(fd);
        for (int s = 0; s < samples; ++s) {
            const int i = s % kUnits;
            auto& sim = *sims[static_cast<size_t>(i)];
            auto data = sim.statusData();
            data[23] = static_cast<uint8_t>(1 + s % 13);  // a new set temperature each time
            sim.setStatusData(data);
            // The serial ties the notification to this report, so a late one from an earlier
            // sample cannot be mistaken for it.
            const uint32_t sn = snBase + static_cast<uint32_t>(s);
            const auto start = Clock::now();
            bool sent = false;
            // The unit's current route decides who sends: its own link when it is local, otherwise
            // the relay, which needs the MAC and the finished status frame.
            if (units[static_cast<size_t>(i)]->isLocalMachine()) {
                sent = sim.sendStatusReport(sn);
            } else {
                sent = relay.sendReport(mac(i), sn, UnitStandIn::statusFrameOf(data));
            }
            // Without this, a report that never left would cost the full kWait before being
            // dropped.
            if (!sent)
                continue;
            if (const auto at = changes.wait(sn, queue))
                toChange.push_back(micros(*at - start));
        }
        char what[96];
        std::snprintf(what, sizeof what, "%s: setter -> first message on the unit", label);
        print(what, stats(toByte), base);
        if (rawFloor) {
            // A closer floor than the ping-pong: same bytes, same receiver, same direction and the
            // same pauses.
            const Stats app = stats(toByte);
            const Stats raw = stats(rawToByte);
            std::printf("%-44s median %9.1f us   p99 %9.1f us   setter/raw: median %5.2f x  p99 %5.2f x\n",
                        "LAN: raw write of the same bytes -> unit", raw.median, raw.p99, app.median / raw.median,
                        app.p99 / raw.p99);
        }
        std::snprintf(what, sizeof what, "%s: report -> AirconStsChanged", label);
        print(what, stats(toChange), base);
        std::printf("  (%zu and %zu of %d samples)\n", toByte.size(), toChange.size(), samples);
    };

    // LAN: every unit on its own TCP link.
    {
        std::vector<std::shared_ptr<Aircon>> units;
        for (int i = 0; i < kUnits; ++i) {
            auto dev = std::make_shared<_dev_st>();
            dev->lan = 1;
            unitproto::setTextField(dev->mac, mac(i));
            unitproto::setTextField(dev->ip, address(i));
            unitproto::setTextField(dev->type_id, "0000000000000000C040000000041410");
            auto unit = Aircon::initWithDevInfo(dev);
            manager->addAircon2GroupArr(unit, std::string("G1"), "Bench");
            unit->Login();
            units.push_back(unit);
        }
        manager->SwitchAirconGroupTo(0);
        // Start-up traffic has to be over first, or one of its messages could be counted as a
        // sample's first. The result is not checked; after kWait the measurement goes ahead.
        queue.pumpUntil([&] { return std::all_of(units.begin(), units.end(), [](auto& u) { return u->didSync(); }); },
                        kWait);
        measure("LAN", units, true);
        for (auto& unit : units) {
            unit->setStopReport(true);
            unit->stopReceiveMsg();
        }
    }
    manager->clearData();
    queue.pumpFor(50ms);

    // Relay: every unit through the relay stand-in, which routes to the same simulated units.
    {
        // The link is fetched again after clearData rather than relying on the pointer from the
        // LAN phase, and the wait below holds back the first command until it is connected.
        link = TransmitDevice::getTransmitDevice();
        link->HeartCheckStart();
        link->ReceiveReportMsg();
        queue.pumpUntil([&] { return link->getConnection() > 0; }, kWait);
        std::vector<std::shared_ptr<Aircon>> units;
        // Built from a Device record with a MAC but no address, and without Login(), unlike the
        // LAN units.
        for (int i = 0; i < kUnits; ++i) {
            Device device;
            device.setMac(mac(i));
            device.setName("Bench unit");
            device.setType("0000000000000000C040000000041410");
            device.setIsOnline(true);
            auto unit = Aircon::initWithDeviceInfo(device);
            unit->setIsOnlineOnServer(true);
            manager->addAircon2GroupArr(unit, std::string("G1"), "Bench");
            units.push_back(unit);
        }
        manager->SwitchAirconGroupTo(0);
        measure("relay", units, false);
    }
    manager->clearData();
    queue.pumpFor(50ms);
    // Stopped before the idle phase, since their threads and CPU time would otherwise count
    // towards this process.
    for (auto& sim : sims)
        sim->stop();
    relay.stop();

    // Idle: 16 units connected on the LAN and the relay link up, nothing asked of them.
    if (idlePeers > 0) {
        Settings::shared().set("unit", "port", std::to_string(kIdlePort));
        // The relay's port is a fixed constant here because the relay object lives in the child,
        // where its port() cannot be asked from this process.
        AppState::shared().setBusinessHost("127.0.0.1:" + std::to_string(kIdleRelayPort));
        link = TransmitDevice::getTransmitDevice();
        link->HeartCheckStart();
        link->ReceiveReportMsg();
        std::vector<std::shared_ptr<Aircon>> units;
        for (int i = 0; i < kUnits; ++i) {
            auto dev = std::make_shared<_dev_st>();
            dev->lan = 1;
            unitproto::setTextField(dev->mac, mac(i, 'c'));
            unitproto::setTextField(dev->ip, address(i, 1));
            auto unit = Aircon::initWithDevInfo(dev);
            manager->addAircon2GroupArr(unit, std::string("G1"), "Bench");
            unit->Login();
            units.push_back(unit);
        }
        manager->SwitchAirconGroupTo(0);
        queue.pumpUntil([&] { return std::all_of(units.begin(), units.end(), [](auto& u) { return u->didSync(); }); },
                        kWait);
        // Printed with the result, so an idle figure taken with fewer than 16 live links can be
        // recognised.
        const int connected = static_cast<int>(
            std::count_if(units.begin(), units.end(), [](auto& u) { return u->isLocalMachine() && u->linkFd() > 0; }));
        // Sampled only after the units have synced, which keeps the cost of connecting out of the
        // difference.
        const auto before = sampleProcess();
        const auto start = Clock::now();
        queue.pumpFor(kIdle);
        const auto after = sampleProcess();
        // The measured time is the divisor, not the nominal 60 s: 0.6 s of CPU over 60 s prints as
        // 1.000 % of one core.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("idle %.0f s with %d connected units: CPU %.3f s (%.3f %% of one core), %d threads, RSS %ld KiB\n",
                    seconds, connected, after.cpuSeconds - before.cpuSeconds,
                    100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds, after.threads, after.rssKiB);
        manager->clearData();
        queue.pumpFor(50ms);
        // The units are let go while their peers still run. Closing the pipe then ends the child's
        // read, and it must come before waitpid, which would otherwise wait for a child that never
        // exits.
        units.clear();
        ::close(idlePipe);
        ::waitpid(idlePeers, nullptr, 0);
    }

    // Users go before what they use: the shared pointer to the manager, the manager, the relay
    // connection, then the global queue. The last pump runs what these left on the main queue,
    // which is uninstalled before the local object behind it is destroyed.
    AppState::shared().setAirconMng(nullptr);
    manager.reset();
    TransmitDevice::CloseTransmitConnection();
    GlobalQueue::shutdown();
    queue.pumpFor(50ms);
    rig.cloud.stop();
    MainQueue::install(nullptr);
    return 0;
}
