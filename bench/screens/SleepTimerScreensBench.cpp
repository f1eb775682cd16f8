// Two moments of the sleep-curve and week-timer screens where the user waits on the drawing,
// each beside a floor in the same run: the same work done the plainest way with plain Qt, the
// two alternating step by step.
//  - One drag step on the 1900-point curve view in edit mode: the finger's move reaches the
//    point, the temperature is written into the slot record, and the window repaints. The floor
//    is a plain widget of the same size at the same place holding the same points: the move
//    takes the pressed point to the finger's height and writes its temperature, and the paint
//    strokes the line in sight and draws the points in sight and a bubble with the point's time
//    and temperature. It leaves out the window system's delivery of the move (its moves are
//    sent to the widget itself, since the curve's pressed point would take them), the points'
//    and the bubble's pictures and the texts' shadows.
//  - The week-timer tab's fetch reply for 50, 500 and 5,000 tasks, handed over as the web
//    client hands it: the reply read (off the main thread), the sections rebuilt, the table
//    reloaded and repainted, with the longest turn of the main thread on the way. The floor
//    reads the same reply with QXmlStreamReader on the main thread, splits the tasks by kind,
//    decodes each task's commands, makes its day and unit-name texts, measures each distinct
//    unit-name text for the row heights, and paints the section titles and the rows a widget of
//    the table's size shows as texts. It leaves out the hop to another thread and back, the
//    rows' pictures, switches and icons (drawn as texts), and the rows kept ready just outside
//    the table.
// The repaint is the window's own update pass, run as soon as the step is done (not at the
// next frame), so both sides count the work and no frame pacing. Prints the median and p99
// in microseconds and the ratios to the floor.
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
#include "util/StringAdditions.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QXmlStreamReader>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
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

// A floor's widget in a window of the app's size, at the same place as the screen's part.
template <typename Widget>
struct FloorWindow {
    template <typename... Args>
    explicit FloorWindow(const QRectF& frame, Args&&... args)
    {
        window.setFixedSize(int(Screen::width()), int(Screen::height()));
        widget = new Widget(std::forward<Args>(args)..., &window);
        widget->setGeometry(frame.toRect());
        widget->setAutoFillBackground(true);
        counter = std::make_unique<PaintCounter>(widget);
        window.show();
    }
    // The step and the window's update pass after it; their time in microseconds, or a negative
    // when the widget was not painted.
    double run(const std::function<void()>& step)
    {
        const int before = counter->paints;
        const auto start = Clock::now();
        step();
        repaintNow(&window);
        return counter->paints > before ? micros(Clock::now() - start) : -1;
    }
    QWidget window;
    Widget* widget = nullptr;
    std::unique_ptr<PaintCounter> counter;
};

// The drag step's floor: the curve's points in a plain widget. A move with the button down
// takes the pressed point to the finger's height and writes its temperature.
class PlainCurve : public QWidget {
public:
    struct Point {
        QPointF at;
        QString time;
        int temperature = 0;
    };
    PlainCurve(std::vector<Point> points, QWidget* parent) : QWidget(parent), m_points(std::move(points))
    {
        m_temperatureFont.setPixelSize(27);
        m_timeFont.setPixelSize(16);
    }
    // The pressed point's temperature; none when no point is pressed.
    std::optional<int> draggedTemperature() const
    {
        return m_dragged >= 0 ? std::optional<int>(m_points[std::size_t(m_dragged)].temperature) : std::nullopt;
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // The nearest point under the finger.
        m_dragged = -1;
        double nearest = kPointRadius;
        for (std::size_t i = 0; i < m_points.size(); ++i)
            if (const double distance = QLineF(m_points[i].at, event->position()).length(); distance <= nearest) {
                nearest = distance;
                m_dragged = int(i);
            }
        update();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_dragged < 0)
            return;
        Point& point = m_points[std::size_t(m_dragged)];
        point.at.setY(std::clamp(event->position().y(), 0.0, sleepCurveView::kLowestDragY));
        point.temperature = int(std::lround(kTopTemperature - point.at.y() * kTemperatureSpan / height()));
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        m_dragged = -1;
        update();
    }
    void paintEvent(QPaintEvent* event) override
    {
        // The points are in time order, left to right; only those in sight and one beyond each
        // side are drawn.
        const double left = event->rect().left() - kPointRadius;
        const double right = event->rect().right() + kPointRadius;
        auto first = std::lower_bound(m_points.begin(), m_points.end(), left,
                                      [](const Point& point, double x) { return point.at.x() < x; });
        auto last = std::upper_bound(first, m_points.end(), right, [](double x, const Point& point) { return x < point.at.x(); });
        first -= first != m_points.begin() ? 1 : 0;
        last += last != m_points.end() ? 1 : 0;
        QPolygonF line;
        for (auto point = first; point != last; ++point)
            line << point->at;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 0, 255), sleepCurveView::kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(line);
        painter.setPen(QPen(QColor(0, 0, 255), 2));
        painter.setBrush(Qt::white);
        for (const QPointF& at : std::as_const(line))
            painter.drawEllipse(at, kPointRadius, kPointRadius);
        if (m_dragged < 0)
            return;
        const Point& point = m_points[std::size_t(m_dragged)];
        const double bubbleHeight = sleepCurveView::kBubbleHeight;
        const QRectF bubble(std::max(0.0, point.at.x() - 46), point.at.y() < bubbleHeight ? point.at.y() : point.at.y() - bubbleHeight,
                            sleepCurveView::kBubbleWidth, bubbleHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(250, 248, 240));
        painter.drawRoundedRect(bubble, 6, 6);
        painter.setPen(QColor(129, 144, 148));
        painter.setFont(m_temperatureFont);
        painter.drawText(QRectF(bubble.x(), bubble.y() + 9, bubble.width(), 30), Qt::AlignHCenter,
                         QString::number(point.temperature) + QChar(0x00B0));
        painter.setPen(Qt::white);
        painter.setFont(m_timeFont);
        painter.drawText(QRectF(bubble.x(), bubble.y() + 30, bubble.width(), 25), Qt::AlignHCenter, point.time);
    }

