// Loaded into the app process by app_flood_bench, app_login_bench and app_pages_bench
// (LD_PRELOAD): once the application object exists, a timer on the main thread ticks every 2 ms
// and notes the longest time between two of its ticks, the main thread's longest stall. A thread of the probe sleeps
// on a named pipe and answers each request: "r" starts a new measure, "s" answers the longest
// gap so far in milliseconds (counting the gap still open) and the ticks seen, so a main thread
// that does not turn at all shows as a growing gap rather than as no answer. "l" starts a new
// measure and taps the login screen's login button as a finger does (a press and a lift sent to
// its window at the button's centre), answering 1, or 0 when no login button is on screen yet;
// "e" answers, with AIR_STALL_PROBE_EVENTS set, the events that began in that longest gap.
// "m" answers the longest gap from that tap until the menu's first paint (-1 while it has not
// been drawn) and the longest gap so far.
// For the outside pages, the probe also does what a user does: "a" (About) and "h" (help) go
// to the settings tab, wait until the row is within reach, start a new measure and tap the row;
// the page counts as shown once its wait display came and went. "w" answers where that stands:
// the state (0 under way, 1 shown, 2 no way to the row), the milliseconds from the tap to the
// page shown, the longest stall until then, the ink pixels of the page drawn, what the page's
// view shows ("page", "text", "notice", or "none" while nothing is) and whether the row was
// tapped yet (1 or 0). "d" answers
// what stands in the way (the windows, the settings tab and what a press on it reaches).
// "b" (Back) taps the page's back button and answers 1 once the page has gone (0 when it did
// not within the bound); "t" answers the threads that were busy over half a second (at least
// half a processor each): their count, then their names; "p" answers the threads alive under the
// page work's name; "c" closes every window, as the user closing the app does (no answer).
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QMetaObject>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "BoundedPipe.h"
#include "ProbeTaps.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <locale>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<long long> g_lastTickNs{0};
std::atomic<long long> g_longestNs{0};
std::atomic<long long> g_ticks{0};
// Whether a login tap waits for the menu's first paint, and the longest gap until it.
std::atomic<bool> g_menuAwaited{false};
std::atomic<long long> g_menuLongestNs{-1};

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// ---- The outside pages, reached as a user reaches them

// From the request, the app's own start and login included: generous, as a loaded machine needs.
constexpr int kReachBoundMs = 120000;
constexpr int kTabRetapMs = 1000;

std::atomic<int> g_pageState{0};
std::atomic<long long> g_pageShownNs{0};
std::atomic<long long> g_pageStallNs{0};
std::atomic<long long> g_pageInk{0};
// What the page's view showed once shown (its "shownAs" property), as its place in kShownAs.
constexpr const char* kShownAs[] = {"none", "page", "text", "notice", "pdf"};
std::atomic<int> g_pageShownAs{0};
// The row was tapped for the opening under way.
std::atomic<bool> g_pageTapped{false};

struct Opening {
    bool active = false;
    bool tapped = false;
    int row = 0;
    QElapsedTimer sinceAsked;
    QElapsedTimer sinceTap;
    QElapsedTimer sinceTabTap;
    bool waitSeen = false;
};
Opening g_opening;  // main thread only

using probetaps::named;
using probetaps::reachable;
using probetaps::settingsRow;
using probetaps::settingsTab;
using probetaps::tap;

// Pixels of the shown page that stand out from its corner's colour.
long long inkOf(QWidget* page)
{
    const QImage image = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return 0;
    const QRgb ground = image.pixel(0, 0);
    long long ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int difference = std::abs(qRed(line[x]) - qRed(ground)) + std::abs(qGreen(line[x]) - qGreen(ground))
                                   + std::abs(qBlue(line[x]) - qBlue(ground));
            ink += difference > 96 ? 1 : 0;
        }
    }
    return ink;
}

// One step of an opening under way, at each tick of the heartbeat.
void followOpening(long long now)
{
    if (!g_opening.active)
        return;
    if (!g_opening.tapped) {
        QWidget* row = settingsRow(g_opening.row);
        if (reachable(row)) {
            g_lastTickNs = now;
            g_longestNs = 0;
            g_opening.tapped = true;
            g_pageTapped = true;
            g_opening.sinceTap.start();
            tap(row);
        } else if (g_opening.sinceAsked.elapsed() > kReachBoundMs) {
            g_opening.active = false;
            g_pageState = 2;
        } else if (!named("settingsTable") && reachable(settingsTab()) && g_opening.sinceTabTap.elapsed() > kTabRetapMs) {
            // Not on the settings tab yet (the menu came after the request, or the tap was early).
            g_opening.sinceTabTap.start();
            tap(settingsTab());
        }
        return;
    }
    QWidget* page = named("settingsAboutOursView");
    QWidget* web = page ? page->findChild<QWidget*>("aboutWebView") : nullptr;
    if (!web)
        return;
    QWidget* wait = page->findChild<QWidget*>("webWaitView");
    if (wait) {
        g_opening.waitSeen = true;
        return;
    }
    if (!g_opening.waitSeen)
        return;
    g_pageShownNs = g_opening.sinceTap.nsecsElapsed();
    g_pageStallNs = std::max(g_longestNs.load(), now - g_lastTickNs.load());
    g_opening.active = false;
    g_pageInk = inkOf(web);
    const QString shownAs = web->property("shownAs").toString();
    g_pageShownAs = 0;
    for (int i = 0; i < int(std::size(kShownAs)); ++i)
        if (shownAs == QLatin1String(kShownAs[i]))
            g_pageShownAs = i;
    g_pageState = 1;
}

