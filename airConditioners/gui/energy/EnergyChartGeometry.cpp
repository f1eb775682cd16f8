/*
 * Turns chart values into rectangles, points and strokes in view coordinates, where y grows
 * downward and the curve's height is its bottom line. The curve functions share one Curve and are
 * meant to be chained: endPoint finds where the visible curve stops, its count limits
 * twoFingerStrokes, and heightAt gives the y values that fillColumns uses. The curve's x values
 * must not decrease, because the searches walk the points in order and stop at the first match.
 */
#include "EnergyChartGeometry.h"

#include <algorithm>
#include <cmath>

namespace {
// Serves both as the distance from the bottom that still counts as lying on it and as the
// tolerance when x values are matched.
constexpr double kBottomTolerance = 0.1;
constexpr double kMinimumBox = 30;
constexpr double kBoxPadding = 10;
constexpr double kMinimumLabel = 20;
}  // namespace

QRectF EnergyChartGeometry::barRect(int index, double share, double barWidth, double gapWidth, double height)
{
    // A share of 0.25 in a height of 100 gives a bar 25 high whose top is at y 75.
    return QRectF(index * (barWidth + gapWidth), (1 - share) * height, barWidth, share * height);
}

double EnergyChartGeometry::referenceLineY(double share, double height)
{
    return height * (1 - share);
}

EnergyChartGeometry::Curve EnergyChartGeometry::Curve::fromTexts(const QStringList& xs, const QStringList& ys,
                                                                 double height)
{
    Curve curve;
    curve.height = height;
    for (const QString& x : xs)
        curve.xs.push_back(x.toDouble());
    for (const QString& y : ys)
        curve.ys.push_back(y.toDouble());
    return curve;
}

std::optional<EnergyChartGeometry::EndPoint> EnergyChartGeometry::endPoint(const Curve& curve)
{
    const int count = curve.size();
    if (count == 0)
        return std::nullopt;
    // Bottom points before the end are kept and only the trailing ones are dropped: with height
    // 100 and ys 40, 100, 60, 100 the end is the third point and count is 3.
    int last = 0;
    for (int i = 0; i < count; ++i)
        if (std::abs(curve.ys[i] - curve.height) > kBottomTolerance)
            last = i;
    EndPoint end{curve.xs[last], curve.ys[last], last + 1};
    // Points that share the end's x: the last of them counts.
    for (int i = 0; i < count; ++i)
        if (curve.xs[i] == end.x) {
            end.y = curve.ys[i];
            end.count = i + 1;
        }
    return end;
}

int EnergyChartGeometry::drawnPointCount(const Curve& curve, double endX)
{
    for (int i = 0; i < curve.size(); ++i)
        if (std::abs(curve.xs[i] - endX) < kBottomTolerance)
            return i + 1;
    return 1;
}

double EnergyChartGeometry::heightAt(const Curve& curve, double x, int points)
{
    // Fewer than two points make no segment, so the result is then the bottom.
    const int count = std::min(points, curve.size());
    for (int i = 0; i + 1 < count; ++i) {
        const double x0 = curve.xs[i];
        const double x1 = curve.xs[i + 1];
        if (x0 <= x && x <= x1) {
            // A vertical segment has no width to divide by, so its first y is taken.
            if (x1 == x0 || curve.ys[i] == curve.ys[i + 1])
                return curve.ys[i];
            // Linear interpolation: from (0, 80) to (10, 40), x 2.5 gives 80 - 40 * 0.25 = 70.
            return curve.ys[i] + (curve.ys[i + 1] - curve.ys[i]) * (x - x0) / (x1 - x0);
        }
    }
    return curve.height;
}

// Splits the points by the two finger positions, then builds each stroke from index ranges. With
// xs 0, 10, 20, 30, 40, fingers at 15 and 32 and all five points drawn, the left stroke is points
// 0 and 1 plus the left marker, the middle one runs from marker to marker through points 2 and 3,
// and the right one is the right marker plus point 4.
EnergyChartGeometry::TwoFingerStrokes EnergyChartGeometry::twoFingerStrokes(const Curve& curve, int upToEnd,
                                                                           QPointF left, QPointF right)
{
    TwoFingerStrokes strokes;
    const int count = curve.size();
    const int lastOfCurve = std::min(upToEnd, count) - 1;
    auto point = [&curve](int i) { return QPointF(curve.xs[i], curve.ys[i]); };

    int lastLeft = -1;  // the last point left of the left finger
    int between = 0;    // points between the fingers, both included
    int firstRight = -1;
    for (int i = 0; i < count; ++i) {
        const double x = curve.xs[i];
        if (x < left.x())
            lastLeft = i;
        else if (x <= right.x())
            ++between;
        else {
            firstRight = i;
            break;
        }
    }
    // Remembered before firstRight falls back to the last index, since afterwards a real point
    // beyond the finger could not be told from the fallback.
    const bool pointRightOfRight = firstRight >= 0;
    if (!pointRightOfRight)
        firstRight = count - 1;

    if (lastLeft >= 0) {
        if (lastLeft < lastOfCurve) {
            for (int i = 0; i <= lastLeft; ++i)
                strokes.left.push_back(point(i));
            strokes.left.push_back(left);
        } else {
            // The left finger is past the curve's end, so the stroke stops at the end point and
            // does not reach for the marker.
            for (int i = 0; i <= lastOfCurve; ++i)
                strokes.left.push_back(point(i));
        }
    }
    if (pointRightOfRight && firstRight <= lastOfCurve) {
        strokes.right.push_back(right);
        for (int i = firstRight; i <= lastOfCurve; ++i)
            strokes.right.push_back(point(i));
    }
    // With the left finger past the end nothing lies between the fingers, and the middle stroke
    // stays empty.
    if (lastLeft < lastOfCurve) {
        strokes.middle.push_back(left);
        if (firstRight > lastOfCurve) {
            // The curve ends between the fingers.
            for (int i = lastLeft + 1; i <= lastOfCurve; ++i)
                strokes.middle.push_back(point(i));
        } else {
            for (int i = lastLeft + 1; i <= lastLeft + between && i < count; ++i)
                strokes.middle.push_back(point(i));
            strokes.middle.push_back(right);
        }
    }
    return strokes;
}

std::vector<EnergyChartGeometry::FillColumn> EnergyChartGeometry::fillColumns(const Curve& curve, double gradientHeight)
{
    std::vector<FillColumn> columns;
    const auto end = endPoint(curve);
    if (!end)
        return columns;
    const int last = int(end->x);
    for (int i = 0; i < last; ++i) {
        const double top = heightAt(curve, i, curve.size());
        const double depth = curve.height - top;
        if (depth <= 0)
            continue;
        // A depth of 30 with a gradient 200 high takes its lowest 60 rows, from 140 to 200. From a
        // depth of 100 on, the whole picture is used and stretched.
        const double rows = std::min(2 * depth, gradientHeight);
        columns.push_back({QRectF(i, top, 1, depth), QRectF(0, gradientHeight - rows, 1, rows)});
    }
    return columns;
}

EnergyChartGeometry::Box EnergyChartGeometry::valueBox(double textWidth)
{
    // A text 15 wide gets a box of 30 and a label of 20; one 25 wide gets 35 and 25. Both rules
    // meet at a text width of 20.
    return {std::max(kMinimumBox, textWidth + kBoxPadding),
            textWidth + kBoxPadding < kMinimumBox ? kMinimumLabel : textWidth};
}
