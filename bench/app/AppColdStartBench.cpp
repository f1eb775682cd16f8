// Cold start of the real app beside a separate minimal Qt Widgets program built by the project
// (one window, one label), both started as processes through Qt's offscreen platform and timed
// from fork() to the first paint of their window, which a probe preloaded into each reports
// through a pipe. Starts
// alternate, so a drift of the machine's speed reaches both; the medians and their ratio are
// printed. The app is started two ways: a returning user's start to the login screen (the
// usual start), and a first start to the first-use guide. Run inside a network namespace:
// every peer the app looks for at start is pointed at loopback.
#include "AppProcess.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kDefaultRuns = 15;
constexpr int kFirstPaintTimeoutMs = 60'000;

struct Program {
    std::string path;
    bool isApp;
};

// One start: milliseconds from fork() to the first paint, or a negative value when none came.
double start(const Program& program, const fs::path& home)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        std::exit(1);
    const std::string fd = std::to_string(pipeFds[1]);
    const auto begun = Clock::now();
    // Both programs report their first paint through the same preloaded probe.
    const pid_t child = appprocess::start(program.path, {}, home,
                                          {{"LD_PRELOAD", AIR_FIRST_FRAME_PROBE}, {"AIR_FIRST_FRAME_PROBE_FD", fd}});
    ::close(pipeFds[1]);
    pollfd ready{pipeFds[0], POLLIN, 0};
    char byte = 0;
    const bool painted = ::poll(&ready, 1, kFirstPaintTimeoutMs) == 1 && ::read(pipeFds[0], &byte, 1) == 1;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
    ::close(pipeFds[0]);
    // The app keeps running after its first screen: it is ours to end.
    appprocess::stop(child);
    return painted ? ms : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    // Arguments: the number of starts, and another build of the app to time instead of this one's.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
    const Program minimal{AIR_MINIMAL_PROGRAM, false};
    const Program app{argc > 2 ? argv[2] : AIR_APP_PROGRAM, true};
    const std::string settings = appprocess::loopbackSettings();
    const fs::path root = fs::temp_directory_path() / ("air-cold-start-" + std::to_string(::getpid()));
    std::vector<double> floor;
    std::vector<double> returning;
    std::vector<double> first;
    // One start of each, not counted: the files the three read are then in the page cache.
    const int warmUp = 1;
    for (int run = 0; run < warmUp + runs; ++run) {
        const std::string tag = std::to_string(run);
        const double m = start(minimal, appprocess::makeHome(root, "minimal-" + tag, settings));
        const double r = start(app, appprocess::makeHome(root, "returning-" + tag, settings,
                                                         appprocess::returningUserSql("homeuser")));
        const double f = start(app, appprocess::makeHome(root, "first-" + tag, settings));
        if (m < 0 || r < 0 || f < 0) {
            std::fprintf(stderr, "a start drew nothing within %d s\n", kFirstPaintTimeoutMs / 1000);
            fs::remove_all(root);
            return 1;
        }
        if (run >= warmUp) {
            floor.push_back(m);
            returning.push_back(r);
            first.push_back(f);
        }
    }
    fs::remove_all(root);
    const double floorMs = median(floor);
    std::printf("cold start to the first screen drawn (offscreen platform), median of %d starts each\n", runs);
    std::printf("  %-44s %8.1f ms   (floor)\n", "minimal Qt Widgets program (one label)", floorMs);
    std::printf("  %-44s %8.1f ms   ratio %5.2f\n", "app, returning user (login screen)", median(returning),
                median(returning) / floorMs);
    std::printf("  %-44s %8.1f ms   ratio %5.2f\n", "app, first start (first-use guide)", median(first),
                median(first) / floorMs);
    return 0;
}
