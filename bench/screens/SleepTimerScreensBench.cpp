// Two moments of the sleep-curve and week-timer screens where the user waits on the drawing,
// each beside a bare widget of the same size repainted the same way in the same run:
//  - one drag step on the 1900-point curve view in edit mode: the finger's move reaches the
//    point, the temperature is written into the slot record, and the window repaints;
//  - the week-timer tab's fetch reply for 50, 500 and 5,000 tasks, handed over as the web
//    client hands it: the reply read (off the main thread), the sections rebuilt, the table
//    reloaded and repainted, with the longest turn of the main thread on the way.
// The repaint is the window's own update pass, run as soon as the step is done (not at the
// next frame), so both sides count the work and no frame pacing. Prints the median and p99
// in microseconds and the ratios to the bare repaint.
#include "ScreenBenchApp.h"
#include "BenchStats.h"
#include "CloudLoginFixture.h"
#include "WeekTimingOperations.h"

#include "sleep/SleepCurve.h"
#include "sleep/sleepCurveView.h"
#include "sleep/sleepData.h"
#include "timer/WeektimingManager.h"
#include "timer/WeektimingViewController.h"

#include "basic/AirPurifier.h"
#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/NavigationController.h"
#include "kit/QtMainQueue.h"
#include "kit/Screen.h"
#include "kit/ScrollView.h"
#include "kit/TableView.h"
#include "kit/Window.h"
#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "network/RequestData.h"
#include "network/User.h"
#include "shell/WaitOverlay.h"
#include "storage/Device.h"
#include "util/AppState.h"
#include "util/Base64.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/Settings.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using benchstats::micros;
using benchstats::stats;

constexpr int kDragSteps = 2000;
constexpr int kFetchRuns = 20;
constexpr int kTaskCounts[] = {50, 500, 5000};
constexpr const char* kAccount = "bench";
constexpr const char* kPassword = "bench-pass";
constexpr const char* kAcType = "0000000000000000C040000000041410";

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
    int paints = 0;
};

// The window's pending update pass, now.
void repaintNow(QWidget* window)
{
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window, &request);
}

// A bare widget of the given size in a window of the app's size, at the same place.
struct BareWindow {
    explicit BareWindow(const QRectF& frame)
    {
        window.setFixedSize(int(Screen::width()), int(Screen::height()));
        widget = new QWidget(&window);
        widget->setGeometry(frame.toRect());
        widget->setAutoFillBackground(true);
        counter = std::make_unique<PaintCounter>(widget);
        window.show();
    }
    // One repaint of the whole widget; its time in microseconds, or a negative when none came.
    double repaint()
    {
        const int before = counter->paints;
        const auto start = Clock::now();
        widget->update();
        repaintNow(&window);
        return counter->paints > before ? micros(Clock::now() - start) : -1;
    }
    QWidget window;
    QWidget* widget = nullptr;
    std::unique_ptr<PaintCounter> counter;
};

void printRow(const char* what, const benchstats::Stats& s, const benchstats::Stats& bare)
{
    std::printf("%-44s median %9.1f us  p99 %9.1f us  ratio to bare: median %6.2f  p99 %6.2f\n", what, s.median, s.p99,
                s.median / bare.median, s.p99 / bare.p99);
}

void printBare(const char* what, const benchstats::Stats& s)
{
    std::printf("%-44s median %9.1f us  p99 %9.1f us\n", what, s.median, s.p99);
}

// ---- One drag step on the curve view.

