// Hostile outside pages against the real app: the app process started as a user starts it
// (offscreen, English), logged in automatically as a returning user with one unit on the LAN,
// with the probe loaded into it (StallProbe) that measures the main thread's longest stall and
// does what a user does to reach the pages: the settings tab, then the About row or the help
// row. The cloud stand-in serves each page in turn as the About page and as the newest help
// document (at a new address each time): the stand-in's own About page first, as the floor,
// then pages within the reader's caps that once held the layout. For each opening: the longest
// main-thread stall from the tap on the row until the page (or its notice) is shown, and the
// time to that. Each opening is made by a fresh app; prints every opening and, per page, the
// median and range over the runs. Goal: stalls under 200 ms. With --floor-only only the
// stand-in's own page is opened; with --against APP every opening is made by this app and by
// the other in turn (the app before the page reader, built from an older tree), and the ratio of
// their times to shown told.
// With "visits" (app_pages_bench visits [count] [--pages DIR] [--quick]), one app visits the
// About page count times in a row (20 by default), the pages in turn, going back after each: the
// benchmark's own pages, or with --pages every file of the folder and its subfolders (each once
// when no count is given). For each visit one line: "visit N FILE shown=page|text|notice|none
// stall_ms=X busy_after_back=K", what the page's view showed, the main thread's longest stall
// from the tap on the row until the page was left, and the page-work threads and page reader
// processes at work a second after Back (the reader the app keeps started ahead waits idle). With --quick, Back comes 0.8 s after the tap,
// shown or not, and nothing is looked at after it. Then the most page-work threads at work and
// reader processes alive at once over the visits, the app's resident memory after the first visit
// and 30 s after the last, and "process ends with window: yes|no" twice: the window closed at
// rest, and in a fresh app whose window is closed while a page is at work.
// "app_pages_bench write-pages DIR" writes the benchmark's own pages into the folder.
// The stand-ins are in this process, on loopback: run inside a network namespace:
//   unshare -rn bash -c 'ip link set lo up; build/bench/app/app_pages_bench [runs [--floor-only] [--against APP] | visits [count]]'
#include "AppProcess.h"
#include "HostileDocuments.h"
#include "LoggedInStandIns.h"
#include "StallProbeClient.h"
#include "UnitStandIn.h"

#include "DocumentOperations.h"
#include "PublicPages.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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
// A quick visit: Back this long after the tap on the row, the page shown or not.
constexpr auto kQuickStay = 800ms;
// What the app holds after its visits is looked at this long after the last one.
constexpr auto kSettleAfterVisits = 30s;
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
    for (const auto& hostile : {HostileDocuments::pagesPastTheCountedBounds(), HostileDocuments::layoutHostilePages()})
        for (const HostileDocuments::LayoutHostilePage& page : hostile)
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

struct VisitOptions {
    int count = kVisits;
    bool countGiven = false;
    fs::path pagesFolder;  // empty: the benchmark's own pages
    bool quick = false;    // Back after kQuickStay on the page, shown or not
};

// The pages of a folder and its subfolders, by their path within it, in the order of their paths.
std::vector<Page> pagesIn(const fs::path& folder)
{
    std::vector<Page> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        out.push_back({fs::relative(entry.path(), folder).string(), std::string(std::istreambuf_iterator<char>(file), {})});
    }
    std::sort(out.begin(), out.end(), [](const Page& a, const Page& b) { return a.name < b.name; });
    return out;
}

// The benchmark's own pages for its visits: those past the counted bounds, past the layout's
// bounds, then those that once held the layout.
std::vector<Page> ownVisitPages()
{
    std::vector<Page> out;
    auto add = [&out](const std::vector<HostileDocuments::LayoutHostilePage>& pages) {
        for (const HostileDocuments::LayoutHostilePage& page : pages)
            if (std::none_of(out.begin(), out.end(), [&](const Page& known) { return known.name == page.name; }))
                out.push_back({page.name, page.html});
    };
    add(HostileDocuments::pagesPastTheCountedBounds());
    add(HostileDocuments::pagesPastTheLayoutsBounds());
    add(HostileDocuments::layoutHostilePages());
    return out;
}

