/*
 * Shows, hides and re-shows the wait overlay over a 320 by 548 screen and checks the widgets it
 * leaves there. Parts are found by tag, so the tests see what is on the screen and not just what
 * the overlay object answers. A hide works in two steps: isHiddenIndicator answers true at once,
 * and the widget leaves sight after a pause, which overlaysGone waits for by running the event
 * loop. A show during that pause may take the same widget back, so tests that need a clear screen
 * wait before they show again.
 */
#include "DrawnScreen.h"
#include "GuiTestSupport.h"
#include "UserInput.h"

#include "shell/WaitOverlay.h"
#include "shell/appShowIndicatorDelegate.h"

#include "kit/ActivityIndicatorView.h"
#include "kit/Button.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/Screen.h"
#include "kit/SwipeGestureRecognizer.h"
#include "kit/View.h"
#include "kit/Window.h"

#include "util/LocalizedStrings.h"

#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {
class WaitOverlayTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        screen = new View(QRectF(0, 20, 320, 548));
        screen->setBackgroundColor(QColor(30, 60, 110));
        auto* content = new Label(QRectF(20, 40, 280, 30), screen);
        content->setText("Screen under the overlay");
        content->setTextColor(Qt::white);
        Window::mainWindow()->addSubview(screen);
    }
    QWidget* overlay() { return View::subviewWithTag(screen, WaitOverlay::kDarkViewTag); }
    Label* label() { return overlay() ? qobject_cast<Label*>(View::viewWithTag(overlay(), WaitOverlay::kLabelTag)) : nullptr; }
    // Counts direct subviews of the screen that carry the overlay's tag, where overlaysMade()
    // counts by object name, at any depth and in sight or not. The second number also reveals an
    // overlay built anew while a kept one could have served.
    int overlayCount()
    {
        int count = 0;
        for (QWidget* child : View::subviewsOf(screen))
            count += View::tagOf(child) == WaitOverlay::kDarkViewTag;
        return count;
    }
    // Waits until no overlay is in sight (a hidden one stays for a pause, then is kept out of
    // sight for the next show).
    bool overlaysGone()
    {
        // The lambda is polled while events are handled, so the hide's timer can fire. The result
        // is false if an overlay is still visible after five seconds; finding no overlay at all
        // counts as gone.
        return QTest::qWaitFor(
            [this] {
                for (QWidget* dark : screen->findChildren<QWidget*>("waitOverlay"))
                    if (dark->isVisible())
                        return false;
                return true;
            },
            5000);
    }
    int overlaysMade() { return static_cast<int>(screen->findChildren<QWidget*>("waitOverlay").size()); }
    // Labels anywhere on the screen, the overlay's included, that show the text.
    int labelsShowing(const QString& text)
    {
        int count = 0;
        for (Label* shown : screen->findChildren<Label*>())
            count += shown->text() == text;
        return count;
    }

    WaitOverlay waitOverlay;
    View* screen = nullptr;
};

// One row of the table of forms: which show call to make and what the tree must hold. hasLabel has
// its own field because the plain and landscape forms leave the message out when they have a
// cancel button.
struct Variant {
    const char* name;
    int kind;  // 0 plain, 1 extended, 2 landscape
    bool cancelButton;
    bool hasLabel;
    QRectF darkFrame;
};

// Plays a screen that implements a chosen part of the delegate: answeredOperations() returns the
// bit mask given at construction, and the counters tell which of the two calls came.
class Delegate : public appShowIndicatorDelegate {
public:
    explicit Delegate(unsigned answers) : m_answers(answers) {}
    unsigned answeredOperations() const override { return m_answers; }
    void onCancelClicked() override { ++onCancelClickedCalls; }
    void cancel() override { ++cancelCalls; }
    int onCancelClickedCalls = 0;
    int cancelCalls = 0;

private:
    unsigned m_answers;
};