int benchDragStep()
{
    Window* window = Window::mainWindow();
    SleepCurve::Points points;
    const auto times = sleepData::getAllTimePoint("22:00");
    for (std::size_t i = 0; i < times.size(); ++i)
        points.emplace_back(times[i], std::to_string(20 + int(i % 8)));
    const auto records = sleepData::sleepAllDatachange(points, 1900, sleepCurveView::kDrawHeight);
    auto* band = new ScrollView(QRectF(0, 84, Screen::width(), 290));
    band->setContentSize(QSizeF(1920, 270));
    auto* view = new sleepCurveView(QRectF(10, 10, 1900, 250), records, sleepCurveView::kEdit);
    view->setBtnTypes(sleepCurveView::kEdit);
    band->addSubview(view);
    window->addSubview(band);
    band->show();
    PaintCounter viewPaints(view);
    ScreenBenchApp::pumpUntil([&] { return viewPaints.paints > 0; });

    BareWindow bare(QRectF(QPointF(10, 94), QSizeF(1900, 250)));
    ScreenBenchApp::pumpUntil([&] { return bare.counter->paints > 0; });

    QWindow* handle = window->windowHandle();
    Button* point = view->pointButton(2);
    if (!handle || !point) {
        std::fprintf(stderr, "the curve view is not shown\n");
        return 1;
    }
    const QPoint pressAt = point->mapTo(window, point->rect().center());
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, pressAt);
    std::vector<double> steps, bares;
    std::string lastWritten;
    int writes = 0;
    for (int step = 0; step < kDragSteps; ++step) {
        // Up and down across the whole range, a few points per move as a finger goes.
        const int y = 10 + (step * 7) % 230;
        const QPoint to = view->mapTo(window, QPoint(pressAt.x() - view->mapTo(window, QPoint()).x(), y));
        const int before = viewPaints.paints;
        const auto start = Clock::now();
        QTest::mouseMove(handle, to);
        repaintNow(window);
        const double took = micros(Clock::now() - start);
        if (viewPaints.paints == before) {
            std::fprintf(stderr, "a drag step was not drawn\n");
            return 1;
        }
        steps.push_back(took);
        if (records[2]->timePointData() != lastWritten) {
            lastWritten = records[2]->timePointData();
            ++writes;
        }
        const double bareTook = bare.repaint();
        if (bareTook < 0)
            return 1;
        bares.push_back(bareTook);
    }
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, pressAt);
    if (writes < 10) {
        std::fprintf(stderr, "the drag did not write the record\n");
        return 1;
    }
    const auto bareStats = stats(bares);
    printRow("drag step on the 1900-point curve view:", stats(steps), bareStats);
    printBare("bare repaint of a 1900 x 250 widget:", bareStats);
    delete band;
    return 0;
}

// ---- The week-timer tab's fetch reply for 500 tasks.

