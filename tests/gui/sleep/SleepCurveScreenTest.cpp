// The one-curve screen and the curve drawing views driven as a user drives them, against the
// cloud stand-in.
#include "SleepScreensFixture.h"
#include "DrawnScreen.h"
#include "UserLocale.h"

#include "tableSleepDraw.h"

#include "kit/Button.h"
#include "kit/PinchGestureRecognizer.h"

#include <QTest>

namespace {

using cloudstandin::SleepLineOperations;

class SleepCurveScreenTest : public SleepScreensTest {};

TEST_F(SleepCurveScreenTest, TheCurveShowsItsWindowBandAndDaysAndItsPointsTellTheirTemperature)
{
    setLanguage("zh-Hans");
    auto* screen = openCurve("C100", attemperationSleepView::kAllSleepCurveShow);
    EXPECT_EQ(screen->sleepNameLb()->text(), "Mine");
    EXPECT_EQ(screen->timeLabel()->text(), QString::fromUtf8("22:00—06:00"));
    // The day texts less their last character: no blank before the closing bracket.
    EXPECT_EQ(screen->runSleepTimeLb()->text(), QString::fromUtf8("(周一 周日)"));
    ASSERT_TRUE(screen->bandButton(0));
    EXPECT_EQ(screen->bandButton(0)->currentTitle(), "22:00");
    EXPECT_EQ(screen->bandButton(47)->currentTitle(), "21:30");
    sleepCurveView* drawing = screen->sleepCurveV();
    ASSERT_TRUE(drawing);
    int shown = 0;
    for (int i = 0; i < 48; ++i)
        shown += !drawing->pointButton(i)->isHidden();
    EXPECT_EQ(shown, 17);
    EXPECT_TRUE(drawing->pointButton(17)->isHidden());
    // From the list: Edit and Back, no way to all curves, no download.
    EXPECT_TRUE(screen->allSleepBtn()->isHidden());
    EXPECT_TRUE(screen->downLoadBtn()->isHidden());
    EXPECT_EQ(qobject_cast<Button*>(screen->navigationItem()->rightBarButtonView())->currentTitle(), text("Edit_Btn_Nav"));
    saveScreenshot(Window::mainWindow(), "sleep_curve_zh");

    // Touching the first point shows its bubble above it: 26 degrees at 22:00.
    UserInput::press(UserInput::centerOf(drawing->pointButton(0)));
    EXPECT_FALSE(drawing->ShowDetailView()->isHidden());
    EXPECT_EQ(drawing->ShowDetailDu()->text(), QString::fromUtf8("26°"));
    EXPECT_EQ(drawing->ShowDetailTimePoint()->text(), "22:00");
    // 26 degrees lie at y = 240 * (30 - 26) / 14; the bubble stands 55 above, at the left edge
    // of the drawing (10 points into the band).
    EXPECT_EQ(UserInput::frameInWindow(drawing->ShowDetailView()).left(),
              UserInput::frameInWindow(screen->scrollerView()).left() + 10);
    EXPECT_NEAR(drawing->ShowDetailView()->frame().y(), 240.0 * 4 / 14 - 55, 1e-3);
    UserInput::release(UserInput::centerOf(drawing->pointButton(0)));
    EXPECT_FALSE(drawing->ShowDetailView()->isHidden());  // the bubble stays after the touch
    saveScreenshot(Window::mainWindow(), "sleep_curve_bubble");
}

// The curve is drawn whole: its first point shows whole at the chart's left edge, and the band
// ends inside the window with whole slots, so that no time and no point shows cut at its edges.
// Scrolled along by a finger, the last point and its time "02:00" come into sight whole; pinched
// in to its narrowest and scrolled to the end of the day, so does the day's last time.
TEST_F(SleepCurveScreenTest, TheCurveIsDrawnWholeAndNothingShowsCutAtTheBandsEdges)
{
    sleepLines.addCurve(kAccount, {"C200", "My night", "1,2,3,4,5,6,7",
                                   "22:30,26,23:00,26,23:30,25,00:00,25,00:30,25,01:00,25,01:30,26,02:00,26"});
    auto* screen = openCurve("C200", attemperationSleepView::kAllSleepCurveShow);
    ScrollView* band = screen->scrollerView();
    sleepCurveView* drawing = screen->sleepCurveV();
    ASSERT_TRUE(drawing && screen->bandButton(47));
    EXPECT_LE(UserInput::frameInWindow(band).right(), Window::mainWindow()->width());
    // What shows of a time or a point: all of it or nothing.
    auto seenWhole = [](const QWidget* widget) {
        const QRect seen = widget->visibleRegion().boundingRect();
        return widget->isHidden() || seen.isEmpty() || seen == widget->rect();
    };
    auto expectNothingCut = [&](const char* where) {
        for (int i = 0; i < 48; ++i) {
            EXPECT_TRUE(seenWhole(screen->bandButton(i))) << where << ": time " << i;
            EXPECT_TRUE(seenWhole(drawing->pointButton(i))) << where << ": point " << i;
        }
    };
    auto seenAll = [](const QWidget* widget) {
        return widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect();
    };
    Button* first = drawing->pointButton(0);
    EXPECT_TRUE(seenAll(first));
    EXPECT_GE(UserInput::frameInWindow(first).left(), UserInput::frameInWindow(band).left());
    // The point's ring (its own blue, not the line's) is drawn whole: as wide left of its centre
    // as right of it.
    const QImage drawn = DrawnScreen::windowPicture();
    const QRect handle = UserInput::frameInWindow(first).toAlignedRect().adjusted(-2, -2, 2, 2);
    int left = handle.right();
    int right = handle.left();
    for (int y = handle.top(); y <= handle.bottom(); ++y)
        for (int x = handle.left(); x <= handle.right(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            if (c.red() < 60 && c.green() > 80 && c.green() < 160 && c.blue() > 160) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    ASSERT_LT(left, right);
    const double centre = UserInput::centerOf(first).x();
    EXPECT_NEAR(centre - left, right + 1 - centre, 1.5) << left << " " << right;
    expectNothingCut("at the start");
    EXPECT_TRUE(textFits(Window::mainWindow()));
    saveScreenshot(Window::mainWindow(), "sleep_curve_whole_start");

    Button* last = drawing->pointButton(7);
    ASSERT_FALSE(last->isHidden());
    EXPECT_EQ(screen->bandButton(7)->currentTitle(), "02:00");
    UserInput::drag(UserInput::pointIn(band, {230, 150}), UserInput::pointIn(band, {130, 150}));
    settle();
    EXPECT_TRUE(seenAll(last));
    EXPECT_TRUE(seenAll(screen->bandButton(7)));
    saveScreenshot(Window::mainWindow(), "sleep_curve_whole_end");

    for (int i = 0; i < 12; ++i)
        UserInput::wheel(UserInput::pointIn(band, {140, 150}), -1, Qt::ControlModifier);
    ASSERT_LT(attemperationSleepView::horizontalFactor(), 0.6);
    for (int i = 0; i < 4; ++i)
        UserInput::drag(UserInput::pointIn(band, {260, 150}), UserInput::pointIn(band, {20, 150}));
    settle();
    EXPECT_TRUE(seenAll(screen->bandButton(47)));
    saveScreenshot(Window::mainWindow(), "sleep_curve_whole_pinched_end");
}

// A user whose locale writes a decimal comma sees the curve drawn exactly as everyone else.
class SleepCurveUnderLocaleTest : public SleepCurveScreenTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SleepCurveUnderLocaleTest, PointsStandAtTheirTemperaturesEvenlySpaced)
{
    UserLocale locale(GetParam());
    ASSERT_TRUE(locale.installed());
    auto* screen = openCurve("C100", attemperationSleepView::kAllSleepCurveShow);
    sleepCurveView* drawing = screen->sleepCurveV();
    ASSERT_TRUE(drawing);
    saveScreenshot(Window::mainWindow(), QString("sleep_curve_%1").arg(GetParam()));

    // The 17 points of 22:00 to 06:00, each at the height of its temperature, evenly apart.
    const SleepCurve::Points points = SleepCurve::pointsFromListData(kDeepSleepData);
    ASSERT_EQ(points.size(), 17u);
    std::vector<QPointF> centres;
    for (int i = 0; i < 17; ++i) {
        Button* point = drawing->pointButton(i);
        ASSERT_TRUE(point && !point->isHidden()) << i;
        centres.push_back(point->frame().center());
        const int temperature = std::stoi(points[std::size_t(i)].pVal());
        EXPECT_NEAR(centres.back().y(), 240.0 * (30 - temperature) / 14 + sleepCurveView::kPointSize / 3.5, 1e-3) << i;
    }
    const double step = centres[1].x() - centres[0].x();
    EXPECT_GT(step, 0);
    for (std::size_t i = 1; i < centres.size(); ++i)
        EXPECT_NEAR(centres[i].x() - centres[i - 1].x(), step, 1e-3) << i;

    // The bubble of the first point, 26 degrees, stands 55 above it.
    UserInput::press(UserInput::centerOf(drawing->pointButton(0)));
    EXPECT_EQ(drawing->ShowDetailDu()->text(), QString::fromUtf8("26°"));
    EXPECT_NEAR(drawing->ShowDetailView()->frame().y(), 240.0 * 4 / 14 - 55, 1e-3);
    UserInput::release(UserInput::centerOf(drawing->pointButton(0)));
}

INSTANTIATE_TEST_SUITE_P(Locales, SleepCurveUnderLocaleTest, ::testing::ValuesIn(kUserLocales), localeTestName);

TEST_F(SleepCurveScreenTest, EditOpensTheEditorByKindAndRefusesARunningOwnCurve)
{
    auto* screen = openCurve("C100", attemperationSleepView::kNowRunSleepShow, true);
    EXPECT_FALSE(screen->allSleepBtn()->isHidden());
    UserInput::tap(screen->navigationItem()->rightBarButtonView());
    ASSERT_TRUE(onlyAlert());
    EXPECT_EQ(onlyAlert()->message(), text("sleepCurveNowRunCannotEdit"));
    press(onlyAlert(), 0);
    EXPECT_EQ(top<attemperationSleepView>(), screen);

    screen->setExecuteSts(false);
    UserInput::tap(screen->navigationItem()->rightBarButtonView());
    auto* editor = top<attemperationNewSleepCurve>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->sleepCurveS(), attemperationNewSleepCurve::kEditNowRunSleep);
    EXPECT_EQ(editor->fromEditBtnYesNo(), 1);
    navigation->popViewController(false);
    settle();

    // A system curve is edited as a copy.
    screen = openCurve("S1", attemperationSleepView::kNowRunSleepShow);
    UserInput::tap(screen->navigationItem()->rightBarButtonView());
    editor = top<attemperationNewSleepCurve>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->sleepCurveS(), attemperationNewSleepCurve::kCopySystemCurve);
}

