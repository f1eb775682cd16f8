/*
 * Exercises the view controller containers: the navigation controller with its bar, and the tab
 * bar controller. Most tests install a container as the main window's root, drive it by calls or
 * by taps, and then check the recorded appearance calls, the frames or the picture cache. The
 * recording screens append to one shared list, so a test that compares it clears it just before
 * the step it examines. A test that installs a container takes it off the window again and then
 * deletes it.
 */
#include "GuiTestSupport.h"
#include "TextFitCheck.h"
#include "UserInput.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageLoader.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationBar.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/Screen.h"
#include "kit/TabBarController.h"
#include "kit/View.h"
#include "kit/Window.h"

#include <QFontMetricsF>
#include <QPointer>
#include <QTest>

#include <string>
#include <vector>

namespace {
// Calls from all the screens in the order they came, as "name.event". One list rather than one per
// screen is what lets a test check how the calls of two screens interleave. It outlives each test,
// so entries stay until someone clears it.
std::vector<std::string> g_calls;

// A screen that does nothing but record its lifecycle calls under its own name; give the screens
// of one test different names where the order matters, or their entries can't be told apart.
class Screen1 : public ViewController {
public:
    explicit Screen1(std::string name) : m_name(std::move(name)) {}
    // Counts for this screen alone, so it needs no clearing, unlike the shared list.
    int loads = 0;

protected:
    void viewDidLoad() override { ++loads; g_calls.push_back(m_name + ".didLoad"); }
    void viewWillAppear(bool) override { g_calls.push_back(m_name + ".willAppear"); }
    void viewDidAppear(bool) override { g_calls.push_back(m_name + ".didAppear"); }
    void viewWillDisappear(bool) override { g_calls.push_back(m_name + ".willDisappear"); }
    void viewDidDisappear(bool) override { g_calls.push_back(m_name + ".didDisappear"); }

private:
    std::string m_name;
};

class ViewControllerTest : public GuiTest {};

TEST_F(ViewControllerTest, ViewLoadsOnceOnFirstUse)
{
    Screen1 screen("a");
    // Has to come before view(), since asking for the view is what loads it.
    EXPECT_FALSE(screen.isViewLoaded());
    View* view = screen.view();
    // The second request must return the same view without another load, which is why the count
    // below is still 1.
    EXPECT_EQ(screen.view(), view);
    EXPECT_EQ(screen.loads, 1);
}

TEST_F(ViewControllerTest, PushAndPopCallAppearanceInPlatformOrder)
{
    g_calls.clear();
    auto* root = new Screen1("root");
    auto* navigation = new NavigationController(root);
    Window::mainWindow()->setRootViewController(navigation);
    // Compared with no wait after the install, so all three calls must have come by the time
    // setRootViewController() returns.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"root.didLoad", "root.willAppear", "root.didAppear"}));

    g_calls.clear();
    auto* second = new Screen1("second");
    navigation->pushViewController(second, true);
    // The two screens' calls interleave: the old one is told it will go before the new view is
    // even loaded, and is told it has gone before the new one has appeared. Although the push is
    // animated, all five calls are expected as soon as it returns.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"root.willDisappear", "second.didLoad", "second.willAppear",
                                                 "root.didDisappear", "second.didAppear"}));
    EXPECT_EQ(navigation->topViewController(), second);
    EXPECT_EQ(second->navigationController(), navigation);
    EXPECT_TRUE(second->view()->isVisible());
    EXPECT_FALSE(root->view()->isVisible());

    // The automatic back button pops.
    auto* back = navigation->navigationBar()->findChild<Button*>("backButton");
    // findChild() gives null when no child has that type and name; stopping here keeps the tap
    // below from using a null button.
    ASSERT_NE(back, nullptr);
    g_calls.clear();
    // A QPointer turns null when its object is destroyed, so the test can ask about the screen
    // after the pop without touching freed memory. It must be taken before the tap.
    QPointer<Screen1> popped(second);
    UserInput::tap(back);
    // No "root.didLoad" here: the root kept its loaded view while it was covered.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"second.willDisappear", "root.willAppear", "second.didDisappear",
                                                 "root.didAppear"}));
    // The stack is already shorter right after the tap, whereas the freeing of the screen is only
    // checked once settle() has run.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    settle();
    EXPECT_TRUE(popped.isNull());  // freed after the pop
    // Detached first, so that the window does not still have the controller as its root when it is
    // deleted. The root screen is not deleted here by hand.
    Window::mainWindow()->setRootViewController(nullptr);
    delete navigation;
}

