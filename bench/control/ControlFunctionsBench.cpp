// The extra-functions screen and the running-curves list where the user waits or where they
// could leak:
//  - a function switch flipped → the command on the unit's socket (a unit stand-in on
//    loopback), median and p99, alternating flip by flip, with idle gaps, with its floor: the
//    same bytes written raw on a loopback link of our own and read on a thread of its own; every
//    flip waits, with a bound, for the unit's answer to end the screen's wait;
//  - 50 curves with their run state loaded → the table drawn: the screen's load (the batch of
//    the curve list and the curves running on the group from the cloud stand-in, the lists
//    built, the table reloaded and drawn), median and p99, beside the floor of the same run: the
//    same two requests made blocking and their replies read, with no screen; each load after
//    an idle gap;
//  - the threads and the resident memory before and after 200 open/close cycles of each screen;
//    the app's own threads apart from the cloud stand-in's, which serve the connections the
//    app's web client keeps open for reuse (at most kIdleConnectionsKept idle ones).
// Run inside a network namespace (unshare -rn, loopback up); BENCH_TRACE=1 prints each step.
#include "BenchSockets.h"
#include "BenchStats.h"
#include "RawFanOut.h"
#include "GroupCommandRig.h"
#include "ScreenBenchApp.h"
#include "SleepLineOperations.h"
#include "StandinHttpServer.h"

#include "attemperation/functions/RunSleepCurveViewController.h"
#include "attemperation/functions/airFuctionAdjustViewController.h"

#include "kit/AlertView.h"
#include "kit/NavigationController.h"
#include "kit/QtMainQueue.h"
#include "kit/TableView.h"
#include "kit/Window.h"
#include "network/NetworkConstants.h"
#include "shell/VxSwitchOnOff.h"
#include "sleep/SleepCurve.h"
#include "sleep/SleepCurveManagerLink.h"
#include "util/AppState.h"
#include "util/GlobalQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using benchstats::micros;
using benchstats::stats;

constexpr int kFlips = 200;
constexpr int kCycles = 200;
constexpr int kCurves = 50;
constexpr int kSystemCurves = 10;
constexpr int kLoads = 41;
constexpr auto kIdleGap = std::chrono::milliseconds(30);
// A night of half-hour points, as the curve editor makes them.
constexpr const char* kNight =
    "22:00,26,22:30,26,23:00,27,23:30,27,00:00,26,00:30,25,01:00,25,01:30,25,02:00,26,02:30,26,03:00,26,"
    "03:30,27,04:00,27,04:30,27,05:00,26,05:30,26,06:00,25,06:30,25";
constexpr auto kBound = std::chrono::seconds(10);

bool pumpUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > std::chrono::duration_cast<std::chrono::milliseconds>(kBound).count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

int threadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

// The names of the process's threads, each with its count, for naming those that stay.
std::map<std::string, int> threadNames()
{
    std::map<std::string, int> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        ++names[name];
    }
    return names;
}

std::string threadsAdded(const std::map<std::string, int>& before, const std::map<std::string, int>& after)
{
    std::string added;
    for (const auto& [name, count] : after) {
        const auto it = before.find(name);
        const int more = count - (it == before.end() ? 0 : it->second);
        if (more > 0)
            added += (added.empty() ? "" : ", ") + name + " x" + std::to_string(more);
    }
    return added.empty() ? "none" : added;
}

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

