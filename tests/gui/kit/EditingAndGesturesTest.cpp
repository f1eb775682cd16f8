// The kit's table edit mode, the drag-outside and repeated-touch-down control events, the
// pinch in its three forms and the horizontal content scale of a scroll view, driven at window
// coordinates as a user drives them.
#include "GuiTestSupport.h"
#include "UserInput.h"

#include "kit/Button.h"
#include "kit/Label.h"
#include "kit/LongPressGestureRecognizer.h"
#include "kit/PinchGestureRecognizer.h"
#include "kit/ScrollView.h"
#include "kit/TableView.h"
#include "kit/TableViewCell.h"
#include "kit/Window.h"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>

#include <chrono>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Two sections of rows; the rows of section 0 may be deleted.
class EditableRows : public TableViewDataSource, public TableViewDelegate {
public:
    int numberOfSectionsInTableView(TableView*) override { return 2; }
    int numberOfRowsInSection(TableView*, int section) override { return int(rows[section].size()); }
    TableViewCell* cellForRowAtIndexPath(TableView*, const IndexPath& indexPath) override
    {
        auto* cell = new TableViewCell(TableViewCell::Style::Default);
        cell->textLabel()->setText(rows[indexPath.section][indexPath.row]);
        return cell;
    }
    bool canEditRowAtIndexPath(TableView*, const IndexPath& indexPath) override { return indexPath.section == 0; }
    void commitEditingStyle(TableView* table, TableViewCellEditingStyle style, const IndexPath& indexPath) override
    {
        committed.push_back(indexPath);
        EXPECT_EQ(style, TableViewCellEditingStyle::Delete);
        rows[indexPath.section].erase(rows[indexPath.section].begin() + indexPath.row);
        table->reloadData();
    }
    QString titleForDeleteConfirmationButtonForRowAtIndexPath(TableView*, const IndexPath&) override { return title; }
    bool shouldIndentWhileEditingRowAtIndexPath(TableView*, const IndexPath&) override { return indent; }
    void didSelectRowAtIndexPath(TableView*, const IndexPath& indexPath) override { selected.push_back(indexPath); }

    std::vector<std::vector<QString>> rows{{"Morning", "Evening"}, {"Fixed"}};
    std::vector<IndexPath> committed;
    std::vector<IndexPath> selected;
    QString title = "Remove timer";
    bool indent = true;
};

// The data source's rows in a table on the window, loaded.
TableView* showLoadedTable(TableViewDataSource& rows, TableViewDelegate* delegate = nullptr)
{
    auto* table = new TableView(QRectF(0, 20, 320, 400));
    table->setDataSource(&rows);
    if (delegate)
        table->setDelegate(delegate);
    Window::mainWindow()->addSubview(table);
    table->reloadData();
    return table;
}

class EditingAndGesturesTest : public GuiTest {
protected:
    static TableView* showTable(EditableRows& rows) { return showLoadedTable(rows, &rows); }
};

TEST_F(EditingAndGesturesTest, EditModeDeletesARowThroughItsTitledButton)
{
    EditableRows rows;
    TableView* table = showTable(rows);
    TableViewCell* morning = table->cellForRowAtIndexPath({0, 0});
    EXPECT_FALSE(morning->showsEditingControl());  // nothing to delete outside edit mode

    table->setEditing(true);
    morning = table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(morning->showsEditingControl());
    EXPECT_FALSE(table->cellForRowAtIndexPath({1, 0})->showsEditingControl());
    EXPECT_EQ(morning->contentView()->frame().x(), TableViewCell::kEditingControlWidth);
    // Rows are not selectable while editing unless the table allows it.
    UserInput::tap(UserInput::centerOf(table->cellForRowAtIndexPath({1, 0})));
    EXPECT_TRUE(rows.selected.empty());

    // The round control brings out the titled delete button; a tap elsewhere puts it back.
    UserInput::tap(UserInput::centerOf(morning->editingControl()));
    ASSERT_TRUE(table->deleteConfirmationRow());
    EXPECT_EQ(*table->deleteConfirmationRow(), (IndexPath{0, 0}));
    Button* remove = morning->deleteConfirmationButton();
    EXPECT_FALSE(View::isHiddenView(remove));
    EXPECT_EQ(remove->currentTitle(), "Remove timer");
    saveScreenshot(table, "kit_table_delete_confirmation");
    UserInput::tap(UserInput::centerOf(table->cellForRowAtIndexPath({1, 0})));
    EXPECT_FALSE(table->deleteConfirmationRow());
    EXPECT_TRUE(View::isHiddenView(remove));
    EXPECT_TRUE(rows.committed.empty());

    // Out again for the second row, and this time confirmed.
    TableViewCell* evening = table->cellForRowAtIndexPath({0, 1});
    UserInput::tap(UserInput::centerOf(evening->editingControl()));
    UserInput::tap(UserInput::centerOf(evening->deleteConfirmationButton()));
    EXPECT_EQ(rows.committed, (std::vector<IndexPath>{{0, 1}}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);

    // Without indentation the content stays where it is; the platform's title stands in.
    rows.indent = false;
    rows.title.clear();
    table->reloadData();
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->contentView()->frame().x(), 0);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->deleteConfirmationButton()->currentTitle(), "Delete");
    table->setAllowsSelectionDuringEditing(true);
    UserInput::tap(UserInput::centerOf(table->cellForRowAtIndexPath({1, 0})));
    EXPECT_EQ(rows.selected, (std::vector<IndexPath>{{1, 0}}));
    table->setEditing(false);
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0})->showsEditingControl());
}

