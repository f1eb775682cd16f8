/*
 * Drives the picture guide of the first start as a user would, by dragging its pages and tapping
 * its buttons, and reads the drawn window back pixel by pixel. The fixture puts the guide on the
 * window with counters in place of the flag writer and the login view, so a test can tell what
 * leaving the guide did. The tests cover the layout, the moment the pictures are made, the page
 * dots, the snowflake, a failed flag write and the way back to settings. The last test checks two
 * separate placeholder screens. Picture names count pages from 1, the scroller from 0.
 */
#include "GuiTestSupport.h"
#include "UserInput.h"

#include "shell/fristUseViewController.h"
#include "shell/securityViewController.h"
#include "shell/WaitOverlay.h"
#include "shell/WaitingView.h"

#include "kit/ActivityIndicatorView.h"
#include "kit/Button.h"
#include "kit/ImageLoader.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/PageControl.h"
#include "kit/Screen.h"
#include "kit/Window.h"

#include "util/Log.h"

#include <QLineF>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <optional>
#include <vector>

namespace {
class GuideTest : public GuiTest {
protected:
    void TearDown() override
    {
        // A capture refers to local variables of the test that set it, so it is dropped here,
        // which also covers a test that stopped early at an ASSERT.
        Log::setCapture(nullptr);
        GuiTest::TearDown();
    }
    // The first start: the guide's view straight on the window.
    fristUseViewController* showOnWindow()
    {
        auto* guide = new fristUseViewController(Window::mainWindow());
        // writeSucceeds is read when a button is pressed, not when the writer is set, so one guide
        // can fail on the first press and succeed on the next. Failed attempts count in writes
        // too.
        guide->setGuideFlagWriter([this] { ++writes; return writeSucceeds; });
        guide->setEnterLoginView([this] { ++logins; });
        Window::mainWindow()->addSubview(guide->view());
        return guide;
    }
    // The page dots a user sees: runs of pixels along the dots' row of the window clearly
    // lighter than the page's ground there, and which of them is lit (the lightest).
    struct Dots {
        int count = 0;
        // Counts from 0 at the left; -1 means that no dot was found, which cannot be mistaken for
        // the first page.
        int lit = -1;
    };
    // Sums red, green and blue for each pixel of one row, takes the median as the ground and
    // counts each run more than 40 above it as a dot. The row 300 300 390 390 300 300 600 610 300
    // has a ground of 300 and gives count 2 and lit 1, since 610 is the lightest.
    static Dots dotsSeen(double windowY)
    {
        settle();  // what was just shown is drawn
        const QImage seen = Window::mainWindow()->grab().toImage();
        std::vector<int> light;
        for (int x = 0; x < seen.width(); ++x) {
            const QColor c = seen.pixelColor(x, int(windowY));
            light.push_back(c.red() + c.green() + c.blue());
        }
        // nth_element reorders its input, so it works on a copy; the runs below need the pixels in
        // their order from left to right.
        std::vector<int> sorted = light;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        // The median is a ground pixel as long as the dots cover less than half of the row.
        const int ground = sorted[sorted.size() / 2];
        Dots dots;
        int lightest = 0;
        bool inDot = false;
        for (int value : light) {
            const bool dot = value > ground + 40;
            // A run counts once, at its first pixel; inDot remembers whether the previous pixel
            // already belonged to it.
            if (dot && !inDot)
                ++dots.count;
            inDot = dot;
            // Strictly lighter, so of two equally light dots the left one is taken as lit.
            if (dot && value > lightest) {
                lightest = value;
                // count already includes the current run, so count - 1 is its index from 0.
                dots.lit = dots.count - 1;
            }
        }
        return dots;
    }
    // Moves 200 to the left on a page 320 wide, with 10 of downward drift, as a finger seldom
    // moves quite level.
    static void dragToNextPage() { UserInput::drag({260, 200}, {60, 210}); }