void openPage(int row)
{
    g_pageState = 0;
    g_pageShownAs = 0;
    g_pageTapped = false;
    g_opening = Opening{};
    g_opening.active = true;
    g_opening.row = row;
    g_opening.sinceAsked.start();
    g_opening.sinceTabTap.start();
    if (!named("settingsTable") && reachable(settingsTab()))
        tap(settingsTab());
}

// ---- After a page: Back, the threads still at work, the window closed

constexpr int kBackBoundMs = 20000;
constexpr int kBackRetapMs = 1000;
constexpr int kBusySampleMs = 500;
// A thread that took half a processor over the sample is busy.
constexpr double kBusyShare = 0.5;

bool pageShown()
{
    return named("settingsAboutOursView") != nullptr;
}

// Taps the page's back button; false when there is none on screen.
bool tapBack()
{
    QWidget* page = named("settingsAboutOursView");
    QWidget* back = named("backButton");
    if (!page || !back || !reachable(back))
        return false;
    tap(back);
    return true;
}

struct ThreadTimes {
    std::string name;
    long long ticks = 0;  // user and system time, in clock ticks
};

// Every thread of this process: its name and the processor time it took so far.
std::map<std::string, ThreadTimes> threadTimes()
{
    std::map<std::string, ThreadTimes> out;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return out;
    while (const dirent* entry = ::readdir(tasks)) {
        const std::string id = entry->d_name;
        if (id == "." || id == "..")
            continue;
        std::ifstream statFile("/proc/self/task/" + id + "/stat");
        std::string line;
        std::getline(statFile, line);
        const std::size_t open = line.find('(');
        const std::size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        ThreadTimes times;
        times.name = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        long long utime = 0;
        long long stime = 0;
        // After the name: state, then 10 fields, then utime and stime (fields 14 and 15).
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14)
                utime = std::atoll(field.c_str());
            else if (i == 15)
                stime = std::atoll(field.c_str());
        }
        times.ticks = utime + stime;
        out[id] = times;
    }
    ::closedir(tasks);
    return out;
}

// The threads busy over a sample: their count, then their names.
std::string busyThreads()
{
    const auto before = threadTimes();
    std::this_thread::sleep_for(std::chrono::milliseconds(kBusySampleMs));
    const auto after = threadTimes();
    const double ticksPerSecond = double(::sysconf(_SC_CLK_TCK));
    const double busyTicks = kBusyShare * ticksPerSecond * kBusySampleMs / 1000.0;
    int busy = 0;
    std::string names;
    for (const auto& [id, times] : after) {
        const auto found = before.find(id);
        const long long took = times.ticks - (found == before.end() ? 0 : found->second.ticks);
        if (double(took) >= busyTicks) {
            ++busy;
            names += (names.empty() ? "" : ",") + times.name;
        }
    }
    return std::to_string(busy) + ' ' + (names.empty() ? "-" : names);
}

int pageWorkThreads()
{
    int count = 0;
    for (const auto& [id, times] : threadTimes())
        count += times.name == "page work";
    return count;
}

QString whatIsInTheWay()
{
    QString text;
    for (QWidget* top : QApplication::topLevelWidgets())
        text += QString("window %1 \"%2\" visible %3\n").arg(top->metaObject()->className(), top->objectName()).arg(top->isVisible());
    QWidget* tab = settingsTab();
    text += QString("settings tab %1, reachable %2\n").arg(tab ? tab->objectName() : "none").arg(reachable(tab));
    if (tab) {
        QWidget* window = tab->window();
        const QWidget* hit = window->childAt(tab->mapTo(window, tab->rect().center()));
        text += QString("a press on it reaches %1 \"%2\"\n").arg(hit ? hit->metaObject()->className() : "nothing", hit ? hit->objectName() : "");
    }
    text += QString("settings table %1\n").arg(named("settingsTable") ? "shown" : "not shown");
    return text;
}

long long longestWithOpenGap()
{
    const long long open = g_lastTickNs.load() > 0 ? nowNs() - g_lastTickNs.load() : 0;
    return std::max(g_longestNs.load(), open);
}

