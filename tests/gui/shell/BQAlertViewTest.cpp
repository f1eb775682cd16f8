/*
 * Drives the alert with direct calls and simulated taps, wheel turns and keys, and checks its
 * layout to the point, the order of its delegate calls and its look on the screen. Tests that only
 * measure keep the alert on the stack and never show it; tests that show it create it with new,
 * because its window deletes it after the dismissal. Where the calls matter, a Recorder is the
 * delegate: it is cleared once the alert is up, so that the calls after that can be compared as
 * one whole list. The Recorder is a local, so the alert has to be gone before the scope ends.
 */
#include "GuiTestSupport.h"
#include "UserInput.h"

#include "shell/BQAlertOverlayWindow.h"
#include "shell/BQAlertView.h"
#include "shell/BQAlertViewDelegate.h"
#include "shell/BQProcessingView.h"

#include "kit/Button.h"
#include "kit/Label.h"
#include "kit/Screen.h"
#include "kit/TextField.h"
#include "kit/Window.h"

#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <string>
#include <vector>

namespace {
class BQAlertViewTest : public GuiTest {};

// Writes each delegate call down as a string, with the button index where there is one, so that a
// test can compare kind, index and order in one go. It ignores which alert called, so one Recorder
// should serve one alert at a time.
class Recorder : public BQAlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(BQAlertView*, int i) override { calls.push_back("clicked " + std::to_string(i)); }
    void alertViewCancel(BQAlertView*) override { calls.push_back("cancel"); }
    void willPresentAlertView(BQAlertView*) override { calls.push_back("willPresent"); }
    void didPresentAlertView(BQAlertView*) override { calls.push_back("didPresent"); }
    void alertViewWillDismissWithButtonIndex(BQAlertView*, int i) override { calls.push_back("willDismiss " + std::to_string(i)); }
    void alertViewDidDismissWithButtonIndex(BQAlertView*, int i) override { calls.push_back("didDismiss " + std::to_string(i)); }
    void touchAlertScreen(BQAlertView*) override { calls.push_back("touch"); }
    std::vector<std::string> calls;
};

const QString kTitle = "Searching";
// The Chinese text asks the user to wait while the Wi-Fi module of the air conditioner is being
// searched for.
const QString kMessage = QString::fromUtf8("正在搜索空调的Wi-Fi模块，请稍候。");

// What the user sees once the alert has faded in: its box drawn light and whole inside the
// window over the dimmed screen, its title on the box. Saves the picture under the name.
::testing::AssertionResult shownOnScreen(BQAlertView* alert, const QString& name)
{
    Window* window = Window::mainWindow();
    // The overlay window is tested for null before its alpha is read. The wait ends as soon as the
    // fade is complete; ten seconds is just the limit for a slow machine.
    if (!QTest::qWaitFor([&] { return alert->overlayWindow() && alert->overlayWindow()->alpha() >= 1.0; }, 10000))
        return ::testing::AssertionFailure() << "the alert never faded in";
    // The picture is saved before the checks, so a failed check still leaves it to look at.
    saveScreenshot(window, name);
    const QImage picture = window->grab().toImage();
    // mapTo() needs the window to be an ancestor of the alert; it turns the alert's own origin
    // into window coordinates, the same ones the grabbed picture is read in.
    const QRect box(alert->mapTo(window, QPoint(0, 0)), alert->size());
    if (!window->rect().contains(box))
        return ::testing::AssertionFailure() << "the box lies outside the window";
    // Just inside the box's top edge, clear of its rounded corners and its texts.
    const int boxLightness = picture.pixelColor(box.center().x(), box.top() + 4).lightness();
    // The window's corner stands for the dimmed screen, as the centred box does not reach it. With
    // a box lightness of 240, for example, the corner may have at most 140; a box below 200 fails
    // whatever the corner is.
    const int dimmedLightness = picture.pixelColor(4, 4).lightness();
    if (boxLightness < 200 || dimmedLightness > boxLightness - 100)
        return ::testing::AssertionFailure() << "the box (lightness " << boxLightness << ") does not stand out of the dimmed screen ("
                                             << dimmedLightness << ")";
    // The title has to be visible, carry the alert's own text and lie wholly inside the box; a
    // title cut off by the box's edge fails too.
    Label* title = alert->titleLabel();
    if (!title || !title->isVisibleTo(window) || title->text() != alert->title() ||
        !box.contains(QRect(title->mapTo(window, QPoint(0, 0)), title->size())))
        return ::testing::AssertionFailure() << "the title is not shown on the box";
    return ::testing::AssertionSuccess();
}

