#include "GuiTestSupport.h"
#include "UserInput.h"

#include "kit/Button.h"
#include "kit/Image.h"
#include "kit/Label.h"
#include "kit/LongPressGestureRecognizer.h"
#include "kit/SwipeGestureRecognizer.h"
#include "kit/TableView.h"
#include "kit/TableViewCell.h"
#include "kit/TapGestureRecognizer.h"
#include "kit/TextField.h"
#include "kit/Timer.h"
#include "kit/View.h"
#include "kit/Window.h"

#include "util/MainQueue.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {
class ViewsTest : public GuiTest {};

TEST_F(ViewsTest, TagsAreFoundDirectlyOrAnywhere)
{
    View root(QRectF(0, 0, 100, 100));
    auto* child = new View(QRectF(0, 0, 50, 50), &root);
    auto* grandChild = new Label(QRectF(0, 0, 10, 10), child);
    child->setTag(7);
    grandChild->setTag(9);
    EXPECT_EQ(root.viewWithTag(9), grandChild);
    EXPECT_EQ(View::subviewWithTag(&root, 9), nullptr);  // not a direct subview
    EXPECT_EQ(View::subviewWithTag(&root, 7), child);
    EXPECT_EQ(root.viewWithTag(0), &root);
}

TEST_F(ViewsTest, ATransformScalesAndTurnsTheDrawingAboutTheCentreAndKeepsWithTheAlpha)
{
    View root(QRectF(0, 0, 300, 300));
    root.setBackgroundColor(Qt::white);
    auto* bar = new View(QRectF(100, 100, 40, 20), &root);  // centre (120, 110)
    bar->setBackgroundColor(Qt::red);
    const auto colourAt = [&](int x, int y) { return root.grab().toImage().pixelColor(x, y); };
    EXPECT_EQ(colourAt(85, 95), QColor(Qt::white));

    // Twice the size: 80 x 40 about the centre, outside the frame too; the frame stays.
    bar->setTransform(QTransform::fromScale(2, 2));
    EXPECT_EQ(bar->frame(), QRectF(100, 100, 40, 20));
    EXPECT_EQ(colourAt(85, 95), QColor(Qt::red));
    EXPECT_EQ(colourAt(155, 125), QColor(Qt::red));
    EXPECT_EQ(colourAt(75, 95), QColor(Qt::white));

    // A quarter turn: 20 wide and 40 high about the same centre.
    QTransform turn;
    turn.rotate(90);
    bar->setTransform(turn);
    EXPECT_EQ(colourAt(120, 125), QColor(Qt::red));
    EXPECT_EQ(colourAt(104, 110), QColor(Qt::white));

    // The alpha and the transform live together; the identity draws the view as it is.
    bar->setTransform(QTransform::fromScale(2, 2));
    bar->setAlpha(0.5);
    bar->setAlpha(1);
    EXPECT_EQ(bar->transform(), QTransform::fromScale(2, 2));
    EXPECT_EQ(colourAt(85, 95), QColor(Qt::red));
    bar->setTransform(QTransform());
    EXPECT_EQ(colourAt(85, 95), QColor(Qt::white));
    EXPECT_EQ(colourAt(120, 110), QColor(Qt::red));
}

TEST_F(ViewsTest, FramesKeepFractionsAndHiddenIsTheViewsOwnFlag)
{
    View root(QRectF(0, 0, 100, 100));
    auto* child = new View(&root);
    child->setFrame(QRectF(275, 14.5, 14, 14));
    EXPECT_EQ(child->frame(), QRectF(275, 14.5, 14, 14));
    child->setHidden(true);
    EXPECT_TRUE(child->isHidden());
    View::removeFromSuperview(child);
    View::addSubview(&root, child);
    EXPECT_TRUE(child->isHidden());  // adding does not show a hidden view
    delete child;
}

TEST_F(ViewsTest, LabelShowsOutsideTextAsPlainText)
{
    auto* label = new Label(QRectF(10, 30, 300, 40));
    label->setText("<b>bold?</b> &amp; 我的家");
    label->setTextColor(Qt::white);
    Window::mainWindow()->addSubview(label);
    EXPECT_EQ(label->text(), "<b>bold?</b> &amp; 我的家");
    label->changeLabelSystemGroupName();
    EXPECT_EQ(label->text(), "<b>bold?</b> &amp; 我的家");  // only the exact names change
    label->setText("我的家");
    label->changeLabelSystemGroupName();
    EXPECT_EQ(label->text(), "My Home");
    saveScreenshot(label, "kit_label_plain_text");
}

