// Screen transitions: the navigation controller's slides, the layer pushes from an edge, input
// dropped while they run, and the switch that turns them off.
#include "GuiTestSupport.h"
#include "UserInput.h"

#include "kit/Animations.h"
#include "kit/Button.h"
#include "kit/NavigationBar.h"
#include "kit/NavigationItem.h"
#include "kit/NavigationController.h"
#include "kit/SwipeGestureRecognizer.h"
#include "kit/View.h"
#include "kit/ViewTransition.h"
#include "kit/WorkThreads.h"
#include "kit/Window.h"

#include <QImage>
#include <QPointer>
#include <QTest>

#include <string>
#include <vector>

namespace {
using Edge = ViewTransition::Edge;

// A screen of one colour that writes down what it is told of its appearance.
class ColourScreen : public ViewController {
public:
    // The log is borrowed, not owned: each screen of a test writes into the same vector, so
    // entries of different screens end up in one list in the order the calls came. It must outlive
    // the screens.
    ColourScreen(const char* name, QColor colour, std::vector<std::string>* log) : m_name(name), m_colour(colour), m_log(log)
    {
        setObjectName(name);
    }

protected:
    // Fills the whole view with one colour, so a single pixel tells which screen is seen at a
    // point.
    void viewDidLoad() override { view()->setBackgroundColor(m_colour); }
    // The four appearance calls ignore their argument, so an animated change and an immediate one
    // log the same words and differ only in when the "did" entries come.
    void viewWillAppear(bool) override { m_log->push_back(m_name + " will appear"); }
    void viewDidAppear(bool) override { m_log->push_back(m_name + " did appear"); }
    void viewWillDisappear(bool) override { m_log->push_back(m_name + " will disappear"); }
    void viewDidDisappear(bool) override { m_log->push_back(m_name + " did disappear"); }

private:
    std::string m_name;
    QColor m_colour;
    std::vector<std::string>* m_log;
};

class TransitionsTest : public GuiTest {
protected:
    void SetUp() override
    {
        // Each test starts with the root on show, no slide running and an empty log.
        GuiTest::SetUp();
        // Without this a push would change screens at once and running() would give null, as the
        // test with animations off shows.
        Animations::setEnabled(true);
        root = new ColourScreen("root", Qt::red, &log);
        navigation = new NavigationController(root);
        // With the bar hidden a slide covers the navigation view's full 320 by 548; one test shows
        // the bar again to check the smaller area.
        navigation->setNavigationBarHidden(true);
        Window::mainWindow()->setRootViewController(navigation);
        settle();
        // Putting the root on show logs its own appearance. Clearing after settle() keeps those
        // entries out of the lists the tests expect.
        log.clear();
    }
    void TearDown() override
    {
        // The window lets go of the controller before it is deleted. The log is a member of the
        // fixture, so it still exists if a screen writes to it while being torn down.
        Window::mainWindow()->setRootViewController(nullptr);
        delete navigation.data();
        GuiTest::TearDown();
    }
    // Null when no slide runs over the navigation controller's view, so tests use it both to fetch
    // the slide and to check that there is none.
    ViewTransition* running() const { return ViewTransition::runningOver(navigation->view()); }
    // The colour the user sees at a window point.
    static QColor seenAt(const QPointF& point)
    {
        // Grabs the whole window, so a slide in progress is in the picture too. The point is used
        // directly as a pixel position, which holds while one point is one pixel.
        return Window::mainWindow()->grab().toImage().pixelColor(point.toPoint());
    }

    std::vector<std::string> log;
    QPointer<ColourScreen> root;
    QPointer<NavigationController> navigation;
};

TEST_F(TransitionsTest, PushSlidesInFromTheRightAndPopSlidesBackFromTheLeft)
{
    // A guarded pointer, because the test later watches for the moment the popped screen is
    // deleted.
    QPointer<ColourScreen> second = new ColourScreen("second", Qt::blue, &log);
    navigation->pushViewController(second, true);
    ViewTransition* slide = running();
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->edge(), Edge::Right);
    EXPECT_EQ(slide->duration(), ViewTransition::kNavigationSlide);
    EXPECT_EQ(navigation->topViewController(), second);
    // Only the "will" calls come at the start; both "did" calls wait for the slide's end, the
    // leaving screen's first.
    EXPECT_EQ(log, (std::vector<std::string>{"root will disappear", "second will appear"}));

    // Half way the old screen has gone half out to the left, the new one half in.
    slide->holdAt(0.5);
    // The width is 320, so at 0.5 both pictures have moved 160: the old one ends at x 160 and the
    // new one begins there. x 80 is still red and x 240 already blue.
    EXPECT_EQ(seenAt({80, 300}), QColor(Qt::red));
    EXPECT_EQ(seenAt({240, 300}), QColor(Qt::blue));
    slide->finish();
    EXPECT_FALSE(running());
    EXPECT_EQ(log, (std::vector<std::string>{"root will disappear", "second will appear", "root did disappear",
                                            "second did appear"}));
    EXPECT_EQ(seenAt({80, 300}), QColor(Qt::blue));

