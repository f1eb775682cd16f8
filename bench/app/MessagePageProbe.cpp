// Loaded into the app process by app_message_pictures_bench (LD_PRELOAD): does what a user does
// to open a message of the message centre, to go back from it and to open the About page, and
// tells how far it got. A timer on the main thread ticks every 2 ms and notes the longest time
// between two ticks since each tap, the main thread's longest stall. A thread of the probe
// sleeps on a named pipe and answers each request:
//   "i" taps the message centre's tab until the first message's row is within reach, then taps
//       the row; done once the message's page shows its web view;
//   "b" taps the back button of the page on top; done once the first message's row is within
//       reach again;
//   "a" taps the settings tab until the About row is within reach, then taps it; done once the
//       About page's wait display came and went;
//   "w" answers the step's state (0 under way, 1 done, 2 no way there in time), the
//       milliseconds from its tap until done and the longest stall until then.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include "BoundedPipe.h"
#include "ProbeTaps.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// From the request, the app's own start and login included: generous, as a loaded machine needs.
constexpr int kReachBoundMs = 120000;
constexpr int kRetapMs = 1000;

std::atomic<int> g_state{0};
std::atomic<long long> g_doneNs{0};
std::atomic<long long> g_stallNs{0};
long long g_lastTickNs = 0;  // main thread only
long long g_longestNs = 0;   // main thread only

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

enum class Step { None, Message, Back, About };

struct Progress {
    Step step = Step::None;
    bool tapped = false;
    bool waitSeen = false;
    QElapsedTimer sinceAsked;
    QElapsedTimer sinceTap;
    QElapsedTimer sinceRetap;
};
Progress g_progress;  // main thread only

using probetaps::named;
using probetaps::reachable;
using probetaps::settingsRow;
using probetaps::settingsTab;
using probetaps::tap;

// The widget to tap for the step, and the one to tap first when it is not within reach.
QWidget* target(Step step)
{
    switch (step) {
    case Step::Message: return named("messageRow0");
    case Step::Back: return named("backButton");
    case Step::About: return settingsRow(0);
    case Step::None: break;
    }
    return nullptr;
}
QWidget* wayTo(Step step)
{
    switch (step) {
    case Step::Message: return named("menuTabButton2");
    case Step::About: return settingsTab();
    default: return nullptr;
    }
}

bool done(Step step)
{
    switch (step) {
    case Step::Message: {
        QWidget* page = named("informationDetailsView");
        return page && page->findChild<QWidget*>("informationWebView") && reachable(named("backButton"));
    }
    case Step::Back:
        return reachable(named("messageRow0"));
    case Step::About: {
        QWidget* page = named("settingsAboutOursView");
        if (!page || !page->findChild<QWidget*>("aboutWebView"))
            return false;
        if (page->findChild<QWidget*>("webWaitView")) {
            g_progress.waitSeen = true;
            return false;
        }
        return g_progress.waitSeen;
    }
    case Step::None: break;
    }
    return false;
}

void follow(long long now)
{
    Progress& p = g_progress;
    if (p.step == Step::None)
        return;
    if (!p.tapped) {
        QWidget* widget = target(p.step);
        if (reachable(widget)) {
            g_lastTickNs = now;
            g_longestNs = 0;
            p.tapped = true;
            p.sinceTap.start();
            tap(widget);
        } else if (p.sinceAsked.elapsed() > kReachBoundMs) {
            p.step = Step::None;
            g_state = 2;
        } else if (QWidget* way = wayTo(p.step); reachable(way) && p.sinceRetap.elapsed() > kRetapMs) {
            p.sinceRetap.start();
            tap(way);
        }
        return;
    }
    if (!done(p.step)) {
        if (p.sinceTap.elapsed() > kReachBoundMs) {
            p.step = Step::None;
            g_state = 2;
        }
        return;
    }
    g_doneNs = p.sinceTap.nsecsElapsed();
    g_stallNs = std::max(g_longestNs, now - g_lastTickNs);
    p.step = Step::None;
    g_state = 1;
}

void begin(Step step)
{
    g_state = 0;
    g_progress = Progress{};
    g_progress.step = step;
    g_progress.sinceAsked.start();
    g_progress.sinceRetap.start();
    if (QWidget* way = wayTo(step); way && !reachable(target(step)) && reachable(way))
        tap(way);
}

void startHeartbeat()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, [] {
        const long long now = nowNs();
        g_longestNs = std::max(g_longestNs, now - g_lastTickNs);
        g_lastTickNs = now;
        follow(now);
    });
    g_lastTickNs = nowNs();
    timer->start(2);
}

void serve(std::string requests, std::string answers)
{
    while (!QCoreApplication::instance())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QMetaObject::invokeMethod(QCoreApplication::instance(), startHeartbeat, Qt::QueuedConnection);
    boundedpipe::serveRequests(requests, [&answers](char request) {
        const Step step = request == 'i' ? Step::Message : request == 'b' ? Step::Back : request == 'a' ? Step::About : Step::None;
        if (step != Step::None) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [step] { begin(step); }, Qt::QueuedConnection);
            return;
        }
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << g_state.load() << ' ' << static_cast<double>(g_doneNs.load()) / 1e6 << ' '
            << static_cast<double>(g_stallNs.load()) / 1e6;
        boundedpipe::write(answers, out.str() + '\n', std::chrono::milliseconds(30000));
    });
}

__attribute__((constructor)) void startProbe()
{
    const char* requests = std::getenv("AIR_MESSAGE_PROBE_REQUESTS");
    const char* answers = std::getenv("AIR_MESSAGE_PROBE_ANSWERS");
    if (!requests || !answers)
        return;
    std::thread(serve, std::string(requests), std::string(answers)).detach();
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("AIR_MESSAGE_PROBE_REQUESTS");
    ::unsetenv("AIR_MESSAGE_PROBE_ANSWERS");
}

}  // namespace