TEST_F(SleepCurveScreenTest, ACurveTheServiceNoLongerListsSaysSoAndLeaves)
{
    show(new ViewController());
    auto* screen = new attemperationSleepView("C999", overlay);
    screen->setShowOrDowns(attemperationSleepView::kNowRunSleepShow);
    navigation->pushViewController(screen, false);
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !waiting(); }));
    EXPECT_EQ(onlyAlert()->message(), text("sleepDelOver"));
    EXPECT_EQ(onlyAlert()->tag(), SleepScreensUi::kLeaveAlertTag);
    EXPECT_EQ(screen->sleepCurveV(), nullptr);
    press(onlyAlert(), 0);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    // A list that cannot be read leaves the screen empty, without an alert.
    standin.scriptOnce(SleepLineOperations::kListPath, StandinReply::notXml());
    screen = openCurve("C100", attemperationSleepView::kNowRunSleepShow);
    EXPECT_EQ(screen->sleepCurveV(), nullptr);
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

TEST_F(SleepCurveScreenTest, FromTheShopASystemCurveIsDownloadedOnce)
{
    auto* screen = openCurve("S2", attemperationSleepView::kDownSleep);
    EXPECT_FALSE(screen->downLoadBtn()->isHidden());
    EXPECT_TRUE(screen->allSleepBtn()->isHidden());
    EXPECT_EQ(screen->navigationItem()->rightBarButtonView(), nullptr);
    EXPECT_EQ(screen->downLoadLabel()->text(), text("Download"));
    EXPECT_TRUE(screen->downLoadBtn()->isEnabled());
    standin.clearRequests();
    UserInput::tap(screen->downLoadBtn());
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !waiting(); }));
    EXPECT_EQ(onlyAlert()->message(), text("sleepCurveDownLoadSuccess"));
    ASSERT_EQ(requestsTo(SleepLineOperations::kAddPath).size(), 1u);
    EXPECT_TRUE(SleepCurve::isExistInLocal("S2"));
    press(onlyAlert(), 0);
    EXPECT_EQ(top<attemperationSleepView>(), nullptr);

    screen = openCurve("S2", attemperationSleepView::kDownSleep);
    EXPECT_EQ(screen->downLoadLabel()->text(), text("Downloaded"));
    EXPECT_FALSE(screen->downLoadBtn()->isEnabled());
    saveScreenshot(Window::mainWindow(), "sleep_curve_downloaded");
}