    log.clear();
    navigation->popViewController(true);
    slide = running();
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->edge(), Edge::Left);
    slide->holdAt(0.5);
    EXPECT_EQ(seenAt({80, 300}), QColor(Qt::red));  // the root comes back from the left
    EXPECT_EQ(seenAt({240, 300}), QColor(Qt::blue));
    settle();
    EXPECT_TRUE(second) << "the popped screen lives until the slide ends";
    slide->finish();
    // Waits instead of checking at once, since the deletion may need a turn of the event loop
    // after the slide has ended.
    QTRY_VERIFY(second.isNull());
    EXPECT_EQ(log, (std::vector<std::string>{"second will disappear", "root will appear", "second did disappear",
                                            "root did appear"}));
}

// A push known to come (a login under way) gets its slide's canvases made on a worker; the slide
// draws on them and shows the same as one that makes its own.
TEST_F(TransitionsTest, ASlidePreparedAheadDrawsOnCanvasesMadeOffTheMainThread)
{
    // Clears the run counts, so the exact numbers below don't depend on tests that ran earlier.
    WorkThreads::resetForTests();
    navigation->prepareSlide();
    QTRY_COMPARE_WITH_TIMEOUT(ViewTransition::canvasesReady(), 2, 10000);
    // One run of the work makes both canvases, and none of it happens on the main thread.
    EXPECT_EQ(WorkThreads::runs(ViewTransition::kPrepareWork), 1);
    EXPECT_EQ(WorkThreads::runsOnMainThread(ViewTransition::kPrepareWork), 0);
    navigation->prepareSlide();  // ready already: nothing more is made
    settle();
    EXPECT_EQ(WorkThreads::runs(ViewTransition::kPrepareWork), 1);

    navigation->pushViewController(new ColourScreen("second", Qt::blue, &log), true);
    ViewTransition* slide = running();
    ASSERT_TRUE(slide);
    // The stock falls in two steps: the push leaves one of the two canvases, and holding the slide
    // at a point uses the other.
    EXPECT_EQ(ViewTransition::canvasesReady(), 1);
    slide->holdAt(0.5);
    EXPECT_EQ(ViewTransition::canvasesReady(), 0);
    EXPECT_EQ(seenAt({80, 300}), QColor(Qt::red));
    EXPECT_EQ(seenAt({240, 300}), QColor(Qt::blue));
    slide->finish();
    EXPECT_EQ(seenAt({80, 300}), QColor(Qt::blue));
}

TEST_F(TransitionsTest, ASlideRunsToItsEndByItself)
{
    auto* second = new ColourScreen("second", Qt::blue, &log);
    navigation->pushViewController(second, true);
    QPointer<ViewTransition> slide = running();
    ASSERT_TRUE(slide);
    // Nobody calls finish() here. The guarded pointer turns null when the slide has ended and
    // deleted itself.
    QTRY_VERIFY_WITH_TIMEOUT(slide.isNull(), 10000);
    EXPECT_EQ(log.back(), "second did appear");
    EXPECT_EQ(seenAt({160, 300}), QColor(Qt::blue));
}

TEST_F(TransitionsTest, WithTheNavigationBarShownOnlyTheScreensSlide)
{
    navigation->setNavigationBarHidden(false);
    navigation->pushViewController(new ColourScreen("second", Qt::blue, &log), true);
    ViewTransition* slide = running();
    ASSERT_TRUE(slide);
    // The area starts under the bar and loses the bar's height, so the bar itself stays out of the
    // slide.
    EXPECT_EQ(slide->area(), QRectF(0, NavigationBar::kHeight, 320, 548 - NavigationBar::kHeight));
    slide->finish();
}

TEST_F(TransitionsTest, InputIsDroppedWhileASlideRuns)
{
    auto* second = new ColourScreen("second", Qt::blue, &log);
    auto* button = new Button(QRectF(60, 200, 200, 60));
    int taps = 0;
    int swipes = 0;
    button->addTarget(Control::TouchUpInside, [&](Control*) { ++taps; });
    auto* swipe = new SwipeGestureRecognizer([&](GestureRecognizer*) { ++swipes; });
    swipe->setDirection(SwipeGestureRecognizer::Up);
    second->view()->addSubview(button);
    second->view()->addGestureRecognizer(swipe);
    navigation->pushViewController(second, true);
    ViewTransition* slide = running();
    ASSERT_TRUE(slide);
    // Held at its end, the slide has the button where the tap aims, so a missed tap can only come
    // from dropped input.
    slide->holdAt(1.0);  // the new screen is in place, but the slide has not ended

    UserInput::tap(button);
    UserInput::drag({160, 500}, {160, 100});
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(swipes, 0);

    slide->finish();
    // The same tap and stroke as before, now with effect: this shows that the zeros above were due
    // to the slide and not to a wrong aim.
    UserInput::tap(button);
    UserInput::drag({160, 500}, {160, 100});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(swipes, 1);
}

