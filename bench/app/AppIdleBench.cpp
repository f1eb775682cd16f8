// The idle cost of the real app in the Chinese interface: the app process started as a user
// starts it (offscreen), logged in automatically as a returning user whose 16 units answer on
// the LAN, with the relay link up, then left alone for 60 s with the control tab showing its
// clip, and 60 s more with its window minimised. Prints its CPU time (as a share of one core),
// wake-ups, threads and resident memory beside those of the minimal Qt Widgets program idling
// over the same seconds. CPU time and wake-ups count every thread of the process, those that
// started or ended within the window included: a probe loaded into each process (IdleProbe)
// reads them with getrusage, and the wake-ups are its context switches.
// With the argument "memory [rounds]" it measures resident memory alone: per round the app is
// started as above and, once its 16 units are linked and the start's traffic has ended (at rest
// after the menu shows), its resident memory is read beside that of the minimal program showing
// a Chinese label (a small Chinese Qt Widgets program: Qt, one CJK face, no units, no network,
// no clips), the two started together each round; the app's share is broken down by what the
// pages are mapped from.
// The cloud, the relay and the 16 units are stand-ins in this process, on loopback: run inside
// a network namespace.
#include "AppProcess.h"
#include "BoundedPipe.h"
#include "LoggedInStandIns.h"
#include "UnitStandIn.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kUnits = 16;
constexpr int kUnitPort = 56860;
constexpr int kDiscoveryPort = 57090;
constexpr const char* kAccount = "idleuser";
constexpr const char* kPassword = "idle-bench-pass";
constexpr const char* kCity = "101010100";  // the bound units' city
constexpr const char* kPasswordForm = "aWRsZS1iZW5jaC1wYXNz";  // Base64 of the password, as stored and sent
constexpr auto kLinkWait = 120s;
// The start's own traffic (searches, first status queries) ends before the idle window opens.
constexpr auto kSettle = 10s;
constexpr auto kIdle = 60s;

std::string unitAddress(int i) { return "127.0.2." + std::to_string(2 + i); }
std::string unitMac(int i) { return std::string("b0c1d2e3f4") + (i < 10 ? "0" : "") + std::to_string(i); }

// The probe's pipes in one process, and what it answers.
struct Probe {
    std::filesystem::path requests;
    std::filesystem::path answers;

    // Generous, as a loaded machine needs; an app that has gone answers nothing instead of
    // holding the benchmark for ever.
    static constexpr std::chrono::milliseconds kBound{30000};

    bool send(char request) const { return boundedpipe::write(requests.string(), std::string(1, request), kBound); }
    // CPU seconds and context switches of the whole process so far, and the frames its mode
    // clips on screen have shown (zeros when the app did not answer).
    std::tuple<double, long long, long long> usage() const
    {
        std::istringstream in(send('s') ? boundedpipe::read(answers.string(), kBound).value_or("") : "");
        long long micros = 0, switches = 0, frames = 0;
        in >> micros >> switches >> frames;
        return {static_cast<double>(micros) / 1e6, switches, frames};
    }
};

struct Sample {
    double cpuSeconds = 0;
    double probeCpuSeconds = 0;
    long long switches = 0;
    long long framesShown = 0;
    int threads = 0;
    double rssMiB = 0;
    double pssMiB = 0;  // resident memory with shared pages split among their sharers
    std::map<std::string, long long> slices;     // by thread: times it was put on a processor
    std::map<std::string, long long> runningNs;  // by thread: time on a processor
    std::map<std::string, std::string> names;    // by thread: its name
};

// Run time between two samples of the threads alive at both, in seconds: finer than the
// process's CPU time, which counts in clock ticks.
double runSecondsBetween(const Sample& before, const Sample& after)
{
    long long ns = 0;
    for (const auto& [thread, running] : after.runningNs)
        if (const auto it = before.runningNs.find(thread); it != before.runningNs.end())
            ns += running - it->second;
    return static_cast<double>(ns) / 1e9;
}