private:
    static constexpr double kPointRadius = sleepCurveView::kPointSize / 2;
    static constexpr double kTopTemperature = sleepData::kTopTemperature;
    static constexpr double kTemperatureSpan = sleepData::kTopTemperature - sleepData::kBottomTemperature;

    std::vector<Point> m_points;
    int m_dragged = -1;
    QFont m_temperatureFont;
    QFont m_timeFont;
};

// Sends a mouse event straight to the widget, at a point of its own.
void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The timer fetch's floor: the reply read with a stream reader, the tasks split by kind, and
// the rows a widget of the table's size shows painted as texts.
class PlainTimerList : public QWidget {
public:
    PlainTimerList(QHash<QString, QString> unitNames, QWidget* parent)
        : QWidget(parent), m_unitNames(std::move(unitNames)), m_namesFont(namesFont()), m_namesMetrics(m_namesFont)
    {
        m_titleFont.setPixelSize(16);
        m_titleFont.setBold(true);
        m_timeFont.setPixelSize(30);
    }

    // Reads the reply and lays its rows out; the tasks read, or -1 for a reply that is no list.
    int read(const std::string& reply)
    {
        m_purifiers.clear();
        m_airConditioners.clear();
        m_contentHeight = 0;
        QHash<QString, double> namesHeights;
        QHash<QString, QString> fields;
        bool ok = false;
        bool inTask = false;
        QXmlStreamReader xml(QByteArray::fromRawData(reply.data(), qsizetype(reply.size())));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"task") {
                inTask = true;
                fields.clear();
            } else if (xml.isStartElement() && inTask) {
                const QString name = xml.name().toString();
                fields.insert(name, xml.readElementText());
            } else if (xml.isStartElement() && xml.name() == u"error") {
                ok = xml.readElementText() == u"ERROR_OK";
            } else if (xml.isEndElement() && xml.name() == u"task") {
                inTask = false;
                add(fields, namesHeights);
            }
        }
        // The purifiers' section first, as the Chinese interface shows them.
        for (const auto* section : {&m_purifiers, &m_airConditioners})
            if (!section->empty()) {
                m_contentHeight += kHeaderHeight;
                for (const Task& task : *section)
                    m_contentHeight += task.height;
            }
        update();
        return ok && !xml.hasError() ? int(m_purifiers.size() + m_airConditioners.size()) : -1;
    }
    double contentHeight() const { return m_contentHeight; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        double y = 0;
        for (const auto* section : {&m_purifiers, &m_airConditioners}) {
            if (section->empty() || y >= height())
                continue;
            painter.setFont(m_titleFont);
            painter.setPen(QColor(0, 0, 0, 128));
            painter.drawText(QRectF(15, y + 10, 285, 20), section == &m_purifiers ? QStringLiteral("净化器定时")
                                                                                     : QStringLiteral("空调定时"));
            y += kHeaderHeight;
            for (auto task = section->begin(); task != section->end() && y < height(); ++task) {
                painter.setPen(Qt::black);
                painter.setFont(m_timeFont);
                painter.drawText(QRectF(50, y + 6, 70, 36), Qt::AlignVCenter, task->time);
                painter.setFont(m_namesFont);
                painter.drawText(QRectF(130, y + 6, 90, 36), Qt::AlignVCenter, stateText(*task));
                painter.drawText(QRectF(228, y + 6, 72, 30), Qt::AlignCenter, task->started ? QStringLiteral("开") : QStringLiteral("关"));
                painter.drawText(QRectF(50, y + 48, 240, 16), task->repeat);
                painter.drawText(QRectF(60, y + 66, kNamesWidth, task->height - kRowExtra), Qt::TextWordWrap, task->names);
                painter.setPen(QColor(200, 200, 200));
                painter.drawLine(QPointF(0, y + task->height - 1), QPointF(width(), y + task->height - 1));
                y += task->height;
            }
        }
    }