// Writes the benchmark's own pages into the folder, one file each, for --pages and for keeping.
int writeOwnPages(const fs::path& folder)
{
    fs::create_directories(folder);
    int index = 0;
    for (const Page& page : ownVisitPages()) {
        std::string name = page.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        ++index;
        const std::string number = (index < 10 ? "0" : "") + std::to_string(index) + "_";
        std::ofstream(folder / (number + name + ".htm"), std::ios::binary) << page.html;
    }
    std::printf("%d pages written to %s\n", index, folder.c_str());
    return 0;
}

// What of a page is at work in the app: its page-work threads busy over the last look, and the
// page reader processes alive. Looked at every kWatchInterval on a thread of the benchmark's.
class PageWorkWatch {
public:
    explicit PageWorkWatch(pid_t app) : m_app(app), m_thread([this] { watch(); }) {}
    ~PageWorkWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    int mostThreadsAtWork() const { return m_mostThreads; }
    int mostReaders() const { return m_mostReaders; }

    // The page reader processes of the app alive now, by process id, with their processor ticks.
    static std::map<std::string, long long> readerTicksOf(pid_t app)
    {
        std::map<std::string, long long> out;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string id = entry.path().filename().string();
            if (id.empty() || !std::isdigit(static_cast<unsigned char>(id[0])))
                continue;
            const std::optional<TaskStat> task = TaskStat::of(entry.path());
            if (task && task->parent == app && task->state != 'Z' && task->name.rfind("norvo-air-page", 0) == 0)
                out[id] = task->ticks;
        }
        return out;
    }
    static int readersOf(pid_t app) { return int(readerTicksOf(app).size()); }

    // The page reader processes of the app that take at least half a processor over the next
    // half second: at work, where the one the app keeps started ahead waits idle.
    static int readersAtWork(pid_t app)
    {
        constexpr auto kLook = std::chrono::milliseconds(500);
        const auto before = readerTicksOf(app);
        std::this_thread::sleep_for(kLook);
        return busyAmong(before, readerTicksOf(app), kLook);
    }

private:
    static constexpr auto kWatchInterval = std::chrono::milliseconds(100);

    // What /proc tells of a process or thread: its name, state, parent and processor ticks.
    struct TaskStat {
        std::string name;
        char state = 0;
        long parent = 0;
        long long ticks = 0;

        static std::optional<TaskStat> of(const fs::path& folder)
        {
            std::ifstream statFile(folder / "stat");
            std::string line;
            std::getline(statFile, line);
            const std::size_t open = line.find('(');
            const std::size_t close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos || close + 2 > line.size())
                return std::nullopt;
            TaskStat task;
            task.name = line.substr(open + 1, close - open - 1);
            std::istringstream rest(line.substr(close + 2));
            rest >> task.state >> task.parent;
            std::string field;
            for (int i = 5; i <= 15 && rest >> field; ++i)
                if (i == 14 || i == 15)
                    task.ticks += std::atoll(field.c_str());
            return task;
        }
    };

    // How many of those seen now took at least half a processor since the last look.
    static int busyAmong(const std::map<std::string, long long>& before, const std::map<std::string, long long>& now,
                         std::chrono::milliseconds interval)
    {
        const double busyTicks = 0.5 * double(::sysconf(_SC_CLK_TCK)) * std::chrono::duration<double>(interval).count();
        int busy = 0;
        for (const auto& [id, ticks] : now) {
            const auto found = before.find(id);
            busy += double(ticks - (found == before.end() ? 0 : found->second)) >= busyTicks;
        }
        return busy;
    }

    // Processor ticks of the app's page-work threads, by thread id.
    std::map<std::string, long long> pageThreadTicks() const
    {
        std::map<std::string, long long> out;
        const fs::path tasks = "/proc/" + std::to_string(m_app) + "/task";
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(tasks, error)) {
            const std::optional<TaskStat> task = TaskStat::of(entry.path());
            if (task && task->name == "page work")
                out[entry.path().filename().string()] = task->ticks;
        }
        return out;
    }

    void watch()
    {
        // A thread that took half of the interval's processor time is at work.
        auto before = pageThreadTicks();
        while (!m_stop) {
            std::this_thread::sleep_for(kWatchInterval);
            const auto now = pageThreadTicks();
            const int atWork = busyAmong(before, now, kWatchInterval);
            before = now;
            m_mostThreads = std::max(m_mostThreads.load(), atWork);
            m_mostReaders = std::max(m_mostReaders.load(), readersOf(m_app));
        }
    }

    const pid_t m_app;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_mostThreads{0};
    std::atomic<int> m_mostReaders{0};
    std::thread m_thread;
};

