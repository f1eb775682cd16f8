// Loaded into the app process by app_flood_bench and app_login_bench (LD_PRELOAD): once the
// application object exists, a timer on the main thread ticks every 2 ms and notes the longest
// time between two of its ticks, the main thread's longest stall. A thread of the probe sleeps
// on a named pipe and answers each request: "r" starts a new measure, "s" answers the longest
// gap so far in milliseconds (counting the gap still open) and the ticks seen, so a main thread
// that does not turn at all shows as a growing gap rather than as no answer. "l" starts a new
// measure and taps the login screen's login button as a finger does (a press and a lift sent to
// its window at the button's centre), answering 1, or 0 when no login button is on screen yet;
// "m" answers the longest gap from that tap until the menu's first paint (-1 while it has not
// been drawn) and the longest gap so far.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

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
// Whether a login tap waits for the menu's first paint, and the longest gap until it.
std::atomic<bool> g_menuAwaited{false};
std::atomic<long long> g_menuLongestNs{-1};

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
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
        if (event->type() == QEvent::Paint && g_menuAwaited && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window()->isVisible() && insideMenu(watched)) {
            g_menuLongestNs = longestWithOpenGap();
            g_menuAwaited = false;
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
                restartMeasure();
                continue;
            }
            if (request == 'l') {
                bool tapped = false;
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [&tapped] { tapped = tapLogin(); }, Qt::BlockingQueuedConnection);
                std::ofstream(answers) << (tapped ? 1 : 0) << '\n';
                continue;
            }
            std::ofstream out(answers);
            if (request == 'm') {
                const long long menu = g_menuLongestNs.load();
                out << (menu < 0 ? -1.0 : static_cast<double>(menu) / 1e6) << ' '
                    << static_cast<double>(longestWithOpenGap()) / 1e6 << '\n';
                continue;
            }
            out << static_cast<double>(longestWithOpenGap()) / 1e6 << ' ' << g_ticks.load() << '\n';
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