TEST_F(SleepCurveScreenTest, AfterAnEditTheScreenFetchesAndRedrawsOnce)
{
    auto* screen = openCurve("C100", attemperationSleepView::kAllSleepCurveShow);
    // The editor saves a shorter curve under a new name, as the editor sends it.
    ASSERT_TRUE(SleepCurve::initWithID("C100")->editSleepCurve(std::string("Evening"), {{"21:00", "28"}, {"21:30", "27"}},
                                                                SleepCurve::Texts{"6"}));
    standin.clearRequests();
    NotificationCenter::defaultCenter().post(attemperationNewSleepCurve::kShowEditSleep, this);
    EXPECT_TRUE(screen->popView());
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    ASSERT_TRUE(waitFor([&] { return !waiting() && screen->sleepNameLb()->text() == "Evening"; }));
    EXPECT_EQ(requestsTo(SleepLineOperations::kListPath).size(), 1u);
    EXPECT_EQ(screen->timeLabel()->text(), QString::fromUtf8("21:00—21:30"));
    EXPECT_EQ(screen->bandButton(0)->currentTitle(), "21:00");
    EXPECT_EQ(screen->runSleepTimeLb()->text(), "(" + text("week66").chopped(1) + ")");
    EXPECT_FALSE(screen->popView());
    // Shown again without an edit: no fetch.
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    settle();
    EXPECT_EQ(requestsTo(SleepLineOperations::kListPath).size(), 1u);
}