    int writes = 0;
    int logins = 0;
    bool writeSucceeds = true;
};

TEST_F(GuideTest, PagesByLanguageAndScreen)
{
    struct Case {
        const char* language;
        double screenHeight;
        int pages;
        const char* firstPicture;
        double pageHeight;
    };
    // The number of pages goes with the language, the picture set and the page height with the
    // screen. Chinese appears with both heights to show that the two do not mix.
    const Case cases[] = {
        {"zh-Hans", Screen::kTallHeight, 6, "explain_1", 548},
        {"en", Screen::kTallHeight, 5, "explain_1", 548},
        {"fr", Screen::kShortHeight, 5, "explainForIphone4_1", 460},
        {"zh-Hans", Screen::kShortHeight, 6, "explainForIphone4_1", 460},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(int(c.screenHeight)));
        setLanguage(c.language);
        // Language and height are set before the guide exists, so its pages are laid out for this
        // case.
        Screen::setHeight(c.screenHeight);
        fristUseViewController guide;
        guide.view();
        ASSERT_EQ(guide.pages().size(), c.pages);
        EXPECT_EQ(guide.pages()[0]->image().name(), c.firstPicture);
        // The name alone does not show that a picture was loaded.
        EXPECT_FALSE(guide.pages()[0]->image().isNull());
        for (int i = 0; i < c.pages; ++i)
            EXPECT_EQ(guide.pages()[i]->frame(), QRectF(i * 320, 0, 320, c.pageHeight));
        EXPECT_EQ(guide.scrollerView()->contentSize(), QSizeF(c.pages * 320, c.pageHeight));
        EXPECT_FALSE(guide.scrollerView()->bounces());
        // With a view 548 high the buttons start at 424 and, being 80 high, end 44 above its lower
        // edge.
        const double buttonsY = guide.view()->frame().height() - 124;
        // The start button lies on the last page only: with 5 pages its x is 4 * 320 + 60 = 1340.
        // The jump button's x has no such page offset.
        EXPECT_EQ(guide.startBtn()->frame(), QRectF((c.pages - 1) * 320 + 60, buttonsY, 200, 80));
        EXPECT_EQ(guide.jumpGuideBtn()->frame(), QRectF(60, buttonsY, 200, 80));
    }
}

// The guide's first frame waits for its first page's picture alone: the other pages' pictures
// are made once that frame is drawn, and then every page holds its own picture untouched.
TEST_F(GuideTest, OnlyTheFirstPagesPictureIsMadeBeforeTheGuideIsFirstDrawn)
{
    setLanguage("en");
    // Pictures cached by an earlier test would look as if this guide had made them too early.
    ImageLoader::clearCache();
    // Which of the later pages' pictures exist when the first page is first painted.
    class AtFirstPaint : public QObject {
    public:
        // Stays empty until the first paint, which tells "not painted yet" from "painted, and no
        // picture made".
        std::optional<std::vector<bool>> made;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // The filter sits on the application and sees the events of all its objects, so it
            // picks the first page's view by name; !made lets only its first paint count.
            if (event->type() == QEvent::Paint && !made && watched->objectName() == "imagV1") {
                made.emplace();
                for (int page = 2; page <= fristUseViewController::kOtherPages; ++page)
                    made->push_back(ImageLoader::isCached(QString("explain_%1").arg(page)));
            }
            // Returning true would swallow the event, and the page would not be painted.
            return false;
        }
    } probe;
    // Installed before the guide is made, so that the first paint cannot be missed.
    qApp->installEventFilter(&probe);
    fristUseViewController* guide = showOnWindow();
    QTRY_VERIFY(probe.made.has_value());
    qApp->removeEventFilter(&probe);
    // Pages 2 to 5 give four entries, one fewer than kOtherPages, and all of them must be false.
    EXPECT_EQ(*probe.made, std::vector<bool>(fristUseViewController::kOtherPages - 1, false));
    const QList<ImageView*> pages = guide->pages();
    ASSERT_EQ(pages.size(), fristUseViewController::kOtherPages);
    QTRY_VERIFY(std::all_of(pages.begin(), pages.end(), [](ImageView* page) { return !page->image().isNull(); }));
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_EQ(pages[i]->image().name(), QString("explain_%1").arg(i + 1));
}

