// The control tab of the whole app, 16 units in one group, on the offscreen platform at the
// app's logging level, logged in through the real login screen against the cloud, relay and
// unit stand-ins on 127.0.5.N (run inside a network namespace):
//   1. a tap on the title's power button, through the window, until every unit's socket holds
//      the command (the time the last of the 16 read it), for the group of 16 and for the
//      focused unit alone (single control); the same until both the sockets hold it and the
//      paint the tap causes (the loop's turn after the lift) is done; with the main thread's
//      share of each tap: the press and the lift handled until each returns to the event loop,
//      and the turn of the loop after the lift (the overlay's paint) apart;
//   2. an unasked report on the focused unit's socket until the page shows the new state (and
//      the main thread's longest stall over them, as the page's clip changes with the power); a
//      temperature set through the command runner until the unit's socket holds it (and the
//      same setter called directly, which tells what the runner's thread adds);
// each one at a time with idle gaps, median and p99, alternating sample by sample with its
// floors: the same bytes written on loopback links of our own, each read on a thread of its
// own as a unit reads its link (the 16 command frames one after another until the last is
// read; the report once), written raw on the calling thread, by a thread woken on a condition
// variable for them, and by a thread already running on another processor (polling), which
// tell what a hand-over to another thread costs on this machine with and without a wake-up;
// then
//   3. a page turn: the swipe until the turned page is drawn (to the add page, and back to the
//      group with its status answer);
//   4. the page rebuild's main-thread time alone.
// Every wait is bounded; a missing answer names the step that failed.
#include "BenchSockets.h"
#include "BenchStats.h"
#include "RawFanOut.h"
#include "MainThreadHeartbeat.h"
#include "ControlScreenFixture.h"
#include "ControlPageFixture.h"
#include "RelayStandIn.h"
#include "ScreenBenchApp.h"
#include "StandInWire.h"
#include "TestEnvironment.h"

#include "basic/Aircon.h"
#include "basic/AirconCMDDelegate.h"
#include "basic/AirconCMDThreadFunction.h"
#include "kit/QtMainQueue.h"
#include "network/CurlLibrary.h"
#include "network/User.h"

#include <QEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using benchstats::microsSince;
using benchsockets::RawFanOut;

constexpr int kSamples = 30;
constexpr int kUnits = 16;
constexpr int kIdleGapMs = 20;
constexpr auto kStepBound = std::chrono::milliseconds(10000);
constexpr uint32_t kCommandMessage = 10004;
constexpr size_t kPowerByte = 17;

uint32_t be32(const std::vector<uint8_t>& m)
{
    return m.size() < 4 ? 0 : uint32_t(m[0]) << 24 | uint32_t(m[1]) << 16 | uint32_t(m[2]) << 8 | m[3];
}

void printRatio(const char* what, const std::vector<double>& app, const std::vector<double>& floor,
                const char* floorName = "raw")
{
    const auto s = benchstats::stats(app);
    const auto base = benchstats::stats(floor);
    std::printf("%-46s median %9.1f us (%6.2f x %s)   p99 %9.1f us (%6.2f x %s)\n", what, s.median,
                s.median / base.median, floorName, s.p99, s.p99 / base.p99, floorName);
}

void printPlain(const char* what, const std::vector<double>& v)
{
    const auto s = benchstats::stats(v);
    std::printf("%-46s median %9.1f us                 p99 %9.1f us   (n=%zu)\n", what, s.median, s.p99, v.size());
}

// Notes the first paint inside one window after a condition holds (the page has turned), as
// it happens: the paint may come while the swipe's own events are still being delivered.
class FirstPaintAfter : public QObject {
public:
    explicit FirstPaintAfter(QWidget* root) : m_root(root) { qApp->installEventFilter(this); }
    ~FirstPaintAfter() override { qApp->removeEventFilter(this); }
    void arm(std::function<bool()> turned)
    {
        m_turned = std::move(turned);
        m_paintedAt.reset();
    }
    const std::optional<Clock::time_point>& paintedAt() const { return m_paintedAt; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_paintedAt && m_turned) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && (widget == m_root || m_root->isAncestorOf(widget)) && m_turned())
                m_paintedAt = Clock::now();
        }
        return false;
    }

