// The extra-functions screen and the running-curves list where the user waits or where they
// could leak:
//  - a function switch flipped → the first bytes of the command on the unit's socket (a unit
//    stand-in on loopback), median and p99, beside a raw loopback TCP round trip of the same
//    run; every flip waits, with a bound, for the unit's answer to end the screen's wait;
//  - the threads and the resident memory before and after 200 open/close cycles of each screen.
// Run inside a network namespace (unshare -rn, loopback up); BENCH_TRACE=1 prints each step.
#include "BenchSockets.h"
#include "BenchStats.h"
#include "GroupCommandRig.h"
#include "ScreenBenchApp.h"

#include "attemperation/functions/RunSleepCurveViewController.h"
#include "attemperation/functions/airFuctionAdjustViewController.h"

#include "kit/AlertView.h"
#include "kit/NavigationController.h"
#include "kit/QtMainQueue.h"
#include "kit/Window.h"
#include "shell/VxSwitchOnOff.h"
#include "util/GlobalQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using benchstats::micros;
using benchstats::stats;

constexpr int kFlips = 200;
constexpr int kRoundTrips = 200;
constexpr int kCycles = 200;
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

// Microseconds of one-byte TCP round trips on loopback.
std::vector<double> loopbackRoundTrips()
{
    sockaddr_in address{};
    const int listener = benchsockets::listenOnLoopback(address);
    const int client = benchsockets::connectWithoutDelay(address);
    const int server = ::accept(listener, nullptr, nullptr);
    std::vector<double> times;
    char byte = 'x';
    for (int i = 0; i < kRoundTrips; ++i) {
        const auto start = Clock::now();
        if (::write(client, &byte, 1) != 1 || ::read(server, &byte, 1) != 1 || ::write(server, &byte, 1) != 1
            || ::read(client, &byte, 1) != 1)
            break;
        times.push_back(micros(Clock::now() - start));
    }
    ::close(server);
    ::close(client);
    ::close(listener);
    return times;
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
    const auto raw = stats(loopbackRoundTrips());
    if (getenv("BENCH_TRACE"))
        std::fprintf(stderr, "round trips done\n");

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
    // The first command message (10004) the unit received from index `from` on.
    const auto commandArrivedFrom = [&unit](std::size_t from) {
        const auto messages = unit.receivedMessages();
        for (std::size_t i = from; i < messages.size(); ++i)
            if (messages[i].size() > 80 && messages[i][0] == 0 && messages[i][1] == 0 && messages[i][2] == 0x27
                && messages[i][3] == 0x14)
                return true;
        return false;
    };
    bool on = false;
    for (int i = 0; i < kFlips; ++i) {
        on = !on;
        functionSwitch.defaultStatusWithOn(on);
        const std::size_t before = unit.receivedMessages().size();
        const auto start = Clock::now();
        screen->onFunctionSwitch(&functionSwitch);
        // The first bytes on the unit's socket: the stand-in's own wait, bounded.
        std::size_t seen = before;
        bool arrived = false;
        while (!arrived && unit.waitForMessages(seen + 1, kBound)) {
            arrived = commandArrivedFrom(seen);
            seen = unit.receivedMessages().size();
        }
        flips.push_back(micros(Clock::now() - start));
        if (getenv("BENCH_TRACE"))
            std::fprintf(stderr, "flip %d arrived %d after %.0f us\n", i, arrived, flips.back());
        // The unit's answer ends the screen's wait before the next flip.
        if (!arrived || !pumpUntil([&] { return !screen->isWaitingForFunction(); }))
            ++unanswered;
        dismissAlerts();
    }
    const auto flip = stats(flips);
    std::printf("function switch flip -> first bytes on the unit's socket: median %.0f us, p99 %.0f us "
                "(raw loopback round trip median %.0f us, p99 %.0f us; ratio %.1f, %.1f); %d of %d flips unanswered\n",
                flip.median, flip.p99, raw.median, raw.p99, raw.median > 0 ? flip.median / raw.median : 0,
                raw.p99 > 0 ? flip.p99 / raw.p99 : 0, unanswered, kFlips);
    navigation.popViewController(false);
    delete screen;

    const auto cycle = [&](const char* name, const std::function<ViewController*()>& make) {
        GlobalQueue::shutdown();
        QCoreApplication::processEvents();
        const int threadsBefore = threadCount();
        const long rssBefore = residentKiB();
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
        std::printf("%s: 200 open/close cycles: threads %d -> %d, resident memory %ld KiB -> %ld KiB (ratio %.2f)\n", name,
                    threadsBefore, threadCount(), rssBefore, residentKiB(),
                    rssBefore > 0 ? double(residentKiB()) / double(rssBefore) : 0);
    };
    cycle("extra-functions screen", [] { return new airFuctionAdjustViewController(nullptr, FunctionScreenMakers{}); });
    cycle("running-curves list", [] { return new RunSleepCurveViewController(nullptr); });
    MainQueue::install(nullptr);
    return unanswered == 0 ? 0 : 2;
}