TEST_F(SleepCurveScreenTest, PinchingStretchesTheBandBetweenItsLimitsForEveryScreen)
{
    auto* screen = openCurve("C100", attemperationSleepView::kAllSleepCurveShow);
    ScrollView* band = screen->scrollerView();
    band->pinchGestureRecognizer()->pinchBy(1.5);
    EXPECT_DOUBLE_EQ(attemperationSleepView::horizontalFactor(), 1.5);
    EXPECT_DOUBLE_EQ(band->contentScaleX(), 1.5);
    EXPECT_EQ(band->frame(), attemperationSleepView::kBandFrame);
    for (int i = 0; i < 5; ++i)
        band->pinchGestureRecognizer()->pinchBy(1.3);
    EXPECT_LE(attemperationSleepView::horizontalFactor(), 2.0);
    EXPECT_GT(attemperationSleepView::horizontalFactor(), 1.7);
    for (int i = 0; i < 10; ++i)
        band->pinchGestureRecognizer()->pinchBy(0.7);
    EXPECT_GE(attemperationSleepView::horizontalFactor(), 0.3);
    EXPECT_LT(attemperationSleepView::horizontalFactor(), 0.6);
    saveScreenshot(Window::mainWindow(), "sleep_curve_pinched_in");
    // A later screen starts with the factor the first one left.
    const double left = attemperationSleepView::horizontalFactor();
    screen = openCurve("S1", attemperationSleepView::kNowRunSleepShow);
    EXPECT_DOUBLE_EQ(screen->scrollerView()->contentScaleX(), left);
}