// Reused rows with a picture behind them; counts how often each cell is hidden.
class ReusedRows : public TableViewDataSource, public QObject {
public:
    int numberOfRowsInSection(TableView*, int) override { return count; }
    TableViewCell* cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath) override
    {
        TableViewCell* cell = table->dequeueReusableCellWithIdentifier("Row");
        if (!cell) {
            cell = new TableViewCell(TableViewCell::Style::Default, "Row");
            cell->installEventFilter(this);
            ++made;
        }
        cell->textLabel()->setText(QString("Row %1").arg(indexPath.row));
        return cell;
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            ++hides[watched];
        return false;
    }
    int count = 4;
    int made = 0;
    std::map<QObject*, int> hides;
};

// A table of the data source's rows, loaded in the screen window, with the cells of its first
// four rows.
std::pair<TableView*, std::vector<TableViewCell*>> showFourRows(TableViewDataSource& rows)
{
    TableView* table = showLoadedTable(rows);
    std::vector<TableViewCell*> cells;
    for (int r = 0; r < 4; ++r)
        cells.push_back(table->cellForRowAtIndexPath({0, r}));
    return {table, cells};
}

TEST_F(EditingAndGesturesTest, AReloadKeepsReusedCellsShownAndHidesTheRest)
{
    ReusedRows rows;
    auto [table, before] = showFourRows(rows);

    rows.count = 2;
    table->reloadData();
    // The two rows left take two of the cells without their going away; the others hide.
    int shown = 0;
    for (TableViewCell* cell : before) {
        const auto taken = table->indexPathForCell(cell);
        EXPECT_EQ(cell->isVisible(), taken.has_value());
        EXPECT_EQ(rows.hides[cell], taken ? 0 : 1);
        shown += taken ? 1 : 0;
    }
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->textLabel()->text(), "Row 1");
    EXPECT_TRUE(UserInput::isReachable(table->cellForRowAtIndexPath({0, 1})));

    // Back to four: the hidden cells come back into sight.
    rows.count = 4;
    table->reloadData();
    for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(table->cellForRowAtIndexPath({0, r})->isVisible()) << r;

    // A cell's replaced picture goes with the cell; the new one is in its place.
    TableViewCell* cell = table->cellForRowAtIndexPath({0, 0});
    QPointer<QWidget> old = new View();
    cell->setBackgroundView(old);
    auto* replacement = new View();
    cell->setBackgroundView(replacement);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(old);
    EXPECT_EQ(cell->backgroundView(), replacement);
    EXPECT_EQ(replacement->parentWidget(), cell);
    EXPECT_TRUE(replacement->isVisible());
    delete table;
}

// A long press that takes the touch for itself: lifting the finger selects no row; the next
// tap selects as ever.
TEST_F(EditingAndGesturesTest, ALongPressThatCancelsTheTapLeavesTheRowUnselected)
{
    EditableRows rows;
    TableView* table = showTable(rows);
    int holds = 0;
    auto* hold = new LongPressGestureRecognizer([&](GestureRecognizer* r) {
        if (r->state() != GestureRecognizer::State::Began)
            return;
        ++holds;
        table->cancelTap();
    });
    hold->setMinimumPressDuration(std::chrono::milliseconds(20));
    hold->attachTo(table);
    TableViewCell* evening = table->cellForRowAtIndexPath({0, 1});
    UserInput::longPress(UserInput::centerOf(evening), [&] { return holds == 1; });
    EXPECT_TRUE(rows.selected.empty());
    UserInput::tap(evening);
    ASSERT_EQ(rows.selected.size(), 1u);
    EXPECT_EQ(rows.selected[0].row, 1);
    EXPECT_EQ(holds, 1);
    delete table;
}