// A finger turns the pages; the dots, one per page in every language, light the page shown;
// the start button on the last page ends the guide.
TEST_F(GuideTest, PagesTurnByDragTheDotsFollowAndTheLastOneEndsTheGuide)
{
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        setLanguage(language);
        // One fixture serves all languages in turn, so without this the second guide would end
        // with 2 writes instead of 1.
        writes = logins = 0;
        fristUseViewController* guide = showOnWindow();
        EXPECT_EQ(guide->view()->frame(), QRectF(0, 20, 320, 548));
        const int pages = guide->pages().size();
        // Measured once, since the dots stay in place while the pages move.
        const double dotsRow = UserInput::centerOf(guide->pageControl()).y();
        EXPECT_EQ(guide->pageControl()->numberOfPages(), pages);
        Dots dots = dotsSeen(dotsRow);
        EXPECT_EQ(dots.count, pages);
        EXPECT_EQ(dots.lit, 0);
        saveScreenshot(Window::mainWindow(), QString("guide_%1_page1").arg(QString::fromStdString(language)));
        for (int page = 1; page < pages; ++page) {
            dragToNextPage();
            EXPECT_EQ(guide->scrollerView()->currentPage(), page);
            dots = dotsSeen(dotsRow);
            EXPECT_EQ(dots.count, pages);
            EXPECT_EQ(dots.lit, page);
        }
        dragToNextPage();  // no page after the last
        EXPECT_EQ(guide->scrollerView()->currentPage(), pages - 1);
        EXPECT_EQ(dotsSeen(dotsRow).lit, pages - 1);
        saveScreenshot(Window::mainWindow(), QString("guide_%1_last_page").arg(QString::fromStdString(language)));
        UserInput::tap(guide->startBtn());
        EXPECT_EQ(writes, 1);
        EXPECT_EQ(logins, 1);
        // The window is used again for the next language, so this guide's view comes off it before
        // the guide is deleted.
        View::removeFromSuperview(guide->view());
        delete guide;
    }
}

// The snowflake of the fourth page is drawn in white strokes on the page's blue, its arms'
// hooks open lines: nothing in its circle is darker than the page's own ground, on either
// screen height; and the guide's texts fit there in every language.
TEST_F(GuideTest, TheSnowflakeIsDrawnInWhiteStrokesOnly)
{
    // Counts from 1, so three drags lead to it and the scroller then reports 3.
    constexpr int kSnowflakePage = 4;
    // The picture's circle behind the snowflake: its centre on the page and its radius.
    struct Case {
        double screenHeight;
        QPointF centre;
    };
    constexpr double kRadius = 96;
    for (const Case& c : {Case{Screen::kTallHeight, {160, 197}}, Case{Screen::kShortHeight, {160, 166}}}) {
        SCOPED_TRACE(c.screenHeight);
        Screen::setHeight(c.screenHeight);
        fristUseViewController* guide = showOnWindow();
        for (int page = 1; page < kSnowflakePage; ++page)
            dragToNextPage();
        ASSERT_EQ(guide->scrollerView()->currentPage(), kSnowflakePage - 1);
        settle();
        saveScreenshot(Window::mainWindow(), QString("guide_snowflake_%1").arg(int(c.screenHeight)));
        const QImage seen = Window::mainWindow()->grab().toImage();
        // The grab covers the whole window, while the circle is given in the view's coordinates,
        // and the view does not start at the window's top.
        const QPointF centre = UserInput::pointIn(guide->view(), c.centre);
        // The page's darkest ground: the blue at its lower end.
        const QColor ground = seen.pixelColor(QPointF(UserInput::pointIn(guide->view(), {4, c.screenHeight - 100})).toPoint());
        const int groundLight = ground.red() + ground.green() + ground.blue();
        int dark = 0;
        for (int y = int(centre.y() - kRadius); y <= int(centre.y() + kRadius); ++y)
            for (int x = int(centre.x() - kRadius); x <= int(centre.x() + kRadius); ++x) {
                // The loops walk the square around the circle. This drops its corners, a rim of 2
                // pixels where the circle's edge is drawn, and points outside the grabbed image.
                if (QLineF(centre, QPointF(x, y)).length() > kRadius - 2 || !seen.rect().contains(x, y))
                    continue;
                const QColor pixel = seen.pixelColor(x, y);
                // Adds 1 for each pixel more than 40 darker than the ground: with a ground of 400,
                // a pixel of 359 counts and one of 360 does not.
                dark += pixel.red() + pixel.green() + pixel.blue() < groundLight - 40;
            }
        EXPECT_EQ(dark, 0);
        EXPECT_TRUE(textFits(guide->view()));
        View::removeFromSuperview(guide->view());
        delete guide;
    }
    // The loop above leaves the short height set; the languages are checked on the tall one.
    Screen::setHeight(Screen::kTallHeight);
    QPointer<fristUseViewController> shown;
    EXPECT_TRUE(textFitsInAllLanguages(
        [&]() -> QWidget* {
            shown = showOnWindow();
            for (int page = 1; page < kSnowflakePage; ++page)
                dragToNextPage();
            return shown->view();
        },
        [&] {
            View::removeFromSuperview(shown->view());
            delete shown.data();
        },
        "guide_snowflake"));
}