TEST_F(ViewsTest, NavigationButtonsTakeTheirWidthFromTheTitle)
{
    std::unique_ptr<Button> back(Button::createButtonOfBackType("B", 12));
    std::unique_ptr<Button> rect(Button::createButtonOfRectType("B", 12));
    std::unique_ptr<Button> red(Button::createButtonOfRedRectType("", 12));
    // The title's width (at least 40) and room beside it clear of the picture's ends.
    EXPECT_EQ(back->frame(), QRectF(0, 0, 60, 30));
    EXPECT_EQ(rect->frame(), QRectF(0, 0, 54, 30));
    EXPECT_EQ(red->frame().width(), 54);
    EXPECT_EQ(back->titleEdgeInsets(), QMarginsF(12, 0, 4, 0));
    EXPECT_EQ(rect->titleEdgeInsets(), QMarginsF(2, 0, 2, 0));
    EXPECT_EQ(rect->backgroundImageForState(Control::Normal).leftCapWidth(), 11);
    EXPECT_EQ(back->backgroundImageForState(Control::Normal).leftCapWidth(), 30);
    EXPECT_EQ(red->titleColorForState(Control::Normal), QColor(Qt::white));
    rect->adjustWidthOfRectBtn(12, "A much longer title");
    EXPECT_GT(rect->frame().width(), 54);
    EXPECT_EQ(rect->currentTitle(), "B");
}

TEST_F(ViewsTest, ButtonSendsTouchUpInsideAndFallsBackToNormalState)
{
    auto* button = new Button(QRectF(10, 40, 100, 40));
    button->setTitle("Normal");
    Window::mainWindow()->addSubview(button);
    int pressed = 0;
    button->addTarget(Control::TouchUpInside, [&](Control*) { ++pressed; });
    UserInput::tap(button);
    EXPECT_EQ(pressed, 1);
    button->setSelected(true);
    EXPECT_EQ(button->currentTitle(), "Normal");
    button->setTitle("Selected", Control::Selected);
    EXPECT_EQ(button->currentTitle(), "Selected");
}

class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    int numberOfSectionsInTableView(TableView*) override { return 2; }
    int numberOfRowsInSection(TableView*, int section) override { return section == 0 ? 1 : 3; }
    TableViewCell* cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath) override
    {
        TableViewCell* cell = table->dequeueReusableCellWithIdentifier("Cell");
        if (!cell)
            cell = new TableViewCell(TableViewCell::Style::Default, "Cell");
        cell->textLabel()->setText(QString("%1-%2").arg(indexPath.section).arg(indexPath.row));
        return cell;
    }
    double heightForRowAtIndexPath(TableView*, const IndexPath& indexPath) override { return indexPath.section ? 45 : 60; }
    double heightForHeaderInSection(TableView*, int) override { return 8; }
    void didSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath) override
    {
        selected.push_back(indexPath);
        table->deselectRowAtIndexPath(indexPath, true);
    }
    std::vector<IndexPath> selected;
};

TEST_F(ViewsTest, TableLaysOutSectionsAndSelectsByTap)
{
    Rows rows;
    auto* table = new TableView(QRectF(0, 20, 320, 400), TableView::Style::Grouped);
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    Window::mainWindow()->addSubview(table);
    table->reloadData();
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(1), 3);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), QRectF(0, 8, 320, 60));
    // header 8, row 60, footer 10, header 8: the second section starts at 86
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 1}), QRectF(0, 86 + 45, 320, 45));
    TableViewCell* reused = table->cellForRowAtIndexPath({1, 2});
    table->reloadData();
    const auto cells = table->visibleCells();
    EXPECT_NE(std::find(cells.begin(), cells.end(), reused), cells.end());  // cells are reused
    UserInput::tap(UserInput::pointIn(table, {100, 86 + 45 + 20}));
    ASSERT_EQ(rows.selected.size(), 1u);
    EXPECT_EQ(rows.selected[0], (IndexPath{1, 1}));
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
    delete table;
}