// Reused rows with a button each, tagged with its row as a screen's data source does.
class RowsWithButtons : public TableViewDataSource {
public:
    int numberOfRowsInSection(TableView*, int) override { return 4; }
    TableViewCell* cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath) override
    {
        TableViewCell* cell = table->dequeueReusableCellWithIdentifier("Row");
        if (!cell) {
            cell = new TableViewCell(TableViewCell::Style::Default, "Row");
            auto* button = new Button(QRectF(240, 5, 60, 30));
            button->setObjectName("rowButton");
            button->addTarget(Control::TouchUpInside, [this](Control* sender) { tapped.push_back(sender->tag()); });
            cell->contentView()->addSubview(button);
        }
        cell->findChild<Button*>("rowButton")->setTag(indexPath.row);
        return cell;
    }
    std::vector<int> tapped;
};

// A reload that keeps the rows (a status report refreshing a screen) leaves every cell at its
// row, so a finger that is down on a row's control when it comes still acts on that row.
TEST_F(EditingAndGesturesTest, AReloadDuringATouchKeepsEveryCellAtItsRow)
{
    RowsWithButtons rows;
    auto [table, before] = showFourRows(rows);

    const QPointF firstButton = UserInput::centerOf(before[0]->findChild<Button*>("rowButton"));
    UserInput::press(firstButton);
    table->reloadData();
    UserInput::release(firstButton);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(table->cellForRowAtIndexPath({0, r}), before[r]) << r;
    EXPECT_EQ(rows.tapped, std::vector<int>{0});
    delete table;
}

// A long list of reused rows that counts the heights it is asked for.
class ManyRows : public ReusedRows, public TableViewDelegate {
public:
    ManyRows() { count = 10000; }
    // Every third row is taller: the rows' places come from the heights alone.
    double heightForRowAtIndexPath(TableView*, const IndexPath& indexPath) override
    {
        ++heightsAsked;
        return indexPath.row % 3 == 0 ? 60 : 44;
    }
    void didSelectRowAtIndexPath(TableView*, const IndexPath& indexPath) override { selected.push_back(indexPath); }
    int heightsAsked = 0;
    std::vector<IndexPath> selected;
};

// The row under a point of the window as the user sees it: the label of the cell there.
QString rowTextAt(const QPointF& point)
{
    for (QWidget* widget = UserInput::widgetAt(point); widget; widget = widget->parentWidget())
        if (auto* cell = qobject_cast<TableViewCell*>(widget))
            return cell->textLabel()->text();
    return {};
}

