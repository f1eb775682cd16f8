// The unit screens' web calls as the user meets them, after a login with 16 bound units (run
// inside a network namespace): a rename, a group move and an unbinding, each waiting on a cloud
// stand-in that answers after 2 seconds, while a 5 ms timer on the main thread records the
// longest gap between its ticks; beside it, the longest gap of the same timer on the idle
// event loop in the same run; first, the group editor's row rebuild (rows and table reload)
// for the 16 units, beside a bare copy of the manager's groups.
#include "BenchStats.h"
#include "ManagerBenchRig.h"
#include "ScreenBenchApp.h"

#include "AirAddGroupViewController.h"
#include "AirConditionerEditorViewController.h"
#include "AirConditionerRenameViewController.h"
#include "AttempMatchViewController.h"

#include "CloudStandin.h"
#include "UnitStandIn.h"

#include "kit/TableView.h"
#include "kit/Window.h"
#include "shell/WaitOverlay.h"
#include "shell/XUIAlertView.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "util/AppState.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kUnits = 16;
constexpr int kUnitPort = 56870;
constexpr int kDiscoveryPort = 57120;
constexpr int kTickMs = 5;
constexpr int kIdleMs = 2000;
constexpr auto kAnswerDelay = std::chrono::seconds(2);
// An odd count, so the median of the timings is one measured run (the 11th of 21 in order) and not
// a mean of two.
constexpr int kRebuildRuns = 21;
// Limit for each single wait, not for the whole run. It must stay well above kAnswerDelay, or a
// measured operation would be cut off before its answer came.
constexpr int kWaitMs = 60000;
constexpr const char* kUser = ManagerBenchRig::kUser;

std::string mac(int i) { return std::string("A0B1C2D3E5") + (i < 10 ? "0" : "") + std::to_string(i); }

// The longest gap between two ticks of a 5 ms timer on the main thread while done() is false.
double longestGapWhile(const std::function<bool()>& running)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    // With last starting at 0, the time up to the first tick counts as a gap too.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(kTickMs);
    ScreenBenchApp::pumpUntil([&] { return !running(); }, kWaitMs);
    // Counts the stretch after the last tick. If the thread blocks from 10 ms to 2010 ms and
    // running() is already false when it comes back, no further tick need fire, and only this line
    // sees the 2000 ms.
    longest = std::max(longest, clock.elapsed() - last);
    return double(longest);
}

// Every request to the path answers only after the delay.
void slowDown(cloudstandin::CloudStandin& cloud, const char* path)
{
    // The registered handler is fetched before addOperation replaces it and is captured by value,
    // since the local is gone when requests arrive. The sleep comes first, so whatever the handler
    // changes in the cloud's state also happens only after the delay.
    auto handler = cloud.operation(path);
    cloud.addOperation(path, [handler](const cloudstandin::RecordedRequest& request) {
        std::this_thread::sleep_for(kAnswerDelay);
        return handler(request);
    });
}

}  // namespace

