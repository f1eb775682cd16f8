// What logging costs on the command path: a group power command through the command runner to
// 16 unit stand-ins on loopback, one command at a time with an idle gap between commands (the
// way a user's commands come), timed until every unit holds it. Blocks of commands alternate
// between the app's own logging level (info, lines written to stderr) and logging off, in the
// same run, so a drift of the machine reaches both; prints both medians and their ratio.
// Run inside a network namespace, with stderr sent where the app's would go (a file or
// /dev/null: `2>/dev/null`).
#include "BenchStats.h"
#include "GroupCommandRig.h"

#include "util/Log.h"

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int kBlocks = 10;
constexpr int kCommandsPerBlock = 20;
constexpr int kWarmUpCommands = 10;
// Between two commands of a user: the units have answered and the links are quiet again.
constexpr auto kIdleGap = std::chrono::milliseconds(20);

}  // namespace

int main(int argc, char** argv)
{
    const int blocks = argc > 1 ? std::max(1, std::atoi(argv[1])) : kBlocks;
    Log::setLevel(Log::Level::Info);
    GroupCommandRig rig;
    if (!rig.start()) {
        std::fprintf(stderr, "the rig did not start (run inside a network namespace)\n");
        return 1;
    }
    bool on = false;
    for (int i = 0; i < kWarmUpCommands; ++i)
        rig.sendOne(on = !on);
    std::vector<double> logged;
    std::vector<double> quiet;
    int lost = 0;
    for (int block = 0; block < 2 * blocks; ++block) {
        const bool logging = block % 2 == 0;
        Log::setLevel(logging ? Log::Level::Info : Log::Level::Off);
        for (int i = 0; i < kCommandsPerBlock; ++i) {
            std::this_thread::sleep_for(kIdleGap);
            const double took = rig.sendOne(on = !on);
            if (took < 0)
                ++lost;
            else
                (logging ? logged : quiet).push_back(took);
        }
        Log::flush();
    }
    Log::setLevel(Log::Level::Info);
    const auto withLog = benchstats::stats(logged);
    const auto without = benchstats::stats(quiet);
    std::printf("group power command through the command runner -> bytes on all 16 units' sockets,\n"
                "one at a time with %lld ms between commands, %zu commands each way\n",
                static_cast<long long>(kIdleGap.count()), logged.size());
    std::printf("  %-26s median %9.1f us  p99 %9.1f us   (floor)\n", "logging off", without.median, without.p99);
    std::printf("  %-26s median %9.1f us  p99 %9.1f us   ratio %5.2f (goal: at most 1.30)\n", "app's level (info)",
                withLog.median, withLog.p99, withLog.median / without.median);
    if (lost > 0)
        std::fprintf(stderr, "%d commands did not reach every unit\n", lost);
    return lost > 0 ? 1 : 0;
}
