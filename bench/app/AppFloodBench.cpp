// Floods against the real app: the app process started as a user starts it (offscreen), logged
// in automatically as a returning user, with a probe loaded into it (StallProbe) that measures
// the main thread's longest stall. Each run starts a fresh app and
//   1. has its LAN unit send 20,000 status reports in one burst (longest stall, resident memory
//      growth), then 200 reports a second for 30 s (longest stall);
//   2. pushes 200,000 "Timer:" texts through the relay (longest stall, and the week-timer list
//      requests that reach the cloud: how many, and the most under way at once);
//   3. pushes 20,000 other texts through the relay (the pushed-text log's largest size);
// and a start of its own logs in to an account of 1,000 units under a limit of 1,024 open files (set as prlimit sets it)
// (whether it lives, answers and keeps them all). Prints every run and the median and range.
// Goals: stalls under 200 ms, memory growth under 50 MB, one timer-list request under way and
// at most one waiting.
// The cloud, the relay and the units are stand-ins in this process, on loopback: run inside a
// network namespace:  unshare -rn bash -c 'ip link set lo up; build/bench/app/app_flood_bench [runs]'
#include "AppProcess.h"
#include "LoggedInStandIns.h"
#include "StallProbeClient.h"
#include "UnitStandIn.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kUnitPort = 56870;
constexpr int kDiscoveryPort = 57091;
constexpr const char* kAccount = "flooduser";
constexpr const char* kManyAccount = "manyuser";
constexpr const char* kPassword = "flood-bench-pass";
constexpr const char* kPasswordForm = "Zmxvb2QtYmVuY2gtcGFzcw==";  // Base64 of the password
constexpr const char* kCity = "101010100";
constexpr const char* kUnitMac = "c0c1d2e3f401";
constexpr const char* kUnitAddress = "127.0.3.2";
constexpr int kBurstReports = 20000;
constexpr int kSteadyPerSecond = 200;
constexpr auto kSteadyFor = 30s;
constexpr int kTimerPushes = 200000;
constexpr int kTextPushes = 20000;
constexpr int kManyUnits = 1000;
constexpr rlim_t kOpenFileLimit = 1024;
constexpr auto kLinkWait = 120s;
constexpr auto kManyWait = 60s;
constexpr auto kSettle = 3s;
// The cloud's week-timer answer takes this long, so that requests made meanwhile overlap.
constexpr auto kTimerListDelay = 20ms;

double rssMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

bool alive(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
}

// The week-timer list requests as the cloud sees them.
struct TimerListCount {
    std::atomic<int> requests{0};
    std::atomic<int> underWay{0};
    std::atomic<int> mostUnderWay{0};
};

struct Run {
    double burstStallMs = -1;
    double burstGrowthMiB = -1;
    double burstSendSeconds = -1;
    double steadyStallMs = -1;
    double timerStallMs = -1;
    int timerRequests = -1;
    int timerMostUnderWay = -1;
    double logLargestKiB = -1;
    double textStallMs = -1;
};

struct ManyRun {
    bool lived = false;
    bool answered = false;
    int kept = -1;
    double stallMs = -1;
    int openFiles = -1;
};

int countRows(const fs::path& database, const std::string& user)
{
    sqlite3* db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        const std::string sql = "SELECT COUNT(*) FROM device WHERE userid = '" + user + "'";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            rows = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

int openFiles(pid_t pid)
{
    int n = 0;
    std::error_code error;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error); !error && it != fs::directory_iterator(); ++it)
        ++n;
    return n;
}