int benchTimerFetch()
{
    CloudLoginFixture cloud;
    cloudstandin::WeekTimingOperations weekTimings(cloud.standin, cloud.accounts);
    if (!cloud.startCloud()) {
        std::fprintf(stderr, "the cloud stand-in did not start\n");
        return 1;
    }
    cloud.accounts.addAccount(kAccount, {Base64::base64Encode(kPassword), "1", "", ""});
    if (CloudLoginFixture::logIn(kAccount, kPassword, [](const std::function<bool()>& done) { return ScreenBenchApp::pumpUntil(done); }) != 1) {
        std::fprintf(stderr, "the login failed\n");
        return 1;
    }
    User::getLoginUser()->setOperRights(std::nullopt);

    // Two air conditioners and a purifier; half the tasks of each kind, every fifth stopped.
    AirconMng manager;
    AppState::shared().setAirconMng(&manager);
    const char* macs[] = {"A0B1C2D3E401", "A0B1C2D3E402", "A0B1C2D3E400"};
    for (int i = 0; i < 3; ++i) {
        Device device;
        device.setMac(macs[i]);
        device.setName(i == 2 ? "Purifier" : "Room " + std::to_string(i + 1));
        device.setType(i == 2 ? AirPurifier::kTypeId : kAcType);
        device.setIsOnline(true);
        std::shared_ptr<Aircon> unit = i == 2 ? std::shared_ptr<Aircon>(AirPurifier::initWithDeviceInfo(device))
                                              : Aircon::initWithDeviceInfo(device);
        unit->setIsLocalMachine(true);
        unit->setIsOnline(true);
        unit->setIsOnlineOnServer(true);
        manager.addAircon2GroupArr(unit, std::string("G1"), "Living");
    }
    manager.setCurrentGroupIndex(0);
    int tasksStored = 0;
    const auto storeTasks = [&](int count) {
        for (int i = tasksStored; i < count; ++i) {
            const bool purifier = i % 2 == 1;
            char time[8];
            std::snprintf(time, sizeof time, "%02d:%02d", (i / 60) % 24, i % 60);
            cloudstandin::WeekTimingOperations::Task task;
            task.taskid = "T" + std::to_string(i);
            task.mac = purifier ? "A0B1C2D3E400" : "A0B1C2D3E401,A0B1C2D3E402";
            task.time = time;
            task.command = purifier ? "221001:221001,END" : "20e001:30e002,20e004:30e0W2,20e007:30e0M2,20e002:5054,END";
            task.repeat = "Y";
            task.period = std::string(i % 3 ? "1,2,3,4,5" : "6,7");
            task.dt = "2026-01-01 00:00:00";
            task.status = i % 5 ? "START" : "STOP";
            task.type = std::string(purifier ? "00000033" : "00000002");
            weekTimings.addTask(kAccount, task);
        }
        tasksStored = std::max(tasksStored, count);
    };
    storeTasks(kTaskCounts[0]);

    // The tab as the app shows it; its own fetch fills it first.
    auto* overlay = new WaitOverlay();
    auto* list = new WeektimingViewController(overlay);
    auto* navigation = new NavigationController(list);
    overlay->setRootNavigationController(navigation);
    Window* window = Window::mainWindow();
    window->setRootViewController(navigation);
    const auto rows = [&] {
        int count = 0;
        for (int s = 0; s < list->numberOfSectionsInTableView(nullptr); ++s)
            count += list->numberOfRowsInSection(nullptr, s);
        return count;
    };
    if (!ScreenBenchApp::pumpUntil([&] { return rows() == kTaskCounts[0]; })) {
        std::fprintf(stderr, "the tab did not show the %d tasks\n", kTaskCounts[0]);
        return 1;
    }
    ScreenBenchApp::pumpUntil([&] {
        for (QWidget* dark : navigation->view()->findChildren<QWidget*>("waitOverlay", Qt::FindDirectChildrenOnly))
            if (dark->isVisible())
                return false;
        return true;
    });

    TableView* table = list->tableView();
    BareWindow bare(QRectF(table->mapTo(window, QPoint()), table->size()));
    ScreenBenchApp::pumpUntil([&] { return bare.counter->paints > 0; });
    auto timerManager = WeektimingManager::shareManager();
    const auto request = RequestData::init();
    request->setCommand(WeektimingManager::kGetCommand);
    std::printf("(table %d x %d in a %d x %d window)\n", table->width(), table->height(), window->width(), window->height());
    for (const int tasks : kTaskCounts) {
        storeTasks(tasks);
        // The reply the tab's fetch gets, and the same less its last task: alternating them
        // makes each run's table differ from the one before.
        const std::string address = operationAddress(cloudstandin::WeekTimingOperations::kGetPath);
        const std::string body = PacketBuilder::getSOAPRequestPack(
            WeektimingManager::kGetCommand, FieldMap{{"session", User::getLoginUser()->session()}}, address);
        const auto reply = HttpClass::RequestWithAddrAndGetResponse(address, body);
        const auto lastTask = reply ? reply->rfind("<task>") : std::string::npos;
        const auto lastEnd = reply ? reply->rfind("</task>") : std::string::npos;
        if (!reply || lastTask == std::string::npos || lastEnd == std::string::npos) {
            std::fprintf(stderr, "the list was not fetched\n");
            return 1;
        }
        const std::string shorter = reply->substr(0, lastTask) + reply->substr(lastEnd + 7);
        std::vector<double> shown, bares, stalls;
        for (int run = 0; run < kFetchRuns; ++run) {
            const bool full = run % 2 == 0;
            const int expected = full ? tasks : tasks - 1;
            double longest = 0;
            const auto start = Clock::now();
            // As the asynchronous client hands the reply over on the main thread.
            timerManager->httpRequestDidFinish(*request, {{"0", full ? *reply : shorter}});
            longest = micros(Clock::now() - start);
            bool done = rows() == expected;
            while (!done && micros(Clock::now() - start) < 15e6) {
                const auto turn = Clock::now();
                QCoreApplication::processEvents();
                done = rows() == expected;
                if (done) {
                    repaintNow(window);
                }
                longest = std::max(longest, micros(Clock::now() - turn));
            }
            const double took = micros(Clock::now() - start);
            if (!done) {
                std::fprintf(stderr, "the reply of %d tasks was not shown\n", expected);
                return 1;
            }
            shown.push_back(took);
            stalls.push_back(longest);
            const double bareTook = bare.repaint();
            if (bareTook < 0)
                return 1;
            bares.push_back(bareTook);
            QCoreApplication::processEvents();
        }
        const auto bareStats = stats(bares);
        char what[64];
        std::snprintf(what, sizeof what, "fetch reply -> timer table shown, %d tasks:", tasks);
        printRow(what, stats(shown), bareStats);
        const auto stall = stats(stalls);
        std::printf("%-44s median %9.1f us  p99 %9.1f us  (longest turn of the main thread; goal under 50 ms)\n",
                    "  main thread's longest stall on the way:", stall.median, stall.p99);
        printBare("  bare repaint of a widget of the table's size:", bareStats);
    }
    std::printf("goal: 5,000 tasks from reply to table under 150 ms\n");

    window->setRootViewController(nullptr);
    delete navigation;
    delete overlay;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppState::shared().setAirconMng(nullptr);
    manager.clearData();
    cloud.stopCloud();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    ScreenBenchApp app(argc, argv);
    // The Chinese interface: the tab then shows both kinds of tasks.
    UserDefaults::standard().setStringArray("AppleLanguages", {"zh-Hans"});
    Settings::shared().set("interface", "language", "zh-Hans");
    LocalizedStrings::reload();
    Window* window = Window::mainWindow();
    window->setFixedSize(int(Screen::width()), int(Screen::height()));
    window->show();

    // "drag" or "timer" runs one of the two alone (for a profiler); none runs both.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    int result = only.isEmpty() || only == "drag" ? benchDragStep() : 0;
    if (result == 0 && (only.isEmpty() || only == "timer"))
        result = benchTimerFetch();
    Log::setCapture(nullptr);
    MainQueue::install(nullptr);
    return result;
}
