// The energy charts on the user's path, each phase beside a floor doing the same phase the
// plainest way (plain Qt, none of the app's classes) in the same run, sample by sample:
//  - a searched range of a year of daily items: reading the reply, building the curve's points,
//    and building and drawing the range page's curve (axis, fill and curve) offscreen. The
//    floors: the reply read with QXmlStreamReader into dates and checked numbers; the points
//    scaled to the curve's size under the greatest value rounded up to a multiple of four; and
//    a QPainter drawing into an image of the page's size of seven date labels, six grid lines,
//    a gradient fill under the curve and the curve's segments with round ends.
//  - the landscape month curve with two markers: building the points from the reply (read and
//    put into the month's day slots), and building the fill and curve, placing two fingers and
//    drawing them offscreen. The floors: the reply read as above and the values put into the
//    days of the month and scaled; and a QPainter drawing into an image of the screen's size of
//    the fill, the curve in three parts (the stretch between the fingers in its own colour), the
//    two marker lines with their dots and the box with the total between them.
// The floors leave out the app's widgets (their making, layout and the widget tree's paint),
// the pictures (the fill's gradient picture, the grid line's picture, the boxes' caps) that
// they draw as plain gradients, lines and rounded rectangles, the touch events' delivery (the
// fingers' places are given) and the texts kept for the screen's other labels. The floors' fill
// is QPainter's polygon fill through every point, whose cost grows with the square of the
// points: with a year's 365 points it costs more than the app's fill column by column, so the
// range drawing's ratio can be under one.
// One sample at a time with an idle gap before each, app and floor alternating, at the app's
// own logging level. Prints the medians and each phase's ratio to its floor.
#include "SavedEnergy.h"
#include "energyCurveBGView.h"
#include "energyCurveHLineView.h"
#include "energyCurveView.h"
#include "energyData.h"
#include "energyDetail.h"
#include "energyViewController.h"

#include "kit/Fonts.h"
#include "kit/View.h"

#include "util/LocalizedStrings.h"
#include "util/Settings.h"
#include "util/UserDefaults.h"
#include "util/StringAdditions.h"

#include <QApplication>
#include <QDate>
#include <QEventPoint>
#include <QImage>
#include <QPainter>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QXmlStreamReader>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 41;
constexpr auto kIdleGap = std::chrono::milliseconds(5);