private:
    struct Task {
        QString time;
        QString repeat;
        QString names;
        bool purifier = false;
        bool started = false;
        bool powerOn = false;
        int mode = 0;
        int wind = 6;
        int temperature = 24;
        double height = 0;
    };

    static constexpr double kHeaderHeight = 30;
    static constexpr double kNamesWidth = 230;
    static constexpr double kShortRowHeight = 92;
    static constexpr double kRowExtra = 78;

    static QFont namesFont()
    {
        QFont font;
        font.setPixelSize(12);
        return font;
    }

    void add(const QHash<QString, QString>& fields, QHash<QString, double>& namesHeights)
    {
        Task task;
        task.time = fields.value("time");
        task.purifier = fields.value("type") == u"00000033";
        task.started = fields.value("status") == u"START";
        for (const QString& entry : fields.value("command").split(u',')) {
            if (entry == u"221001:221001" || entry == u"20e001:30e002")
                task.powerOn = true;
            else if (entry == u"221002:221002" || entry == u"20e001:30e001")
                task.powerOn = false;
            else if (task.purifier)
                continue;
            else if (entry.startsWith(u"20e007:30e0M"))
                task.mode = entry.back().digitValue() - 1;
            else if (entry.startsWith(u"20e004:30e0W"))
                task.wind = entry.back().digitValue();
            else if (entry.startsWith(u"20e002:")) {
                const int value = entry.mid(7).toInt();
                task.temperature = value % 100 + 10 * (value / 100) - 528;
            }
        }
        static const QString kDays[] = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
                                        QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日")};
        const QStringList days = fields.value("period").split(u',', Qt::SkipEmptyParts);
        if (fields.value("repeat") == u"N") {
            task.repeat = QStringLiteral("仅一次");
        } else if (days.size() >= 7) {
            task.repeat = QStringLiteral("每天");
        } else {
            QStringList names;
            for (const QString& day : days)
                if (const int number = day.toInt(); number >= 1 && number <= 7)
                    names << kDays[number - 1];
            task.repeat = QStringLiteral("每周") + names.join(QStringLiteral("、"));
        }
        QStringList names;
        for (const QString& mac : fields.value("mac").split(u','))
            if (const auto name = m_unitNames.constFind(mac); name != m_unitNames.constEnd())
                names << *name;
        task.names = names.join(QStringLiteral("、"));
        // A long list repeats few unit lists: each is measured once per reply.
        auto measured = namesHeights.constFind(task.names);
        if (measured == namesHeights.constEnd())
            measured = namesHeights.insert(
                task.names, task.names.isEmpty() ? 0.0
                                                 : m_namesMetrics.boundingRect(QRectF(0, 0, kNamesWidth, 1e6), Qt::TextWordWrap, task.names).height());
        task.height = *measured < 14 ? kShortRowHeight : *measured + kRowExtra;
        (task.purifier ? m_purifiers : m_airConditioners).push_back(std::move(task));
    }

    static QString stateText(const Task& task)
    {
        if (task.purifier)
            return task.powerOn ? QStringLiteral("ON") : QStringLiteral("OFF");
        if (!task.powerOn)
            return QStringLiteral("关");
        static const QString kModes[] = {QStringLiteral("auto"), QStringLiteral("cool"), QStringLiteral("heat"), QStringLiteral("fan"), QStringLiteral("dry")};
        // By the wind code's digit.
        static const QString kWinds[] = {QString(), QString(), QStringLiteral("high"), QStringLiteral("mid"), QStringLiteral("low"), QString(), QStringLiteral("auto")};
        const QString mode = task.mode >= 0 && task.mode < 5 ? kModes[task.mode] : QString();
        const QString wind = task.wind >= 0 && task.wind < 7 ? kWinds[task.wind] : QString();
        return QString::number(task.temperature) + QStringLiteral("°C ") + mode + u' ' + wind;
    }

    QHash<QString, QString> m_unitNames;
    QFont m_namesFont;
    QFontMetricsF m_namesMetrics;
    QFont m_titleFont;
    QFont m_timeFont;
    std::vector<Task> m_purifiers;
    std::vector<Task> m_airConditioners;
    double m_contentHeight = 0;
};

