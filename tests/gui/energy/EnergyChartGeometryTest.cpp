// The energy charts' geometry: bars, the end of the curve, the strokes between two fingers,
// the fill's columns and the value boxes.
#include "EnergyChartGeometry.h"

#include <gtest/gtest.h>

namespace {

using Curve = EnergyChartGeometry::Curve;

Curve curve(std::vector<double> ys, double step = 10, double height = 100)
{
    Curve c;
    c.height = height;
    for (std::size_t i = 0; i < ys.size(); ++i)
        c.xs.push_back(double(i) * step);
    c.ys = std::move(ys);
    return c;
}

TEST(EnergyChartGeometry, BarsStandOnTheBottomAndTheReferenceLineSitsAtItsShare)
{
    EXPECT_EQ(EnergyChartGeometry::barRect(0, 0.5, 6, 2.5, 129), QRectF(0, 64.5, 6, 64.5));
    EXPECT_EQ(EnergyChartGeometry::barRect(3, 1, 6, 2.5, 129), QRectF(25.5, 0, 6, 129));
    EXPECT_EQ(EnergyChartGeometry::barRect(2, 0, 7, 3.5, 129), QRectF(21, 129, 7, 0));
    EXPECT_DOUBLE_EQ(EnergyChartGeometry::referenceLineY(0, 129), 129);
    EXPECT_DOUBLE_EQ(EnergyChartGeometry::referenceLineY(1, 129), 0);
    EXPECT_DOUBLE_EQ(EnergyChartGeometry::referenceLineY(0.25, 100), 75);
}

TEST(EnergyChartGeometry, TheCurveEndsAtItsLastPointAboveTheBottom)
{
    const Curve day = curve({80, 60, 100, 40, 100, 100});
    const auto end = EnergyChartGeometry::endPoint(day);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->x, 30);
    EXPECT_EQ(end->y, 40);
    EXPECT_EQ(end->count, 4);
    EXPECT_EQ(EnergyChartGeometry::drawnPointCount(day, end->x), 4);
    const auto flat = EnergyChartGeometry::endPoint(curve({100, 100, 100}));
    EXPECT_EQ(flat->x, 0);
    EXPECT_EQ(flat->count, 1);
    EXPECT_EQ(EnergyChartGeometry::endPoint(Curve{}), std::nullopt);
    // The month's repeated last point: the later of equal x counts.
    Curve month = curve({50, 40});
    month.xs.push_back(10);
    month.ys.push_back(40);
    EXPECT_EQ(EnergyChartGeometry::endPoint(month)->count, 3);
}

TEST(EnergyChartGeometry, HeightAlongTheCurve)
{
    const Curve c = curve({80, 60, 60, 100});
    EXPECT_DOUBLE_EQ(EnergyChartGeometry::heightAt(c, 5, 4), 70);
    EXPECT_DOUBLE_EQ(EnergyChartGeometry::heightAt(c, 15, 4), 60);
    EXPECT_DOUBLE_EQ(EnergyChartGeometry::heightAt(c, 25, 4), 80);
    EXPECT_DOUBLE_EQ(EnergyChartGeometry::heightAt(c, 25, 3), 100);  // past the drawn points: the bottom
    EXPECT_DOUBLE_EQ(EnergyChartGeometry::heightAt(c, -1, 4), 100);
}

TEST(EnergyChartGeometry, TwoFingersSplitTheCurveIntoWhiteAndOrangeStrokes)
{
    const Curve c = curve({90, 80, 70, 60, 50, 100});  // ends at x 40
    const int upToEnd = 5;
    // Both fingers inside the curve.
    auto strokes = EnergyChartGeometry::twoFingerStrokes(c, upToEnd, {12, 78}, {25, 65});
    EXPECT_EQ(strokes.left, (std::vector<QPointF>{{0, 90}, {10, 80}, {12, 78}}));
    EXPECT_EQ(strokes.middle, (std::vector<QPointF>{{12, 78}, {20, 70}, {25, 65}}));
    EXPECT_EQ(strokes.right, (std::vector<QPointF>{{25, 65}, {30, 60}, {40, 50}}));
    // The right finger past the end: the orange stretch runs to the end, no white on the right.
    strokes = EnergyChartGeometry::twoFingerStrokes(c, upToEnd, {12, 78}, {47, 100});
    EXPECT_EQ(strokes.middle, (std::vector<QPointF>{{12, 78}, {20, 70}, {30, 60}, {40, 50}}));
    EXPECT_TRUE(strokes.right.empty());
    // Both fingers past the end: all white.
    strokes = EnergyChartGeometry::twoFingerStrokes(c, upToEnd, {44, 100}, {48, 100});
    EXPECT_EQ(strokes.left.size(), 5u);
    EXPECT_TRUE(strokes.middle.empty());
    EXPECT_TRUE(strokes.right.empty());
    // The left finger before the first point: no left part.
    strokes = EnergyChartGeometry::twoFingerStrokes(c, upToEnd, {-2, 100}, {15, 75});
    EXPECT_TRUE(strokes.left.empty());
    EXPECT_EQ(strokes.middle, (std::vector<QPointF>{{-2, 100}, {0, 90}, {10, 80}, {15, 75}}));
}

TEST(EnergyChartGeometry, TheFillRunsColumnByColumnToTheEndWithTwoPictureRowsPerPoint)
{
    const Curve c = curve({100, 60, 80, 100}, 4, 100);  // ends at x 8
    const auto columns = EnergyChartGeometry::fillColumns(c, 430);
    ASSERT_EQ(columns.size(), 7u);  // column 0 lies on the bottom
    EXPECT_EQ(columns[0].frame, QRectF(1, 90, 1, 10));
    EXPECT_EQ(columns[0].source, QRectF(0, 410, 1, 20));
    EXPECT_EQ(columns[3].frame, QRectF(4, 60, 1, 40));
    EXPECT_EQ(columns[3].source, QRectF(0, 350, 1, 80));
    EXPECT_EQ(columns.back().frame.x(), 7);
    EXPECT_TRUE(EnergyChartGeometry::fillColumns(curve({100, 100}), 430).empty());
}

TEST(EnergyChartGeometry, ValueBoxes)
{
    const std::pair<double, std::pair<double, double>> cases[] = {
        {12, {30, 20}}, {19.9, {30, 20}}, {20, {30, 20}}, {25, {35, 25}}, {60, {70, 60}}};
    for (const auto& [text, box] : cases) {
        const auto got = EnergyChartGeometry::valueBox(text);
        EXPECT_DOUBLE_EQ(got.width, box.first) << text;
        EXPECT_DOUBLE_EQ(got.labelWidth, box.second) << text;
    }
}

}  // namespace