TEST_F(TransitionsTest, ANewChangeEndsTheRunningSlideFirst)
{
    auto* first = new ColourScreen("first", Qt::green, &log);
    auto* second = new ColourScreen("second", Qt::blue, &log);
    navigation->pushViewController(first, true);
    QPointer<ViewTransition> firstSlide = running();
    navigation->pushViewController(second, true);
    // Either state will do, as a finished slide may not have been deleted yet.
    EXPECT_TRUE(firstSlide.isNull() || firstSlide->isFinished());
    ASSERT_TRUE(running());
    // The first slide's "did" entries come before the second push's "will" entries, so no screen
    // is told to leave before it was told that it had appeared.
    EXPECT_EQ(log, (std::vector<std::string>{"root will disappear", "first will appear", "root did disappear",
                                            "first did appear", "first will disappear", "second will appear"}));
    running()->finish();
    EXPECT_EQ(navigation->viewControllers(), (std::vector<ViewController*>{root, first, second}));
    EXPECT_EQ(seenAt({160, 300}), QColor(Qt::blue));
}

TEST_F(TransitionsTest, WithAnimationsOffEveryChangeShowsAtOnce)
{
    Animations::setEnabled(false);
    QPointer<ColourScreen> second = new ColourScreen("second", Qt::blue, &log);
    navigation->pushViewController(second, true);
    EXPECT_FALSE(running());
    EXPECT_EQ(log.back(), "second did appear");
    // A direct layer push gives null as well, so callers must expect no transition.
    EXPECT_FALSE(ViewTransition::push(navigation->view(), Edge::Top, ViewTransition::kDemoSlide));
    navigation->popViewController(true);
    EXPECT_FALSE(running());
    EXPECT_EQ(log.back(), "root did appear");
    settle();
    EXPECT_TRUE(second.isNull());
}

TEST_F(TransitionsTest, ALayerPushBringsTheNewLookInFromItsEdge)
{
    struct Case {
        Edge edge;
        QPointF oldAtQuarter;
        QPointF newAtQuarter;
    };
    const QSizeF size(320, 548);
    // At a quarter the old picture has moved 0.25 of the size away from the edge and the new one
    // has 0.75 still to go. From the right: 320 * 0.25 = 80, so -80 and 320 - 80 = 240. From the
    // top: 548 * 0.25 = 137, so 137 and 137 - 548 = -411.
    const Case cases[] = {
        {Edge::Right, {-80, 0}, {240, 0}},
        {Edge::Left, {80, 0}, {-240, 0}},
        {Edge::Top, {0, 137}, {0, -411}},
        {Edge::Bottom, {0, -137}, {0, 411}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.edge));
        ViewTransition* slide = ViewTransition::push(navigation->view(), c.edge, ViewTransition::kDemoSlide);
        ASSERT_TRUE(slide);
        EXPECT_EQ(slide->area().size(), size);
        EXPECT_EQ(slide->oldPictureOffset(0.25), c.oldAtQuarter);
        EXPECT_EQ(slide->newPictureOffset(0.25), c.newAtQuarter);
        // Ends this slide so that the next case starts with none running.
        slide->finish();
    }

    // The demo's way: the transition first, then the change without an animation of its own.
    ViewTransition* slide = ViewTransition::push(navigation->view(), Edge::Top, ViewTransition::kDemoSlide);
    navigation->pushViewController(new ColourScreen("menu", Qt::blue, &log), false);
    EXPECT_EQ(log.back(), "menu did appear");
    // Unlike an animated push, a change without animation leaves the running slide alone: it is
    // still the same object, with the demo's duration.
    ASSERT_EQ(running(), slide);
    EXPECT_EQ(slide->duration(), ViewTransition::kDemoSlide);
    slide->holdAt(0.5);
    saveScreenshot(Window::mainWindow(), "transition_from_top_half_way");
    // Half of 548 is 274, so the new picture fills the part above that height and the old one the
    // part below; 100 and 500 lie well to either side.
    EXPECT_EQ(seenAt({160, 100}), QColor(Qt::blue));  // the new screen comes down from the top
    EXPECT_EQ(seenAt({160, 500}), QColor(Qt::red));
    slide->finish();
    EXPECT_EQ(seenAt({160, 500}), QColor(Qt::blue));
}
}  // namespace