private:
    QWidget* m_root;
    std::function<bool()> m_turned;
    std::optional<Clock::time_point> m_paintedAt;
};

class ControlScreenBench : public ControlScreenTest {
protected:
    std::vector<BoundUnit> home() const override
    {
        static std::vector<std::string> macs, addresses;
        if (macs.empty()) {
            for (int i = 0; i < kUnits; ++i) {
                char mac[16];
                std::snprintf(mac, sizeof mac, "B0C1D2E3F4%02X", i + 1);
                macs.push_back(mac);
                addresses.push_back("127.0.5." + std::to_string(2 + i));
            }
        }
        std::vector<BoundUnit> units;
        for (int i = 0; i < kUnits; ++i)
            units.push_back({macs[i].c_str(), addresses[i].c_str(), "GB", "Bench", "Bench unit"});
        return units;
    }

    // Prints the step that failed; true when it held.
    static bool step(const char* name, bool held)
    {
        if (!held) {
            std::printf("FAILED at: %s\n", name);
            ADD_FAILURE() << name;
        }
        return held;
    }
    static bool onUnitPage(attemperationMainViewController* screen)
    {
        return screen->currentViewType() == attemperationMainViewController::kPoweredOnView
               || screen->currentViewType() == attemperationMainViewController::kPoweredOffView;
    }
    static bool pump(const std::function<bool()>& done) { return ScreenBenchApp::pumpUntil(done, int(kStepBound.count())); }
    // Through the login screen to the control tab, until the focused unit's page shows with no
    // wait; none when a step failed.
    attemperationMainViewController* logInToUnitPage()
    {
        // A user's typing of the name and password gives the form the time to open the web
        // library ahead on a worker; the bench types at once, so it waits for that first.
        if (!step("the web library opened ahead", pump([] { return CurlLibrary::openingThread() != std::thread::id(); })))
            return nullptr;
        mainMenuViewController* menu = logInToMenu(kAccount, kPassword);
        auto* screen = menu ? qobject_cast<attemperationMainViewController*>(menu->selectedViewController()) : nullptr;
        if (!step("login to the control tab", screen != nullptr))
            return nullptr;
        if (!step("the focused unit's page after the login", pump([&] { return onUnitPage(screen) && screen->isIndicatorHidden(); })))
            return nullptr;
        return screen;
    }
    static void idle() { QTest::qWait(kIdleGapMs); }
    static size_t commandsIn(const UnitStandIn& unit, size_t from)
    {
        size_t n = 0;
        const auto all = unit.receivedMessages();
        for (size_t i = from; i < all.size(); ++i)
            n += be32(all[i]) == kCommandMessage ? 1 : 0;
        return n;
    }
};