TEST_F(WaitOverlayTest, EachVariantBuildsItsTaggedTree)
{
    const Variant variants[] = {
        {"plain_message", 0, false, true, QRectF(0, 0, 320, 548)},
        {"plain_cancel", 0, true, false, QRectF(0, 0, 320, 548)},
        {"extended_message_and_cancel", 1, true, true, QRectF(0, 0, 320, 570)},
        {"extended_message", 1, false, true, QRectF(0, 0, 320, 570)},
        {"landscape_cancel", 2, true, false, QRectF(0, 0, 568, 320)},
        {"landscape_message", 2, false, true, QRectF(0, 0, 568, 320)},
    };
    Delegate delegate(appShowIndicatorDelegate::Cancel);
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const QString message = QString::fromUtf8("正在连接空调… Connecting");
        if (v.kind == 0)
            waitOverlay.showIndicator(screen, message, v.cancelButton);
        else if (v.kind == 1)
            waitOverlay.showIndicatorEx(screen, message, v.cancelButton, &delegate);
        else
            waitOverlay.showIndicatorForLandscape(screen, message, v.cancelButton, &delegate);
        ASSERT_NE(overlay(), nullptr);
        EXPECT_EQ(View::frameOf(overlay()), v.darkFrame);
        auto* dark = qobject_cast<View*>(overlay());
        EXPECT_DOUBLE_EQ(dark->alpha(), 0.6);
        auto* spinner = qobject_cast<ActivityIndicatorView*>(View::viewWithTag(overlay(), WaitOverlay::kSpinnerTag));
        ASSERT_NE(spinner, nullptr);
        EXPECT_TRUE(spinner->isAnimating());
        EXPECT_EQ(spinner->frame().size(), QSizeF(20, 20));
        EXPECT_EQ(label() != nullptr, v.hasLabel);
        auto* button = qobject_cast<Button*>(View::viewWithTag(overlay(), WaitOverlay::kCancelButtonTag));
        EXPECT_EQ(button != nullptr, v.cancelButton);
        if (button) {
            EXPECT_EQ(button->frame().size(), QSizeF(80, 40));
        }
        if (label()) {
            EXPECT_EQ(label()->frame().size(), QSizeF(260, 14));
            EXPECT_EQ(label()->text(), message);
        }
        // The upward swipe is caught by the overlay itself.
        const auto swipes = GestureRecognizer::recognizersOf(overlay());
        ASSERT_EQ(swipes.size(), 1);
        EXPECT_EQ(static_cast<SwipeGestureRecognizer*>(swipes[0])->direction(), int(SwipeGestureRecognizer::Up));
        if (v.kind != 2)
            saveScreenshot(Window::mainWindow(), QString("wait_overlay_%1").arg(v.name));
        else
            saveScreenshot(overlay(), QString("wait_overlay_%1").arg(v.name));
        waitOverlay.hideIndicatorForLessTime(screen);
        EXPECT_TRUE(waitOverlay.isHiddenIndicator(screen));
        ASSERT_TRUE(overlaysGone());
    }
}

TEST_F(WaitOverlayTest, PlainVariantPlacesItsPartsAroundTheCentre)
{
    waitOverlay.showIndicator(screen, "msg", false);
    // Centred on the 320 by 548 screen: x is 160 - 10 = 150 and y is 274 - 10 = 264. The label is
    // 260 wide, so it starts at (320 - 260) / 2 = 30, and its top is 4 points under the spinner's
    // bottom at 284.
    EXPECT_EQ(View::frameOf(View::viewWithTag(overlay(), WaitOverlay::kSpinnerTag)), QRectF(150, 264, 20, 20));
    EXPECT_EQ(label()->frame(), QRectF(30, 288, 260, 14));
    // Needed although nothing waits for it: a plain show over an overlay that is not hidden
    // changes nothing, so the cancel button would not appear.
    waitOverlay.hideIndicatorForLessTime(screen);
    waitOverlay.showIndicator(screen, "msg", true);
    EXPECT_EQ(View::frameOf(View::viewWithTag(overlay(), WaitOverlay::kCancelButtonTag)), QRectF(120, 245, 80, 40));
    EXPECT_EQ(qobject_cast<Button*>(View::viewWithTag(overlay(), WaitOverlay::kCancelButtonTag))->currentTitle(),
              QString::fromUtf8("取消"));
}

TEST_F(WaitOverlayTest, ExtendedVariantCentresItsInnerViewInTheCoveredView)
{
    waitOverlay.showIndicatorEx(screen, "msg", true, nullptr);
    QWidget* inner = overlay()->findChild<QWidget*>("waitInnerView");
    ASSERT_NE(inner, nullptr);
    // The overlay is 570 tall, but its inner view is centred in the covered view's 548: (548 -
    // 367) / 2 = 90.5, where 570 would give 101.5. The parts below have inner-view coordinates, so
    // the label at 149 stands at 239.5 in the overlay.
    EXPECT_EQ(View::frameOf(inner), QRectF(0, (548 - 367) / 2.0, 320, 367));
    EXPECT_EQ(label()->frame().topLeft(), QPointF(30, 149));
    EXPECT_EQ(View::frameOf(View::viewWithTag(overlay(), WaitOverlay::kSpinnerTag)).topLeft(), QPointF(150, 173));
    auto* button = qobject_cast<Button*>(View::viewWithTag(overlay(), WaitOverlay::kCancelButtonTag));
    EXPECT_EQ(button->frame().topLeft(), QPointF(120, 188));
    EXPECT_EQ(button->currentTitle(), "Cancel");
}