TEST_F(BQAlertViewTest, DefaultsOnTheShortScreen)
{
    // The screen and the window get their short size before the alert is made, so that it is
    // measured and centred for 320 x 480.
    Screen::setHeight(Screen::kShortHeight);
    Window::mainWindow()->setFixedSize(320, 480);
    auto* alert = new BQAlertView(kTitle, kMessage, nullptr, "Cancel");
    EXPECT_EQ(alert->width(), 284);
    EXPECT_EQ(alert->maxHeight(), 358);
    alert->show();
    // The frame must start on whole points. Centring a box of odd height gives a half, which has
    // to be rounded away, so the centre is allowed to be off by up to one point.
    const QRectF frame = alert->frame();
    EXPECT_EQ(frame.x(), std::floor(frame.x()));
    EXPECT_EQ(frame.y(), std::floor(frame.y()));
    EXPECT_NEAR(frame.center().x(), 160, 1);
    EXPECT_NEAR(frame.center().y(), 240, 1);
    alert->dismissWithClickedButtonIndex(0, false);
    settle();
}

// The box is 284 wide with margins of 10, which leaves 264 for the texts. Two buttons share that
// with a gap of 10: (264 - 10) / 2 = 127 each, the second starting at 10 + 127 + 10 = 147.
// Downwards there are 16 above the title and 5 after each text, so the buttons start at 16 + t + 5
// + m + 5 = 26 + t + m. Below them 20 remain, which makes 46 in all besides the contents.
TEST_F(BQAlertViewTest, TwoButtonsSideBySide)
{
    BQAlertView alert(kTitle, kMessage, nullptr, "Cancel", {"OK"});
    const QSizeF size = alert.recalcSizeAndLayout(true);
    const double t = alert.titleLabelSize().height();
    const double m = alert.messageLabelSize().height();
    const double b = alert.buttonAtIndex(0)->sizeThatFits({0, 0}).height();
    ASSERT_GT(t, 0);
    ASSERT_GT(m, 0);
    EXPECT_EQ(alert.titleLabel()->frame(), QRectF(10, 16, 264, t));
    EXPECT_EQ(alert.messageLabel()->frame(), QRectF(10, 21 + t, 264, m));
    EXPECT_EQ(alert.buttonAtIndex(0)->frame(), QRectF(10, 26 + t + m, 127, b));
    EXPECT_EQ(alert.buttonAtIndex(1)->frame(), QRectF(147, 26 + t + m, 127, b));
    EXPECT_EQ(size, QSizeF(284, t + m + b + 46));
}

// Buttons stack in two cases: three buttons with layout 0, and two buttons when layout 1 asks for
// it. Each takes the full 264 and starts b + 5 below the one before. Three buttons therefore need
// 3b + 10, and the box is t + m + 3b + 56 high.
TEST_F(BQAlertViewTest, StackedButtons)
{
    struct Case {
        QStringList others;
        int layout;
    };
    for (const Case& c : {Case{{"One", "Two"}, 0}, Case{{"One"}, 1}}) {
        BQAlertView alert(kTitle, kMessage, nullptr, "Cancel", c.others);
        alert.setButtonLayout(c.layout);
        const QSizeF size = alert.recalcSizeAndLayout(true);
        const double t = alert.titleLabelSize().height();
        const double m = alert.messageLabelSize().height();
        const double b = alert.buttonAtIndex(0)->sizeThatFits({0, 0}).height();
        const int n = alert.numberOfButtons();
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(alert.buttonAtIndex(i)->frame(), QRectF(10, 26 + t + m + i * (b + 5), 264, b));
        EXPECT_EQ(size.height(), 16 + t + 5 + m + 5 + 5 + n * b + (n - 1) * 5 + 15);
    }
}