// The drawing views alone, on records made for them.
class CurveDrawingTest : public GuiTest {};

TEST_F(CurveDrawingTest, TheLargeViewPlacesBubblesAndTurnsDragsIntoWholeDegrees)
{
    // A whole day of points: 30 degrees on the first slot, 16 on the second, 23 elsewhere.
    SleepCurve::Points points;
    const auto times = sleepData::getAllTimePoint("22:00");
    for (int i = 0; i < 48; ++i)
        points.emplace_back(times[i], i == 0 ? "30" : i == 1 ? "16" : "23");
    const auto records = sleepData::sleepAllDatachange(points, 1900, 240);
    auto* view = new sleepCurveView(QRectF(10, 10, 1900, 250), records, sleepCurveView::kEdit);
    view->setBtnTypes(sleepCurveView::kEdit);
    auto* band = new ScrollView(QRectF(0, 20, 320, 300));
    band->setContentSize(QSizeF(2000, 290));
    band->addSubview(view);
    Window::mainWindow()->addSubview(band);

    // 30 degrees at y 0: the bubble over and below the point; 16 at y 240: above it.
    // x 5 and x 45 stand the bubble at the left edge; x 1885 at 1839.
    struct Bubble {
        int index;
        QRectF frame;
    };
    for (const Bubble& b : {Bubble{0, {0, 0, 91, 55}}, Bubble{1, {0, 185, 91, 55}}, Bubble{47, {1839, 120 - 55, 91, 55}}}) {
        view->detailViewShow(b.index);
        EXPECT_EQ(view->ShowDetailView()->frame(), b.frame) << b.index;
    }

    struct Drag {
        double toY;
        const char* temperature;
    };
    for (const Drag& drag : {Drag{-20, "30"}, Drag{300, "16"}, Drag{125, "23"}, Drag{134, "23"}, Drag{40, "28"}}) {
        Button* point = view->pointButton(2);
        const QPointF from = UserInput::centerOf(point);
        const QPointF to = UserInput::pointIn(view, QPointF(85, drag.toY));
        UserInput::drag(from, QPointF(from.x(), to.y()));
        // The finger's y (limited to 0 to 245) and the whole degrees it stands for, in the
        // caller's own record.
        EXPECT_EQ(records[2]->timePointData(), drag.temperature) << drag.toY;
        EXPECT_EQ(records[2]->timePointHeight(), sleepData::formatCoordinate(float(std::clamp(drag.toY, 0.0, 245.0)))) << drag.toY;
        EXPECT_EQ(view->ShowDetailDu()->text(), QString::fromUtf8("%1°").arg(drag.temperature));
    }
    saveScreenshot(band, "sleep_curve_view_dragged");
    // Outside the edit mode a drag changes nothing.
    view->setBtnTypes(sleepCurveView::kAllPointShow);
    const std::string before = records[2]->timePointData();
    UserInput::drag(UserInput::centerOf(view->pointButton(2)), UserInput::centerOf(view->pointButton(2)) + QPointF(0, 60));
    EXPECT_EQ(records[2]->timePointData(), before);
    EXPECT_EQ(sleepCurveView::changeSleepDataBack("23.50"), "24");
    EXPECT_EQ(sleepCurveView::changeSleepDataBack("23.49"), "23");
}