TEST_F(EditingAndGesturesTest, ALongTableHoldsCellsOnlyForTheRowsOnScreenAndReusesThemAsItScrolls)
{
    ManyRows rows;
    TableView* table = showLoadedTable(rows, &rows);
    // 400 points show at most ten rows; a short margin around them may hold a few more.
    constexpr std::size_t kMostCells = 20;
    EXPECT_EQ(rows.heightsAsked, rows.count);
    EXPECT_LE(std::size_t(rows.made), kMostCells);
    EXPECT_LE(std::size_t(table->findChildren<TableViewCell*>().size()), kMostCells);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 9999}).y(), 3333 * 60 + 6666 * 44);
    EXPECT_EQ(rowTextAt(UserInput::pointIn(table, {100, 70})), "Row 1");

    // Scrolling far down and back: the cells that left are the ones that come into sight.
    const QPointF low = UserInput::pointIn(table, {160, 380});
    const QPointF high = UserInput::pointIn(table, {160, 40});
    for (int drag = 0; drag < 30; ++drag)
        UserInput::drag(low, high);
    EXPECT_GT(table->contentOffset().y(), 9000);
    EXPECT_LE(std::size_t(rows.made), kMostCells);
    EXPECT_LE(std::size_t(table->findChildren<TableViewCell*>().size()), kMostCells);
    EXPECT_LE(table->visibleCells().size(), kMostCells);
    // Every cell held stands at its row and shows that row.
    for (TableViewCell* cell : table->visibleCells()) {
        const auto row = table->indexPathForCell(cell);
        ASSERT_TRUE(row);
        EXPECT_EQ(cell->frame(), table->rectForRowAtIndexPath(*row));
        EXPECT_EQ(cell->textLabel()->text(), QString("Row %1").arg(row->row));
        EXPECT_EQ(table->cellForRowAtIndexPath(*row), cell);
    }
    // What the user sees under a finger is the row a tap there selects.
    const QPointF middle = UserInput::pointIn(table, {100, 200});
    const auto under = table->indexPathForRowAtPoint(QPointF(100, 200) + table->contentOffset());
    ASSERT_TRUE(under);
    EXPECT_EQ(rowTextAt(middle), QString("Row %1").arg(under->row));
    UserInput::tap(middle);
    ASSERT_EQ(rows.selected.size(), 1u);
    EXPECT_EQ(rows.selected[0], *under);
    EXPECT_TRUE(table->cellForRowAtIndexPath(*under)->isSelected());

    // The selected row scrolls away and back: its cell, whichever it is, shows it selected.
    UserInput::drag(low, high);
    UserInput::drag(high, low);
    EXPECT_TRUE(table->cellForRowAtIndexPath(*under)->isSelected());
    EXPECT_LE(std::size_t(rows.made), kMostCells);
    delete table;
}

TEST_F(EditingAndGesturesTest, ControlsReportDragsOutsideAndRepeatedTouchDowns)
{
    auto* button = new Button(QRectF(100, 100, 40, 40));
    Window::mainWindow()->addSubview(button);
    std::vector<unsigned> events;
    for (unsigned event : {Control::TouchDown, Control::TouchDownRepeat, Control::TouchDragInside, Control::TouchDragOutside,
                           Control::TouchUpInside, Control::TouchUpOutside})
        button->addTarget(event, [&events, event](Control*) { events.push_back(event); });

    const QPointF centre = UserInput::centerOf(button);
    UserInput::press(centre);
    UserInput::move(centre + QPointF(5, 0));
    UserInput::move(centre + QPointF(0, 80));
    UserInput::release(centre + QPointF(0, 80));
    EXPECT_EQ(events, (std::vector<unsigned>{Control::TouchDown, Control::TouchDragInside, Control::TouchDragOutside,
                                             Control::TouchUpOutside}));
    EXPECT_EQ(button->tapCount(), 1);

    // A quick second tap on the same spot is a repeated touch down.
    events.clear();
    UserInput::tap(centre);
    EXPECT_EQ(button->tapCount(), 2);
    EXPECT_EQ(events, (std::vector<unsigned>{Control::TouchDown, Control::TouchDownRepeat, Control::TouchUpInside}));
}

// Records what a pinch on the scroll view asked.
class ZoomListener : public ScrollViewDelegate {
public:
    QWidget* viewForZoomingInScrollView(ScrollView* scrollView) override
    {
        begun.push_back(scrollView->pinchGestureRecognizer()->scale());
        return nullptr;
    }
    void scrollViewDidEndZooming(ScrollView*, QWidget*, double scale) override { ended.push_back(scale); }
    std::vector<double> begun;
    std::vector<double> ended;
};