void restartMeasure()
{
    g_lastTickNs = std::max(g_lastTickNs.load(), nowNs());
    g_longestNs = 0;
}

// With AIR_STALL_PROBE_EVENTS set, the start of every event the main thread delivers while a
// login waits for the menu is noted, and the longest gap's events are kept: the first of them
// began the turn that stalled. Off by default, as the noting adds to what it measures.
struct EventStart {
    long long ns = 0;
    int type = 0;
    const char* receiverClass = "";
    const char* parentClass = "";
    QString receiverName;
};
constexpr size_t kEventRing = 1 << 14;
std::vector<EventStart> g_events;  // main thread only
size_t g_eventCount = 0;
std::string g_longestGapEvents;  // main thread only; read through a blocking call
const bool g_noteEvents = std::getenv("AIR_STALL_PROBE_EVENTS") != nullptr;
// The gap open when the menu was first drawn still counts: the next tick closes it.
bool g_closingMenuGap = false;  // main thread only

void noteEvent(QObject* receiver, QEvent* event)
{
    if (g_events.empty())
        g_events.resize(kEventRing);
    EventStart& start = g_events[g_eventCount++ % kEventRing];
    start.ns = nowNs();
    start.type = static_cast<int>(event->type());
    start.receiverClass = receiver->metaObject()->className();
    start.parentClass = receiver->parent() ? receiver->parent()->metaObject()->className() : "";
    start.receiverName = receiver->objectName();
}

// The events that began between the two ticks around a gap: the first few, then those followed
// by the longest silences (an event whose own work, or what it called, held the thread), and how many.
void keepGapEvents(long long from, long long to)
{
    std::vector<const EventStart*> inGap;
    const size_t first = g_eventCount > kEventRing ? g_eventCount - kEventRing : 0;
    for (size_t i = first; i < g_eventCount; ++i) {
        const EventStart& start = g_events[i % kEventRing];
        if (start.ns >= from && start.ns <= to)
            inGap.push_back(&start);
    }
    const auto silenceAfter = [&](size_t i) { return (i + 1 < inGap.size() ? inGap[i + 1]->ns : to) - inGap[i]->ns; };
    const auto line = [&](std::ostringstream& out, size_t i) {
        const EventStart& start = *inGap[i];
        out << "    +" << (start.ns - from) / 1000000.0 << " ms: event " << start.type << " to " << start.receiverClass
            << " '" << start.receiverName.toStdString() << "' (in " << start.parentClass << "), "
            << silenceAfter(i) / 1000000.0 << " ms until the next\n";
    };
    std::ostringstream out;
    out.imbue(std::locale::classic());
    for (size_t i = 0; i < inGap.size() && i < 4; ++i)
        line(out, i);
    std::vector<size_t> bySilence(inGap.size());
    for (size_t i = 0; i < bySilence.size(); ++i)
        bySilence[i] = i;
    std::sort(bySilence.begin(), bySilence.end(), [&](size_t a, size_t b) { return silenceAfter(a) > silenceAfter(b); });
    out << "    longest silences:\n";
    for (size_t i = 0; i < bySilence.size() && i < 6; ++i)
        line(out, bySilence[i]);
    out << "    " << inGap.size() << " events began in the gap of " << (to - from) / 1000000.0 << " ms\n";
    g_longestGapEvents = out.str();
}

bool insideMenu(const QObject* object)
{
    for (; object; object = object->parent())
        if (object->objectName() == QLatin1String("mainMenu"))
            return true;
    return false;
}

// Notes the menu's first paint after a login tap.
class MenuPaintFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (g_noteEvents && (g_menuAwaited || g_closingMenuGap))
            noteEvent(watched, event);
        if (event->type() == QEvent::Paint && g_menuAwaited && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window()->isVisible() && insideMenu(watched)) {
            g_menuLongestNs = longestWithOpenGap();
            g_menuAwaited = false;
            g_closingMenuGap = true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// On the main thread: the login button's tap through its window; false when none is on screen.
bool tapLogin()
{
    QWidget* button = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == QLatin1String("loginButton") && widget->isVisible() && widget->isEnabled())
            button = widget;
    QWidget* top = button ? button->window() : nullptr;
    QWindow* handle = top ? top->windowHandle() : nullptr;
    if (!handle || !top->isVisible())
        return false;
    const QPointF at = button->mapTo(top, QPointF(button->width() / 2.0, button->height() / 2.0));
    const QPointF global = top->mapToGlobal(at);
    restartMeasure();
    g_menuLongestNs = -1;
    g_longestGapEvents.clear();
    g_menuAwaited = true;
    QMouseEvent press(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &press);
    QMouseEvent lift(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &lift);
    return true;
}

