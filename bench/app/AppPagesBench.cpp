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
// With "visits" (app_pages_bench visits [count], 20 by default), one app visits the About page
// that many times in a row, the pages above in turn, going back after each: for each visit,
// whether the page (or its notice) showed, the main thread's longest stall from the tap on the
// row until the page was left, and the threads still busy a second after Back. Then the window
// is closed and whether the process ended is told, once at rest and once in a fresh app whose
// window is closed while its page is being read and laid out.
// The stand-ins are in this process, on loopback: run inside a network namespace:
//   unshare -rn bash -c 'ip link set lo up; build/bench/app/app_pages_bench [runs | visits [count]]'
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

#include <sys/wait.h>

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
constexpr int kVisits = 20;
// A benchmark may wait fixed times: what is left busy is looked at this long after Back.
constexpr auto kAfterBack = 1s;
constexpr auto kEndBound = 20s;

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

// Waits for the app to end by itself; the milliseconds it took and how it ended, or -1 when it
// did not within the bound (it is then killed).
std::pair<double, std::string> waitForEnd(pid_t app)
{
    const auto begun = Clock::now();
    while (Clock::now() - begun < kEndBound) {
        int status = 0;
        if (::waitpid(app, &status, WNOHANG) == app) {
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
            if (WIFEXITED(status))
                return {ms, "exited with " + std::to_string(WEXITSTATUS(status))};
            return {ms, "killed by signal " + std::to_string(WTERMSIG(status))};
        }
        std::this_thread::sleep_for(kPoll);
    }
    appprocess::stop(app);
    return {-1, "still running"};
}

struct Visit {
    Opening opening;
    bool left = false;
    double longestStallMs = -1;  // from the tap until the page was left
    std::string busy;            // threads busy a second after Back: count, names
};

// One app, the About page visited count times in a row, each of the pages in turn.
int visitInARow(LoggedInStandIns& standIns, cloudstandin::PublicPages& publicPages, int count)
{
    // The pages past the layout's bounds first, then those that once held the layout.
    std::vector<HostileDocuments::LayoutHostilePage> pages = HostileDocuments::pagesPastTheLayoutsBounds();
    for (const HostileDocuments::LayoutHostilePage& page : HostileDocuments::layoutHostilePages())
        if (std::none_of(pages.begin(), pages.end(), [&](const auto& known) { return std::string(known.name) == page.name; }))
            pages.push_back(page);
    const std::string settings = standIns.appSettings(kUnitPort, kDiscoveryPort);
    const auto root = fs::temp_directory_path() / ("air-visits-" + std::to_string(::getpid()));
    int result = 0;

    const auto home = appprocess::makeHome(root, "visits", settings, appprocess::returningUserSql(kAccount, kPasswordForm));
    const StallProbeClient probe{root / "visits-requests", root / "visits-answers"};
    pid_t app = probe.start({AIR_APP_PROGRAM}, home, {{"LC_ALL", "en_US.UTF-8"}});
    std::vector<Visit> visits;
    for (int i = 0; i < count; ++i) {
        const HostileDocuments::LayoutHostilePage& page = pages[std::size_t(i) % pages.size()];
        publicPages.setPage(kAboutPath, page.html, kHtml);
        Visit visit;
        visit.opening = openPage(probe, 'a');
        const std::string back = visit.opening.shown ? probe.answer('b') : std::string("0 not shown");
        visit.left = back.rfind('1', 0) == 0;
        if (!visit.left)
            std::printf("not left: %s", back.c_str());
        visit.longestStallMs = probe.longestStallMs();
        std::this_thread::sleep_for(kAfterBack);
        visit.busy = probe.answer('t');
        std::printf("visit %2d: %-52s %s%s: longest stall %7.1f ms (until shown %7.1f ms), shown after %7.1f ms, "
                    "%s, busy threads a second after Back: %s",
                    i + 1, page.name, visit.opening.shown ? "shown" : "NOT SHOWN", page.tooLargeToShow ? " (notice)" : "",
                    visit.longestStallMs, visit.opening.stallMs, visit.opening.shownMs, visit.left ? "left" : "NOT LEFT",
                    visit.busy.c_str());
        std::fflush(stdout);
        if (!visit.opening.shown || !visit.left)
            result = 1;
        visits.push_back(visit);
        if (!visit.opening.shown)
            break;
    }
    std::vector<double> stalls;
    int busyAfterBack = 0;
    for (const Visit& visit : visits) {
        stalls.push_back(visit.longestStallMs);
        busyAfterBack += std::atoi(visit.busy.c_str()) > 0;
    }
    const std::string pageThreads = probe.answer('p');
    probe.send('c');
    const auto [endMs, how] = waitForEnd(app);
    std::printf("over %zu visits in a row:\n", visits.size());
    printSummary("longest main-thread stall per visit", stalls, int(visits.size()), true);
    std::printf("  visits with a thread busy a second after Back: %d of %zu\n", busyAfterBack, visits.size());
    std::printf("  page work threads alive after the last visit: %s", pageThreads.c_str());
    std::printf("  the window closed at rest: %s after %.0f ms\n", how.c_str(), endMs);
    if (endMs < 0)
        result = 1;

    // A fresh app whose window is closed while its page is read and laid out (the page of the
    // longest work left).
    const HostileDocuments::LayoutHostilePage& heavy = *std::find_if(pages.begin(), pages.end(), [](const auto& page) {
        return std::string(page.name).find("19,990") != std::string::npos;
    });
    publicPages.setPage(kAboutPath, heavy.html, kHtml);
    const auto home2 = appprocess::makeHome(root, "closing", settings, appprocess::returningUserSql(kAccount, kPasswordForm));
    const StallProbeClient closing{root / "closing-requests", root / "closing-answers"};
    app = closing.start({AIR_APP_PROGRAM}, home2, {{"LC_ALL", "en_US.UTF-8"}});
    closing.send('a');
    // Until the row was tapped (the app starts and logs in first).
    const auto asked = Clock::now();
    while (Clock::now() - asked < kShownBound) {
        std::istringstream in(closing.answer('w'));
        int state = -1;
        double shownMs = -1;
        in >> state >> shownMs;
        if (state != 0 || closing.answer('p') != "0\n")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string atWork = closing.answer('p');
    closing.send('c');
    const auto [endMs2, how2] = waitForEnd(app);
    std::printf("  the window closed while \"%s\" was at work (page work threads %s): %s after %.0f ms\n", heavy.name,
                atWork.substr(0, atWork.find('\n')).c_str(), how2.c_str(), endMs2);
    if (endMs2 < 0)
        result = 1;
    std::printf("  goal: stalls under %.0f ms, no thread busy after Back, the process ends with the window\n", kGoalMs);
    fs::remove_all(root);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "visits") {
        const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : kVisits;
        LoggedInStandIns standIns(kCity);
        if (!standIns.start())
            return 1;
        cloudstandin::PublicPages publicPages(standIns.cloud);
        standIns.addAccount(kAccount, kPasswordForm);
        UnitStandIn lanUnit(LoggedInStandIns::lanUnit(kUnitAddress, kUnitMac, kUnitPort, kDiscoveryPort));
        if (!standIns.startBoundUnit(lanUnit, kAccount, "Living room unit", kCity))
            return 1;
        const int result = visitInARow(standIns, publicPages, count);
        lanUnit.stop();
        standIns.relay.stop();
        standIns.cloud.stop();
        return result;
    }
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