TEST_F(WaitOverlayTest, ShortScreenGivesTheExtendedOverlayTheScreensHeight)
{
    // The covered view keeps its 548 points, so the expected 480 has to come from Screen; the
    // extended form is otherwise 570 tall. The height must be set before the show that sizes the
    // overlay.
    Screen::setHeight(Screen::kShortHeight);
    waitOverlay.showIndicatorEx(screen, "msg", false, nullptr);
    EXPECT_EQ(View::frameOf(overlay()), QRectF(0, 0, 320, 480));
}

TEST_F(WaitOverlayTest, TwoExtendedShowsLeaveOneOverlayWithTheSecondMessage)
{
    waitOverlay.showIndicatorEx(screen, "first", false, nullptr);
    // QPointer turns null when the widget is deleted, so a new overlay that happened to get the
    // old address could not pass for the first one.
    QPointer<QWidget> first(overlay());
    ASSERT_TRUE(first);
    waitOverlay.showIndicatorEx(screen, "second", false, nullptr);
    EXPECT_EQ(overlayCount(), 1);
    EXPECT_EQ(overlaysMade(), 1);
    EXPECT_EQ(overlay(), first.data());  // the overlay in sight takes the new message
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(label()->text(), "second");
    EXPECT_EQ(labelsShowing("first"), 0);
}

// A hidden overlay is kept out of sight and the next show of its form shows it again, with
// the new message and a turning spinner, in each form; a form that differs gets its own.
TEST_F(WaitOverlayTest, AHiddenOverlayIsShownAgainInsteadOfBuiltAnew)
{
    Delegate delegate(appShowIndicatorDelegate::Cancel);
    const auto show = [&](int kind, const QString& message) {
        if (kind == 0)
            waitOverlay.showIndicator(screen, message, false);
        else if (kind == 1)
            waitOverlay.showIndicatorEx(screen, message, true, &delegate);
        else
            waitOverlay.showIndicatorForLandscape(screen, message, false, &delegate);
    };
    // The count of one below holds for the second and third kind too, so an overlay kept for one
    // form has to be off the screen once another form is shown; kept overlays must not pile up.
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        show(kind, "first");
        QPointer<QWidget> first(overlay());
        ASSERT_TRUE(first);
        const QRectF frame = View::frameOf(first);
        waitOverlay.hideIndicatorForLessTime(screen);
        ASSERT_TRUE(overlaysGone());
        ASSERT_TRUE(first);
        // Out of sight, its spinner no longer turns (nothing wakes the app for it).
        EXPECT_FALSE(qobject_cast<ActivityIndicatorView*>(View::viewWithTag(first, WaitOverlay::kSpinnerTag))->isAnimating());
        show(kind, "second");
        EXPECT_EQ(overlay(), first.data());
        EXPECT_EQ(overlaysMade(), 1);
        EXPECT_TRUE(first->isVisible());
        EXPECT_EQ(View::frameOf(first), frame);
        EXPECT_TRUE(qobject_cast<ActivityIndicatorView*>(View::viewWithTag(first, WaitOverlay::kSpinnerTag))->isAnimating());
        EXPECT_EQ(labelsShowing("first"), 0);
        EXPECT_EQ(labelsShowing("second"), 1);
        waitOverlay.hideIndicatorForLessTime(screen);
        ASSERT_TRUE(overlaysGone());
    }
}