void startHeartbeat()
{
    QCoreApplication::instance()->installEventFilter(new MenuPaintFilter(QCoreApplication::instance()));
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, [] {
        const long long now = nowNs();
        const long long gap = now - g_lastTickNs.exchange(now);
        long long longest = g_longestNs.load();
        if (g_noteEvents && (g_menuAwaited || g_closingMenuGap) && gap > longest)
            keepGapEvents(now - gap, now);
        g_closingMenuGap = false;
        while (gap > longest && !g_longestNs.compare_exchange_weak(longest, gap)) {
        }
        ++g_ticks;
        followOpening(now);
    });
    g_lastTickNs = nowNs();
    timer->start(2);
}

// Answers a request, or drops the answer when the benchmark stopped waiting for it.
void answer(const std::string& answers, const std::string& text)
{
    boundedpipe::write(answers, text + '\n', std::chrono::milliseconds(30000));
}

std::string numbers(double first, double second)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << first << ' ' << second;
    return out.str();
}

void serve(std::string requests, std::string answers)
{
    // The probe is loaded before main: the application object comes a little later.
    while (!QCoreApplication::instance())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QMetaObject::invokeMethod(QCoreApplication::instance(), startHeartbeat, Qt::QueuedConnection);
    boundedpipe::serveRequests(requests, [&answers](char request) {
        if (request == 'r') {
            restartMeasure();
            return;
        }
        if (request == 'l') {
            bool tapped = false;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&tapped] { tapped = tapLogin(); }, Qt::BlockingQueuedConnection);
            answer(answers, tapped ? "1" : "0");
            return;
        }
        if (request == 'a' || request == 'h') {
            const int row = request == 'a' ? 0 : 2;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [row] { openPage(row); }, Qt::QueuedConnection);
            return;
        }
        if (request == 'd') {
            QString text;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [&text] { text = whatIsInTheWay(); },
                                      Qt::BlockingQueuedConnection);
            answer(answers, text.toStdString());
            return;
        }
        if (request == 'e') {
            std::string text;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&text] { text = g_longestGapEvents; }, Qt::BlockingQueuedConnection);
            answer(answers, text);
            return;
        }
        if (request == 'b') {
            // The button is tapped once it is within reach, and again now and then while the
            // page stays (a tap during the page's arrival slides by); the page counts as left
            // once it has gone.
            bool tapped = false;
            bool gone = false;
            const auto begun = std::chrono::steady_clock::now();
            auto lastTap = begun - std::chrono::milliseconds(kBackRetapMs);
            while (!gone && std::chrono::steady_clock::now() - begun < std::chrono::milliseconds(kBackBoundMs)) {
                const bool tapNow = std::chrono::steady_clock::now() - lastTap >= std::chrono::milliseconds(kBackRetapMs);
                bool tappedNow = false;
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [&tappedNow, &gone, tapNow] {
                        gone = !pageShown();
                        if (!gone && tapNow)
                            tappedNow = tapBack();
                    },
                    Qt::BlockingQueuedConnection);
                if (tappedNow) {
                    tapped = true;
                    lastTap = std::chrono::steady_clock::now();
                }
                if (!gone)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!gone) {
                QString why;
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [&why, tapped] {
                        QWidget* back = named("backButton");
                        why = QString("tapped %1, back button %2, reachable %3, page %4").arg(tapped).arg(back != nullptr)
                                  .arg(reachable(back)).arg(pageShown());
                    },
                    Qt::BlockingQueuedConnection);
                answer(answers, "0 " + why.toStdString());
                return;
            }
            answer(answers, "1");
            return;
        }
        if (request == 't') {
            answer(answers, busyThreads());
            return;
        }
        if (request == 'p') {
            answer(answers, std::to_string(pageWorkThreads()));
            return;
        }
        if (request == 'c') {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QApplication::closeAllWindows(); }, Qt::QueuedConnection);
            return;
        }
        if (request == 'w') {
            std::ostringstream out;
            out.imbue(std::locale::classic());
            const int state = g_pageState.load();
            out << state << ' ' << static_cast<double>(g_pageShownNs.load()) / 1e6 << ' '
                << static_cast<double>(g_pageStallNs.load()) / 1e6 << ' ' << g_pageInk.load() << ' '
                << kShownAs[state == 1 ? g_pageShownAs.load() : 0] << ' ' << (g_pageTapped ? 1 : 0);
            answer(answers, out.str());
            return;
        }
        if (request == 'm') {
            const long long menu = g_menuLongestNs.load();
            answer(answers, numbers(menu < 0 ? -1.0 : static_cast<double>(menu) / 1e6,
                                    static_cast<double>(longestWithOpenGap()) / 1e6));
            return;
        }
        answer(answers, numbers(static_cast<double>(longestWithOpenGap()) / 1e6, static_cast<double>(g_ticks.load())));
    });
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