TEST_F(EditingAndGesturesTest, PinchesByTouchTouchpadAndCtrlWheelReachOneScaleHandler)
{
    ZoomListener listener;
    auto* band = new ScrollView(QRectF(0, 100, 320, 300));
    band->setContentSize(QSizeF(2000, 290));
    band->setDelegate(&listener);
    auto* button = new Button(QRectF(40, 40, 60, 30));
    band->addSubview(button);
    int taps = 0;
    button->addTarget(Control::TouchUpInside, [&](Control*) { ++taps; });
    Window::mainWindow()->addSubview(band);
    ASSERT_TRUE(band->pinchGestureRecognizer());

    // Without differing zoom limits the band takes no pinch: Ctrl+wheel scrolls as a wheel.
    const QPointF centre = UserInput::centerOf(band);
    auto ctrlWheel = [&](int delta) {
        QWheelEvent wheel(centre, Window::mainWindow()->mapToGlobal(centre), {}, QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Window::mainWindow()->childAt(centre.toPoint()), &wheel);
    };
    ctrlWheel(120);
    EXPECT_TRUE(listener.begun.empty());

    band->setMinimumZoomScale(1);
    band->setMaximumZoomScale(2);
    ctrlWheel(120);
    ctrlWheel(-240);
    ASSERT_EQ(listener.begun.size(), 2u);
    EXPECT_NEAR(listener.begun[0], 1.1, 1e-9);
    EXPECT_NEAR(listener.begun[1], 1 / 1.21, 1e-9);
    EXPECT_EQ(listener.ended.size(), 2u);

    // A touchpad's zoom: small steps, recognised once ten per cent away from 1.
    QPointingDevice* touchpad = QTest::createTouchDevice(QInputDevice::DeviceType::TouchPad);
    auto native = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, touchpad, 2, centre, centre, Window::mainWindow()->mapToGlobal(centre), value,
                                  QPointF());
        QApplication::sendEvent(Window::mainWindow()->childAt(centre.toPoint()), &event);
    };
    native(Qt::BeginNativeGesture, 0);
    for (int i = 0; i < 5; ++i)
        native(Qt::ZoomNativeGesture, 0.03);
    native(Qt::EndNativeGesture, 0);
    ASSERT_EQ(listener.begun.size(), 3u);
    EXPECT_NEAR(listener.begun[2], 1.03 * 1.03 * 1.03 * 1.03, 1e-9);
    EXPECT_EQ(listener.ended.size(), 3u);

    // Two fingers on the touch screen spread apart.
    QPointingDevice* screen = QTest::createTouchDevice();
    const QPoint a = centre.toPoint() - QPoint(20, 0);
    const QPoint b = centre.toPoint() + QPoint(20, 0);
    QTest::touchEvent(Window::mainWindow(), screen).press(0, a);
    QTest::touchEvent(Window::mainWindow(), screen).move(0, a).press(1, b);
    QTest::touchEvent(Window::mainWindow(), screen).move(0, a - QPoint(10, 0)).move(1, b + QPoint(10, 0));
    QTest::touchEvent(Window::mainWindow(), screen).release(0, a - QPoint(10, 0)).release(1, b + QPoint(10, 0));
    ASSERT_EQ(listener.begun.size(), 4u);
    EXPECT_NEAR(listener.begun[3], 1.5, 1e-9);
    EXPECT_EQ(taps, 0);

    // One finger on the touch screen is still a tap for the button inside.
    const QPoint onButton = UserInput::centerOf(button).toPoint();
    QTest::touchEvent(Window::mainWindow(), screen).press(0, onButton);
    QTest::touchEvent(Window::mainWindow(), screen).release(0, onButton);
    EXPECT_EQ(taps, 1);

    // Tests reach the same handler directly.
    band->pinchGestureRecognizer()->pinchBy(0.8);
    EXPECT_NEAR(listener.begun.back(), 0.8, 1e-9);
}

TEST_F(EditingAndGesturesTest, ScrollContentStretchesHorizontallyWhileFramesStayInPoints)
{
    auto* band = new ScrollView(QRectF(30, 100, 320, 300));
    band->setContentSize(QSizeF(2000, 290));
    auto* button = new Button(QRectF(400, 275, 30, 15));
    band->addSubview(button);
    Window::mainWindow()->addSubview(band);
    int taps = 0;
    button->addTarget(Control::TouchUpInside, [&](Control*) { ++taps; });

    band->setContentScaleX(0.5);
    EXPECT_EQ(button->frame(), QRectF(400, 275, 30, 15));
    EXPECT_EQ(button->geometry(), QRect(200, 275, 15, 15));
    EXPECT_EQ(band->visibleContentSize(), QSizeF(640, 300));
    UserInput::tap(UserInput::pointIn(band, QPointF(207, 282)));
    EXPECT_EQ(taps, 1);

    // Stretched twice as wide, the band shows half as many points and scrolls in points.
    band->setContentScaleX(2);
    EXPECT_EQ(button->geometry(), QRect(800, 275, 60, 15));
    band->setContentOffset(QPointF(390, 0));
    UserInput::tap(UserInput::pointIn(band, QPointF(40, 282)));
    EXPECT_EQ(taps, 2);
    band->dragBy(QPointF(-5000, 0));
    EXPECT_EQ(band->contentOffset().x(), 2000 - 160);
    saveScreenshot(band, "kit_scroll_content_scaled");
}

}  // namespace