void printRow(const char* what, const benchstats::Stats& s, const benchstats::Stats& floor)
{
    std::printf("%-44s median %9.1f us  p99 %9.1f us  ratio to floor: median %6.2f  p99 %6.2f\n", what, s.median, s.p99,
                s.median / floor.median, s.p99 / floor.p99);
}

void printFloor(const char* what, const benchstats::Stats& s)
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

    // The floor starts from the points as the view placed them.
    std::vector<PlainCurve::Point> plainPoints;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (const Button* button = view->pointButton(int(i)); button && records[i]->pointExist())
            plainPoints.push_back({QRectF(button->geometry()).center(), QString::fromStdString(records[i]->timePoints()),
                                   std::atoi(records[i]->timePointData().c_str())});
    FloorWindow<PlainCurve> plain(QRectF(view->mapTo(window, QPoint()), view->size()), std::move(plainPoints));
    ScreenBenchApp::pumpUntil([&] { return plain.counter->paints > 0; });

    QWindow* handle = window->windowHandle();
    Button* point = view->pointButton(2);
    if (!handle || !point) {
        std::fprintf(stderr, "the curve view is not shown\n");
        return 1;
    }
    const QPoint pressAt = point->mapTo(window, point->rect().center());
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, pressAt);
    const QPoint plainOrigin = plain.widget->mapTo(&plain.window, QPoint());
    sendMouse(plain.widget, QEvent::MouseButtonPress, pressAt - plainOrigin, Qt::LeftButton, Qt::LeftButton);
    std::vector<double> steps, floors;
    std::string lastWritten;
    int writes = 0;
    std::optional<int> lastPlain = plain.widget->draggedTemperature();
    int plainWrites = 0;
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
        const double floorTook = plain.run(
            [&] { sendMouse(plain.widget, QEvent::MouseMove, to - plainOrigin, Qt::NoButton, Qt::LeftButton); });
        if (floorTook < 0) {
            std::fprintf(stderr, "a plain drag step was not drawn\n");
            return 1;
        }
        floors.push_back(floorTook);
        if (plain.widget->draggedTemperature() != lastPlain) {
            lastPlain = plain.widget->draggedTemperature();
            ++plainWrites;
        }
    }
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, pressAt);
    sendMouse(plain.widget, QEvent::MouseButtonRelease, pressAt - plainOrigin, Qt::LeftButton, Qt::NoButton);
    if (writes < 10 || plainWrites < 10) {
        std::fprintf(stderr, "the drag did not write the record (the curve %d times, the floor %d)\n", writes, plainWrites);
        return 1;
    }
    const auto floorStats = stats(floors);
    printRow("drag step on the 1900-point curve view:", stats(steps), floorStats);
    printFloor("floor (no pictures, shadows, window system):", floorStats);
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
    QHash<QString, QString> unitNames;  // the floor's
    for (int i = 0; i < 3; ++i) {
        Device device;
        device.setMac(macs[i]);
        device.setName(i == 2 ? "Purifier" : "Room " + std::to_string(i + 1));
        unitNames.insert(QString::fromLatin1(macs[i]), QString::fromStdString(device.name()));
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
    FloorWindow<PlainTimerList> plain(QRectF(table->mapTo(window, QPoint()), table->size()), unitNames);
    ScreenBenchApp::pumpUntil([&] { return plain.counter->paints > 0; });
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
        std::vector<double> shown, floors, stalls;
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
            QCoreApplication::processEvents();

            int plainRead = -1;
            const double floorTook = plain.run([&] { plainRead = plain.widget->read(full ? *reply : shorter); });
            if (floorTook < 0 || plainRead != expected) {
                std::fprintf(stderr, "the plain list read %d tasks of %d\n", plainRead, expected);
                return 1;
            }
            floors.push_back(floorTook);
            QCoreApplication::processEvents();
        }
        const auto floorStats = stats(floors);
        char what[64];
        std::snprintf(what, sizeof what, "fetch reply -> timer table shown, %d tasks:", tasks);
        printRow(what, stats(shown), floorStats);
        const auto stall = stats(stalls);
        std::printf("%-44s median %9.1f us  p99 %9.1f us  (longest turn of the main thread; goal under 50 ms)\n",
                    "  main thread's longest stall on the way:", stall.median, stall.p99);
        printFloor("  floor (no thread hop, pictures, switches):", floorStats);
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
    UserDefaults::standard().setStringArray(StringAdditions::kLanguagesKey, {"zh-Hans"});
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