// Time slices between two samples, counted over the threads alive at both: a thread that
// ended meanwhile takes its count with it, and one that started brings its whole count.
long long wakeupsBetween(const Sample& before, const Sample& after)
{
    long long n = 0;
    for (const auto& [thread, count] : after.slices)
        if (const auto it = before.slices.find(thread); it != before.slices.end())
            n += count - it->second;
    return n;
}

// CPU time, thread count and resident memory of a process from /proc, and the probe's counts.
Sample sample(pid_t pid, const Probe& probe)
{
    Sample s;
    std::tie(s.probeCpuSeconds, s.switches, s.framesShown) = probe.usage();
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold blanks) start after the last ')'.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> values{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
    if (values.size() > 13) {
        const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
        s.cpuSeconds = (std::stod(values[11]) + std::stod(values[12])) / ticks;  // utime + stime
    }
    // The third field of each thread's schedstat counts its time slices.
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream schedstat(task.path() / "schedstat");
        long long running = 0, waiting = 0, slices = 0;
        if (schedstat >> running >> waiting >> slices) {
            const std::string id = task.path().filename().string();
            s.slices[id] = slices;
            s.runningNs[id] = running;
            std::ifstream comm(task.path() / "comm");
            std::getline(comm, s.names[id]);
        }
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0)
            s.threads = std::stoi(line.substr(8));
        else if (line.rfind("VmRSS:", 0) == 0)
            s.rssMiB = std::stod(line.substr(6)) / 1024.0;
    }
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    while (std::getline(rollup, line))
        if (line.rfind("Pss:", 0) == 0)
            s.pssMiB = std::stod(line.substr(4)) / 1024.0;
    return s;
}

bool allLinked(const std::vector<std::unique_ptr<UnitStandIn>>& units)
{
    return std::all_of(units.begin(), units.end(), [](const auto& unit) { return unit->connectionCount() > 0; });
}

// The largest values of a table by name, at most count of them, the largest first.
template <class Value>
std::vector<std::pair<Value, std::string>> largestFirst(const std::map<std::string, Value>& byName, size_t count)
{
    std::vector<std::pair<Value, std::string>> largest;
    for (const auto& [name, value] : byName)
        largest.push_back({value, name});
    std::sort(largest.rbegin(), largest.rend());
    largest.resize(std::min(largest.size(), count));
    return largest;
}

// Run time between two samples by thread name (threads alive at both), the busiest first: where
// the CPU time goes.
void printBusiestThreads(const Sample& before, const Sample& after, double seconds)
{
    std::map<std::string, long long> byName;
    for (const auto& [thread, running] : after.runningNs)
        if (const auto it = before.runningNs.find(thread); it != before.runningNs.end())
            byName[after.names.at(thread)] += running - it->second;
    std::printf("  busiest threads of the app:");
    for (const auto& [ns, name] : largestFirst(byName, 6))
        std::printf("  %s %.3f %%", name.c_str(), 100.0 * static_cast<double>(ns) / 1e9 / seconds);
    std::printf("\n");
}

void print(const char* name, const Sample& before, const Sample& after, double seconds, const char* note)
{
    const double cpu = after.probeCpuSeconds - before.probeCpuSeconds;
    const double run = runSecondsBetween(before, after);
    std::printf("  %-28s CPU %6.3f s = %6.3f %% of one core  %7.1f wakeups/s (all threads; %.1f/s on those alive "
                "at both samples, run time %.4f s)  %3d threads  RSS %6.1f MiB  PSS %6.1f MiB%s\n",
                name, cpu, 100.0 * cpu / seconds, static_cast<double>(after.switches - before.switches) / seconds,
                static_cast<double>(wakeupsBetween(before, after)) / seconds, run, after.threads, after.rssMiB, after.pssMiB, note);
}