TEST_F(CurveDrawingTest, TheLargeLineReachesBothEdgesOfTheBandWhereverItIsScrolled)
{
    // A rising day: 16 degrees at the first slot up to 30 at the last, so the line crosses
    // every part of the band at another height.
    SleepCurve::Points points;
    const auto times = sleepData::getAllTimePoint("22:00");
    for (int i = 0; i < 48; ++i)
        points.emplace_back(times[i], std::to_string(16 + i * 14 / 47));
    const auto records = sleepData::sleepAllDatachange(points, 1900, 240);
    auto* view = new sleepCurveView(QRectF(10, 10, 1900, 250), records, sleepCurveView::kAllPointShow);
    view->setBackgroundColor(Qt::white);
    auto* band = new ScrollView(QRectF(0, 20, 320, 300));
    band->setContentSize(QSizeF(2000, 290));
    band->addSubview(view);
    Window::mainWindow()->addSubview(band);
    // Where the line passes a column of the band: some pixel of the column is blue.
    const auto blueIn = [](const QImage& picture, int x) {
        for (int y = 0; y < picture.height(); ++y) {
            const QColor c = picture.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 90 && c.green() < 90)
                return true;
        }
        return false;
    };
    // A column near an edge of the band that no point covers, so only the line can colour it.
    const auto freeColumn = [&](int from, int step) {
        for (int x = from;; x += step) {
            bool covered = false;
            for (int i = 0; i < 48 && !covered; ++i)
                if (Button* point = view->pointButton(i)) {
                    const QRect inBand(point->mapTo(band, QPoint()), point->size());
                    covered = x >= inBand.left() - 2 && x <= inBand.right() + 2;
                }
            if (!covered)
                return x;
        }
    };
    for (double offset : {0.0, 520.0, 1000.0, 1490.0}) {
        band->setContentOffset(QPointF(offset, 0));
        const QImage picture = band->grab().toImage();
        // The view begins 10 points into the content.
        const int left = freeColumn(std::max(2, int(10 - offset) + 2), 1);
        const int right = freeColumn(317, -1);
        EXPECT_LT(left, 40) << offset;
        EXPECT_GT(right, 280) << offset;
        EXPECT_TRUE(blueIn(picture, left)) << offset << " at " << left;
        EXPECT_TRUE(blueIn(picture, right)) << offset << " at " << right;
        if (offset == 1000.0)
            saveScreenshot(band, "sleep_curve_view_scrolled");
    }
}

TEST_F(CurveDrawingTest, TheSmallViewDrawsTheRunPartToTheCurrentPoint)
{
    SleepCurve::Points points{{"22:00", "24"}, {"22:30", "26"}, {"23:00", "25"}, {"23:30", "28"}};
    const auto records = sleepData::sleepDatachange(points, 200, 40);
    struct Case {
        const char* current;
        int highlighted;
    };
    for (const Case& c : {Case{"23:00", 3}, Case{"", 1}, Case{"22:00", 1}, Case{"05:00", 1}}) {
        tableSleepDraw view(QRectF(40, 60, 250, 45), records, c.current);
        EXPECT_EQ(view.highlightedPointCount(), c.highlighted) << c.current;
        ASSERT_TRUE(view.dot(3));
        EXPECT_EQ(view.dot(3)->frame(), QRectF(150 + tableSleepDraw::kLead - 3, 0 + 1, 6, 6));
    }
    auto* shown = new tableSleepDraw(QRectF(40, 60, 250, 45), records, "23:00");
    shown->setBackgroundColor(Qt::white);
    Window::mainWindow()->addSubview(shown);
    const QImage picture = shown->grab().toImage();
    // Drawn at (x + lead, y + 4): 22:30 at (50, 24), 23:00 at (100, 34), 23:30 at (150, 4), each
    // the lead further right. The part up to the current point 23:00 is coloured, the part
    // after it grey.
    const int lead = int(tableSleepDraw::kLead);
    const QColor run = picture.pixelColor(QPoint(75 + lead, 29));
    const QColor after = picture.pixelColor(QPoint(125 + lead, 19));
    EXPECT_GT(run.red(), run.green() + 60) << run.name().toStdString();
    EXPECT_GT(run.blue(), run.green() + 40) << run.name().toStdString();
    EXPECT_LT(std::abs(after.red() - after.blue()), 20) << after.name().toStdString();
    EXPECT_LT(after.red(), 200) << after.name().toStdString();
    saveScreenshot(shown, "sleep_table_draw_current_point");
}

}  // namespace