// An alpha fades the view and what lies in it as they paint; a view holding a text entry,
// which paints itself, fades as a whole instead.
TEST_F(ViewsTest, AlphaFadesTheViewAndItsSubviewsAsTheyPaint)
{
    auto* backdrop = new View(QRectF(0, 0, 200, 100));
    backdrop->setBackgroundColor(Qt::white);
    auto* veil = new View(QRectF(0, 0, 200, 100), backdrop);
    veil->setBackgroundColor(Qt::black);
    auto* inner = new View(QRectF(100, 0, 100, 100), veil);
    inner->setBackgroundColor(Qt::red);
    Window::mainWindow()->addSubview(backdrop);
    const auto pixel = [&](int x) { return backdrop->grab().toImage().pixelColor(x, 50); };
    EXPECT_EQ(pixel(50), QColor(Qt::black));
    veil->setAlpha(0.5);
    EXPECT_EQ(veil->graphicsEffect(), nullptr);
    EXPECT_DOUBLE_EQ(View::inheritedAlpha(inner), 0.5);
    EXPECT_NEAR(pixel(50).red(), 128, 2);    // black over white, half seen
    // Each layer fades as it paints: the red, half seen, over the half-seen black over white.
    EXPECT_NEAR(pixel(150).red(), 191, 2);
    EXPECT_NEAR(pixel(150).green(), 64, 2);
    veil->setAlpha(0);
    EXPECT_EQ(pixel(50), QColor(Qt::white));
    EXPECT_EQ(pixel(150), QColor(Qt::white));
    veil->setAlpha(1);
    EXPECT_EQ(pixel(150), QColor(Qt::red));

    auto* form = new View(QRectF(0, 0, 200, 40), backdrop);
    new TextField(QRectF(0, 0, 200, 40), form);
    form->setAlpha(0.5);
    EXPECT_NE(form->graphicsEffect(), nullptr);
    form->setAlpha(1);
    EXPECT_EQ(form->graphicsEffect(), nullptr);
    delete backdrop;
}

TEST_F(ViewsTest, TimersFireUntilInvalidated)
{
    // A slower timer beside the one under test: once it has fired a few times, the faster
    // one would have fired too, had it still been running.
    auto waitSeveralIntervals = [] {
        int marks = 0;
        QPointer<Timer> marker = Timer::scheduledTimer(10ms, true, nullptr, [&](Timer*) { ++marks; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return marks >= 3; }, 10000));
        if (marker)
            marker->invalidate();
    };
    int fired = 0;
    QPointer<Timer> timer = Timer::scheduledTimer(5ms, true, nullptr, [&](Timer*) { ++fired; });
    QTRY_VERIFY(fired >= 2);
    timer->invalidate();
    const int afterInvalidate = fired;
    waitSeveralIntervals();
    EXPECT_EQ(fired, afterInvalidate);
    EXPECT_TRUE(timer.isNull());
    int once = 0;
    QPointer<Timer> oneShot = Timer::scheduledTimer(1ms, false, nullptr, [&](Timer*) { ++once; });
    QTRY_COMPARE(once, 1);
    waitSeveralIntervals();
    EXPECT_EQ(once, 1);
    EXPECT_TRUE(oneShot.isNull());
}