// The height of stacked buttons is n * b + (n - 1) * 5, which gives -5 for n = 0. The box keeps
// that negative value in its sum: 46 - 5 = 41 besides the two texts. Clamping it to zero would
// make an alert without buttons 5 points taller.
TEST_F(BQAlertViewTest, NoButtonsCountMinusFive)
{
    BQAlertView alert(kTitle, kMessage, nullptr, QString());
    const double t = alert.titleLabelSize().height();
    const double m = alert.messageLabelSize().height();
    EXPECT_EQ(alert.buttonsAreaSize_Stacked().height(), -5);
    EXPECT_EQ(alert.recalcSizeAndLayout(false).height(), t + m + 41);
}

// The custom view keeps its size of 100 x 25, but its x of 20 is replaced by the margin of 10. It
// takes the place where the buttons would start, and they move down by 25 + 5, from 26 to 56. The
// whole box grows by 25 only, from 46 to 71, because the gap of 5 comes out of the 20 below the
// buttons, leaving 15.
TEST_F(BQAlertViewTest, CustomSubviewUnderTheMessage)
{
    BQAlertView alert(kTitle, kMessage, nullptr, "Cancel");
    auto* progress = new BQProcessingView(QRectF(20, 0, 100, 25));
    alert.setCustomSubview(progress);
    const QSizeF size = alert.recalcSizeAndLayout(true);
    const double t = alert.titleLabelSize().height();
    const double m = alert.messageLabelSize().height();
    const double b = alert.buttonAtIndex(0)->sizeThatFits({0, 0}).height();
    EXPECT_EQ(progress->frame(), QRectF(10, 26 + t + m, 100, 25));
    EXPECT_EQ(alert.buttonAtIndex(0)->frame(), QRectF(10, 56 + t + m, 264, b));
    EXPECT_EQ(size.height(), t + m + b + 71);
}

// When the natural height exceeds 358, the message alone gives way: the title and the button keep
// their heights. A natural height of 500, for example, is 142 too much, so the text view is 142
// lower than the message. The label's frame becomes empty, so that the message is not drawn twice,
// and the text view holds the full text.
TEST_F(BQAlertViewTest, TooLongMessageScrollsInTheTextView)
{
    QString longMessage;
    for (int i = 0; i < 40; ++i)
        longMessage += "A long line of the message that wraps. ";
    BQAlertView alert(kTitle, longMessage, nullptr, "Cancel");
    // The same sum as for stacked buttons, with one button and therefore no gap between buttons.
    const QSizeF natural = QSizeF(284, 16 + alert.titleLabelSize().height() + 5 + alert.messageLabelSize().height() + 5 + 5
                                           + alert.buttonAtIndex(0)->sizeThatFits({0, 0}).height() + 15);
    ASSERT_GT(natural.height(), 358);
    const QSizeF size = alert.recalcSizeAndLayout(true);
    EXPECT_EQ(size.height(), 358);
    EXPECT_TRUE(alert.usesMessageTextView());
    EXPECT_EQ(View::frameOf(alert.messageTextView()).height(), alert.messageLabelSize().height() - (natural.height() - 358));
    EXPECT_TRUE(alert.messageLabel()->frame().isEmpty());
    EXPECT_EQ(alert.messageTextView()->toPlainText(), longMessage);
}