double millisOf(const std::function<void()>& run)
{
    std::this_thread::sleep_for(kIdleGap);
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The medians of the app's phase and its floor, run alternately.
struct Paired {
    double app = 0;
    double floor = 0;
};

Paired pairedMedians(const std::function<void()>& app, const std::function<void()>& floor)
{
    std::vector<double> apps, floors;
    for (int i = 0; i < kRuns; ++i) {
        apps.push_back(millisOf(app));
        floors.push_back(millisOf(floor));
    }
    return {median(apps), median(floors)};
}

// The reply of a window of daily items, as the service writes it.
std::string dailyReply(QDate first, int days)
{
    std::string reply = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><get_zaircon_cloud_electric_result>"
                        "<error>ERROR_OK</error><group>";
    for (int i = 0; i < days; ++i) {
        const double value = 0.5 + (i * 37 % 100) / 20.0;
        reply += "<item><date>" + first.addDays(i).toString("yyyy-MM-dd").toStdString() + "</date><value>"
                 + QString::number(value, 'f', 2).toStdString() + "</value><time>" + std::to_string(i % 12)
                 + ".5</time></item>";
    }
    return reply + "</group></get_zaircon_cloud_electric_result>";
}

// ---- The floors.

struct PlainItem {
    QString date;
    double value = 0;
    QString usedTime;
};

// The reply's items with a date and a possible reading; nothing for a reply that is no answer.
std::optional<std::vector<PlainItem>> plainRead(const std::string& reply)
{
    std::vector<PlainItem> items;
    bool answered = false;
    PlainItem item;
    bool hasDate = false;
    bool hasValue = false;
    QXmlStreamReader xml(QByteArray::fromRawData(reply.data(), qsizetype(reply.size())));
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
        if (xml.isStartElement()) {
            if (xml.name() == u"error") {
                answered = xml.readElementText() == u"ERROR_OK";
            } else if (xml.name() == u"item") {
                item = PlainItem();
                hasDate = hasValue = false;
            } else if (xml.name() == u"date") {
                item.date = xml.readElementText();
                hasDate = true;
            } else if (xml.name() == u"value") {
                item.value = xml.readElementText().trimmed().toDouble(&hasValue);
                hasValue = hasValue && item.value >= 0 && item.value <= 1e6;
            } else if (xml.name() == u"time") {
                item.usedTime = xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == u"item" && hasDate && hasValue) {
            items.push_back(item);
        }
    }
    if (!answered || xml.hasError())
        return std::nullopt;
    return items;
}

struct PlainPoint {
    QPointF at;
    double value = 0;
    QString label;
};

// The greatest value rounded up to a whole number, then to a multiple of four.
int plainTop(const std::vector<double>& values)
{
    const double most = values.empty() ? 0 : std::max(0.0, *std::max_element(values.begin(), values.end()));
    const int whole = int(std::ceil(most));
    return (whole + 3) / 4 * 4;
}

// The range's points: one per item, spread over the width, scaled under the top.
std::vector<PlainPoint> plainRangePoints(const std::vector<PlainItem>& items, double width, double height)
{
    std::vector<double> values;
    for (const PlainItem& item : items)
        values.push_back(item.value);
    const int top = plainTop(values);
    std::vector<PlainPoint> points;
    const std::size_t count = items.size();
    for (std::size_t i = 0; i < count; ++i) {
        const double x = count > 1 ? double(i) * width / double(count - 1) : 0;
        const double y = top < 1 ? height : height * (top - items[i].value) / top;
        points.push_back({QPointF(x, y), items[i].value, items[i].date});
    }
    return points;
}

// The month's points: one per day of the month (a day without item at 0) and a repeat of the
// last, spread over the width and scaled under the top, below the landscape margin.
std::vector<PlainPoint> plainMonthPoints(const std::vector<PlainItem>& items, int days, double width, double height,
                                         double margin)
{
    std::vector<double> byDay(std::size_t(days), 0);
    for (const PlainItem& item : items)
        if (const int day = item.date.mid(8, 2).toInt(); day >= 1 && day <= days)
            byDay[std::size_t(day - 1)] = item.value;
    const int top = plainTop(byDay);
    const double usable = height - margin;
    std::vector<PlainPoint> points;
    for (int day = 1; day <= days; ++day) {
        const double value = byDay[std::size_t(day - 1)];
        const double y = (top == 0 ? usable : usable * (1 - value / top)) + margin;
        points.push_back({QPointF((day - 1) * width / (days - 1), y), value, QString::number(day)});
    }
    points.push_back(points.back());
    return points;
}

// The gradient under the curve, down to the bottom of its area.
void plainFill(QPainter& painter, const std::vector<PlainPoint>& points, double height)
{
    QPainterPath area(QPointF(points.front().at.x(), height));
    for (const PlainPoint& point : points)
        area.lineTo(point.at);
    area.lineTo(points.back().at.x(), height);
    area.closeSubpath();
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, QColor(255, 255, 255, 150));
    gradient.setColorAt(1, QColor(255, 255, 255, 10));
    // The curve's stroke covers the fill's edge: no antialiasing needed under it.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(area, gradient);
    painter.setRenderHint(QPainter::Antialiasing);
}

// The curve from the first to the last point given, as segments with round ends.
void plainStroke(QPainter& painter, const std::vector<PlainPoint>& points, std::size_t first, std::size_t last,
                 const QColor& color)
{
    std::vector<QLineF> segments;
    for (std::size_t i = first + 1; i <= last && i < points.size(); ++i)
        segments.emplace_back(points[i - 1].at, points[i].at);
    painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLines(segments.data(), int(segments.size()));
}

