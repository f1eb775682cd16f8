// A returning user's login against the real app: the app process started as a user starts it
// (offscreen), its login screen showing the remembered name and password, with the stall probe
// (StallProbe) loaded into it. The probe taps the login button through the window and notes the
// main thread's longest stall from the tap until the menu's first paint, and until 2 s after
// it (the menu's first tab filling in). Each run starts the app twice, alternating:
//   empty: a fresh home whose data folder holds only the remembered user's database and whose
//          cache folder is empty;
//   warm:  the same home again, with everything the empty start left in its data and cache
//          folders.
// Prints every start and the medians and ranges. Goal: no stall over 50 ms, warm or empty.
// The cloud, the relay and the unit are stand-ins in this process, on loopback: run inside a
// network namespace:  unshare -rn bash -c 'ip link set lo up; build/bench/app/app_login_bench [runs]'
#include "AppProcess.h"
#include "LoggedInStandIns.h"
#include "StallProbeClient.h"
#include "UnitStandIn.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kUnitPort = 56871;
constexpr int kDiscoveryPort = 57092;
constexpr const char* kAccount = "loginuser";
constexpr const char* kPasswordForm = "bG9naW4tYmVuY2gtcGFzcw==";  // Base64 of "login-bench-pass", as kept
constexpr const char* kCity = "101010100";
constexpr const char* kUnitMac = "c0c1d2e3f402";
constexpr const char* kUnitAddress = "127.0.3.3";
constexpr auto kScreenBound = 60s;
constexpr auto kAfterMenu = 2s;
constexpr auto kPoll = 20ms;

// The user remembered with the password, logging in only when the button is tapped.
std::string rememberedUserSql()
{
    return std::string("UPDATE FuncGroupSts SET isFirst = 0;"
                       "INSERT INTO user (username, passwd, usrtype, rights, isremember, isauto, islast, recvmsg, ctrlmode) "
                       "VALUES ('") + kAccount + "', '" + kPasswordForm + "', '1', '', '1', '0', '1', '1', '0');";
}

// The password back in the user's row before a warm start: with no credential store answering
// on the bench the app empties the column after the first read and remembers no password.
bool restorePassword(const fs::path& home)
{
    sqlite3* db = nullptr;
    const std::string sql = std::string("UPDATE user SET passwd = '") + kPasswordForm + "' WHERE username = '" + kAccount + "';";
    const bool done = sqlite3_open((home / "data" / "norvo-air" / "rozevuz.sqlite").c_str(), &db) == SQLITE_OK
                      && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

struct Start {
    double toMenuMs = -1;
    double stallToMenuMs = -1;
    double stallWithAfterMs = -1;
};

// One start of the app in the home: the login tap once the login screen is up, until the menu is
// drawn and 2 s after; none when a step did not come.
Start loginOnce(const fs::path& home, const StallProbeClient& probe, const char* label)
{
    Start s;
    const pid_t app = probe.start({AIR_APP_PROGRAM}, home);
    const auto bound = Clock::now() + kScreenBound;
    // The login screen settles (its fields filled) before the user's finger comes.
    while (probe.ask('s').second <= 0 && Clock::now() < bound)
        std::this_thread::sleep_for(kPoll);
    std::this_thread::sleep_for(1s);
    bool tapped = false;
    while (!(tapped = probe.ask('l').first == 1) && Clock::now() < bound)
        std::this_thread::sleep_for(kPoll);
    const auto tappedAt = Clock::now();
    while (tapped && Clock::now() < bound) {
        const auto [menu, overall] = probe.ask('m');
        if (menu >= 0) {
            s.toMenuMs = std::chrono::duration<double, std::milli>(Clock::now() - tappedAt).count();
            s.stallToMenuMs = menu;
            break;
        }
        std::this_thread::sleep_for(kPoll);
    }
    if (s.stallToMenuMs >= 0) {
        std::this_thread::sleep_for(kAfterMenu);
        s.stallWithAfterMs = probe.ask('m').second;
        if (std::getenv("AIR_STALL_PROBE_EVENTS"))
            std::printf("%s: the longest stall until the menu was drawn:\n%s", label, probe.answer('e').c_str());
    } else {
        std::fprintf(stderr, "%s: %s\n", label, tapped ? "the menu was not drawn" : "no login button came");
    }
    appprocess::stop(app);
    fs::remove(probe.requests);
    fs::remove(probe.answers);
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    LoggedInStandIns standIns(kCity);
    if (!standIns.start())
        return 1;
    standIns.addAccount(kAccount, kPasswordForm);
    UnitStandIn unit(LoggedInStandIns::lanUnit(kUnitAddress, kUnitMac, kUnitPort, kDiscoveryPort));
    if (!standIns.startBoundUnit(unit, kAccount, "Login unit", kCity))
        return 1;

    const std::string settings = standIns.appSettings(kUnitPort, kDiscoveryPort);
    const auto root = fs::temp_directory_path() / ("air-login-" + std::to_string(::getpid()));
    std::vector<Start> empty;
    std::vector<Start> warm;
    int result = 0;
    for (int run = 0; run < runs; ++run) {
        const auto home = appprocess::makeHome(root, "app" + std::to_string(run), settings, rememberedUserSql());
        const StallProbeClient probe{root / "requests", root / "answers"};
        for (auto* starts : {&empty, &warm}) {
            if (starts == &warm && !restorePassword(home))
                std::fprintf(stderr, "cannot restore the password\n");
            const Start s = loginOnce(home, probe, starts == &empty ? "empty" : "warm");
            if (s.stallWithAfterMs < 0)
                result = 1;
            std::printf("run %d, %-5s: tap -> menu drawn %.0f ms, longest stall until then %.1f ms, to 2 s after %.1f ms\n",
                        run + 1, starts == &empty ? "empty" : "warm", s.toMenuMs, s.stallToMenuMs, s.stallWithAfterMs);
            std::fflush(stdout);
            starts->push_back(s);
        }
    }
    const auto column = [](const std::vector<Start>& starts, double Start::*member) {
        std::vector<double> values;
        for (const auto& s : starts)
            values.push_back(s.*member);
        return values;
    };
    std::printf("over %d runs:\n", runs);
    appprocess::printMedianAndRange("empty folders: longest stall, tap -> menu drawn", column(empty, &Start::stallToMenuMs), "ms", 52);
    appprocess::printMedianAndRange("warm: longest stall, tap -> menu drawn", column(warm, &Start::stallToMenuMs), "ms", 52);
    appprocess::printMedianAndRange("empty folders: longest stall, to 2 s after the menu", column(empty, &Start::stallWithAfterMs), "ms", 52);
    appprocess::printMedianAndRange("warm: longest stall, to 2 s after the menu", column(warm, &Start::stallWithAfterMs), "ms", 52);
    appprocess::printMedianAndRange("empty folders: tap -> menu drawn", column(empty, &Start::toMenuMs), "ms", 52);
    appprocess::printMedianAndRange("warm: tap -> menu drawn", column(warm, &Start::toMenuMs), "ms", 52);
    std::printf("  goal: no stall over 50 ms from the tap to the menu, warm or with empty folders\n");
    if (!std::getenv("AIR_LOGIN_BENCH_KEEP"))
        fs::remove_all(root);
    unit.stop();
    standIns.relay.stop();
    standIns.cloud.stop();
    return result;
}
