// Loaded into the app process by app_flood_bench (LD_PRELOAD): once the application object
// exists, a timer on the main thread ticks every 2 ms and notes the longest time between two
// of its ticks, the main thread's longest stall. A thread of the probe sleeps on a named pipe
// and answers each request: "r" starts a new measure, "s" answers the longest gap so far in
// milliseconds (counting the gap still open) and the ticks seen, so a main thread that does
// not turn at all shows as a growing gap rather than as no answer.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<long long> g_lastTickNs{0};
std::atomic<long long> g_longestNs{0};
std::atomic<long long> g_ticks{0};

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void startHeartbeat()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, [] {
        const long long now = nowNs();
        const long long gap = now - g_lastTickNs.exchange(now);
        long long longest = g_longestNs.load();
        while (gap > longest && !g_longestNs.compare_exchange_weak(longest, gap)) {
        }
        ++g_ticks;
    });
    g_lastTickNs = nowNs();
    timer->start(2);
}

void serve(std::string requests, std::string answers)
{
    // The probe is loaded before main: the application object comes a little later.
    while (!QCoreApplication::instance())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QMetaObject::invokeMethod(QCoreApplication::instance(), startHeartbeat, Qt::QueuedConnection);
    for (;;) {
        std::ifstream in(requests);  // blocks until the bench opens the pipe
        char request = 0;
        while (in.get(request)) {
            if (request == 'r') {
                g_lastTickNs = std::max(g_lastTickNs.load(), nowNs());
                g_longestNs = 0;
                continue;
            }
            const long long open = g_lastTickNs.load() > 0 ? nowNs() - g_lastTickNs.load() : 0;
            std::ofstream out(answers);
            out << static_cast<double>(std::max(g_longestNs.load(), open)) / 1e6 << ' ' << g_ticks.load() << '\n';
        }
    }
}

__attribute__((constructor)) void startProbe()
{
    const char* requests = std::getenv("AIR_STALL_PROBE_REQUESTS");
    const char* answers = std::getenv("AIR_STALL_PROBE_ANSWERS");
    if (!requests || !answers)
        return;
    std::thread(serve, std::string(requests), std::string(answers)).detach();
    // Programs this one starts go without the probe.
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("AIR_STALL_PROBE_REQUESTS");
    ::unsetenv("AIR_STALL_PROBE_ANSWERS");
}

}  // namespace