// A message of 16 KB, such as a service's text may be: the alert stays inside the window with
// its button on screen, the message scrolls under the wheel, and the keyboard answers it.
TEST_F(BQAlertViewTest, AMessageOfSixteenKilobytesScrollsInsideTheWindowAndTheKeysAnswerTheAlert)
{
    QString longMessage;
    for (int line = 0; longMessage.size() < 16 * 1024; ++line)
        longMessage += QString("Line %1 of a notice far longer than any screen. ").arg(line);
    // The only button is the cancel button, so both keys must lead to the same calls. Each pass
    // needs a new alert, as the key dismisses it.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Escape");
        Recorder recorder;
        QPointer<BQAlertView> alert = new BQAlertView(kTitle, longMessage, &recorder, "OK");
        alert->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return alert->overlayWindow() && alert->overlayWindow()->alpha() >= 1.0; }, 10000));
        const QRectF window(Window::mainWindow()->rect());
        EXPECT_TRUE(window.contains(UserInput::frameInWindow(alert)));
        EXPECT_TRUE(window.contains(UserInput::frameInWindow(alert->buttonAtIndex(0))));
        EXPECT_TRUE(UserInput::isReachable(alert->buttonAtIndex(0)));
        QTextEdit* text = alert->messageTextView();
        ASSERT_TRUE(alert->usesMessageTextView() && text->isVisibleTo(Window::mainWindow()));
        // The text has to start at its top, or a value above 0 after the wheel would prove
        // nothing.
        ASSERT_EQ(text->verticalScrollBar()->value(), 0);
        UserInput::wheel(UserInput::centerOf(text), -3);
        EXPECT_TRUE(QTest::qWaitFor([&] { return text->verticalScrollBar()->value() > 0; }, 10000));
        recorder.calls.clear();
        UserInput::keyClick(key);
        // Compared without waiting: these three calls are made while the key is handled. The
        // fourth, didDismiss, follows later.
        EXPECT_EQ(recorder.calls, (std::vector<std::string>{"clicked 0", "cancel", "willDismiss 0"}));
        // Waiting for the deletion keeps the recorder, a local of this pass, alive for the alert's
        // last call, and keeps two alerts from overlapping.
        EXPECT_TRUE(QTest::qWaitFor([&] { return alert.isNull(); }, 10000));
    }
}

TEST_F(BQAlertViewTest, CancelTapSendsTheCallsInOrderAndRestoresTheKeyWindow)
{
    // The main window is made key first, so that the alert's window has a known one to remember
    // and to give the key status back to.
    Window::mainWindow()->makeKeyAndVisible();
    Recorder recorder;
    QPointer<BQAlertView> alert = new BQAlertView(kTitle, kMessage, &recorder, "Cancel", {"OK"});
    auto* progress = new BQProcessingView(QRectF(20, 0, 100, 25));
    progress->setProgress(2.0 / 3);
    alert->setCustomSubview(progress);
    alert->show();
    EXPECT_TRUE(alert->visible());
    EXPECT_EQ(Window::keyWindow(), alert->overlayWindow());
    EXPECT_EQ(alert->overlayWindow()->oldKeyWindow(), Window::mainWindow());
    // didPresent arrives after the fade, so the event loop has to run before the list is cleared;
    // otherwise it would turn up among the calls of the tap.
    QTRY_VERIFY(std::find(recorder.calls.begin(), recorder.calls.end(), "didPresent") != recorder.calls.end());
    EXPECT_TRUE(shownOnScreen(alert, "bqalert_progress"));
    recorder.calls.clear();
    QTest::mouseClick(alert->buttonAtIndex(0), Qt::LeftButton);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"clicked 0", "cancel", "willDismiss 0"}));
    // The dismissal is animated: the click itself makes three calls, and the fourth comes when the
    // animation has ended. By then the main window must be key again.
    QTRY_COMPARE(recorder.calls.size(), 4u);
    EXPECT_EQ(recorder.calls.back(), "didDismiss 0");
    EXPECT_EQ(Window::keyWindow(), Window::mainWindow());
    QTRY_VERIFY(alert.isNull());  // the window took the alert with it
}