// The range page's curve: seven date labels under it, a grid line over each but the first,
// the fill and the curve.
QImage plainRangeDrawing(const std::vector<PlainPoint>& points, const QRectF& area, QSize page)
{
    QImage image(page, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setPixelSize(11);
    painter.setFont(font);
    constexpr int kLabels = 7;
    for (int label = 0; label < kLabels; ++label) {
        const PlainPoint& point = points[std::size_t(label) * (points.size() - 1) / (kLabels - 1)];
        const double x = area.x() + point.at.x();
        painter.setPen(Qt::white);
        painter.drawText(QRectF(x - 25, area.bottom() + 4, 50, 16), Qt::AlignHCenter,
                         point.label.mid(5, 2) + u'-' + point.label.mid(8, 2));
        if (label > 0) {
            painter.setPen(QPen(QColor(255, 255, 255, 90), 1));
            painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        }
    }
    painter.translate(area.topLeft());
    plainFill(painter, points, area.height());
    plainStroke(painter, points, 0, points.size() - 1, Qt::white);
    return image;
}

// The month curve with two markers: the fill, the curve with the stretch between the fingers
// in its own colour, each finger's line and dot, and the box with the total between them.
QImage plainMonthDrawing(const std::vector<PlainPoint>& points, const QRectF& area, QSize screen, double firstX,
                         double secondX)
{
    QImage image(screen, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(area.topLeft());
    plainFill(painter, points, area.height());
    const double left = std::min(firstX, secondX);
    const double right = std::max(firstX, secondX);
    // The points either side of the stretch, and the total of the days in it.
    std::size_t from = 0;
    while (from + 1 < points.size() && points[from + 1].at.x() <= left)
        ++from;
    std::size_t to = from;
    double total = 0;
    while (to + 1 < points.size() && points[to].at.x() < right) {
        total += points[to].value;
        ++to;
    }
    plainStroke(painter, points, 0, from, Qt::white);
    plainStroke(painter, points, from, to, QColor(240, 150, 40));
    plainStroke(painter, points, to, points.size() - 1, Qt::white);
    for (const auto& [x, index] : {std::pair{left, from}, std::pair{right, to}}) {
        painter.setPen(QPen(QColor(255, 255, 255, 160), 6.5));
        painter.drawLine(QPointF(x, 0), QPointF(x, area.height()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(x, points[index].at.y()), 10, 10);
    }
    const QString text = QString::number(total, 'f', 2) + QStringLiteral(" kWh");
    QFont font;
    font.setPixelSize(14);
    painter.setFont(font);
    const double width = QFontMetricsF(font).horizontalAdvance(text) + 20;
    const QRectF box((left + right - width) / 2, -12, width, 28);
    painter.setBrush(QColor(40, 40, 40, 200));
    painter.drawRoundedRect(box, 14, 14);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
    return image;
}

void touch(QWidget* target, QPointingDevice* device, QEvent::Type type, const QList<QEventPoint>& points)
{
    QTouchEvent event(type, device, Qt::NoModifier, points);
    QCoreApplication::sendEvent(target, &event);
}

void print(const char* name, const Paired& times)
{
    std::printf("  %-36s %8.3f ms   floor %8.3f ms   %6.2f x floor\n", name, times.app, times.floor, times.app / times.floor);
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    Fonts::install();
    UserDefaults::standard().setStringArray(StringAdditions::kLanguagesKey, {"zh-Hans"});
    Settings::shared().set("interface", "language", "zh-Hans");
    LocalizedStrings::reload();

    // ---- A searched range: a year of daily items.
    const std::string yearReply = dailyReply(QDate(2015, 1, 1), 365);
    const std::vector<std::string> macs{"A0B1C2D3E401", "A0B1C2D3E402"};
    std::optional<SavedEnergy> parsed;
    std::optional<std::vector<PlainItem>> plainItems;
    const Paired parse = pairedMedians(
        [&] { parsed = SavedEnergy::parseSavedEnergyOfDev(yearReply, macs, "2015-01-01", "2015-12-31", SavedEnergy::ByDay); },
        [&] { plainItems = plainRead(yearReply); });
    if (!parsed || !plainItems || plainItems->size() != parsed->Saved.size()) {
        std::fprintf(stderr, "the floor read %zu items, the app %zu\n", plainItems ? plainItems->size() : 0,
                     parsed ? parsed->Saved.size() : 0);
        return 1;
    }
    energyDetail page(nullptr, energyDetail::kTimeSection);
    energyData::Series rangePoints;
    std::vector<PlainPoint> plainRange;
    const Paired rangePointsMs = pairedMedians(
        [&] {
            rangePoints = page.getEneryCureData(*parsed, SavedEnergy::ByDay, energyDetail::kCurveHeight,
                                                energyDetail::kCurveWidth, "2015-01-01", "2015-12-31");
        },
        [&] { plainRange = plainRangePoints(*plainItems, energyDetail::kCurveWidth, energyDetail::kCurveHeight); });
    if (plainRange.size() != rangePoints.size() || plainRange.size() < 2) {
        std::fprintf(stderr, "the floor made %zu range points, the app %zu\n", plainRange.size(), rangePoints.size());
        return 1;
    }
    QStringList xs, ys;
    for (const energyData& p : rangePoints) {
        xs << QString::number(p.energyWide, 'f', 2);
        ys << QString::number(p.energyHeight, 'f', 2);
    }
    const QRectF rangeArea(15, 70, energyDetail::kCurveWidth, energyDetail::kCurveHeight);
    QImage plainRangeImage;
    const Paired rangeRender = pairedMedians(
        [&] {
            View holder(QRectF(0, 0, 320, 242));
            new energyCurveBGView(QRectF(0, 0, 320, 242), SavedEnergy::ByDay, rangePoints, energyDetail::kCurveHeight,
                                  energyDetail::kCurveWidth, &holder);
            auto* area = new View(rangeArea, &holder);
            new energyCurveHLineView(area->bounds(), energyCurveView::kNoTouch, xs, ys, int(rangePoints.size()), area);
            new energyCurveView(area->bounds(), energyCurveView::kNoTouch, xs, ys, int(rangePoints.size()), area);
            holder.grab();
        },
        [&] { plainRangeImage = plainRangeDrawing(plainRange, rangeArea, QSize(320, 242)); });
    std::printf("searched range, a year of daily items (%zu points)\n", rangePoints.size());
    print("reply reading", parse);
    print("point building", rangePointsMs);
    print("axis, fill and curve built and drawn", rangeRender);

    // ---- The landscape month curve with two markers.
    const std::string monthReply = dailyReply(QDate(2015, 6, 1), 30);
    energyViewController screen(nullptr);
    const energyViewController::Load load{energyData::Month, {"2015-06-01", "2015-06-31"},
                                          energyViewController::kLandscapePlotHeight, 420,
                                          energyViewController::kLandscape, 3};
    energyData::Series monthPoints;
    std::vector<PlainPoint> plainMonth;
    const Paired monthPointsMs = pairedMedians(
        [&] { monthPoints = *energyData::selectShowData(energyData::Month, screen.parseEneryCureData(monthReply, load)); },
        [&] {
            plainMonth.clear();
            if (const auto items = plainRead(monthReply))
                plainMonth = plainMonthPoints(*items, QDate(2015, 6, 1).daysInMonth(), 420,
                                              energyViewController::kLandscapePlotHeight,
                                              energyViewController::kLandscapeMargin);
        });
    if (plainMonth.size() != monthPoints.size()) {
        std::fprintf(stderr, "the floor made %zu month points, the app %zu\n", plainMonth.size(), monthPoints.size());
        return 1;
    }
    QStringList mxs, mys;
    for (const energyData& p : monthPoints) {
        mxs << QString::number(p.energyWide, 'f', 6);
        mys << QString::number(p.energyHeight, 'f', 6);
    }
    QPointingDevice device("bench touch screen", 1, QInputDevice::DeviceType::TouchScreen,
                           QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0);
    const QPointF first(100, 120), second(300, 120);
    QImage plainMonthImage;
    const Paired monthRender = pairedMedians(
        [&] {
            View holder(QRectF(0, 0, 480, 320));
            new energyCurveHLineView(QRectF(24, 84, 420, 210), "touch", mxs, mys, 30, &holder);
            auto* curve = new energyCurveView(QRectF(24, 84, 420, 210), "touch", mxs, mys, 30, &holder);
            curve->setEnergyAllDataArry(monthPoints);
            touch(curve, &device, QEvent::TouchBegin, {QEventPoint(0, QEventPoint::Pressed, first, first)});
            touch(curve, &device, QEvent::TouchUpdate,
                  {QEventPoint(0, QEventPoint::Stationary, first, first), QEventPoint(1, QEventPoint::Pressed, second, second)});
            holder.grab();
        },
        [&] { plainMonthImage = plainMonthDrawing(plainMonth, QRectF(24, 84, 420, 210), QSize(480, 320), first.x(), second.x()); });
    std::printf("landscape month curve with two markers (%zu points)\n", monthPoints.size());
    print("point building", monthPointsMs);
    print("fill and curve built, touched, drawn", monthRender);
    return 0;
}
