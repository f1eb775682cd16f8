// The energy charts on the user's path, each phase beside a plain QPainter polyline of the same
// points drawn into a picture of the same size in the same run:
//  - a searched range of a year of daily items: reading the reply, building the curve's points,
//    and building and drawing the range page's curve (axis, fill and curve) offscreen;
//  - the landscape month curve with two markers: building the points from the reply, and
//    building the fill and curve, placing two fingers and drawing them offscreen.
// One chart at a time with an idle gap between, at the app's own logging level. Prints the
// medians and each phase's ratio to the polyline.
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

#include <QApplication>
#include <QDate>
#include <QEventPoint>
#include <QImage>
#include <QPainter>
#include <QPointingDevice>
#include <QTouchEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 41;
constexpr auto kIdleGap = std::chrono::milliseconds(5);

double medianMillis(const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        std::this_thread::sleep_for(kIdleGap);
        const auto start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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

// The plain drawing the charts are compared with: one polyline through the same points.
double polyline(const energyData::Series& points, QSize size)
{
    std::vector<QPointF> line;
    for (const energyData& p : points)
        line.emplace_back(p.energyWide, p.energyHeight);
    return medianMillis([&] {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 3));
        painter.drawPolyline(line.data(), int(line.size()));
    });
}

// The cheapest plain drawing of the same line: its segments, each with round ends, drawn in one
// call; the curve's own drawing is measured against this floor as well.
double segments(const energyData::Series& points, QSize size)
{
    std::vector<QLineF> lines;
    for (std::size_t i = 1; i < points.size(); ++i)
        lines.emplace_back(QPointF(points[i - 1].energyWide, points[i - 1].energyHeight),
                           QPointF(points[i].energyWide, points[i].energyHeight));
    return medianMillis([&] {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawLines(lines.data(), int(lines.size()));
    });
}

void touch(QWidget* target, QPointingDevice* device, QEvent::Type type, const QList<QEventPoint>& points)
{
    QTouchEvent event(type, device, Qt::NoModifier, points);
    QCoreApplication::sendEvent(target, &event);
}

void print(const char* name, double millis, double baseline)
{
    std::printf("  %-36s %8.3f ms   %6.2f x polyline\n", name, millis, millis / baseline);
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    Fonts::install();
    UserDefaults::standard().setStringArray("AppleLanguages", {"zh-Hans"});
    Settings::shared().set("interface", "language", "zh-Hans");
    LocalizedStrings::reload();

    // ---- A searched range: a year of daily items.
    const std::string yearReply = dailyReply(QDate(2015, 1, 1), 365);
    const std::vector<std::string> macs{"A0B1C2D3E401", "A0B1C2D3E402"};
    std::optional<SavedEnergy> parsed;
    const double parse = medianMillis([&] {
        parsed = SavedEnergy::parseSavedEnergyOfDev(yearReply, macs, "2015-01-01", "2015-12-31", SavedEnergy::ByDay);
    });
    energyDetail page(nullptr, energyDetail::kTimeSection);
    energyData::Series rangePoints;
    const double rangePointsMs = medianMillis([&] {
        rangePoints = page.getEneryCureData(*parsed, SavedEnergy::ByDay, energyDetail::kCurveHeight,
                                            energyDetail::kCurveWidth, "2015-01-01", "2015-12-31");
    });
    QStringList xs, ys;
    for (const energyData& p : rangePoints) {
        xs << QString::number(p.energyWide, 'f', 2);
        ys << QString::number(p.energyHeight, 'f', 2);
    }
    const double rangeRender = medianMillis([&] {
        View holder(QRectF(0, 0, 320, 242));
        new energyCurveBGView(QRectF(0, 0, 320, 242), SavedEnergy::ByDay, rangePoints, energyDetail::kCurveHeight,
                              energyDetail::kCurveWidth, &holder);
        auto* area = new View(QRectF(15, 70, energyDetail::kCurveWidth, energyDetail::kCurveHeight), &holder);
        new energyCurveHLineView(area->bounds(), "notouch", xs, ys, int(rangePoints.size()), area);
        new energyCurveView(area->bounds(), "notouch", xs, ys, int(rangePoints.size()), area);
        holder.grab();
    });
    const double rangeBaseline = polyline(rangePoints, QSize(int(energyDetail::kCurveWidth), int(energyDetail::kCurveHeight)));
    std::printf("searched range, a year of daily items (%zu points); plain polyline %.3f ms\n", rangePoints.size(),
                rangeBaseline);
    print("reply reading", parse, rangeBaseline);
    print("point building", rangePointsMs, rangeBaseline);
    print("axis, fill and curve built and drawn", rangeRender, rangeBaseline);
    const double rangeSegments = segments(rangePoints, QSize(int(energyDetail::kCurveWidth), int(energyDetail::kCurveHeight)));
    std::printf("  the same points as plain segments with round ends %.3f ms; axis, fill and curve %.2f x that\n",
                rangeSegments, rangeRender / rangeSegments);

    // ---- The landscape month curve with two markers.
    const std::string monthReply = dailyReply(QDate(2015, 6, 1), 30);
    energyViewController screen(nullptr);
    const energyViewController::Load load{energyData::Month, {"2015-06-01", "2015-06-31"},
                                          energyViewController::kLandscapePlotHeight, 420,
                                          energyViewController::kLandscape, 3};
    energyData::Series monthPoints;
    const double monthPointsMs = medianMillis([&] {
        monthPoints = *energyData::selectShowData(energyData::Month, screen.parseEneryCureData(monthReply, load));
    });
    QStringList mxs, mys;
    for (const energyData& p : monthPoints) {
        mxs << QString::number(p.energyWide, 'f', 6);
        mys << QString::number(p.energyHeight, 'f', 6);
    }
    QPointingDevice device("bench touch screen", 1, QInputDevice::DeviceType::TouchScreen,
                           QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0);
    const double monthRender = medianMillis([&] {
        View holder(QRectF(0, 0, 480, 320));
        new energyCurveHLineView(QRectF(24, 84, 420, 210), "touch", mxs, mys, 30, &holder);
        auto* curve = new energyCurveView(QRectF(24, 84, 420, 210), "touch", mxs, mys, 30, &holder);
        curve->setEnergyAllDataArry(monthPoints);
        const QPointF first(100, 120), second(300, 120);
        touch(curve, &device, QEvent::TouchBegin, {QEventPoint(0, QEventPoint::Pressed, first, first)});
        touch(curve, &device, QEvent::TouchUpdate,
              {QEventPoint(0, QEventPoint::Stationary, first, first), QEventPoint(1, QEventPoint::Pressed, second, second)});
        holder.grab();
    });
    const double monthBaseline = polyline(monthPoints, QSize(420, 210));
    std::printf("landscape month curve with two markers (%zu points); plain polyline %.3f ms\n", monthPoints.size(),
                monthBaseline);
    print("point building", monthPointsMs, monthBaseline);
    print("fill and curve built, touched, drawn", monthRender, monthBaseline);
    return 0;
}
