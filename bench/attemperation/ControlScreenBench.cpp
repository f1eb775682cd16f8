// The control tab of the whole app, 16 units in one group, on the offscreen platform at the
// app's logging level, logged in through the real login screen against the cloud, relay and
// unit stand-ins on 127.0.5.N (run inside a network namespace):
//   1. a tap on the title's power button, through the window, until every unit's socket holds
//      the command (the time the last of the 16 got it);
//   2. an unasked report on the focused unit's socket until the page shows the new state;
// each one at a time with idle gaps, median and p99, beside a raw loopback TCP round trip of
// the same bytes measured in this run; then
//   3. a page turn: the swipe until the turned page is drawn (to the add page, and back to the
//      group with its status answer);
//   4. the page rebuild's main-thread time alone.
// Every wait is bounded; a missing answer names the step that failed.
#include "BenchSockets.h"
#include "BenchStats.h"
#include "MainThreadHeartbeat.h"
#include "ControlScreenFixture.h"
#include "ScreenBenchApp.h"
#include "StandInWire.h"
#include "TestEnvironment.h"

#include "basic/Aircon.h"
#include "kit/QtMainQueue.h"
#include "network/User.h"

#include <QEvent>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using benchstats::microsSince;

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

// Raw TCP round trips of one message of `size` bytes on loopback, one at a time with idle gaps.
benchstats::Stats rawRoundTrip(size_t size, int samples)
{
    sockaddr_in address{};
    const int listener = benchsockets::listenOnLoopback(address);
    std::thread echo([listener, size] {
        const int fd = ::accept(listener, nullptr, nullptr);
        std::vector<uint8_t> buffer(size);
        while (standin::readFull(fd, buffer.data(), size))
            standin::writeFull(fd, buffer.data(), size);
        ::close(fd);
    });
    const int client = benchsockets::connectWithoutDelay(address);
    std::vector<uint8_t> message(size, 0x5a);
    std::vector<double> times;
    for (int i = 0; i < samples; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdleGapMs));
        const auto start = Clock::now();
        standin::writeFull(client, message.data(), size);
        standin::readFull(client, message.data(), size);
        times.push_back(microsSince(start));
    }
    ::close(client);
    echo.join();
    ::close(listener);
    return benchstats::stats(times);
}

void printRatio(const char* what, const benchstats::Stats& s, const benchstats::Stats& base)
{
    std::printf("%-46s median %9.1f us (%7.2f x raw)   p99 %9.1f us (%7.2f x raw)\n", what, s.median, s.median / base.median,
                s.p99, s.p99 / base.p99);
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
    mainMenuViewController* menu = logInToMenu(kAccount, kPassword);
    auto* screen = menu ? qobject_cast<attemperationMainViewController*>(menu->selectedViewController()) : nullptr;
    if (!step("login to the control tab", screen != nullptr))
        return;
    if (!step("the focused unit's page after the login", pump([&] { return onUnitPage(screen) && screen->isIndicatorHidden(); })))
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

    // 1. Power tap until the last unit's socket holds the command, then the answer ends the wait.
    std::vector<double> tapTimes;
    size_t commandSize = 0;
    for (int i = 0; i < kSamples; ++i) {
        if (!step("power button reachable", overlayGone() && UserInput::waitUntilReachable(screen->powerButton(), kStepBound)))
            return;
        idle();
        const int before = screen->currentViewType();
        std::vector<size_t> counts;
        for (const auto& unit : unitStandIns)
            counts.push_back(unit->receivedMessages().size());
        const auto start = Clock::now();
        UserInput::tap(screen->powerButton());
        for (size_t u = 0; u < unitStandIns.size(); ++u)
            if (!step("power command on every unit's socket", unitStandIns[u]->waitForMessages(counts[u] + 1, kStepBound)))
                return;
        tapTimes.push_back(microsSince(start));
        // The first new message must be the command (no other traffic in the gap).
        if (!step("power command on every unit's socket",
                  pump([&] { return commandsIn(*unitStandIns.back(), counts.back()) >= 1; })))
            return;
        commandSize = unitStandIns.front()->receivedMessages().at(counts.front()).size();
        if (!step("the answer refreshes the page and ends the wait",
                  pump([&] { return screen->currentViewType() != before && onUnitPage(screen) && screen->isIndicatorHidden(); })))
            return;
    }
    if (!step("wait overlay gone", overlayGone()))
        return;

    // 2. An unasked report of the focused unit with its power flipped until the page shows it.
    UnitStandIn& focused = unitAt(manager()->getSelectedDevice()->WiFiMac().c_str());
    std::vector<double> reportTimes;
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
    }
    // A report is an 80-byte header and the status frame, as the stand-in sends it.
    const size_t reportSize = 80 + UnitStandIn::statusFrameOf(focused.statusData()).size();

    // The floors, in the same run.
    const auto rawCommand = rawRoundTrip(commandSize, kSamples);
    const auto rawReport = rawRoundTrip(reportSize, kSamples);
    std::printf("raw loopback TCP round trip, %3zu bytes          median %9.1f us   p99 %9.1f us\n", commandSize, rawCommand.median,
                rawCommand.p99);
    std::printf("raw loopback TCP round trip, %3zu bytes          median %9.1f us   p99 %9.1f us\n", reportSize, rawReport.median,
                rawReport.p99);
    printRatio("power tap -> last of 16 unit sockets", benchstats::stats(tapTimes), rawCommand);
    printRatio("unit report -> page shows the new state", benchstats::stats(reportTimes), rawReport);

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