// Returns 1 as soon as a setup step or a checked operation fails, and 0 after all figures are
// printed.
int main(int argc, char** argv)
{
    ScreenBenchApp app(argc, argv);
    ManagerBenchRig rig([](const std::function<bool()>& done) { return ScreenBenchApp::pumpUntil(done, kWaitMs); });
    if (!rig.start(kUnitPort, kDiscoveryPort))
        return 1;
    rig.bindUnits(kUnits, mac);
    std::vector<std::unique_ptr<UnitStandIn>> sims;
    for (int i = 0; i < kUnits; ++i) {
        UnitStandIn::Config config;
        config.address = "127.0.2." + std::to_string(2 + i);
        config.unitPort = kUnitPort;
        config.discoveryPort = kDiscoveryPort;
        config.mac = mac(i);
        sims.push_back(std::make_unique<UnitStandIn>(config));
        if (!sims.back()->start()) {
            std::fprintf(stderr, "unit stand-in did not start (run inside a network namespace)\n");
            return 1;
        }
    }
    auto manager = ManagerBenchRig::installManager();
    if (!rig.logIn())
        return 1;
    if (rig.startUp(*manager) < 0 || manager->airconArr().size() != 2) {
        std::fprintf(stderr, "the manager did not start with the units\n");
        return 1;
    }

    Window* window = Window::mainWindow();
    window->setFixedSize(320, 568);
    window->show();
    WaitOverlay overlay;
    // The baseline is taken with the window already shown but before any screen is added. The
    // start time is fixed when the lambda is created.
    const double idle = longestGapWhile([started = Clock::now()] { return Clock::now() - started < std::chrono::milliseconds(kIdleMs); });

    auto* editor = new AttempMatchViewController(&overlay);
    window->addSubview(editor->view());
    std::vector<double> rebuilds;
    std::vector<double> copies;
    std::size_t copied = 0;
    for (int run = 0; run < kRebuildRuns; ++run) {
        auto start = Clock::now();
        editor->CopyDataFromMng();
        editor->tableView()->reloadData();
        rebuilds.push_back(benchstats::microsSince(start));
        // Handles events left over from the rebuild outside both timings, so they do not count
        // towards the copy.
        QCoreApplication::processEvents();
        start = Clock::now();
        // The sizes are summed and printed later, which gives the loop a result that is used. With
        // 16 units in the groups, 21 runs add up to 336.
        for (const auto& group : manager->airconArr())
            copied += group.size();
        copies.push_back(benchstats::microsSince(start));
    }
    const double rebuild = benchstats::median(rebuilds);
    const double copy = benchstats::median(copies);
    std::printf("group editor row rebuild, %d rows (rows and table reload): %9.1f us  ratio to a bare copy of the groups %8.1f\n",
                editor->tableView()->numberOfRowsInSection(0), rebuild, rebuild / copy);
    std::printf("bare copy of the manager's groups:                          %9.1f us (%zu units read)\n", copy, copied);

    // Slowed only now, so the login and the manager's start above are not held up by the delay.
    for (const char* path : {"airconditioner/update_macname", "device/change_class", "device/dev_unbind"})
        slowDown(rig.cloud, path);
    // All three operations act on this one unit, and the unbinding comes last because it takes the
    // unit off the account.
    const auto first = manager->airconArr().front().front();
    const std::string firstMac = first->WiFiMac();

    auto* rename = new AirConditionerRenameViewController(&overlay);
    rename->setAirConditioner(first);
    window->addSubview(rename->view());
    rename->textField()->setText("Renamed");
    rename->saveButtonAction();
    const double renameGap = longestGapWhile([&] { return first->nickname() != "Renamed"; });

    auto* choice = new AirAddGroupViewController(&overlay);
    choice->setAir(first);
    window->addSubview(choice->view());
    const std::string target = choice->groupList().back().toStdString();
    // The row index is the last entry of groupList(), the same one target was read from; with
    // three groups that is row 2.
    choice->didSelectRowAtIndexPath(choice->tableView(), {0, int(choice->groupList().size()) - 1});
    const double moveGap = longestGapWhile([&] { return first->GroupName().value_or("") != target; });

    auto* page = new AirConditionerEditorViewController(&overlay);
    page->setAirConditioner(first);
    window->addSubview(page->view());
    page->deleteButtonPressed();
    // The alert exists only once deleteButtonPressed() has asked for confirmation, so it has to be
    // fetched after that call.
    XUIAlertView* confirm = XUIAlertView::getAlertOnshow();
    if (!confirm) {
        std::fprintf(stderr, "no confirmation\n");
        return 1;
    }
    confirm->dismissWithClickedButtonIndex(1, false);
    // This wait ends when the cloud's list for the user no longer holds 16 units, which can be
    // before the page has handled the answer.
    const double unbindGap = longestGapWhile([&] { return rig.devices.unitsOf(kUser).size() == std::size_t(kUnits); });
    // longestGapWhile gives a number even when its wait runs out, so the end state is checked
    // before the figures are printed: the new name is set and 15 units remain.
    if (first->nickname() != "Renamed" || rig.devices.unitsOf(kUser).size() != std::size_t(kUnits - 1)) {
        std::fprintf(stderr, "an operation did not complete\n");
        return 1;
    }
    // Let the unbinding's answer reach the page.
    ScreenBenchApp::pumpUntil([&] { return overlay.isHiddenIndicator(page->view()); }, kWaitMs);

    std::printf("longest main-thread gap of a %d ms timer while the cloud answers after 2 s:\n", kTickMs);
    std::printf("  idle event loop:  %7.1f ms\n", idle);
    // A ratio near 1 means the main thread kept ticking during the call. With an idle gap of 8 ms,
    // a thread held for the full 2 s would show about 250.
    std::printf("  rename:           %7.1f ms  ratio to idle %6.2f\n", renameGap, renameGap / idle);
    std::printf("  group move:       %7.1f ms  ratio to idle %6.2f\n", moveGap, moveGap / idle);
    std::printf("  unbind:           %7.1f ms  ratio to idle %6.2f\n", unbindGap, unbindGap / idle);

    delete editor;
    delete page;
    delete choice;
    delete rename;
    manager->clearData();
    AppState::shared().setAirconMng(nullptr);
    manager.reset();
    for (auto& sim : sims)
        sim->stop();
    return 0;
}