// A show during the hide's pause takes the leaving overlay back: the end of the pause leaves
// it in sight.
TEST_F(WaitOverlayTest, AShowDuringTheHidesPauseKeepsTheOverlayInSight)
{
    waitOverlay.showIndicatorEx(screen, "first", false, nullptr);
    QPointer<QWidget> dark(overlay());
    waitOverlay.hideIndicator(screen);
    EXPECT_TRUE(waitOverlay.isHiddenIndicator(screen));
    // A probe due well after the hide's pause (half a second) ends.
    bool pauseOver = false;
    // Started after the hide, it fires some 300 ms past the half second at which the hide would
    // have taken the overlay away. A check made earlier would pass even if the second show had
    // left that hide pending.
    QTimer::singleShot(800, Qt::PreciseTimer, screen, [&pauseOver] { pauseOver = true; });
    waitOverlay.showIndicatorEx(screen, "again", false, nullptr);
    EXPECT_EQ(overlay(), dark.data());
    QTRY_VERIFY_WITH_TIMEOUT(pauseOver, 5000);
    EXPECT_FALSE(waitOverlay.isHiddenIndicator(screen));
    EXPECT_TRUE(dark && dark->isVisible());
    EXPECT_EQ(label()->text(), "again");
}

TEST_F(WaitOverlayTest, PlainShowKeepsTheOverlayAlreadyThere)
{
    waitOverlay.showIndicator(screen, "first", false);
    QPointer<QWidget> first(overlay());
    ASSERT_TRUE(first);
    // Differs from the first show in both message and button, so that a trace of either would be
    // seen. The plain form ignores a show while its overlay stands, where the extended form takes
    // over the new message.
    waitOverlay.showIndicator(screen, "second", true);
    EXPECT_EQ(overlayCount(), 1);
    EXPECT_EQ(overlay(), first.data());  // the same overlay, untouched
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(label()->text(), "first");
    EXPECT_EQ(labelsShowing("second"), 0);
    EXPECT_EQ(View::viewWithTag(overlay(), WaitOverlay::kCancelButtonTag), nullptr);
}

TEST_F(WaitOverlayTest, SetIndicatorTextReachesTheLabelOrChangesNothing)
{
    waitOverlay.showIndicatorEx(screen, "old", true, nullptr);
    waitOverlay.setIndicatorText(screen, "new");
    EXPECT_EQ(label()->text(), "new");  // found inside the inner view
    waitOverlay.hideIndicatorForLessTime(screen);
    ASSERT_TRUE(overlaysGone());
    for (int kind : {0, 2}) {
        SCOPED_TRACE(kind == 0 ? "plain overlay with a cancel button" : "landscape overlay with a cancel button");
        if (kind == 0)
            waitOverlay.showIndicator(screen, "old", true);
        else
            waitOverlay.showIndicatorForLandscape(screen, "old", true, nullptr);
        const int labelsBefore = static_cast<int>(screen->findChildren<Label*>().size());
        waitOverlay.setIndicatorText(screen, "new");
        // Without a label on the overlay the text goes nowhere: no label is added or changed.
        EXPECT_EQ(label(), nullptr);
        // The extended overlay hidden above had a label reading "new". Zero here therefore also
        // needs that label to be gone from the screen, or changed, once an overlay of another form
        // is shown.
        EXPECT_EQ(labelsShowing("new"), 0);
        EXPECT_EQ(static_cast<int>(screen->findChildren<Label*>().size()), labelsBefore);
        EXPECT_EQ(overlayCount(), 1);
        waitOverlay.hideIndicatorForLessTime(screen);
        ASSERT_TRUE(overlaysGone());
    }
}

TEST_F(WaitOverlayTest, HidingLetsTheOverlayGoAfterThePause)
{
    // Nothing to hide: the screen keeps what it shows.
    const auto before = View::subviewsOf(screen);
    waitOverlay.hideIndicator(screen);
    EXPECT_EQ(View::subviewsOf(screen), before);
    EXPECT_TRUE(waitOverlay.isHiddenIndicator(screen));
    waitOverlay.showIndicatorEx(screen, "msg", false, nullptr);
    EXPECT_FALSE(waitOverlay.isHiddenIndicator(screen));
    QPointer<QWidget> dark(overlay());
    waitOverlay.hideIndicator(screen);
    EXPECT_TRUE(waitOverlay.isHiddenIndicator(screen));
    EXPECT_TRUE(dark && dark->isVisible());  // still in sight during the pause
    // Asks for a widget that is alive yet invisible: the overlay is kept for the next show, so one
    // deleted after the pause would fail here.
    QTRY_VERIFY(dark && !dark->isVisible());
    // Out of sight it takes no touch: the screen under it gets them again.
    EXPECT_NE(UserInput::widgetAt(UserInput::pointIn(screen, {160, 300})), dark.data());
}