// A picture stays cached while a screen shows it; once the last screen showing it has been
// popped and freed, the cache lets it go too.
TEST_F(ViewControllerTest, APoppedScreensPicturesLeaveTheCacheWhileShownOnesStay)
{
    // Starts from an empty cache, so that the answers below depend on this test's pictures and not
    // on what earlier tests loaded.
    ImageLoader::clearCache();
    auto* root = new Screen1("root");
    auto* navigation = new NavigationController(root);
    Window::mainWindow()->setRootViewController(navigation);
    // This picture is shown by both screens, while login_logo below is shown by the second alone.
    // After the pop the first must stay cached and the other must go.
    new ImageView(Image::named("Btn_Back_BG.png"), root->view());

    QPointer<Screen1> second(new Screen1("second"));
    navigation->pushViewController(second, false);
    new ImageView(Image::named("Btn_Back_BG.png"), second->view());
    new ImageView(Image::named("login_logo"), second->view());
    // Both must be cached to begin with, or finding login_logo gone later would prove nothing.
    ASSERT_TRUE(ImageLoader::isCached("login_logo"));
    ASSERT_TRUE(ImageLoader::isCached("Btn_Back_BG.png"));

    UserInput::tap(navigation->navigationBar()->findChild<Button*>("backButton"));
    // The screen and its picture go some time after the tap, so this keeps running the event loop
    // until both are gone or the time runs out.
    QTRY_VERIFY(second.isNull() && !ImageLoader::isCached("login_logo"));
    EXPECT_TRUE(ImageLoader::isCached("Btn_Back_BG.png"));  // the root screen still shows it
    EXPECT_FALSE(Image::named("login_logo").isNull());  // and a closed screen's picture loads again

    Window::mainWindow()->setRootViewController(nullptr);
    delete navigation;
}

TEST_F(ViewControllerTest, PopToRootAndHiddenBar)
{
    auto* navigation = new NavigationController(new Screen1("r"));
    Window::mainWindow()->setRootViewController(navigation);
    navigation->pushViewController(new Screen1("b"), false);
    navigation->pushViewController(new Screen1("c"), false);
    // Returns the screens it took off: of r, b and c, the last two go and r stays.
    const auto popped = navigation->popToRootViewController(true);
    EXPECT_EQ(popped.size(), 2u);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    navigation->setNavigationBarHidden(true);
    EXPECT_FALSE(navigation->navigationBar()->isVisible());
    // Hiding the bar gives its height to the screen, and showing it takes that back. The frames
    // are read with no wait between, so they must be right as soon as the call returns.
    EXPECT_EQ(navigation->topViewController()->view()->frame().top(), 0);
    navigation->setNavigationBarHidden(false);
    EXPECT_EQ(navigation->topViewController()->view()->frame().top(), NavigationBar::kHeight);
    Window::mainWindow()->setRootViewController(nullptr);
    delete navigation;
}

TEST_F(ViewControllerTest, BarShowsTitleViewAndItemsOfTheTopScreen)
{
    auto* root = new Screen1("r");
    auto* navigation = new NavigationController(root);
    Window::mainWindow()->setRootViewController(navigation);
    auto* right = Button::createButtonOfRectType("Logout", 12);
    // The items are set while the screen is already on show, so the bar has to follow changes to
    // the item and not just read it at a push. The space stands first and shifts the button
    // against the window's edge, so the list runs from the edge inwards.
    root->navigationItem()->setRightBarButtonItems({BarButtonItem::fixedSpace(-10), BarButtonItem::withCustomView(right)});
    auto* title = new View(QRectF(0, 0, 200, 44));
    root->navigationItem()->setTitleView(title);
    EXPECT_EQ(right->parentWidget(), navigation->navigationBar());
    EXPECT_EQ(right->frame().right(), Screen::width() - 6);  // the -10 space leaves it 6 points in
    // Centred as far as the right item allows, kept the title gap away from it.
    EXPECT_LE(title->frame().right(), right->frame().left() - NavigationBar::kTitleGap);
    // The title view asked for 200 by 44. Its height must hold, while its width may give way to
    // the button, though not below 180.
    EXPECT_EQ(title->frame().height(), 44);
    EXPECT_GE(title->frame().width(), 180);
    saveScreenshot(Window::mainWindow(), "kit_navigation_bar");
    Window::mainWindow()->setRootViewController(nullptr);
    delete navigation;
}

