#pragma once

#include <QPointF>
#include <QRectF>
#include <QStringList>

#include <optional>
#include <vector>

// The geometry of the energy charts, worked out without widgets: bars and the reference line
// of the bar chart, the end of the curve, the curve's height at an x, the three strokes of the
// curve between two fingers, the fill's columns and the width of a value box.
class EnergyChartGeometry {
public:
    EnergyChartGeometry() = delete;

    // ---- Bar chart.
    static QRectF barRect(int index, double share, double barWidth, double gapWidth, double height);
    static double referenceLineY(double share, double height);

    // ---- Curve. The points come as parallel x and y lists (decimal texts).
    struct Curve {
        std::vector<double> xs;
        std::vector<double> ys;
        double height = 0;

        static Curve fromTexts(const QStringList& xs, const QStringList& ys, double height);
        int size() const { return int(std::min(xs.size(), ys.size())); }
    };
    // The last point above the bottom (the first point when none is); count = its index + 1,
    // the last of equal x counting.
    struct EndPoint {
        double x = 0;
        double y = 0;
        int count = 0;
    };
    static std::optional<EndPoint> endPoint(const Curve& curve);
    // 1 + the index of the first point within 0.1 of the end's x (1 when none is).
    static int drawnPointCount(const Curve& curve, double endX);
    // The curve's y at x over its first `points` points; the bottom where no segment holds x.
    static double heightAt(const Curve& curve, double x, int points);

    // The strokes of a curve with two markers: white left and right parts, the orange stretch
    // between the fingers. `upToEnd` is the count of points up to the end point.
    struct TwoFingerStrokes {
        std::vector<QPointF> left;
        std::vector<QPointF> middle;
        std::vector<QPointF> right;
    };
    static TwoFingerStrokes twoFingerStrokes(const Curve& curve, int upToEnd, QPointF leftMarker, QPointF rightMarker);

    // One column of the fill: the 1-point-wide strip from the curve down to the bottom, and
    // the rows of the gradient picture it shows (its bottom 2 × depth pixels).
    struct FillColumn {
        QRectF frame;
        QRectF source;
    };
    static std::vector<FillColumn> fillColumns(const Curve& curve, double gradientHeight);

    // A value or total box for a text of that width: the box width and the label width.
    struct Box {
        double width = 0;
        double labelWidth = 0;
    };
    static Box valueBox(double textWidth);
};