double fileKiB(const fs::path& file)
{
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? 0.0 : static_cast<double>(size) / 1024.0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    LoggedInStandIns standIns(kCity);
    if (!standIns.start())
        return 1;
    auto& cloud = standIns.cloud;
    auto& devices = standIns.devices;
    auto& relay = standIns.relay;
    TimerListCount timerLists;
    {
        auto list = cloud.operation(cloudstandin::WeekTimingOperations::kGetPath);
        cloud.addOperation(cloudstandin::WeekTimingOperations::kGetPath, [&timerLists, list](const cloudstandin::RecordedRequest& r) {
            ++timerLists.requests;
            const int now = ++timerLists.underWay;
            int most = timerLists.mostUnderWay.load();
            while (now > most && !timerLists.mostUnderWay.compare_exchange_weak(most, now)) {
            }
            std::this_thread::sleep_for(kTimerListDelay);
            auto reply = list(r);
            --timerLists.underWay;
            return reply;
        });
    }
    standIns.addAccount(kAccount, kPasswordForm);
    standIns.addAccount(kManyAccount, kPasswordForm);

    UnitStandIn unit(LoggedInStandIns::lanUnit(kUnitAddress, kUnitMac, kUnitPort, kDiscoveryPort));
    if (!standIns.startBoundUnit(unit, kAccount, "Flooded unit", kCity))
        return 1;
    auto status = unit.statusData();
    for (int i = 0; i < kManyUnits; ++i) {
        char mac[16];
        std::snprintf(mac, sizeof mac, "d1%010x", i);
        cloudstandin::DeviceOperations::Unit many;
        many.mac = mac;
        many.groupId = "G" + std::to_string(i % 20);
        many.groupName = "Room " + std::to_string(i % 20);
        many.name = "Unit " + std::to_string(i);
        many.city = kCity;
        devices.addUnit(kManyAccount, many);
    }

    const std::string settings = standIns.appSettings(kUnitPort, kDiscoveryPort);
    const auto root = fs::temp_directory_path() / ("air-flood-" + std::to_string(::getpid()));
    std::vector<Run> results;
    std::vector<ManyRun> manyResults;
    int result = 0;
    for (int run = 0; run < runs; ++run) {
        Run r;
        const auto home = appprocess::makeHome(root, "app" + std::to_string(run), settings,
                                               appprocess::returningUserSql(kAccount, kPasswordForm));
        const StallProbeClient probe{root / ("requests" + std::to_string(run)), root / ("answers" + std::to_string(run))};
        // The last run's app has gone from both links.
        relay.waitUntil([&] { return unit.connectionCount() == 0 && relay.openClientCount() == 0; }, kLinkWait);
        const pid_t app = probe.start({AIR_APP_PROGRAM}, home);
        if (!unit.waitForConnections(1, kLinkWait) || !relay.waitForOpenClients(1, kLinkWait)) {
            std::fprintf(stderr, "run %d: the app did not link its unit and the relay\n", run + 1);
            appprocess::stop(app);
            result = 1;
            continue;
        }
        std::this_thread::sleep_for(kSettle * 3);  // the start's own traffic ends

        // 1. A burst of reports, then a steady stream.
        const double rssBefore = rssMiB(app);
        probe.restart();
        const auto sendBegun = Clock::now();
        for (int i = 0; i < kBurstReports; ++i) {
            status[4] = static_cast<uint8_t>(16 + i % 10);  // the room temperature moves
            status[17] = static_cast<uint8_t>(i % 2 ? status[17] | 0x01 : status[17] & ~0x01);  // power flips
            unit.setStatusData(status);
            unit.sendStatusReport(static_cast<uint32_t>(100000 + i));
        }
        r.burstSendSeconds = std::chrono::duration<double>(Clock::now() - sendBegun).count();
        // The socket buffers hold much of the burst: the app reads it after the sends end.
        std::this_thread::sleep_for(kSettle * 3);
        r.burstStallMs = probe.longestStallMs();
        r.burstGrowthMiB = rssMiB(app) - rssBefore;

        probe.restart();
        const auto steadyBegun = Clock::now();
        for (int i = 0; Clock::now() - steadyBegun < kSteadyFor; ++i) {
            status[4] = static_cast<uint8_t>(16 + i % 10);
            unit.setStatusData(status);
            unit.sendStatusReport(static_cast<uint32_t>(200000 + i));
            std::this_thread::sleep_until(steadyBegun + i * (1000ms / kSteadyPerSecond));
        }
        r.steadyStallMs = probe.longestStallMs();

        // 2. Week-timer pushes.
        std::this_thread::sleep_for(kSettle);
        probe.restart();
        timerLists.requests = 0;
        timerLists.mostUnderWay = 0;
        for (int i = 0; i < kTimerPushes; ++i)
            relay.pushText("Timer:" + std::to_string(i));
        std::this_thread::sleep_for(kSettle);
        r.timerStallMs = probe.longestStallMs();
        r.timerRequests = timerLists.requests.load();
        r.timerMostUnderWay = timerLists.mostUnderWay.load();

        // 3. Other texts; the log of pushed texts is measured as they come.
        const fs::path log = home / "data" / "norvo-air" / "MessageLog.txt";
        probe.restart();
        double largest = 0;
        const std::string filler(80, 'x');
        for (int i = 0; i < kTextPushes; ++i) {
            relay.pushText("Around_Temp:" + std::to_string(i) + filler);
            if (i % 500 == 0)
                largest = std::max(largest, fileKiB(log) + fileKiB(log.string() + ".1"));
        }
        std::this_thread::sleep_for(kSettle);
        r.logLargestKiB = std::max(largest, fileKiB(log) + fileKiB(log.string() + ".1"));
        r.textStallMs = probe.longestStallMs();
        if (!alive(app)) {
            std::fprintf(stderr, "run %d: the app ended\n", run + 1);
            result = 1;
        }
        appprocess::stop(app);
        std::printf("run %d: burst of %d reports sent in %.1f s: stall %.0f ms, memory %+.1f MiB; %d/s for %lld s: stall "
                    "%.0f ms; %d timer pushes: stall %.0f ms, %d list requests, %d at once at most; %d texts: log at most "
                    "%.0f KiB, stall %.0f ms\n",
                    run + 1, kBurstReports, r.burstSendSeconds, r.burstStallMs, r.burstGrowthMiB, kSteadyPerSecond,
                    static_cast<long long>(kSteadyFor.count()), r.steadyStallMs, kTimerPushes, r.timerStallMs,
                    r.timerRequests, r.timerMostUnderWay, kTextPushes, r.logLargestKiB, r.textStallMs);
        std::fflush(stdout);
        results.push_back(r);

        // 4. An account of many units under a low limit of open files.
        ManyRun m;
        const auto manyHome = appprocess::makeHome(root, "many" + std::to_string(run), settings,
                                                   appprocess::returningUserSql(kManyAccount, kPasswordForm));
        const StallProbeClient manyProbe{root / ("many-requests" + std::to_string(run)), root / ("many-answers" + std::to_string(run))};
        const int clientsBefore = relay.acceptedCount();
        const pid_t many = manyProbe.start({AIR_APP_PROGRAM}, manyHome);
        // As prlimit --nofile=1024 would (which would take the probe's preload with it): the
        // app opens a handful of files before this.
        const rlimit files{kOpenFileLimit, kOpenFileLimit};
        if (::prlimit(many, RLIMIT_NOFILE, &files, nullptr) != 0)
            std::fprintf(stderr, "run %d: the limit of open files was not set\n", run + 1);
        const fs::path database = manyHome / "data" / "norvo-air" / "rozevuz.sqlite";
        const auto manyBegun = Clock::now();
        while (alive(many) && Clock::now() - manyBegun < kManyWait
               && (relay.acceptedCount() <= clientsBefore || countRows(database, kManyAccount) < kManyUnits))
            std::this_thread::sleep_for(500ms);
        if (alive(many))
            manyProbe.restart();
        std::this_thread::sleep_for(10s);
        m.lived = alive(many);
        m.kept = countRows(database, kManyAccount);
        if (m.lived) {
            m.stallMs = manyProbe.longestStallMs();
            m.answered = m.stallMs >= 0;
            m.openFiles = openFiles(many);
        }
        appprocess::stop(many);
        std::printf("run %d: %d units under 1024 open files: %s, %s, %d units kept, stall over 10 s after the start %.0f "
                    "ms, %d files open\n",
                    run + 1, kManyUnits, m.lived ? "lives" : "ENDED", m.answered ? "answers" : "does not answer", m.kept,
                    m.stallMs, m.openFiles);
        std::fflush(stdout);
        if (!m.lived)
            result = 1;
        manyResults.push_back(m);
    }

    const auto column = [&](auto member) {
        std::vector<double> values;
        for (const auto& r : results)
            values.push_back(static_cast<double>(r.*member));
        return values;
    };
    std::printf("over %zu runs:\n", results.size());
    appprocess::printMedianAndRange("burst: longest main-thread stall", column(&Run::burstStallMs), "ms");
    appprocess::printMedianAndRange("burst: resident memory growth", column(&Run::burstGrowthMiB), "MiB");
    appprocess::printMedianAndRange("burst: seconds to send (into socket buffers)", column(&Run::burstSendSeconds), "s");
    appprocess::printMedianAndRange("steady 200/s: longest stall", column(&Run::steadyStallMs), "ms");
    appprocess::printMedianAndRange("timer pushes: longest stall", column(&Run::timerStallMs), "ms");
    appprocess::printMedianAndRange("timer pushes: list requests", column(&Run::timerRequests), "");
    appprocess::printMedianAndRange("timer pushes: most list requests at once", column(&Run::timerMostUnderWay), "");
    appprocess::printMedianAndRange("texts: largest log (both files)", column(&Run::logLargestKiB), "KiB");
    appprocess::printMedianAndRange("texts: longest stall", column(&Run::textStallMs), "ms");
    std::vector<double> manyStalls;
    for (const auto& m : manyResults)
        manyStalls.push_back(m.stallMs);
    appprocess::printMedianAndRange("1000 units: stall over 10 s after the start", manyStalls, "ms");
    std::printf("  goals: stalls under 200 ms, growth under 50 MiB, one timer-list request at once\n");
    std::filesystem::remove_all(root);
    unit.stop();
    relay.stop();
    cloud.stop();
    return result;
}