// Starts one of the two programs with the probe loaded.
pid_t startProbed(const char* program, const std::filesystem::path& home, const Probe& probe,
                  std::vector<std::pair<std::string, std::string>> environment)
{
    ::mkfifo(probe.requests.c_str(), 0600);
    ::mkfifo(probe.answers.c_str(), 0600);
    environment.push_back({"LD_PRELOAD", AIR_IDLE_PROBE});
    environment.push_back({"AIR_IDLE_PROBE_REQUESTS", probe.requests.string()});
    environment.push_back({"AIR_IDLE_PROBE_ANSWERS", probe.answers.string()});
    return appprocess::start(program, {}, home, environment);
}

// Resident memory of a process by what its pages are mapped from, in MiB, and the number of
// shared libraries it has mapped.
struct ResidentMemory {
    std::map<std::string, double> byKind;
    std::map<std::string, double> byFile;  // anonymous pages under their kind's name
    double total = 0;
    int libraries = 0;
};

std::string kindOfMapping(const std::string& path)
{
    const auto has = [&path](const char* part) { return path.find(part) != std::string::npos; };
    if (path.empty() || path == "[heap]" || path.rfind("[anon", 0) == 0)
        return "heap and other anonymous";
    if (path[0] == '[')
        return "stacks and kernel pages";
    if (has("gst") || has("liborc") || has("Multimedia") || has("norvo-air-media") || has("pulse") || has("libvpx"))
        return "media library (Qt Multimedia, GStreamer)";
    if (has("libQt6"))
        return "Qt";
    if (has(".ttf") || has(".ttc") || has(".otf") || has("fontconfig") || has("libfreetype") || has("libharfbuzz"))
        return "fonts";
    for (const char* tls : {"libssl", "libcrypto", "libgnutls", "libnettle", "libhogweed", "libgmp", "libtasn1",
                            "libp11", "libgcrypt", "librtmp", "libssh2", "libldap", "libsasl", "libkrb5", "libk5crypto",
                            "libgssapi", "libcurl"})
        if (has(tls))
            return "TLS stacks and the HTTP library";
    if (has(".so"))
        return "other shared libraries";
    return "other files";
}