TEST_F(ViewControllerTest, PlainTitleKeepsClearOfTheBackButton)
{
    // `centred` tells whether the title should keep its standard frame in the middle of the bar; a
    // title too long for that has to move clear of the back button.
    struct Case {
        const char* title;
        bool centred;
    };
    const Case cases[] = {{"Air", true}, {"Rapporto sull'aria", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto* root = new Screen1("r");
        root->setTitle("Energia");
        auto* navigation = new NavigationController(root);
        Window::mainWindow()->setRootViewController(navigation);
        auto* shown = new Screen1("s");
        shown->setTitle(c.title);
        navigation->pushViewController(shown, false);
        NavigationBar* bar = navigation->navigationBar();
        QWidget* back = bar->backButton();
        ASSERT_NE(back, nullptr);
        const QRectF titleFrame = bar->titleLabel()->frame();
        // One comparison serves both cases: the short title must have exactly the standard centred
        // frame, and the long one must not.
        EXPECT_EQ(titleFrame == QRectF(Screen::width() / 2 - NavigationBar::kTitleWidth / 2, 0,
                                       NavigationBar::kTitleWidth, NavigationBar::kHeight),
                  c.centred);
        if (!c.centred) {
            EXPECT_GE(titleFrame.left(), View::frameOf(back).right());
        }
        std::vector<QString> faults;
        for (const auto& problem : TextFitCheck::problems(bar))
            faults.push_back(problem.describe());
        // The text after << is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(faults.empty()) << faults.front().toStdString();
        Window::mainWindow()->setRootViewController(nullptr);
        delete navigation;
    }
}

TEST_F(ViewControllerTest, TitleLabelViewMovesBetweenTheItemsAndShrinksThere)
{
    struct Case {
        const char* title;
        bool centred;
    };
    const Case cases[] = {{"Curve", true}, {"Todas las curvas del sueño", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto* root = new Screen1("r");
        auto* navigation = new NavigationController(root);
        Window::mainWindow()->setRootViewController(navigation);
        auto* shown = new Screen1("s");
        auto* right = Button::createButtonOfRectType("Negozio", 13);
        // Here the items and the title view are set before the push, so the bar first meets them
        // when the screen arrives.
        shown->navigationItem()->setRightBarButtonItems({BarButtonItem::fixedSpace(-10), BarButtonItem::withCustomView(right)});
        auto* title = new Label(QRectF(0, 0, 200, 44));
        title->setFont(Fonts::systemFont(20));
        title->setTextAlignment(Qt::AlignHCenter);
        title->setText(c.title);
        shown->navigationItem()->setTitleView(title);
        navigation->pushViewController(shown, false);
        NavigationBar* bar = navigation->navigationBar();
        QWidget* back = bar->backButton();
        ASSERT_NE(back, nullptr);
        const QRectF frame = title->frame();
        // The label's own 200 points about the middle of the bar: on a screen 320 wide that would
        // be from 60 to 260.
        EXPECT_EQ(frame == QRectF(Screen::width() / 2 - 100, 0, 200, 44), c.centred);
        // The size the text is really drawn at in the width the bar gave it. QFont reports a pixel
        // size of -1 for a font set in points, so these checks need a font sized in pixels.
        const double fittedSize = title->fittedFont(frame.width()).pixelSize();
        if (c.centred) {
            EXPECT_EQ(fittedSize, 20);
        } else {
            // The long title must fit between the two buttons, and get there by shrinking from 20,
            // but no further than the bar's minimum.
            EXPECT_GE(frame.left(), View::frameOf(back).right());
            EXPECT_LE(frame.right(), View::frameOf(right).left());
            EXPECT_LT(fittedSize, 20);
            EXPECT_GE(fittedSize, NavigationBar::kTitleMinimumFontSize);
        }
        std::vector<QString> faults;
        for (const auto& problem : TextFitCheck::problems(bar))
            faults.push_back(problem.describe());
        EXPECT_TRUE(faults.empty()) << faults.front().toStdString();
        Window::mainWindow()->setRootViewController(nullptr);
        delete navigation;
    }
}

// French and Russian bars: the side buttons hold their titles with room to spare, a long title
// keeps clear of them, and one too long for a line takes two readable lines rather than tiny type.
TEST_F(ViewControllerTest, LongTitlesAndButtonTitlesStayReadableAndApart)
{
    // An empty `right` means no right button. `twoLines` is checked only when true; a false one
    // leaves the number of lines open.
    struct Case {
        const char* back;
        const char* title;
        const char* right;
        bool twoLines;
    };
    const Case cases[] = {
        {"Retour", "Courbe de sommeil", "Modifier", false},
        {"Назад", "Магазин кривых", "", false},
        {"Назад", "Управление устройствами", "Добавить", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto* root = new Screen1("r");
        auto* navigation = new NavigationController(root);
        Window::mainWindow()->setRootViewController(navigation);
        auto* shown = new Screen1("s");
        // The screen brings its own left button here, in place of the automatic one the other
        // tests use.
        auto* back = Button::createButtonOfBackType(QString::fromUtf8(c.back), 13);
        shown->navigationItem()->setLeftBarButtonItems({BarButtonItem::fixedSpace(-10), BarButtonItem::withCustomView(back)});
        Button* right = nullptr;
        // Tests the first character, which is the terminator for an empty string; `right` then
        // stays null and the checks below allow for that.
        if (*c.right) {
            right = Button::createButtonOfRectType(QString::fromUtf8(c.right), 13);
            shown->navigationItem()->setRightBarButtonItems({BarButtonItem::fixedSpace(-10), BarButtonItem::withCustomView(right)});
        }
        auto* title = new Label(QRectF(0, 0, 200, 44));
        title->setFont(Fonts::boldSystemFont(20));
        title->setTextAlignment(Qt::AlignHCenter);
        title->setText(QString::fromUtf8(c.title));
        shown->navigationItem()->setTitleView(title);
        navigation->pushViewController(shown, false);
        NavigationBar* bar = navigation->navigationBar();
        saveScreenshot(bar, QString("kit_bar_%1").arg(QString::fromUtf8(c.right).isEmpty() ? "shop" : QString::fromUtf8(c.right)));
        // Each button's title stands inside its picture with room on both sides.
        for (Button* button : {back, right}) {
            if (!button)
                continue;
            // Measured in the font size the buttons were created with, 13; change both together.
            const double text = QFontMetricsF(Fonts::systemFont(13)).horizontalAdvance(button->currentTitle());
            // Asks for 12 points beyond the text in all, so a title 50 wide needs a button of at
            // least 62.
            EXPECT_LE(text + 12, button->frame().width()) << button->currentTitle().toStdString();
        }
        // The title keeps the gap from both sides and the window's edges.
        const QRectF frame = title->frame();
        // Half a point of slack allows for rounding in the layout.
        EXPECT_GE(frame.left(), View::frameOf(back).right() + NavigationBar::kTitleGap - 0.5);
        // Without a right button, the limit is the bar's own edge less its side margin.
        EXPECT_LE(frame.right(), (right ? View::frameOf(right).left() : bar->width() - NavigationBar::kSideMargin));
        const QFont drawn = title->fittedFont(frame.width());
        EXPECT_GE(drawn.pixelSize(), NavigationBar::kTwoLineTitleSize);
        if (c.twoLines) {
            // The test never sets a line count, so this reads what the label has after the bar has
            // laid it out.
            EXPECT_EQ(title->numberOfLines(), 2);
        }
        std::vector<QString> faults;
        for (const auto& problem : TextFitCheck::problems(bar))
            faults.push_back(problem.describe());
        EXPECT_TRUE(faults.empty()) << (faults.empty() ? std::string() : faults.front().toStdString());
        Window::mainWindow()->setRootViewController(nullptr);
        delete navigation;
    }
}

TEST_F(ViewControllerTest, TabBarSwitchesScreens)
{
    g_calls.clear();
    auto* tabs = new TabBarController();
    auto* a = new Screen1("a");
    auto* b = new Screen1("b");
    a->setTitle("A");
    b->setTitle("B");
    // The first screen is selected without being asked for, as the index check below expects.
    tabs->setViewControllers({a, b});
    Window::mainWindow()->setRootViewController(tabs);
    EXPECT_EQ(tabs->selectedIndex(), 0);
    // Drops the calls made while the tabs were installed, leaving only those of the switch.
    g_calls.clear();
    tabs->setSelectedIndex(1);
    // The same order as for a push. "b.didLoad" comes only now, so a tab's view is not loaded
    // until the tab is first selected.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.willDisappear", "b.didLoad", "b.willAppear", "a.didDisappear",
                                                 "b.didAppear"}));
    EXPECT_EQ(b->tabBarController(), tabs);
    tabs->setTabBarHidden(true);
    EXPECT_FALSE(tabs->tabBar()->isVisible());
    Window::mainWindow()->setRootViewController(nullptr);
    delete tabs;
}
}  // namespace
