// Hostile outside pages against the real app: the app process started as a user starts it
// (offscreen, English), logged in automatically as a returning user with one unit on the LAN,
// with the probe loaded into it (StallProbe) that measures the main thread's longest stall and
// does what a user does to reach the pages: the settings tab, then the About row or the help
// row. The cloud stand-in serves each page in turn as the About page and as the newest help
// document (at a new address each time): the stand-in's own About page first, as the floor,
// then pages within the reader's caps that once held the layout. For each opening: the longest
// main-thread stall from the tap on the row until the page (or its notice) is shown, and the
// time to that. Each opening is made by a fresh app; prints every opening and, per page, the
// median and range over the runs. Goal: stalls under 200 ms.
// The stand-ins are in this process, on loopback: run inside a network namespace:
//   unshare -rn bash -c 'ip link set lo up; build/bench/app/app_pages_bench [runs]'
#include "AppProcess.h"
#include "HostileDocuments.h"
#include "LoggedInStandIns.h"
#include "StallProbeClient.h"
#include "UnitStandIn.h"

#include "DocumentOperations.h"
#include "PublicPages.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr const char* kAccount = "pagesuser";
constexpr const char* kPasswordForm = "Zmxvb2QtYmVuY2gtcGFzcw==";  // Base64 of "flood-bench-pass"
constexpr const char* kCity = "101010100";
constexpr int kUnitPort = 56872;
constexpr int kDiscoveryPort = 57093;
constexpr const char* kUnitMac = "c0c1d2e3f402";
constexpr const char* kUnitAddress = "127.0.3.3";
constexpr const char* kAboutPath = "/public/about_en.htm";
constexpr const char* kHelpLanguage = "enus";
constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr auto kShownBound = 180s;
constexpr auto kPoll = 20ms;
constexpr double kGoalMs = 200;

struct Page {
    std::string name;
    std::string html;  // empty: the stand-in's own page
};

struct Opening {
    bool shown = false;
    double stallMs = -1;
    double shownMs = -1;
    long long ink = 0;
};

// Has the probe tap the row (About or help) and waits until the page is shown or there is no
// way to it.
Opening openPage(const StallProbeClient& probe, char row)
{
    probe.send(row);
    Opening opening;
    const auto begun = Clock::now();
    while (Clock::now() - begun < kShownBound) {
        std::this_thread::sleep_for(kPoll);
        int state = -1;
        {
            std::istringstream in(probe.answer('w'));
            in >> state >> opening.shownMs >> opening.stallMs >> opening.ink;
        }
        if (state == 1) {
            opening.shown = true;
            return opening;
        }
        if (state == 2) {
            std::printf("no way to the row:\n%s", probe.answer('d').c_str());
            break;
        }
    }
    opening.stallMs = opening.shownMs = -1;
    return opening;
}

std::vector<Page> pagesToShow()
{
    std::vector<Page> pages{{"the stand-in's own page (floor)", ""}};
    for (const HostileDocuments::LayoutHostilePage& page : HostileDocuments::layoutHostilePages())
        pages.push_back({std::string(page.name) + (page.tooLargeToShow ? " (notice)" : ""), page.html});
    return pages;
}