TEST_F(GuideTest, FailedFlagWriteKeepsTheGuide)
{
    std::vector<std::string> lines;
    Log::setCapture([&](Log::Level, const std::string& line) { lines.push_back(line); });
    writeSucceeds = false;
    fristUseViewController* guide = showOnWindow();
    saveScreenshot(Window::mainWindow(), "guide_en_page1");
    UserInput::tap(guide->jumpGuideBtn());
    // After a failed write the login view must not open, and the guide stays usable for the second
    // press below.
    EXPECT_EQ(logins, 0);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("FRIST USE insert db failed") != std::string::npos; }));
    writeSucceeds = true;
    UserInput::tap(guide->jumpGuideBtn());  // the next press tries again
    // The failed attempt counts as well, so two presses make two writes but only one login.
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(logins, 1);
}

TEST_F(GuideTest, FromSettingsItGoesBackAndShowsTheBar)
{
    auto* settings = new ViewController();
    auto* navigation = new NavigationController(settings);
    Window::mainWindow()->setRootViewController(navigation);
    // Hidden first, so the check below shows that leaving the guide is what brings the bar back.
    navigation->setNavigationBarHidden(true);
    auto* guide = new fristUseViewController();
    guide->setPushFromSetting(true);
    guide->setRootNavigationController(navigation);
    // Hides the fixture's counter of the same name: this guide is not made by showOnWindow, so its
    // writer counts here.
    int writes = 0;
    guide->setGuideFlagWriter([&] { ++writes; return true; });
    navigation->pushViewController(guide, false);
    UserInput::tap(guide->jumpGuideBtn());
    EXPECT_EQ(navigation->topViewController(), settings);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_EQ(writes, 0);  // the flag is not touched
    // The window lets go of the controller before it is deleted, so it is not left pointing at a
    // freed one.
    Window::mainWindow()->setRootViewController(nullptr);
    delete navigation;
}

TEST_F(GuideTest, PlaceholderScreens)
{
    // The security screen is given this object's address, so it is declared first and lives until
    // the test ends.
    WaitOverlay overlay;
    auto* root = new ViewController();
    auto* navigation = new NavigationController(root);
    overlay.setRootNavigationController(navigation);
    Window::mainWindow()->setRootViewController(navigation);
    // Gives the root screen a right button, so the null check below shows that the pushed screen
    // does not take it over.
    root->navigationItem()->setRightBarButtonItem(Button::createButtonOfRectType("X", 12));
    auto* security = new securityViewController(&overlay);
    navigation->pushViewController(security, false);
    // The cast gives null both when there is no title view and when it is not a Label; the ASSERT
    // catches either.
    auto* title = qobject_cast<Label*>(security->navigationItem()->titleView());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QString::fromUtf8("安防监控"));
    EXPECT_EQ(security->navigationItem()->rightBarButtonView(), nullptr);
    EXPECT_EQ(security->view()->findChild<ImageView*>("securityPicture")->frame(), QRectF(0, 0, 320, 420));
    saveScreenshot(Window::mainWindow(), "security_placeholder");
    WaitingView waiting;
    waiting.view();
    EXPECT_TRUE(waiting.spinner()->isAnimating());
    EXPECT_DOUBLE_EQ(waiting.view()->alpha(), 0.4);
    Window::mainWindow()->setRootViewController(nullptr);
    delete navigation;
}
}  // namespace