ResidentMemory residentMemory(pid_t pid)
{
    ResidentMemory memory;
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::string line, path;
    std::set<std::string> libraries;
    while (std::getline(smaps, line)) {
        const auto space = line.find(' ');
        if (space != std::string::npos && line.find('-') < space) {  // a mapping's first line
            std::istringstream fields(line);
            std::string range, permissions, offset, device, inode;
            fields >> range >> permissions >> offset >> device >> inode;
            // An anonymous mapping has no path: reading one would fail and leave the last
            // file's, charging thread arenas and other anonymous pages to that file.
            path.clear();
            std::getline(fields >> std::ws, path);
            if (path.find(".so") != std::string::npos)
                libraries.insert(path);
        } else if (line.rfind("Rss:", 0) == 0) {
            const double mib = std::stod(line.substr(4)) / 1024.0;
            const std::string kind = kindOfMapping(path);
            memory.byKind[kind] += mib;
            memory.byFile[path.empty() || path[0] == '[' ? kind : path] += mib;
            memory.total += mib;
        }
    }
    memory.libraries = static_cast<int>(libraries.size());
    return memory;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void printFigure(const char* name, const std::vector<double>& values, const char* note)
{
    std::printf("  %-58s median %6.1f MiB  [%5.1f - %5.1f]%s\n", name, median(values),
                *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()), note);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool memoryOnly = argc > 1 && std::string(argv[1]) == "memory";
    const int memoryRounds = memoryOnly && argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    LoggedInStandIns standIns(kCity);
    if (!standIns.start())
        return 1;
    auto& cloud = standIns.cloud;
    auto& devices = standIns.devices;
    auto& relay = standIns.relay;
    standIns.addAccount(kAccount, kPasswordForm);
    std::vector<std::unique_ptr<UnitStandIn>> units;
    for (int i = 0; i < kUnits; ++i) {
        units.push_back(std::make_unique<UnitStandIn>(
            LoggedInStandIns::lanUnit(unitAddress(i), unitMac(i), kUnitPort, kDiscoveryPort)));
        if (!units.back()->start()) {
            std::fprintf(stderr, "unit stand-in %d did not start (run inside a network namespace)\n", i);
            return 1;
        }
        relay.addUnit(unitMac(i), unitAddress(i), kUnitPort);
        cloudstandin::DeviceOperations::Unit bound;
        bound.mac = unitMac(i);
        bound.groupId = i % 2 ? "G1" : "G2";
        bound.groupName = i % 2 ? "Living room" : "Bedroom";
        bound.name = "Unit " + std::to_string(i);
        bound.city = kCity;
        devices.addUnit(kAccount, bound);
    }

    const std::string settings = "[cloud]\nhost=127.0.0.1\nport=" + std::to_string(cloud.port()) + "\n"
        "[relay]\ndefault_port=" + std::to_string(relay.port()) + "\n"
        "[unit]\nport=" + std::to_string(kUnitPort) + "\n"
        "[discovery]\nport=" + std::to_string(kDiscoveryPort) + "\nbroadcast_address=127.255.255.255\n"
        "[network]\nprobe_host_1=127.0.0.1\nprobe_host_2=127.0.0.1\nprobe_port=" + std::to_string(cloud.port()) + "\n"
        "[device]\nwifi_interface=lo\n"
        "[location]\nenabled=0\n"
        "[interface]\nlanguage=zh-Hans\n";
    const auto root = std::filesystem::temp_directory_path() / ("air-idle-" + std::to_string(::getpid()));
    const auto endStandIns = [&] {
        std::filesystem::remove_all(root);
        for (auto& unit : units)
            unit->stop();
        relay.stop();
        cloud.stop();
    };
    if (memoryOnly) {
        std::vector<double> appTotals, floorTotals;
        std::map<std::string, std::vector<double>> kinds;
        std::vector<double> libraries;
        std::map<std::string, double> lastByFile;
        int result = 0;
        for (int round = 0; round < memoryRounds && result == 0; ++round) {
            const std::string tag = std::to_string(round);
            std::vector<int> before;
            for (const auto& unit : units)
                before.push_back(unit->connectionCount());
            const auto home = appprocess::makeHome(root, "app-" + tag, settings,
                                                   appprocess::returningUserSql(kAccount, kPasswordForm));
            const auto floorHome = appprocess::makeHome(root, "minimal-" + tag, appprocess::loopbackSettings());
            const pid_t app = appprocess::start(AIR_APP_PROGRAM, {}, home, {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}});
            const pid_t floor = appprocess::start(AIR_MINIMAL_PROGRAM, {"zh"}, floorHome);
            const auto begun = Clock::now();
            const auto linkedAgain = [&] {
                for (size_t i = 0; i < units.size(); ++i)
                    if (units[i]->connectionCount() <= before[i])
                        return false;
                return true;
            };
            while (!linkedAgain() && Clock::now() - begun < kLinkWait)
                std::this_thread::sleep_for(100ms);
            if (!linkedAgain()) {
                std::fprintf(stderr, "round %d: the units were not all linked after %.0f s\n", round,
                             std::chrono::duration<double>(kLinkWait).count());
                result = 1;
            } else {
                std::this_thread::sleep_for(kSettle);
                const ResidentMemory appMemory = residentMemory(app);
                const ResidentMemory floorMemory = residentMemory(floor);
                appTotals.push_back(appMemory.total);
                floorTotals.push_back(floorMemory.total);
                libraries.push_back(appMemory.libraries);
                lastByFile = appMemory.byFile;
                for (const auto& [kind, mib] : appMemory.byKind)
                    kinds[kind].push_back(mib);
            }
            appprocess::stop(app);
            appprocess::stop(floor);
        }
        if (result == 0) {
            std::printf("resident memory at rest after the menu shows, the app in Chinese with %d units linked on the "
                        "LAN; %d rounds, the two programs started together each round\n", kUnits, memoryRounds);
            printFigure("small Chinese Qt Widgets program (one label, one CJK face)", floorTotals, "   (floor)");
            char note[64];
            std::snprintf(note, sizeof note, "   ratio %.2f (goal: at most 64 MiB)", median(appTotals) / median(floorTotals));
            printFigure("app", appTotals, note);
            for (auto& [kind, values] : kinds) {
                values.resize(appTotals.size(), 0.0);  // a kind a round lacked counts 0 there
                printFigure(("  of it: " + kind).c_str(), values, "");
            }
            std::printf("  shared libraries mapped by the app: median %.0f\n", median(libraries));
            std::printf("  the app's largest shares in the last round:\n");
            for (const auto& [mib, file] : largestFirst(lastByFile, 24))
                std::printf("    %6.2f MiB  %s\n", mib, file.c_str());
        }
        endStandIns();
        return result;
    }
    const auto appHome = appprocess::makeHome(root, "app", settings, appprocess::returningUserSql(kAccount, kPasswordForm));
    const auto floorHome = appprocess::makeHome(root, "minimal", appprocess::loopbackSettings());
    const Probe appProbe{root / "app-requests", root / "app-answers"};
    const Probe floorProbe{root / "floor-requests", root / "floor-answers"};

    // No session bus: the credential store does not answer, and the password comes from the table.
    const pid_t app = startProbed(AIR_APP_PROGRAM, appHome, appProbe, {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}});
    const pid_t floor = startProbed(AIR_MINIMAL_PROGRAM, floorHome, floorProbe, {});
    const auto begun = Clock::now();
    while (!allLinked(units) && Clock::now() - begun < kLinkWait)
        std::this_thread::sleep_for(100ms);
    const bool linked = allLinked(units);
    const double linkSeconds = std::chrono::duration<double>(Clock::now() - begun).count();
    int result = 0;
    if (!linked) {
        int count = 0;
        for (const auto& unit : units)
            count += unit->connectionCount() > 0;
        std::fprintf(stderr, "only %d of %d units were linked after %.0f s\n", count, kUnits, linkSeconds);
        result = 1;
    } else {
        std::this_thread::sleep_for(kSettle);
        for (const bool minimised : {false, true}) {
            if (minimised) {
                appProbe.send('m');
                floorProbe.send('m');
                std::this_thread::sleep_for(kSettle);
            }
            const Sample appBefore = sample(app, appProbe);
            const Sample floorBefore = sample(floor, floorProbe);
            const auto measured = Clock::now();
            std::this_thread::sleep_for(kIdle);
            const Sample appAfter = sample(app, appProbe);
            const Sample floorAfter = sample(floor, floorProbe);
            const double seconds = std::chrono::duration<double>(Clock::now() - measured).count();
            std::printf("idle %.0f s %s, the app in Chinese logged in with %d units linked on the LAN (linked %.1f s after "
                        "its start)\n",
                        seconds, minimised ? "with the windows minimised" : "with the control tab shown", kUnits,
                        linkSeconds);
            print("minimal Qt Widgets program", floorBefore, floorAfter, seconds, "   (floor)");
            char note[96];
            std::snprintf(note, sizeof note, "   RSS ratio %.2f", appAfter.rssMiB / std::max(floorAfter.rssMiB, 0.001));
            print("app", appBefore, appAfter, seconds, note);
            printBusiestThreads(appBefore, appAfter, seconds);
            std::printf("  mode clip frames shown meanwhile: %.1f/s\n",
                        static_cast<double>(appAfter.framesShown - appBefore.framesShown) / seconds);
        }
        std::printf("  goals for the app: shown under 2 %% of one core; minimised under 0.2 %% and under 20 wakeups/s\n");
    }
    appprocess::stop(app);
    appprocess::stop(floor);
    endStandIns();
    return result;
}