// Stalls are judged against the goal; times to shown are only told.
void printSummary(const std::string& name, std::vector<double> values, int openings, bool judged)
{
    values.erase(std::remove(values.begin(), values.end(), -1.0), values.end());
    if (values.empty()) {
        std::printf("  %-52s not shown in %d openings\n", name.c_str(), openings);
        return;
    }
    std::sort(values.begin(), values.end());
    const double median = values[values.size() / 2];
    std::printf("  %-52s median %7.1f ms  range %7.1f .. %7.1f  (%zu/%d shown)  %s\n", name.c_str(), median, values.front(),
                values.back(), values.size(), openings, !judged ? "" : median < kGoalMs ? "under the goal" : "OVER THE GOAL");
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    LoggedInStandIns standIns(kCity);
    if (!standIns.start())
        return 1;
    auto& cloud = standIns.cloud;
    cloudstandin::PublicPages publicPages(cloud);
    cloudstandin::DocumentOperations documents(cloud);
    standIns.addAccount(kAccount, kPasswordForm);
    // One unit bound to the account, as for a user who uses the app (none would bring the
    // guide to adding one over the menu).
    UnitStandIn lanUnit(LoggedInStandIns::lanUnit(kUnitAddress, kUnitMac, kUnitPort, kDiscoveryPort));
    if (!standIns.startBoundUnit(lanUnit, kAccount, "Living room unit", kCity))
        return 1;

    const std::vector<Page> pages = pagesToShow();
    std::string ownAbout;
    {
        std::ifstream file(cloudstandin::PublicPages::defaultFolder() + "/about_en.htm", std::ios::binary);
        ownAbout.assign(std::istreambuf_iterator<char>(file), {});
    }
    const std::string settings = standIns.appSettings(kUnitPort, kDiscoveryPort);
    const auto root = fs::temp_directory_path() / ("air-pages-" + std::to_string(::getpid()));
    // [page][0 About, 1 help] -> stalls and times over the runs
    std::vector<std::vector<std::vector<Opening>>> results(pages.size(), std::vector<std::vector<Opening>>(2));
    int result = 0;
    int documentId = 1;
    for (int run = 0; run < runs; ++run) {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const Page& page = pages[i];
            for (int kind = 0; kind < 2; ++kind) {
                // A fresh app for each opening: each page meets an app that showed none before.
                const std::string name = "r" + std::to_string(run) + "p" + std::to_string(i) + "k" + std::to_string(kind);
                const auto home = appprocess::makeHome(root, name, settings, appprocess::returningUserSql(kAccount, kPasswordForm));
                const StallProbeClient probe{root / (name + "-requests"), root / (name + "-answers")};
                if (kind == 0) {
                    publicPages.setPage(kAboutPath, page.html.empty() ? ownAbout : page.html, kHtml);
                } else {
                    const std::string path =
                        "/public/air/help_run" + std::to_string(run) + "_page" + std::to_string(i) + ".htm";
                    publicPages.setPage(path, page.html.empty() ? ownAbout : page.html, kHtml);
                    documents.setNewest(kHelpLanguage, {std::to_string(++documentId), cloud.baseAddress() + path});
                }
                const pid_t app = probe.start({AIR_APP_PROGRAM}, home, {{"LC_ALL", "en_US.UTF-8"}});
                const Opening opening = openPage(probe, kind == 0 ? 'a' : 'h');
                appprocess::stop(app);
                results[i][kind].push_back(opening);
                std::printf("run %d: %-52s %-5s %s: stall %7.1f ms, shown after %7.1f ms, %lld ink pixels\n", run + 1,
                            page.name.c_str(), kind == 0 ? "About" : "help", opening.shown ? "shown" : "NOT SHOWN",
                            opening.stallMs, opening.shownMs, opening.ink);
                std::fflush(stdout);
                if (!opening.shown)
                    result = 1;
            }
        }
    }

    std::printf("over %d runs, the main thread's longest stall from the tap until the page or its notice is shown:\n", runs);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        for (int kind = 0; kind < 2; ++kind) {
            std::vector<double> stalls, times;
            for (const Opening& opening : results[i][kind]) {
                stalls.push_back(opening.stallMs);
                times.push_back(opening.shownMs);
            }
            printSummary((kind == 0 ? "About, " : "help, ") + pages[i].name, stalls, runs, true);
            printSummary("  time to shown", times, runs, false);
        }
    }
    std::printf("  goal: stalls under %.0f ms\n", kGoalMs);
    fs::remove_all(root);
    lanUnit.stop();
    standIns.relay.stop();
    cloud.stop();
    return result;
}