// Whatever waits a length on the main thread ends no sooner than that length, at any phase of
// the clock: Qt's default (coarse) timers move their end to a round time nearby, up to 5 %
// early. The lengths of a kind lie a few milliseconds apart, so their ends fall at many phases.
TEST_F(ViewsTest, NoWaitOfALengthEndsBeforeIt)
{
    struct Way {
        const char* name;
        std::chrono::milliseconds shortest;
        // Starts a wait of the length; `ended` runs when it is over.
        std::function<void(std::chrono::milliseconds, std::function<void()>)> start;
    };
    static constexpr int kFirings = 3;
    const Way ways[] = {
        {"a one-shot timer", 200ms,
         [](std::chrono::milliseconds length, std::function<void()> ended) {
             Timer::scheduledTimer(length, false, nullptr, [ended](Timer*) { ended(); });
         }},
        {"the third firing of a repeating timer", 3 * 70ms,
         [](std::chrono::milliseconds length, std::function<void()> ended) {
             auto firings = std::make_shared<int>(0);
             Timer::scheduledTimer(length / kFirings, true, nullptr, [ended, firings](Timer* timer) {
                 if (++*firings < kFirings)
                     return;
                 timer->invalidate();
                 ended();
             });
         }},
        // Past two seconds Qt's one-shot timers are coarse unless asked otherwise.
        {"a main-queue task after a delay", 2000ms,
         [](std::chrono::milliseconds length, std::function<void()> ended) { MainQueue::after(length, ended); }},
    };
    struct Wait {
        const char* way;
        std::chrono::milliseconds length;
        QElapsedTimer clock;
        qint64 endedAfterNs = -1;
    };
    constexpr int kLengthsOfAWay = 30;
    // Shared with the waits' ends, which a failed test may leave still to come.
    std::vector<std::shared_ptr<Wait>> waits;
    for (const Way& way : ways)
        for (int i = 0; i < kLengthsOfAWay; ++i) {
            auto wait = std::make_shared<Wait>();
            wait->way = way.name;
            // Multiples of the firings, so that a repeating timer's interval is whole.
            wait->length = way.shortest + i * kFirings * 7ms;
            waits.push_back(wait);
            wait->clock.start();
            way.start(wait->length, [wait] {
                if (wait->endedAfterNs < 0)
                    wait->endedAfterNs = wait->clock.nsecsElapsed();
            });
        }
    const auto allEnded = [&] {
        return std::all_of(waits.begin(), waits.end(), [](const auto& wait) { return wait->endedAfterNs >= 0; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(allEnded(), 120'000);
    for (const auto& wait : waits)
        EXPECT_GE(wait->endedAfterNs, std::chrono::nanoseconds(wait->length).count())
            << wait->way << " of " << wait->length.count() << " ms";
}

TEST_F(ViewsTest, SwipesAreRecognisedFromAFingersStrokeAcrossSubviews)
{
    auto* screen = new View(QRectF(0, 20, 320, 548));
    auto* cover = new Button(QRectF(0, 0, 320, 548), screen);  // a control that takes the touches
    Window::mainWindow()->addSubview(screen);
    std::vector<int> seen;
    for (int direction : {SwipeGestureRecognizer::Up, SwipeGestureRecognizer::Down, SwipeGestureRecognizer::Left,
                          SwipeGestureRecognizer::Right}) {
        auto* swipe = new SwipeGestureRecognizer([&seen, direction](GestureRecognizer*) { seen.push_back(direction); });
        swipe->setDirection(direction);
        screen->addGestureRecognizer(swipe);
    }
    auto at = [cover](double x, double y) { return UserInput::pointIn(cover, {x, y}); };
    UserInput::drag(at(160, 400), at(160, 200));
    UserInput::drag(at(160, 100), at(165, 300));
    UserInput::drag(at(300, 200), at(100, 210));
    UserInput::drag(at(10, 200), at(20, 205));  // too short: nothing
    EXPECT_EQ(seen, (std::vector<int>{SwipeGestureRecognizer::Up, SwipeGestureRecognizer::Down,
                                     SwipeGestureRecognizer::Left}));
    EXPECT_EQ(screen->gestureRecognizers().size(), 4);
    delete screen;
}

TEST_F(ViewsTest, TapAndLongPressRecognisers)
{
    auto* view = new View(QRectF(0, 20, 320, 200));
    Window::mainWindow()->addSubview(view);
    int taps = 0;
    std::vector<GestureRecognizer::State> states;
    auto* tap = new TapGestureRecognizer([&](GestureRecognizer*) { ++taps; });
    auto* hold = new LongPressGestureRecognizer([&](GestureRecognizer* r) { states.push_back(r->state()); });
    hold->setMinimumPressDuration(20ms);
    view->addGestureRecognizer(tap);
    view->addGestureRecognizer(hold);
    UserInput::tap(UserInput::pointIn(view, {50, 50}));
    EXPECT_EQ(taps, 1);
    UserInput::press(UserInput::pointIn(view, {60, 60}));
    QTRY_COMPARE(states.size(), 1u);
    UserInput::release(UserInput::pointIn(view, {60, 60}));
    EXPECT_EQ(states, (std::vector<GestureRecognizer::State>{GestureRecognizer::State::Began,
                                                            GestureRecognizer::State::Ended}));
    tap->fire();
    EXPECT_EQ(taps, 3);  // the long press's release also counted as a tap
    delete view;
}

class EditsDelegate : public TextFieldDelegate {
public:
    bool shouldChangeCharactersInRange(TextField* field, int start, int length, const QString& replacement) override
    {
        changes.push_back({start, length, replacement});
        return field->text().size() - length + replacement.size() <= 3;
    }
    bool textFieldShouldReturn(TextField*) override { ++returns; return true; }
    struct Change { int start; int length; QString replacement; };
    std::vector<Change> changes;
    int returns = 0;
};

TEST_F(ViewsTest, TextFieldAsksItsDelegateBeforeEachEdit)
{
    EditsDelegate delegate;
    auto* field = new TextField(QRectF(10, 40, 200, 31));
    field->setDelegate(&delegate);
    Window::mainWindow()->addSubview(field);
    UserInput::tap(field);
    ASSERT_TRUE(field->isFirstResponder());
    UserInput::typeText("abcd");
    EXPECT_EQ(field->text(), "abc");  // the fourth character was refused
    UserInput::keyClick(Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(delegate.changes.back().start, 2);
    EXPECT_EQ(delegate.changes.back().length, 1);
    UserInput::keyClick(Qt::Key_Return);
    EXPECT_EQ(delegate.returns, 1);
    delete field;
}

TEST_F(ViewsTest, StretchableImagesKeepTheirCaps)
{
    const Image image = Image::named("Btn_Back_BG.png");
    ASSERT_FALSE(image.isNull());
    const Image stretched = image.stretchable(30, 11);
    const Image wide = stretched.rendered(QSizeF(120, 30));
    EXPECT_EQ(wide.size(), QSizeF(120, 30));
    // The arrow tip (left cap) is drawn unscaled: same pixels in the original and the wide one.
    EXPECT_EQ(wide.pixmap().toImage().pixel(5, 15), image.pixmap().toImage().pixel(5, 15));
    EXPECT_TRUE(Image::named("no-such-picture.png").isNull());
}

// A picture drawn smaller than its two caps keeps both its ends: the caps shrink alike
// rather than the far one being cut off (a 34-point button on a 44-point picture).
TEST_F(ViewsTest, StretchablePicturesSmallerThanTheirCapsKeepBothEnds)
{
    // 44 rows: a 20-row red top cap, one green row that stretches, 20 white rows and three
    // black rows, the picture's bottom edge. The columns are alike.
    QImage rows(10, 44, QImage::Format_ARGB32);
    for (int y = 0; y < 44; ++y) {
        const QColor colour = y < 20 ? Qt::red : y == 20 ? Qt::green : y < 41 ? Qt::white : Qt::black;
        for (int x = 0; x < 10; ++x)
            rows.setPixelColor(x, y, colour);
    }
    const Image picture = Image(QPixmap::fromImage(rows)).stretchable(0, 20);
    struct Case {
        double height;
        QColor first;
        QColor last;
    };
    for (const Case& c : {Case{60, Qt::red, Qt::black}, Case{44, Qt::red, Qt::black}, Case{34, Qt::red, Qt::black},
                          Case{12, Qt::red, Qt::black}}) {
        SCOPED_TRACE(c.height);
        const QImage drawn = picture.rendered(QSizeF(10, c.height)).pixmap().toImage();
        ASSERT_EQ(drawn.height(), int(c.height));
        EXPECT_EQ(drawn.pixelColor(5, 0), c.first);
        // The bottom edge is drawn at the bottom: dark, at most softened by the scaling.
        EXPECT_LT(qGray(drawn.pixel(5, drawn.height() - 1)), 60);
        // Below the top cap, the far cap's white begins.
        const int whiteFrom = c.height >= 43 ? int(c.height) - 23 : int(c.height * 21 / 43) + 1;
        EXPECT_GT(qGray(drawn.pixel(5, whiteFrom)), 200);
    }
}
}  // namespace