TEST_F(BQAlertViewTest, TouchOnTheDimmedAreaOnlyReportsIt)
{
    Recorder recorder;
    auto* alert = new BQAlertView(kTitle, QString(), &recorder, QString());
    alert->show();
    recorder.calls.clear();
    // The box spans 18 to 302 across a width of 320, so this point lies above it and not beside
    // it. The tap is reported, but it does not dismiss the alert.
    Touch::tap(Window::mainWindow(), {20, 20});
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"touch"});
    EXPECT_TRUE(alert->visible());
    EXPECT_TRUE(shownOnScreen(alert, "bqalert_no_buttons"));
    alert->dismissWithClickedButtonIndex(0, false);
    settle();
}

TEST_F(BQAlertViewTest, EscapeOnAnAlertWithoutButtonsCountsAsATouchOnItsScreen)
{
    Recorder recorder;
    QPointer<BQAlertView> alert = new BQAlertView(kTitle, kMessage, &recorder, QString());
    alert->show();
    recorder.calls.clear();
    // Return has no button to press here, so the delegate hears nothing.
    UserInput::keyClick(Qt::Key_Return);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{});
    UserInput::keyClick(Qt::Key_Escape);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"touch"});
    // With nothing on the alert to close it, the test has to dismiss it while the recorder still
    // exists.
    alert->dismissWithClickedButtonIndex(0, false);
    settle();
}

TEST_F(BQAlertViewTest, InputStyleRaisesTheKeyboardAndMovesAboveIt)
{
    auto* alert = new BQAlertView("Group name", QString::fromUtf8("请输入房间名称"), nullptr, "Cancel", {"OK"});
    // Style 1 gives the alert its input field; it is set before show(), which makes the field
    // first responder.
    alert->setStyle(1);
    alert->show();
    EXPECT_TRUE(alert->inputTextField()->isFirstResponder());
    EXPECT_GT(alert->inputTextField()->frame().height(), 0);
    EXPECT_TRUE(shownOnScreen(alert, "bqalert_input"));
    EXPECT_TRUE(alert->inputTextField()->isVisibleTo(Window::mainWindow()));
    // The keyboard covers the lower 216 of 568 points, so its top is at 352. The alert moves to
    // the middle of what is left, 176, and goes back to 284, half the full height, when the
    // keyboard hides.
    const QRectF keyboard(0, 568 - 216, 320, 216);
    alert->onKeyboardWillShow(keyboard);
    EXPECT_NEAR(alert->frame().center().y(), keyboard.top() / 2, 1);
    alert->onKeyboardWillHide();
    EXPECT_NEAR(alert->frame().center().y(), 284, 1);
    alert->dismissWithClickedButtonIndex(0, false);
    settle();
}

TEST_F(BQAlertViewTest, OutOfRangeIndexesAreIgnored)
{
    // A null cancel title adds no button, so "A" and "B" take the indexes 0 and 1 and the cancel
    // index is -1. Index 2 is one past the end: setting it changes nothing, and asking for its
    // title gives a null string.
    BQAlertView alert(kTitle, kMessage, nullptr, QString(), {"A", "B"});
    EXPECT_EQ(alert.cancelButtonIndex(), -1);
    EXPECT_EQ(alert.firstOtherButtonIndex(), 0);
    alert.setCancelButtonIndex(2);
    EXPECT_EQ(alert.cancelButtonIndex(), -1);
    EXPECT_TRUE(alert.buttonTitleAtIndex(2).isNull());
    EXPECT_TRUE(alert.buttonTitleAtIndex(-1).isNull());
    EXPECT_EQ(alert.buttonTitleAtIndex(1), "B");
}
}  // namespace