TEST_F(WaitOverlayTest, CancelButtonsCallWhatTheDelegateAnswers)
{
    struct Case {
        unsigned answers;
        int expectOnCancelClicked;
        int expectCancel;
    };
    // The mask picks one call at most: with both bits set onCancelClicked() wins and cancel() is
    // not called as well, with Cancel alone cancel() is called, and with 0 the tap reaches
    // neither.
    const Case cases[] = {
        {appShowIndicatorDelegate::OnCancelClicked | appShowIndicatorDelegate::Cancel, 1, 0},
        {appShowIndicatorDelegate::Cancel, 0, 1},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        Delegate delegate(c.answers);
        waitOverlay.showIndicatorEx(screen, "msg", true, &delegate);
        auto* button = qobject_cast<Button*>(View::viewWithTag(overlay(), WaitOverlay::kCancelButtonTag));
        UserInput::tap(button);
        EXPECT_EQ(delegate.onCancelClickedCalls, c.expectOnCancelClicked);
        EXPECT_EQ(delegate.cancelCalls, c.expectCancel);
        EXPECT_FALSE(waitOverlay.isHiddenIndicator(screen));  // the delegate decides when to hide
        waitOverlay.hideIndicatorForLessTime(screen);
        ASSERT_TRUE(overlaysGone());
    }
}

TEST_F(WaitOverlayTest, PlainCancelButtonRemovesItsOverlay)
{
    waitOverlay.showIndicator(screen, "msg", true);
    auto* button = qobject_cast<Button*>(View::viewWithTag(overlay(), WaitOverlay::kCancelButtonTag));
    // The plain form is given no delegate, so the tap itself has to hide the overlay; the extended
    // form stays until it is told to go.
    UserInput::tap(button);
    EXPECT_TRUE(waitOverlay.isHiddenIndicator(screen));
    EXPECT_TRUE(overlaysGone());
}

// What the screens say while they wait, in every language, fits the overlay's one line.
TEST_F(WaitOverlayTest, EveryWaitingMessageFitsInEveryLanguage)
{
    for (const char* key : {"logintoserver", "searchingLocalAircons", "login_cancelLogin", "resgitering", "gettingInfo",
                            "logintoinitData"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(textFitsInAllLanguages(
            [&] {
                // The text is looked up inside the lambda, at the time of the build; a string
                // taken once outside would stay in one language.
                waitOverlay.showIndicatorEx(screen, QString::fromStdString(LocalizedStrings::text(key)), true, nullptr);
                return overlay();
            },
            [&] {
                waitOverlay.hideIndicatorForLessTime(screen);
                overlaysGone();
            }));
    }
}

// Over a screen whose texts lie where the overlay's own stand, the overlay on its box lets
// nothing of them through its message and its cancel, and its texts fit in every language;
// around the box the screen is dimmed as by the plain dimming, which lets them through.
TEST_F(WaitOverlayTest, OnItsBoxTheOverlaysTextsHideTheScreensTextsUnderThem)
{
    // In the window this label spans y 245 to 355. The message starts at 20 + 90.5 + 149 = 259.5
    // and the cancel button covers 298.5 to 338.5, so the label lies behind both. The two contains
    // checks below stop the test if a changed layout moves them apart.
    auto* under = new Label(QRectF(20, 225, 280, 110), screen);
    under->setNumberOfLines(0);
    under->setTextColor(QColor(200, 200, 200));
    under->setText("Convertible Console Cassette Duct Convertible Console Cassette Duct Convertible Console");
    under->show();
    const QString processing = QString::fromStdString(LocalizedStrings::text("ProcessingStatus"));
    struct Case {
        const char* name;
        WaitOverlay::Backdrop backdrop;
        bool screenShowsThrough;
    };
    QColor dimmed[2];
    for (const Case& c : {Case{"dimming", WaitOverlay::Backdrop::Dimming, true}, Case{"box", WaitOverlay::Backdrop::Box, false}}) {
        SCOPED_TRACE(c.name);
        waitOverlay.showIndicatorEx(screen, processing, true, nullptr, c.backdrop);
        ASSERT_TRUE(label());
        auto* button = qobject_cast<Button*>(View::viewWithTag(overlay(), WaitOverlay::kCancelButtonTag));
        QWidget* spinner = View::viewWithTag(overlay(), WaitOverlay::kSpinnerTag);
        ASSERT_TRUE(button && spinner);
        const QRectF messageArea = UserInput::frameInWindow(label());
        const QRectF cancelArea = UserInput::frameInWindow(button);
        ASSERT_TRUE(UserInput::frameInWindow(under).contains(messageArea));
        ASSERT_TRUE(UserInput::frameInWindow(under).contains(cancelArea));
        // Two pictures of the same overlay, with and without the label behind it: a pixel that
        // differs is one where the screen's text comes through. The label is shown again for the
        // saved picture and the next case.
        const QImage withText = DrawnScreen::windowPicture();
        under->hide();
        const QImage withoutText = DrawnScreen::windowPicture();
        under->show();
        // The spinner may turn between the two pictures, and it reaches over the button's top edge
        // (173 + 20 = 193 against 188). Its area is left out, or its own movement would count as
        // text showing through.
        const QRect turning = UserInput::frameInWindow(spinner).toAlignedRect();
        int through = 0;
        for (const QRectF& area : {messageArea, cancelArea}) {
            const QRect pixels = area.toAlignedRect().intersected(withText.rect());
            for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                for (int x = pixels.left(); x <= pixels.right(); ++x)
                    through += !turning.contains(x, y) && withText.pixel(x, y) != withoutText.pixel(x, y);
        }
        // The dimming case must let some pixels through, which proves that the comparison can see
        // the text; without it the zero for the box would mean little.
        EXPECT_EQ(through > 0, c.screenShowsThrough) << through;
        // The bool serves as index: 0 holds the colour under the plain dimming and 1 the one
        // outside the box. At y 520 the point is well below the label's end at 355, so the
        // screen's text plays no part in it.
        dimmed[c.backdrop == WaitOverlay::Backdrop::Box] = DrawnScreen::colourAt({160, 520});
        saveScreenshot(Window::mainWindow(), QString("wait_overlay_over_text_%1").arg(c.name));
        waitOverlay.hideIndicatorForLessTime(screen);
        ASSERT_TRUE(overlaysGone());
    }
    // Adds up the differences of the three channels: 2 in each makes 6 and passes, 3 in each makes
    // 9 and fails.
    EXPECT_LE(qAbs(dimmed[0].red() - dimmed[1].red()) + qAbs(dimmed[0].green() - dimmed[1].green()) +
                  qAbs(dimmed[0].blue() - dimmed[1].blue()),
              6)
        << dimmed[0].name().toStdString() << " " << dimmed[1].name().toStdString();
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            waitOverlay.showIndicatorEx(screen, QString::fromStdString(LocalizedStrings::text("ProcessingStatus")), true,
                                        nullptr, WaitOverlay::Backdrop::Box);
            return overlay();
        },
        [&] {
            waitOverlay.hideIndicatorForLessTime(screen);
            overlaysGone();
        },
        "wait_overlay_box"));
}