void dismissAlerts()
{
    for (AlertView* alert : AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(-2, false);
}

// Runs the event loop for a while with nothing asked of it.
void idle(std::chrono::milliseconds gap)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < gap.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The user's curves on the service, system ones first, one of them running on the rig's unit.
void seedCurves(cloudstandin::SleepLineOperations& sleepLines, const std::string& unitMac)
{
    for (int i = 0; i < kCurves; ++i) {
        char id[8];
        char name[16];
        std::snprintf(id, sizeof id, "%c%03d", i < kSystemCurves ? 'S' : 'C', i);
        std::snprintf(name, sizeof name, "Night %02d", i);
        const cloudstandin::SleepLineOperations::Curve curve{id, name, "1,2,3,4,5", kNight};
        if (i < kSystemCurves)
            sleepLines.addSystemCurve(curve);
        else
            sleepLines.addCurve(GroupCommandRig::kAccount, curve);
    }
    sleepLines.setRunning(GroupCommandRig::kAccount, unitMac, "C020");
}

// The screen's whole load, from the request to the drawn table, against the same two replies
// fetched and read with nothing else: microseconds of each load, or false when one failed.
bool measureCurveLoads(NavigationController& navigation, std::vector<double>& loads, std::vector<double>& floors)
{
    auto* screen = new airFuctionAdjustViewController(nullptr, FunctionScreenMakers{});
    navigation.pushViewController(screen, false);
    TableView* table = screen->fucAdjustTable();
    bool ok = pumpUntil([&] { return screen->curvesLoaded(); }) && table
              && table->numberOfRowsInSection(1) == kCurves + 1 && screen->allReserveSleepIDAy().size() == 1;
    if (!ok)
        std::fprintf(stderr, "control_functions_bench: the first load listed %d rows\n",
                     table ? table->numberOfRowsInSection(1) : -1);
    AirconMng* manager = AppState::shared().pAirconMng();
    for (int i = 0; ok && i < kLoads; ++i) {
        idle(kIdleGap);
        auto start = Clock::now();
        screen->setInitSleepSwtich();
        ok = pumpUntil([&] { return screen->curvesLoaded(); });
        const QPixmap drawn = table->grab();
        loads.push_back(micros(Clock::now() - start));
        ok = ok && !drawn.isNull() && table->numberOfRowsInSection(1) == kCurves + 1;

        idle(kIdleGap);
        start = Clock::now();
        const auto curves = SleepCurve::getSleepCurvesList();
        const auto running = SleepCurve::getCurrentCurveWithDevice(SleepCurveManagerLink::addressedUnits(*manager), [](bool) {});
        floors.push_back(micros(Clock::now() - start));
        ok = ok && curves && int(curves->size()) == kCurves && running && running->size() == 1;
        if (getenv("BENCH_TRACE"))
            std::fprintf(stderr, "load %d: %.0f us, floor %.0f us\n", i, loads.back(), floors.back());
    }
    navigation.popViewController(false);
    dismissAlerts();
    delete screen;
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    ScreenBenchApp screenApp(argc, argv);
    GroupCommandRig::Config config;
    config.units = 1;
    GroupCommandRig rig(config);
    if (getenv("BENCH_TRACE"))
        std::fprintf(stderr, "starting the rig\n");
    if (!rig.start()) {
        std::fprintf(stderr, "control_functions_bench: the rig did not start (run inside unshare -rn)\n");
        return 1;
    }
    // The screens answer on the app's main queue, as in the app.
    QtMainQueue qtQueue;
    MainQueue::install(&qtQueue);

    if (getenv("BENCH_TRACE"))
        std::fprintf(stderr, "rig started\n");

    auto* root = new ViewController;
    auto* navigationOwner = new NavigationController(root);
    NavigationController& navigation = *navigationOwner;
    // On a window, as in the app: the screens appear and hear their units.
    Window window;
    window.setRootViewController(navigationOwner);
    window.makeKeyAndVisible();
    auto* screen = new airFuctionAdjustViewController(nullptr, FunctionScreenMakers{});
    navigation.pushViewController(screen, false);
    screen->view();
    VxSwitchOnOff functionSwitch(QRectF(0, 0, 80, 30));
    functionSwitch.setTag(0);
    std::vector<double> flips;
    int unanswered = 0;
    UnitStandIn& unit = rig.standIn(0);
    // The index of the first command message (10004) the unit received from index `from` on.
    const auto commandArrivedFrom = [&unit](std::size_t from) -> std::optional<std::size_t> {
        const auto messages = unit.receivedMessages();
        for (std::size_t i = from; i < messages.size(); ++i)
            if (messages[i].size() > 80 && messages[i][0] == 0 && messages[i][1] == 0 && messages[i][2] == 0x27
                && messages[i][3] == 0x14)
                return i;
        return std::nullopt;
    };
    std::vector<double> raws;
    std::unique_ptr<benchsockets::RawFanOut> floor;
    bool on = false;
    for (int i = 0; i < kFlips; ++i) {
        idle(kIdleGap);
        on = !on;
        functionSwitch.defaultStatusWithOn(on);
        const std::size_t before = unit.receivedMessages().size();
        const auto start = Clock::now();
        screen->onFunctionSwitch(&functionSwitch);
        // The command on the unit's socket: the stand-in's own wait, bounded, and the time the
        // stand-in read it.
        std::size_t seen = before;
        std::optional<std::size_t> arrived;
        while (!arrived && unit.waitForMessages(seen + 1, kBound)) {
            arrived = commandArrivedFrom(seen);
            seen = unit.receivedMessages().size();
        }
        flips.push_back(arrived ? micros(*unit.receivedAt(*arrived) - start) : micros(Clock::now() - start));
        if (arrived && !floor)
            floor = std::make_unique<benchsockets::RawFanOut>(1, unit.receivedMessages().at(*arrived).size());
        if (getenv("BENCH_TRACE"))
            std::fprintf(stderr, "flip %d arrived %d after %.0f us\n", i, arrived ? int(*arrived) : -1, flips.back());
        // The unit's answer ends the screen's wait before the next flip.
        if (!arrived || !pumpUntil([&] { return !screen->isWaitingForFunction(); }))
            ++unanswered;
        dismissAlerts();
        if (floor) {
            idle(kIdleGap);
            if (const double took = floor->writeOnEvery(); took >= 0)
                raws.push_back(took);
        }
    }
    const auto flip = stats(flips);
    const auto raw = stats(raws);
    std::printf("function switch flip -> the command on the unit's socket: median %.0f us, p99 %.0f us "
                "(raw write of the same bytes, alternating: median %.0f us, p99 %.0f us; ratio %.1f, %.1f); %d of %d flips unanswered\n",
                flip.median, flip.p99, raw.median, raw.p99, raw.median > 0 ? flip.median / raw.median : 0,
                raw.p99 > 0 ? flip.p99 / raw.p99 : 0, unanswered, kFlips);
    navigation.popViewController(false);
    delete screen;

    bool curvesOk = false;
    {
        cloudstandin::SleepLineOperations sleepLines(rig.cloud(), rig.accounts());
        seedCurves(sleepLines, unit.config().mac);
        std::vector<double> loads;
        std::vector<double> floors;
        curvesOk = measureCurveLoads(navigation, loads, floors);
        const auto load = stats(loads);
        const auto floor = stats(floors);
        std::printf("%d curves with their run state loaded -> table drawn: median %.0f us, p99 %.0f us "
                    "(floor: the same two replies fetched and read alone, median %.0f us, p99 %.0f us; ratio %.2f, %.2f)%s\n",
                    kCurves, load.median, load.p99, floor.median, floor.p99, floor.median > 0 ? load.median / floor.median : 0,
                    floor.p99 > 0 ? load.p99 / floor.p99 : 0, curvesOk ? "" : "; FAILED");
    }

    const auto cycle = [&](const char* name, const std::function<ViewController*()>& make) {
        GlobalQueue::shutdown();
        QCoreApplication::processEvents();
        const int threadsBefore = threadCount();
        const auto namesBefore = threadNames();
        const long rssBefore = residentKiB();
        const std::size_t keptBefore = rig.cloud().connectionsOpen();
        for (int i = 0; i < kCycles; ++i) {
            ViewController* opened = make();
            navigation.pushViewController(opened, false);
            QCoreApplication::processEvents();
            navigation.popViewController(false);
            dismissAlerts();
            delete opened;
            QCoreApplication::processEvents();
        }
        GlobalQueue::shutdown();
        QCoreApplication::processEvents();
        const int threadsAfter = threadCount();
        const std::string added = threadsAdded(namesBefore, threadNames());
        // Threads still ending their work (a reply being read, a unit's thread stopping) are
        // not left behind: the count is taken again once they have had their time.
        QElapsedTimer settling;
        settling.start();
        while (threadCount() > threadsBefore && settling.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The stand-in runs in this process: its connection threads are not the app's.
        const auto appThreads = [](int all, const std::map<std::string, int>& names) {
            const auto serving = names.find(cloudstandin::StandinHttpServer::kConnectionThreadName);
            return all - (serving == names.end() ? 0 : serving->second);
        };
        const int settled = threadCount();
        std::printf("%s: 200 open/close cycles: threads %d -> %d (%d after %lld ms), resident memory %ld KiB -> %ld KiB "
                    "(ratio %.2f)\n",
                    name, threadsBefore, threadsAfter, settled, static_cast<long long>(settling.elapsed()), rssBefore,
                    residentKiB(), rssBefore > 0 ? double(residentKiB()) / double(rssBefore) : 0);
        std::printf("  the app's own threads %d -> %d (ratio %.2f); the cloud connections its web client keeps open "
                    "for reuse %zu -> %zu (at most %ld idle)\n",
                    appThreads(threadsBefore, namesBefore), appThreads(settled, threadNames()),
                    double(appThreads(settled, threadNames())) / double(appThreads(threadsBefore, namesBefore)), keptBefore,
                    rig.cloud().connectionsOpen(), NetworkConstants::kIdleConnectionsKept);
        std::printf("  threads added right after the cycles: %s\n", added.c_str());
    };
    cycle("extra-functions screen", [] { return new airFuctionAdjustViewController(nullptr, FunctionScreenMakers{}); });
    cycle("running-curves list", [] { return new RunSleepCurveViewController(nullptr); });
    MainQueue::install(nullptr);
    return unanswered == 0 && curvesOk ? 0 : 2;
}
