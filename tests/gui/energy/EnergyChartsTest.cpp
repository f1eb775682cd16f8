// The energy and air-report charts drawn headless: each renders to a PNG whose key pixels
// (bar tops, the orange stretch, gaps in a line, the ring's arc) are checked, and the curve
// is touched with one, two and three fingers through a touch screen.
#include "EnergyTestClock.h"
#include "GuiTestSupport.h"

#include "ChartScrollView.h"
#include "ChartView.h"
#include "CircularProgressView.h"
#include "CmdDelegate.h"
#include "ReportChartView.h"
#include "energyBarView.h"
#include "energyCurveHLineView.h"
#include "energyCurveView.h"

#include "kit/Label.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

#include "util/NotificationCenter.h"

#include <QImage>
#include <QPointingDevice>
#include <QTest>

namespace {

using namespace energytest;

// Renders the view over a black backdrop.
QImage render(QWidget* view, const QString& name)
{
    auto* parent = view->parentWidget();
    const QString path = saveScreenshot(parent ? parent : view, name);
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

bool near(QColor a, QColor b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

::testing::AssertionResult pixelIs(const QImage& image, QPoint at, QColor expected, int tolerance = 12)
{
    const QColor got = image.pixelColor(at);
    if (near(got, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << at.x() << ", " << at.y() << ") is " << got.name().toStdString()
                                         << ", expected " << expected.name().toStdString();
}

// A thin antialiased line: some pixel within a small square around the point has the colour.
::testing::AssertionResult lineNear(const QImage& image, QPointF at, QColor expected, int radius = 2)
{
    for (int dx = -radius; dx <= radius; ++dx)
        for (int dy = -radius; dy <= radius; ++dy)
            if (near(image.pixelColor(int(at.x()) + dx, int(at.y()) + dy), expected, 70))
                return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no line near (" << at.x() << ", " << at.y() << ")";
}

class EnergyChartsTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        backdrop = new View(QRectF(0, 0, 320, 568), Window::mainWindow());
        backdrop->setBackgroundColor(Qt::black);
        backdrop->show();
    }
    void TearDown() override
    {
        releaseNow();
        GuiTest::TearDown();
    }
    View* backdrop = nullptr;
};

TEST_F(EnergyChartsTest, BarsStandOnTheBottomWithTodaysBarTintedAndTheReferenceLine)
{
    auto* holder = new View(QRectF(10, 10, 100, 50), backdrop);
    holder->setBackgroundColor(Qt::black);
    auto* bars = new energyBarView(holder->bounds(), holder);
    bars->setValueArray({0.5, 1.0, 0, 0.25});
    bars->setBarWitdh(6, 2.5);
    const QColor tint(68, 197, 235);
    bars->tintColor(tint, 1);
    bars->setReferenceLine(0.5);
    holder->show();
    const QImage image = render(bars, "energy_bars");
    EXPECT_TRUE(pixelIs(image, {3, 45}, energyBarView::barColor()));   // bar 0 up to half
    EXPECT_TRUE(pixelIs(image, {3, 20}, Qt::black));                    // above its top
    EXPECT_TRUE(pixelIs(image, {11, 2}, tint));                         // the full, tinted bar
    EXPECT_TRUE(pixelIs(image, {20, 48}, Qt::black));                   // a bar of 0
    EXPECT_TRUE(pixelIs(image, {27, 45}, energyBarView::barColor()));
    EXPECT_TRUE(pixelIs(image, {27, 30}, Qt::black));                   // a quarter stops at 37.5
    EXPECT_TRUE(pixelIs(image, {60, 25}, energyBarView::referenceColor(), 40));  // the line at half
    int markPixels = 0;  // the mark at the line's right end, under its "均"
    for (int x = 90; x < 100; ++x)
        for (int y = 17; y < 25; ++y)
            markPixels += near(image.pixelColor(x, y), energyBarView::referenceColor(), 40);
    EXPECT_GE(markPixels, 10);

    // Without a tint every bar is grey.
    auto* plain = new energyBarView(holder->bounds(), backdrop);
    plain->setValueArray({1.0, 1.0});
    plain->tintColor(tint, 0);
    auto* untinted = new energyBarView(QRectF(120, 10, 100, 50), backdrop);
    untinted->setValueArray({1.0, 1.0});
    untinted->show();
    delete plain;
    const QImage second = render(untinted, "energy_bars_untinted");
    EXPECT_TRUE(pixelIs(second, {123, 30}, energyBarView::barColor()));
}

class CurveFixture : public EnergyChartsTest {
protected:
    // Five points at x 0..200 over a 100-point high chart; the last carries no value.
    void makeCurve(const QString& flag = "touch")
    {
        useLanguage("en");
        holder = new View(QRectF(20, 100, 240, 130), backdrop);
        holder->setBackgroundColor(Qt::black);
        const double values[] = {1, 2, 3, 4, 0};
        QStringList xs, ys;
        for (int i = 0; i < 5; ++i) {
            energyData point;
            point.energyWide = i * 50;
            point.energyHeight = 100 * (1 - values[i] / 4);
            point.energyValue = QString::number(values[i]);
            point.energyTime = QString::number(i + 1);
            series.push_back(point);
            xs << QString::number(point.energyWide);
            ys << QString::number(point.energyHeight);
        }
        fill = new energyCurveHLineView(QRectF(10, 20, 200, 100), flag, xs, ys, 5, holder);
        curve = new energyCurveView(QRectF(10, 20, 200, 100), flag, xs, ys, 5, holder);
        curve->setEnergyAllDataArry(series);
        curve->setDelegate(&delegate);
        holder->show();
        NotificationCenter::defaultCenter().addObserver(energyCurveView::kShowTemper, this, [this](const Notification& n) {
            posted.push_back(n.name + ":" + n.text(energyCurveView::kShowDataKey));
        });
        for (const char* name : {energyCurveView::kDayHidden, energyCurveView::kDayShow})
            NotificationCenter::defaultCenter().addObserver(name, this,
                                                            [this](const Notification& n) { posted.push_back(n.name); });
        device = QTest::createTouchDevice();
    }
    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserversOf(this);
        EnergyChartsTest::TearDown();
    }
    // A point of the chart in the curve widget's own coordinates (the boxes stand 12 above).
    QPoint at(double x, double y = 50) const { return QPoint(int(x), int(y) + 12); }
    QString boxText(const char* name) const { return curve->findChild<Label*>(name)->text(); }
    bool shown(const char* name) const { return curve->findChild<QWidget*>(name)->isVisible(); }

    struct Recorder : CmdDelegate {
        void callHandler(int command) override { commands.push_back(command); }
        std::vector<int> commands;
    } delegate;
    View* holder = nullptr;
    energyCurveView* curve = nullptr;
    energyCurveHLineView* fill = nullptr;
    energyData::Series series;
    std::vector<std::string> posted;
    QPointingDevice* device = nullptr;
};

TEST_F(CurveFixture, TheCurveEndsAtItsLastValueAndTheFillFollowsIt)
{
    makeCurve();
    EXPECT_EQ(curve->drawnPointCount(), 4);
    const QImage image = render(curve, "energy_curve_plain");
    // Curve pixels: holder (20,100) + view (10,20) + 12 above for the boxes.
    const QPoint origin(10, 20);  // the chart in the holder; the widget reaches 12 above it
    EXPECT_TRUE(pixelIs(image, origin + QPoint(100, 25), QColor(254, 254, 254), 30));  // on the curve at x 100
    EXPECT_TRUE(pixelIs(image, origin + QPoint(100, 10), Qt::black));                 // above it
    EXPECT_FALSE(near(image.pixelColor(origin + QPoint(100, 90)), Qt::black));        // the fill below it
    EXPECT_TRUE(pixelIs(image, origin + QPoint(180, 90), Qt::black));                 // no fill past the end
    EXPECT_EQ(fill->columnCount(), 150);
    const QWidget* end = curve->findChild<QWidget*>("curveEndMarker");
    ASSERT_TRUE(end);
    EXPECT_EQ(View::frameOf(end).topLeft(), QPointF(150 - 4.5, 0 - 4.5 + 12));
}

TEST_F(EnergyChartsTest, ACurveEndingAtTheChartsRightEdgeShowsItsLastPointWhole)
{
    // A year with December's use: the last point, and the end ball on it, stand on the chart's
    // right edge. The ball is drawn whole there, not cut at the edge.
    auto* holder = new View(QRectF(20, 100, 260, 130), backdrop);
    holder->setBackgroundColor(Qt::black);
    QStringList xs, ys;
    const double values[] = {1, 2, 3, 4, 2};
    for (int i = 0; i < 5; ++i) {
        xs << QString::number(i * 50);
        ys << QString::number(100 * (1 - values[i] / 4));
    }
    new energyCurveHLineView(QRectF(10, 20, 200, 100), energyCurveView::kNoTouch, xs, ys, 5, holder);
    auto* curve = new energyCurveView(QRectF(10, 20, 200, 100), energyCurveView::kNoTouch, xs, ys, 5, holder);
    holder->show();
    settle();
    const QImage image = render(curve, "energy_curve_end_at_edge");
    // The ball's right half lies past the chart's edge at x 210, around the end's height (50).
    int ballPixels = 0;
    for (int x = 211; x <= 213; ++x)
        for (int y = 20 + 47; y <= 20 + 53; ++y)
            ballPixels += !near(image.pixelColor(x, y), Qt::black, 30);
    EXPECT_GE(ballPixels, 10);
}

TEST_F(CurveFixture, OneFingerShowsTheValueUnderItAndTwoTheTotalWithAnOrangeStretch)
{
    makeCurve();
    QTest::touchEvent(curve, device).press(0, at(75));
    settle();
    EXPECT_TRUE(shown("curveMarker1"));
    EXPECT_TRUE(shown("curveRail"));
    EXPECT_EQ(boxText("valueLabel1"), "2.50 kWh");
    EXPECT_EQ(curve->currentShowTime(), QStringList{"2"});
    EXPECT_EQ(delegate.commands, std::vector<int>{0});
    EXPECT_EQ(posted, (std::vector<std::string>{std::string(energyCurveView::kShowTemper) + ":2.50 kWh", energyCurveView::kDayHidden}));
    // The box is as wide as the text and 10 more, the marker centred on the finger.
    const QRectF marker = View::frameOf(curve->findChild<QWidget*>("curveMarker1"));
    EXPECT_NEAR(marker.center().x(), 75, 0.01);
    EXPECT_GT(marker.width(), 30);

    posted.clear();
    QTest::touchEvent(curve, device).stationary(0).press(1, at(125));
    settle();
    EXPECT_TRUE(shown("totalBox"));
    EXPECT_FALSE(shown("valueLabel1"));
    EXPECT_EQ(boxText("totalLabel"), "3.00 kWh");  // the one point between the fingers
    EXPECT_EQ(curve->currentShowTime(), (QStringList{"2", "3"}));
    const QImage image = render(curve, "energy_curve_two_fingers");
    const QPoint origin(10, 20);  // the chart in the holder; the widget reaches 12 above it
    EXPECT_TRUE(pixelIs(image, origin + QPoint(100, 25), QColor(240, 150, 40), 40));  // orange between the fingers
    EXPECT_TRUE(pixelIs(image, origin + QPoint(25, 62), Qt::white, 40));            // white outside them

    // Dragging past the edge keeps the marker on the chart.
    QTest::touchEvent(curve, device).stationary(0).move(1, at(260));
    settle();
    EXPECT_NEAR(View::frameOf(curve->findChild<QWidget*>("curveMarker2")).center().x(), 200, 0.01);

    // A third finger clears both markers; each lift then posts the show again.
    posted.clear();
    QTest::touchEvent(curve, device).stationary(0).stationary(1).press(2, at(30));
    settle();
    EXPECT_FALSE(shown("curveMarker1"));
    EXPECT_FALSE(shown("totalBox"));
    EXPECT_EQ(posted, std::vector<std::string>{energyCurveView::kDayShow});
    QTest::touchEvent(curve, device).release(0, at(75)).release(1, at(200)).release(2, at(30));
    settle();
    EXPECT_EQ(posted.back(), energyCurveView::kDayShow);
    EXPECT_EQ(delegate.commands.back(), 1);
    EXPECT_FALSE(curve->currentShowTime());
}

TEST_F(CurveFixture, WithoutTouchOnlyTheLiftIsTold)
{
    makeCurve(energyCurveView::kNoTouch);
    QTest::touchEvent(curve, device).press(0, at(75));
    QTest::touchEvent(curve, device).release(0, at(75));
    settle();
    EXPECT_FALSE(shown("curveMarker1"));
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(delegate.commands, std::vector<int>{1});
}

TEST_F(EnergyChartsTest, AReportChartBreaksItsLineAtGapsAndScalesItsLabels)
{
    auto* panel = new ReportChartView(QRectF(10, 10, 300, 180), backdrop);
    panel->setType(ReportChartView::Temperature);
    panel->setTime(0, QDate(2015, 6, 4));
    panel->setTitle(std::string("Hall"));
    panel->setTempData({{"2", "24"}, {"4", "26"}, {"8", "25"}, {"00", "30"}});
    panel->show();
    const QImage image = render(panel, "air_report_chart");
    EXPECT_EQ(panel->titleLabel()->text(), QString::fromUtf8("温度变化趋势 (Hall)"));
    EXPECT_EQ(panel->unitLabel()->text(), QString::fromUtf8("(度)"));
    QStringList labels;
    for (Label* label : panel->chart()->yLabels())
        labels << label->text();
    EXPECT_EQ(labels, (QStringList{"22", "24", "26", "28", "30", "32"}));  // the dropped reading still counts
    ASSERT_EQ(panel->chart()->chart()->data().size(), 12u);
    // The plot: holder at panel (0, 30), scroll 26 in; slot i at x (i + 0.5) * 22.
    const QPointF plot(10 + 0 + 26, 10 + 30);
    const double height = 140;
    auto pointOf = [&](int slot, double value) {
        return QPoint(int(plot.x() + (slot + 0.5) * 22), int(plot.y() + 20 + (height - 40) * (1 - (value - 22) / 10)));
    };
    const QColor line = ChartScrollView::colorOfKind(1);
    EXPECT_TRUE(pixelIs(image, pointOf(0, 24), line, 40));                         // a dot
    const QPointF between = QPointF(pointOf(0, 24) + pointOf(1, 26)) / 2;
    EXPECT_TRUE(lineNear(image, between, line));                                   // the line between slots 0 and 1
    const QPointF gap = QPointF(pointOf(1, 26) + pointOf(3, 25)) / 2;
    EXPECT_FALSE(lineNear(image, gap, line));                                      // slot 2 is a gap: no line
    EXPECT_TRUE(pixelIs(image, pointOf(3, 25), line, 40));                         // a lone value keeps its dot
}

TEST_F(EnergyChartsTest, AMonthChartScrollsAndAWeekChartFits)
{
    auto* month = new ChartScrollView(QRectF(10, 10, 290, 140), backdrop);
    month->setTimeStyle(2, 31);
    EXPECT_EQ(month->chart()->frame().width(), 31 * 22);
    EXPECT_EQ(month->scrollView()->contentSize().width(), 682);
    auto* week = new ChartScrollView(QRectF(10, 160, 290, 140), backdrop);
    week->setTimeStyle(1, 0);
    EXPECT_EQ(week->chart()->frame().width(), 7 * 37);
    EXPECT_EQ(week->chart()->xLabels().front()->text(), QString::fromUtf8("周一"));
    auto* day = new ChartScrollView(QRectF(10, 310, 290, 140), backdrop);
    day->setTimeStyle(0, 0);
    EXPECT_EQ(day->chart()->frame().width(), 12 * 22);
}

TEST_F(EnergyChartsTest, TheScoreRingDrawsItsShareClockwiseFromTheTop)
{
    auto* ring = new CircularProgressView(QRectF(80, 20, 160, 160), backdrop);
    ring->show();
    // Until a progress is set the whole ring shows.
    QImage image = render(ring, "air_report_ring_full");
    EXPECT_TRUE(pixelIs(image, {160, 20}, CircularProgressView::progressColor(), 40));
    EXPECT_TRUE(pixelIs(image, {160, 180}, CircularProgressView::progressColor(), 40));
    ring->setProgress(0.25f, true);
    EXPECT_FLOAT_EQ(ring->progress(), 0.25f);
    QTRY_VERIFY(!ring->isAnimating());
    EXPECT_DOUBLE_EQ(ring->strokeEnd(), 0.25);
    image = render(ring, "air_report_ring_quarter");
    EXPECT_TRUE(pixelIs(image, {160, 20}, CircularProgressView::progressColor(), 40));   // the top
    EXPECT_TRUE(lineNear(image, {216.6, 43.4}, CircularProgressView::progressColor()));  // an eighth of the way round
    // Past a quarter the ring is the faint track over black.
    const QColor track = image.pixelColor(217, 157);
    EXPECT_FALSE(near(track, CircularProgressView::progressColor(), 40));
    EXPECT_GT(track.red(), 60);
}

}  // namespace