TEST_F(WaitOverlayTest, OverlaySwallowsTheUpwardSwipe)
{
    int screenSwipes = 0;
    auto* swipe = new SwipeGestureRecognizer([&](GestureRecognizer*) { ++screenSwipes; });
    swipe->setDirection(SwipeGestureRecognizer::Up);
    auto* page = new View(QRectF(0, 0, 320, 548), screen);
    page->addGestureRecognizer(swipe);
    // This first drag proves that 300 points upwards are recognised by the page; otherwise the
    // unchanged count under the overlay would prove nothing.
    UserInput::drag({160, 500}, {160, 200});
    EXPECT_EQ(screenSwipes, 1);
    waitOverlay.showIndicatorEx(screen, "msg", false, nullptr);
    UserInput::drag({160, 500}, {160, 200});
    EXPECT_EQ(screenSwipes, 1);
}

TEST_F(WaitOverlayTest, NavigationTitleLandsOnTheVisibleScreen)
{
    auto* root = new ViewController();
    auto* navigation = new NavigationController(root);
    Window::mainWindow()->setRootViewController(navigation);
    waitOverlay.setRootNavigationController(navigation);
    waitOverlay.setNavtionTitle(QString::fromUtf8("设置"));
    // The title goes through the navigation controller to the controller in sight, here the root,
    // as a label in its item's title view. The cast gives null for a view of another kind, which
    // the ASSERT below catches.
    auto* title = qobject_cast<Label*>(root->navigationItem()->titleView());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->frame().size(), QSizeF(200, 44));
    EXPECT_EQ(title->text(), QString::fromUtf8("设置"));
    EXPECT_EQ(title->shadowOffset(), QPointF(0, 1));
    saveScreenshot(Window::mainWindow(), "navigation_title_cjk");
    // Taken off the window first and deleted after, so that the window isn't left with a root
    // controller that is gone.
    Window::mainWindow()->setRootViewController(nullptr);
    delete navigation;
}
}  // namespace