TEST_F(ControlScreenBench, Run)
{
    // From the login's start to the focused unit's page shown: the menu appears on the way.
    launchControlApp();
    auto heartbeat = std::make_unique<MainThreadHeartbeat>();
    attemperationMainViewController* screen = logInToUnitPage();
    if (!screen)
        return;
    std::printf("login -> menu -> the focused unit's page: the main thread's longest stall %.1f ms (goal under 50 ms warm)\n",
                heartbeat->longestMs());
    heartbeat.reset();
    User::getLoginUser()->setControlSingel(false);
    const auto group = manager()->airconArr().at(size_t(manager()->currentGroupIndex()));
    if (!step("one group of 16 units", group.size() == size_t(kUnits)))
        return;
    for (auto& unit : unitStandIns)
        if (!step("every unit linked", unit->waitForConnections(1, kStepBound)))
            return;
    std::printf("control tab, %d units in one group, offscreen, the app's logging level; %d samples each, %d ms idle gaps\n",
                kUnits, kSamples, kIdleGapMs);

    // 1. Power taps until the last commanded unit's socket holds the command, then the answer
    //    ends the wait; each tap alternating with the raw write of the same frames.
    struct TapFigures {
        std::vector<double> toSocket, toFirstSocket, toSocketAndPaint, raw, woken, spinning, mainThread, paintAfter;
        // The command each target's socket held, for the floors' bytes.
        std::vector<std::vector<uint8_t>> commands;
    };
    size_t commandSize = 0;
    // One tap through the window; false when a step failed.
    const auto tapOnce = [&](const std::vector<UnitStandIn*>& targets, TapFigures& figures) {
        if (!step("power button reachable", overlayGone() && UserInput::waitUntilReachable(screen->powerButton(), kStepBound)))
            return false;
        idle();
        const int before = screen->currentViewType();
        std::vector<size_t> counts;
        for (const UnitStandIn* unit : targets)
            counts.push_back(unit->receivedMessages().size());
        const QPointF at = UserInput::centerOf(screen->powerButton());
        const auto pressed = Clock::now();
        UserInput::pressWithoutTurn(at);
        const auto pressHandled = Clock::now();
        // While the finger is down the loop turns (the pressed state is drawn).
        QCoreApplication::processEvents();
        const auto lifted = Clock::now();
        UserInput::releaseWithoutTurn(at);
        const auto liftHandled = Clock::now();
        // The turn after the lift, as in the app: the overlay is drawn meanwhile.
        QCoreApplication::processEvents();
        const auto painted = Clock::now();
        figures.paintAfter.push_back(benchstats::micros(painted - liftHandled));
        figures.mainThread.push_back(benchstats::micros((pressHandled - pressed) + (liftHandled - lifted)));
        // Then the main thread idles while the units get the command.
        Clock::time_point last{};
        Clock::time_point first = Clock::time_point::max();
        for (size_t u = 0; u < targets.size(); ++u) {
            if (!step("power command on every unit's socket", targets[u]->waitForMessages(counts[u] + 1, kStepBound)))
                return false;
            // The first new message must be the command (no other traffic in the gap).
            if (!step("the first new message is the command", commandsIn(*targets[u], counts[u]) >= 1
                                                                     && be32(targets[u]->receivedMessages().at(counts[u])) == kCommandMessage))
                return false;
            last = std::max(last, *targets[u]->receivedAt(counts[u]));
            first = std::min(first, *targets[u]->receivedAt(counts[u]));
        }
        figures.toSocket.push_back(benchstats::micros(last - lifted));
        figures.toFirstSocket.push_back(benchstats::micros(first - lifted));
        figures.toSocketAndPaint.push_back(benchstats::micros(std::max(last, painted) - lifted));
        commandSize = targets.front()->receivedMessages().at(counts.front()).size();
        figures.commands.clear();
        for (size_t u = 0; u < targets.size(); ++u)
            figures.commands.push_back(targets[u]->receivedMessages().at(counts[u]));
        return step("the answer refreshes the page and ends the wait",
                    pump([&] { return screen->currentViewType() != before && onUnitPage(screen) && screen->isIndicatorHidden(); }));
    };
    const auto tapRun = [&](const std::vector<UnitStandIn*>& targets, TapFigures& figures) {
        // The first tap tells the floors' bytes: the command each unit's socket held.
        if (!tapOnce(targets, figures))
            return false;
        RawFanOut floor(figures.commands);
        figures = {};
        for (int i = 0; i < kSamples; ++i) {
            if (!tapOnce(targets, figures))
                return false;
            idle();
            const double raw = floor.writeOnEvery();
            idle();
            const double woken = floor.handOverAndWriteOnEvery();
            idle();
            const double spinning = floor.spinningWriterWriteOnEvery();
            if (!step("floor writes of the frames", raw >= 0 && woken >= 0 && spinning >= 0))
                return false;
            figures.raw.push_back(raw);
            figures.woken.push_back(woken);
            figures.spinning.push_back(spinning);
        }
        return true;
    };
    std::vector<UnitStandIn*> all;
    for (auto& unit : unitStandIns)
        all.push_back(unit.get());
    TapFigures whole, single;
    if (!tapRun(all, whole))
        return;
    User::getLoginUser()->setControlSingel(true);
    UnitStandIn& focusedUnit = unitAt(manager()->getSelectedDevice()->WiFiMac().c_str());
    if (!tapRun({&focusedUnit}, single))
        return;
    User::getLoginUser()->setControlSingel(false);
    if (!step("wait overlay gone", overlayGone()))
        return;

    // 2. An unasked report of the focused unit with its power flipped until the page shows it,
    //    alternating with the raw write of the same bytes.
    UnitStandIn& focused = unitAt(manager()->getSelectedDevice()->WiFiMac().c_str());
    // A report is an 80-byte header and the status frame, as the stand-in sends it.
    const size_t reportSize = 80 + UnitStandIn::statusFrameOf(focused.statusData()).size();
    RawFanOut reportFloor(1, reportSize);
    std::vector<double> reportTimes, reportRaw;
    // The page's clip changes with the power: the main thread must not wait on the old one.
    auto reportHeartbeat = std::make_unique<MainThreadHeartbeat>();
    for (int i = 0; i < kSamples; ++i) {
        idle();
        const int before = screen->currentViewType();
        auto data = focused.statusData();
        data[kPowerByte] = uint8_t(data[kPowerByte] ^ 0x01);
        focused.setStatusData(data);
        const auto start = Clock::now();
        if (!step("report sent on the unit's socket", focused.sendStatusReport(0)))
            return;
        if (!step("the report refreshes the page", pump([&] { return screen->currentViewType() != before && onUnitPage(screen); })))
            return;
        reportTimes.push_back(microsSince(start));
        idle();
        const double raw = reportFloor.writeOnEvery();
        if (!step("raw write of the report", raw >= 0))
            return;
        reportRaw.push_back(raw);
    }
    const double reportStallMs = reportHeartbeat->longestMs();
    reportHeartbeat.reset();

    // 2b. A setter on the LAN through the screens' path: the temperature handed to the command
    //     runner on the main thread, as the temperature page hands it, until the focused unit's
    //     socket holds it; alternating with the raw write of the same bytes.
    User::getLoginUser()->setControlSingel(true);
    const auto answers = std::make_shared<AirconCMDDelegate>();
    std::vector<double> setterTimes, setterRaw, setterHandedOver, setterSpinning, setterDirect;
    std::unique_ptr<RawFanOut> setterFloor;
    for (int i = -1; i < kSamples; ++i) {
        idle();
        const size_t count = focused.receivedMessages().size();
        const auto start = Clock::now();
        AirconCMDThreadFunction::setWaitMessageNum(1);
        AirconCMDThreadFunction::sendAirConTempCMD(i % 2 == 0 ? 24 : 25, answers);
        if (!step("temperature command on the unit's socket", focused.waitForMessages(count + 1, kStepBound)
                                                                   && commandsIn(focused, count) >= 1))
            return;
        const double took = benchstats::micros(*focused.receivedAt(count) - start);
        // The unit's answer ends the runner's wait before the next command.
        if (!step("the runner's wait ends", pump([] { return !AirconCMDThreadFunction::isWaitCMDResponse(); })))
            return;
        AirconCMDThreadFunction::waitForCommandThreads();
        if (i < 0) {
            // The first command tells the floors' bytes.
            setterFloor = std::make_unique<RawFanOut>(std::vector<std::vector<uint8_t>>{focused.receivedMessages().at(count)});
            continue;
        }
        setterTimes.push_back(took);
        idle();
        const double raw = setterFloor->writeOnEvery();
        if (!step("raw write of the setter's bytes", raw >= 0))
            return;
        setterRaw.push_back(raw);
        // The same bytes written by a thread woken for them: the hand-over alone.
        idle();
        const double handedOver = setterFloor->handOverAndWriteOnEvery();
        if (!step("raw write of the setter's bytes by a thread woken for it", handedOver >= 0))
            return;
        setterHandedOver.push_back(handedOver);
        // The same bytes written by a thread already running on another processor.
        idle();
        const double spinning = setterFloor->spinningWriterWriteOnEvery();
        if (!step("raw write of the setter's bytes by a running thread", spinning >= 0))
            return;
        setterSpinning.push_back(spinning);
        // The same setter called directly on this thread: what the runner's thread adds.
        idle();
        const auto unit = manager()->getSelectedDevice();
        const int temp = i % 2 == 0 ? 25 : 24;
        const auto command = unit->produceCommand("20e002", std::to_string(temp).c_str(), 0);
        const size_t before = focused.receivedMessages().size();
        const auto direct = Clock::now();
        unit->setTemp(temp, command);
        if (!step("directly set temperature on the unit's socket", focused.waitForMessages(before + 1, kStepBound)))
            return;
        setterDirect.push_back(benchstats::micros(*focused.receivedAt(before) - direct));
    }
    User::getLoginUser()->setControlSingel(false);

    std::printf("floors, alternating with the app sample by sample: the app's own command bytes written on loopback\n"
                "links of our own, each read by a thread as a unit stand-in reads its link. Each leaves out the checks\n"
                "and the making of the command and its frames; raw: written on the calling thread (leaves out any\n"
                "hand-over); woken: by a thread woken on a condition variable (a hand-over with its wake-up); running:\n"
                "by a thread already running on another processor, polling (a hand-over without a wake-up)\n");
    printPlain("raw write of 16 command frames (last read)", whole.raw);
    printPlain("woken thread's write of 16 command frames", whole.woken);
    printPlain("running thread's write of 16 command frames", whole.spinning);
    printPlain("raw write of 1 command frame", single.raw);
    printPlain("woken thread's write of 1 command frame", single.woken);
    printPlain("running thread's write of 1 command frame", single.spinning);
    printPlain("raw write of the report", reportRaw);
    std::printf("%zu-byte command frames, %zu-byte report; the tap is timed from the finger's lift; the socket figures\n"
                "leave out the tap's paint, which runs on the main thread meanwhile (given apart below, and in the\n"
                "'and its paint' figures, which end when both the sockets hold the command and the paint is done)\n",
                commandSize, reportSize);
    printRatio("power tap -> last of 16 unit sockets", whole.toSocket, whole.raw);
    printRatio("  the same against a woken thread's write", whole.toSocket, whole.woken, "woken");
    printRatio("  the same against a running thread's write", whole.toSocket, whole.spinning, "running");
    printPlain("power tap -> first of 16 unit sockets", whole.toFirstSocket);
    printRatio("power tap -> 16 sockets and its paint", whole.toSocketAndPaint, whole.raw);
    printRatio("power tap -> the unit's socket (single)", single.toSocket, single.raw);
    printRatio("  the same against a woken thread's write", single.toSocket, single.woken, "woken");
    printRatio("  the same against a running thread's write", single.toSocket, single.spinning, "running");
    printRatio("power tap -> unit's socket and paint (1)", single.toSocketAndPaint, single.raw);
    printRatio("unit report -> page shows the new state", reportTimes, reportRaw);
    std::printf("unit reports flipping the power (the clip changes): the main thread's longest stall %.1f ms (goal under 50 ms)\n",
                reportStallMs);
    printPlain("raw write of the setter's bytes", setterRaw);
    printRatio("the setter's bytes written by a woken thread", setterHandedOver, setterRaw);
    printRatio("the setter's bytes by a running thread", setterSpinning, setterRaw);
    printRatio("LAN setter via the runner -> unit's socket", setterTimes, setterRaw);
    printRatio("  the same against a woken thread's write", setterTimes, setterHandedOver, "woken");
    printRatio("  the same against a running thread's write", setterTimes, setterSpinning, "running");
    std::printf("goals for the setter: at most 2 x raw and at most 1.2 x woken\n");
    printRatio("LAN setter called directly -> unit's socket", setterDirect, setterRaw);
    printPlain("tap's main-thread time, 16 units (goal < 1 ms)", whole.mainThread);
    printPlain("tap's main-thread time, 1 unit (goal < 1 ms)", single.mainThread);
    printPlain("the loop's turn after the lift (paint), 16", whole.paintAfter);
    printPlain("the loop's turn after the lift (paint), 1", single.paintAfter);

    // 3. Page turns: to the add page (no unit traffic) and back to the group (its status answer).
    FirstPaintAfter painted(screen->view());
    std::vector<double> toAdd, toGroup;
    const int groupPage = screen->currentPageIndex();
    for (int i = 0; i < kSamples / 2; ++i) {
        for (const bool left : {true, false}) {
            if (!step("page reachable for a swipe", overlayGone() && UserInput::waitUntilReachable(screen->pageController()->parentWidget(), kStepBound)))
                return;
            idle();
            const int from = screen->currentPageIndex();
            const QPointF a = UserInput::pointIn(screen->view(), {270, 150});
            const QPointF b = UserInput::pointIn(screen->view(), {50, 160});
            painted.arm([&] { return screen->currentPageIndex() != from; });
            const auto start = Clock::now();
            left ? UserInput::drag(a, b) : UserInput::drag(b, a);
            const bool drawn = pump([&] { return painted.paintedAt().has_value(); });
            if (!step(left ? "swipe to the add page drawn" : "swipe back to the group drawn", drawn))
                return;
            (left ? toAdd : toGroup).push_back(benchstats::micros(*painted.paintedAt() - start));
        }
    }
    if (!step("back on the group's page", screen->currentPageIndex() == groupPage))
        return;
    printPlain("page turn: swipe -> add page drawn", toAdd);
    printPlain("page turn: swipe -> group page drawn", toGroup);

    // 4. The page rebuild on the main thread alone, and with its synchronous repaint.
    if (!step("quiet before the rebuild", overlayGone()))
        return;
    std::vector<double> rebuild, rebuildDrawn;
    for (int i = 0; i < kSamples; ++i) {
        idle();
        auto start = Clock::now();
        screen->reloadInfo();
        rebuild.push_back(microsSince(start));
        idle();
        start = Clock::now();
        screen->reloadInfo();
        screen->view()->repaint();
        rebuildDrawn.push_back(microsSince(start));
    }
    printPlain("page rebuild (reloadInfo), main thread", rebuild);
    printPlain("page rebuild and its repaint, main thread", rebuildDrawn);
}