long long residentKiB(pid_t app)
{
    std::ifstream status("/proc/" + std::to_string(app) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atoll(line.c_str() + 6);
    return -1;
}

struct Visit {
    std::string shownAs = "none";
    bool left = false;
    double longestStallMs = -1;  // from the tap until the page was left
    int busyAfterBack = -1;      // threads and readers at work a second after Back; -1 not looked at
};

// One app, the About page visited count times in a row, each of the pages in turn.
int visitInARow(LoggedInStandIns& standIns, cloudstandin::PublicPages& publicPages, const VisitOptions& options)
{
    const std::vector<Page> pages = options.pagesFolder.empty() ? ownVisitPages() : pagesIn(options.pagesFolder);
    if (pages.empty()) {
        std::printf("no pages to visit\n");
        return 1;
    }
    const int count = options.countGiven || options.pagesFolder.empty() ? options.count : int(pages.size());
    const std::string settings = standIns.appSettings(kUnitPort, kDiscoveryPort);
    const auto root = fs::temp_directory_path() / ("air-visits-" + std::to_string(::getpid()));
    int result = 0;

    const auto home = appprocess::makeHome(root, "visits", settings, appprocess::returningUserSql(kAccount, kPasswordForm));
    const StallProbeClient probe{root / "visits-requests", root / "visits-answers"};
    pid_t app = probe.start({AIR_APP_PROGRAM}, home, {{"LC_ALL", "en_US.UTF-8"}});
    std::vector<Visit> visits;
    long long firstResident = -1;
    {
        PageWorkWatch watch(app);
        for (int i = 0; i < count; ++i) {
            const Page& page = pages[std::size_t(i) % pages.size()];
            publicPages.setPage(kAboutPath, page.html.empty() ? std::string("<p>empty</p>") : page.html, kHtml);
            Visit visit;
            if (options.quick) {
                // On the page from the tap on the row (the first visit waits for the app's start).
                probe.send('a');
                const auto asked = Clock::now();
                for (;;) {
                    std::istringstream in(probe.answer('w'));
                    int state = -1, tapped = 0;
                    std::string skipped;
                    in >> state >> skipped >> skipped >> skipped >> skipped >> tapped;
                    if (tapped == 1 || state == 2 || Clock::now() - asked > kShownBound)
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                std::this_thread::sleep_for(kQuickStay);
            } else {
                openPage(probe, 'a');
            }
            {
                std::istringstream in(probe.answer('w'));
                int state = -1;
                double shownMs = -1, stallMs = -1;
                long long ink = 0;
                in >> state >> shownMs >> stallMs >> ink >> visit.shownAs;
                if (state != 1)
                    visit.shownAs = "none";
            }
            const std::string back = probe.answer('b');
            visit.left = back.rfind('1', 0) == 0;
            if (!visit.left)
                std::printf("not left: %s", back.c_str());
            visit.longestStallMs = probe.longestStallMs();
            if (!options.quick) {
                std::this_thread::sleep_for(kAfterBack);
                visit.busyAfterBack = std::atoi(probe.answer('t').c_str()) + PageWorkWatch::readersAtWork(app);
            }
            if (i == 0)
                firstResident = residentKiB(app);
            std::printf("visit %d %s shown=%s stall_ms=%.1f busy_after_back=%s\n", i + 1, page.name.c_str(),
                        visit.shownAs.c_str(), visit.longestStallMs,
                        visit.busyAfterBack < 0 ? "-" : std::to_string(visit.busyAfterBack).c_str());
            std::fflush(stdout);
            if ((!options.quick && visit.shownAs == "none") || !visit.left)
                result = 1;
            visits.push_back(visit);
        }
        std::printf("over %zu visits in a row:\n", visits.size());
        std::printf("  most page-work threads at work at once: %d; most page reader processes at once: %d\n",
                    watch.mostThreadsAtWork(), watch.mostReaders());
    }
    std::vector<double> stalls;
    int busyAfterBack = 0;
    for (const Visit& visit : visits) {
        stalls.push_back(visit.longestStallMs);
        busyAfterBack += visit.busyAfterBack > 0;
    }
    printSummary("longest main-thread stall per visit", stalls, int(visits.size()), true);
    if (!options.quick)
        std::printf("  visits with a thread or reader busy a second after Back: %d of %zu\n", busyAfterBack, visits.size());
    std::this_thread::sleep_for(kSettleAfterVisits);
    const long long lastResident = residentKiB(app);
    std::printf("  resident memory after the first visit %lld KiB, %lld s after the last %lld KiB (%+lld KiB)\n", firstResident,
                static_cast<long long>(kSettleAfterVisits.count()), lastResident, lastResident - firstResident);
    std::printf("  page work threads alive after the last visit: %s", probe.answer('p').c_str());
    probe.send('c');
    const auto [endMs, how] = waitForEnd(app);
    std::printf("process ends with window: %s (at rest: %s after %.0f ms)\n", endMs < 0 ? "no" : "yes", how.c_str(), endMs);
    if (endMs < 0)
        result = 1;

    // A fresh app whose window is closed while a page is at work: read, judged by its reader or
    // laid out (a page whose reader works for seconds).
    const std::string heavy = HostileDocuments::fontsByCascadeHtml(8);
    publicPages.setPage(kAboutPath, heavy, kHtml);
    const auto home2 = appprocess::makeHome(root, "closing", settings, appprocess::returningUserSql(kAccount, kPasswordForm));
    const StallProbeClient closing{root / "closing-requests", root / "closing-answers"};
    app = closing.start({AIR_APP_PROGRAM}, home2, {{"LC_ALL", "en_US.UTF-8"}});
    closing.send('a');
    // Until the row was tapped (the app starts and logs in first) and the page is at work.
    const auto asked = Clock::now();
    while (Clock::now() - asked < kShownBound) {
        std::istringstream in(closing.answer('w'));
        int state = -1, tapped = 0;
        std::string skipped;
        in >> state >> skipped >> skipped >> skipped >> skipped >> tapped;
        // The reader kept ahead is alive before the tap; after it, that one judges the page.
        if (state != 0 || (tapped == 1 && PageWorkWatch::readersOf(app) > 0))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const int readersAtWork = PageWorkWatch::readersOf(app);
    closing.send('c');
    const auto [endMs2, how2] = waitForEnd(app);
    std::printf("process ends with window: %s (while a page was at work, %d reader process%s: %s after %.0f ms)\n",
                endMs2 < 0 ? "no" : "yes", readersAtWork, readersAtWork == 1 ? "" : "es", how2.c_str(), endMs2);
    if (endMs2 < 0)
        result = 1;
    std::printf("  goal: stalls under %.0f ms, nothing at work a second after Back, the process ends with the window\n", kGoalMs);
    fs::remove_all(root);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::string(argv[1]) == "write-pages")
        return writeOwnPages(argv[2]);
    if (argc > 1 && std::string(argv[1]) == "visits") {
        VisitOptions options;
        for (int i = 2; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument == "--pages" && i + 1 < argc) {
                options.pagesFolder = argv[++i];
            } else if (argument == "--quick") {
                options.quick = true;
            } else if (std::isdigit(static_cast<unsigned char>(argument[0]))) {
                options.count = std::max(1, std::atoi(argument.c_str()));
                options.countGiven = true;
            } else {
                std::fprintf(stderr, "usage: %s visits [count] [--pages DIR] [--quick]\n", argv[0]);
                return 2;
            }
        }
        LoggedInStandIns standIns(kCity);
        if (!standIns.start())
            return 1;
        cloudstandin::PublicPages publicPages(standIns.cloud);
        standIns.addAccount(kAccount, kPasswordForm);
        UnitStandIn lanUnit(LoggedInStandIns::lanUnit(kUnitAddress, kUnitMac, kUnitPort, kDiscoveryPort));
        if (!standIns.startBoundUnit(lanUnit, kAccount, "Living room unit", kCity))
            return 1;
        const int result = visitInARow(standIns, publicPages, options);
        lanUnit.stop();
        standIns.relay.stop();
        standIns.cloud.stop();
        return result;
    }
    int runs = 3;
    bool floorOnly = false;
    // Another app to alternate with, opening for opening: the app before the page reader, say.
    std::string against;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--against" && i + 1 < argc) {
            against = argv[++i];
        } else if (argument == "--floor-only") {
            floorOnly = true;
        } else if (std::isdigit(static_cast<unsigned char>(argument[0]))) {
            runs = std::max(1, std::atoi(argument.c_str()));
        } else {
            std::fprintf(stderr, "usage: %s [runs] [--floor-only] [--against APP]\n", argv[0]);
            return 2;
        }
    }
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

    std::vector<Page> pages = pagesToShow();
    if (floorOnly)
        pages.resize(1);
    std::string ownAbout;
    {
        std::ifstream file(cloudstandin::PublicPages::defaultFolder() + "/about_en.htm", std::ios::binary);
        ownAbout.assign(std::istreambuf_iterator<char>(file), {});
    }
    const std::string settings = standIns.appSettings(kUnitPort, kDiscoveryPort);
    const auto root = fs::temp_directory_path() / ("air-pages-" + std::to_string(::getpid()));
    // The apps opened in turn: this one, and the one to alternate with.
    std::vector<std::string> apps{AIR_APP_PROGRAM};
    if (!against.empty())
        apps.push_back(against);
    // [app][page][0 About, 1 help] -> stalls and times over the runs
    std::vector<std::vector<std::vector<std::vector<Opening>>>> results(
        apps.size(), std::vector<std::vector<std::vector<Opening>>>(pages.size(), std::vector<std::vector<Opening>>(2)));
    int result = 0;
    int documentId = 1;
    int openings = 0;
    for (int run = 0; run < runs; ++run) {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const Page& page = pages[i];
            for (int kind = 0; kind < 2; ++kind) {
                for (std::size_t turn = 0; turn < apps.size(); ++turn) {
                    // Which app opens first changes every time, so neither always meets the
                    // machine as the other left it.
                    const std::size_t which = (turn + std::size_t(run + int(i) + kind)) % apps.size();
                    // A fresh app for each opening: each page meets an app that showed none before.
                    const std::string name = "o" + std::to_string(++openings);
                    const auto home =
                        appprocess::makeHome(root, name, settings, appprocess::returningUserSql(kAccount, kPasswordForm));
                    const StallProbeClient probe{root / (name + "-requests"), root / (name + "-answers")};
                    if (kind == 0) {
                        publicPages.setPage(kAboutPath, page.html.empty() ? ownAbout : page.html, kHtml);
                    } else {
                        const std::string path = "/public/air/help_" + name + ".htm";
                        publicPages.setPage(path, page.html.empty() ? ownAbout : page.html, kHtml);
                        documents.setNewest(kHelpLanguage, {std::to_string(++documentId), cloud.baseAddress() + path});
                    }
                    const pid_t app = probe.start({apps[which]}, home, {{"LC_ALL", "en_US.UTF-8"}});
                    const Opening opening = openPage(probe, kind == 0 ? 'a' : 'h');
                    appprocess::stop(app);
                    results[which][i][kind].push_back(opening);
                    std::printf("run %d: %-52s %-5s %s%s: stall %7.1f ms, shown after %7.1f ms, %lld ink pixels\n", run + 1,
                                page.name.c_str(), kind == 0 ? "About" : "help", which == 0 ? "" : "(other app) ",
                                opening.shown ? "shown" : "NOT SHOWN", opening.stallMs, opening.shownMs, opening.ink);
                    std::fflush(stdout);
                    if (!opening.shown)
                        result = 1;
                }
            }
        }
    }

    auto medianOf = [](std::vector<double> values) {
        values.erase(std::remove(values.begin(), values.end(), -1.0), values.end());
        std::sort(values.begin(), values.end());
        return values.empty() ? -1.0 : values[values.size() / 2];
    };
    std::printf("over %d runs, the main thread's longest stall from the tap until the page or its notice is shown:\n", runs);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        for (int kind = 0; kind < 2; ++kind) {
            std::vector<double> times[2];
            for (std::size_t which = 0; which < apps.size(); ++which) {
                std::vector<double> stalls;
                for (const Opening& opening : results[which][i][kind]) {
                    stalls.push_back(opening.stallMs);
                    times[which].push_back(opening.shownMs);
                }
                const std::string app = which == 0 ? "" : "other app: ";
                printSummary(app + (kind == 0 ? "About, " : "help, ") + pages[i].name, stalls, runs, which == 0);
                printSummary(app + "  time to shown", times[which], runs, false);
            }
            if (apps.size() > 1 && medianOf(times[1]) > 0)
                std::printf("  time to shown, this app against the other's: %.2f\n", medianOf(times[0]) / medianOf(times[1]));
        }
    }
    std::printf("  goal: stalls under %.0f ms\n", kGoalMs);
    fs::remove_all(root);
    lanUnit.stop();
    standIns.relay.stop();
    cloud.stop();
    return result;
}