// Resident memory of this process in MiB.
double residentMiB()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A unit that floods its link with valid reports: bursts of 20,000 written at once (about
// 2.3 MB), first moving only the set temperature, then also flipping the power with each report
// (the page and its clip switch with each refresh), then 200 reports a second for 30 s flipping
// the power. The figures are the main thread's longest stall and the growth of resident memory
// until the page shows the last report's state (goals for a burst: under 200 ms and under 50 MB),
// beside the longest stall of the same main thread over 5 s without reports.
TEST_F(ControlScreenBench, Flood)
{
    launchControlApp();
    attemperationMainViewController* screen = logInToUnitPage();
    if (!screen)
        return;
    const auto unit = manager()->getSelectedDevice();
    UnitStandIn& focused = unitAt(unit->WiFiMac().c_str());
    if (!step("the focused unit linked", focused.waitForConnections(1, kStepBound)))
        return;

    auto idleBeat = std::make_unique<MainThreadHeartbeat>();
    QTest::qWait(5000);
    std::printf("the main thread's longest stall over 5 s without reports: %.1f ms (the machine's floor)\n",
                idleBeat->longestMs());
    idleBeat.reset();

    // Reports that move the set temperature (and flip the power when asked); the last one turns
    // the unit off at 27 degrees, or on at 28.
    int round = 0;
    auto reportsOf = [&](int count, bool flipPower) {
        std::vector<std::vector<uint8_t>> reports;
        auto data = focused.statusData();
        const bool endOn = ++round % 2 == 0;
        for (int i = 0; i < count; ++i) {
            const bool last = i == count - 1;
            bool on = data[kPowerByte] & 0x01;
            if (last)
                on = endOn;
            else if (flipPower)
                on = i % 2 == 0;
            data[kPowerByte] = uint8_t(on ? data[kPowerByte] | 0x01 : data[kPowerByte] & ~0x01);
            controlpage::setTemperatureOf(data, last ? (endOn ? 28 : 27) : 20 + i % 5);
            reports.push_back(RelayStandIn::linkMessage(RelayStandIn::kReport, focused.config().mac, uint32_t(1000 + i),
                                                        UnitStandIn::statusFrameOf(data)));
        }
        return std::make_pair(reports, endOn);
    };
    const auto shows = [&](bool on) {
        return unit->getSTemp() == (on ? 28 : 27)
               && screen->currentViewType() == (on ? attemperationMainViewController::kPoweredOnView
                                                   : attemperationMainViewController::kPoweredOffView);
    };
    struct Figures {
        double stallMs = 0, growthMiB = 0, lastShownMs = 0;
        int tasks = 0;
        bool shown = false;
    };
    // Writes the reports on the unit's link, each batch at its due time, until the page shows
    // the last one's state.
    const auto flood = [&](const std::vector<std::vector<uint8_t>>& batches, std::chrono::milliseconds gap, bool endOn) {
        Figures figures;
        const double before = residentMiB();
        double peak = before;
        auto heartbeat = std::make_unique<MainThreadHeartbeat>();
        auto tasks = std::make_unique<QueuedCallCounter>();
        std::atomic<bool> written{false};
        const auto start = Clock::now();
        std::thread writer([&] {
            auto due = Clock::now();
            for (const auto& batch : batches) {
                std::this_thread::sleep_until(due);
                focused.sendRaw(batch);
                due += gap;
            }
            written = true;
        });
        figures.shown = ScreenBenchApp::pumpUntil([&] {
            peak = std::max(peak, residentMiB());
            return written.load() && shows(endOn);
        }, 600000);
        writer.join();
        figures.lastShownMs = benchstats::micros(Clock::now() - start) / 1000.0;
        figures.stallMs = heartbeat->longestMs();
        figures.tasks = tasks->count;
        figures.growthMiB = peak - before;
        return figures;
    };

    for (const bool flipPower : {false, true}) {
        const auto [reports, endOn] = reportsOf(20000, flipPower);
        std::vector<uint8_t> burst;
        for (const auto& report : reports)
            burst.insert(burst.end(), report.begin(), report.end());
        const Figures f = flood({burst}, std::chrono::milliseconds(0), endOn);
        if (!step("the burst's last state shown", f.shown))
            return;
        std::printf("burst of 20000 reports (%.1f MB)%s: the main thread's longest stall %.1f ms (goal under 200 ms), "
                    "resident memory growth %.1f MiB (goal under 50 MB); last state shown after %.0f ms, %d queued "
                    "calls run on the main thread meanwhile (the clip's included)\n",
                    double(burst.size()) / 1e6, flipPower ? ", each flipping the power" : "", f.stallMs, f.growthMiB,
                    f.lastShownMs, f.tasks);
    }
    const auto [steady, endOn] = reportsOf(6000, true);
    const Figures f = flood(steady, std::chrono::milliseconds(5), endOn);
    if (!step("the steady flood's last state shown", f.shown))
        return;
    std::printf("200 reports a second for 30 s, each flipping the power: the main thread's longest stall %.1f ms, "
                "resident memory growth %.1f MiB, %d queued calls run on the main thread\n",
                f.stallMs, f.growthMiB, f.tasks);
}

}  // namespace

int main(int argc, char** argv)
{
    ScreenBenchApp bench(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    TestEnvironment::setUp();
    int result = 0;
    {
        // The Qt event loop is the app's main queue, as in the app.
        QtMainQueue mainQueue;
        MainQueue::install(&mainQueue);
        result = RUN_ALL_TESTS();
        MainQueue::install(nullptr);
    }
    TestEnvironment::tearDown();
    return result;
}
