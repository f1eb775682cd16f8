#include "GuiTestSupport.h"
#include "UserInput.h"

#include "shell/XUIAlertView.h"

#include "kit/AlertViewDelegate.h"
#include "kit/Button.h"
#include "kit/Label.h"
#include "kit/ScrollView.h"
#include "kit/Screen.h"
#include "kit/TextField.h"
#include "kit/Window.h"

#include <QPointer>
#include <QTest>

#include <optional>
#include <thread>

namespace {
class XUIAlertViewTest : public GuiTest {
protected:
    void TearDown() override
    {
        // No alert of one test may hold the slot for the next.
        // The test's delegates are gone by now: alerts hold them without owning them.
        for (AlertView* alert : AlertView::visibleAlerts()) {
            alert->setDelegate(nullptr);
            alert->dismissWithClickedButtonIndex(XUIAlertView::kNoneClickedIndex, false);
        }
        while (XUIAlertView* alert = XUIAlertView::getAlertOnshow()) {
            alert->setDelegate(nullptr);
            alert->dismissWithNoneClicked();
        }
        GuiTest::TearDown();
    }
};

// A screen that follows the rule of freeing the slot in its did-dismiss step, or forgets it.
class Screen : public AlertViewDelegate {
public:
    explicit Screen(bool freesSlot) : m_freesSlot(freesSlot) {}
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int index) override
    {
        dismissed.push_back(index);
        if (m_freesSlot && index != XUIAlertView::kNoneClickedIndex)
            if (auto* x = qobject_cast<XUIAlertView*>(alert))
                x->dismissWithNoneClicked();
    }
    std::vector<int> dismissed;

private:
    bool m_freesSlot;
};

XUIAlertView* makeAlert(AlertViewDelegate* delegate, const QString& title)
{
    return new XUIAlertView(title, "message", delegate, "OK", {"Other"});
}

TEST_F(XUIAlertViewTest, TwoShowsLeaveOneAlertOnScreen)
{
    EXPECT_EQ(XUIAlertView::getAlertOnshow(), nullptr);
    Screen screen(true);
    XUIAlertView* first = makeAlert(&screen, QString::fromUtf8("第一个提示"));
    QPointer<XUIAlertView> second = makeAlert(&screen, "second");
    first->show();
    second->show();
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(XUIAlertView::getAlertOnshow(), first);
    EXPECT_TRUE(XUIAlertView::IfThereIsAnotherAlertOnShow());
    saveScreenshot(Window::mainWindow(), "xuialert_one_on_screen");
    settle();
    EXPECT_TRUE(second.isNull());  // the dropped alert is freed
}

TEST_F(XUIAlertViewTest, TappingAButtonFreesTheSlotForTheNextAlert)
{
    for (bool followsTheRule : {true, false}) {
        SCOPED_TRACE(followsTheRule);
        Screen screen(followsTheRule);
        XUIAlertView* alert = makeAlert(&screen, "first");
        alert->show();
        UserInput::tap(alert->buttonAtIndex(1));
        EXPECT_EQ(screen.dismissed.front(), 1);
        // Also a screen that skips the did-dismiss step no longer silences later alerts.
        EXPECT_EQ(XUIAlertView::getAlertOnshow(), nullptr);
        XUIAlertView* next = makeAlert(&screen, "next");
        next->show();
        EXPECT_EQ(XUIAlertView::getAlertOnshow(), next);
        next->dismissWithNoneClicked();
        settle();
    }
}

TEST_F(XUIAlertViewTest, DismissWithNoneClickedReportsMinusTwoOnce)
{
    Screen screen(true);
    XUIAlertView* alert = makeAlert(&screen, "first");
    alert->show();
    alert->dismissWithNoneClicked();
    EXPECT_EQ(screen.dismissed, std::vector<int>{-2});
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

TEST_F(XUIAlertViewTest, DismissingADroppedAlertFreesTheSlot)
{
    Screen screen(true);
    XUIAlertView* first = makeAlert(&screen, "first");
    XUIAlertView* dropped = makeAlert(&screen, "dropped");
    first->show();
    dropped->show();
    dropped->dismissWithNoneClicked();
    EXPECT_FALSE(XUIAlertView::IfThereIsAnotherAlertOnShow());
    XUIAlertView* third = makeAlert(&screen, "third");
    EXPECT_TRUE(third->IfThisAlertCanBeShow());
    third->show();
    EXPECT_EQ(AlertView::visibleAlerts().size(), 2);  // the first is still on screen
}

TEST_F(XUIAlertViewTest, ReplacingTheAlertOnShow)
{
    Screen screen(true);
    makeAlert(&screen, "old")->show();
    if (XUIAlertView* onShow = XUIAlertView::getAlertOnshow())
        onShow->dismissWithNoneClicked();
    XUIAlertView* mine = makeAlert(&screen, "mine");
    mine->show();
    EXPECT_EQ(XUIAlertView::getAlertOnshow(), mine);
    EXPECT_EQ(AlertView::visibleAlerts(), QList<AlertView*>{mine});
}

TEST_F(XUIAlertViewTest, ShowFromAWorkerThreadAppearsLaterOnTheMainThread)
{
    Screen screen(true);
    XUIAlertView* alert = nullptr;
    std::thread worker([&] {
        alert = makeAlert(&screen, "from a worker");
        alert->show();
    });
    worker.join();
    EXPECT_EQ(XUIAlertView::getAlertOnshow(), alert);  // the slot names it before it is visible
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    QTRY_COMPARE(AlertView::visibleAlerts().size(), 1);
}
// The keyboard answers an alert as its bold default does: Return and Escape press the cancel
// button, or the only button; an alert of several buttons and no cancel button waits for a tap.
// While an alert is on screen, no key reaches the field that had the focus under it.
class ClickRecorder : public AlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(AlertView*, int index) override { clicked.push_back(index); }
    std::vector<int> clicked;
};

TEST_F(XUIAlertViewTest, ReturnAndEscapePressTheCancelOrTheOnlyButtonAndNoKeyReachesTheScreenUnder)
{
    auto* field = new TextField(QRectF(20, 100, 280, 30), Window::mainWindow());
    field->setObjectName("fieldUnderTheAlert");
    field->show();
    struct Case {
        const char* name;
        QString cancel;
        QStringList others;
        Qt::Key key;
        std::vector<int> pressed;
    };
    const Case cases[] = {
        {"cancel and other, Return", "Cancel", {"Delete"}, Qt::Key_Return, {0}},
        {"cancel and other, Escape", "Cancel", {"Delete"}, Qt::Key_Escape, {0}},
        {"only button, Return", QString(), {"OK"}, Qt::Key_Return, {0}},
        {"only button, keypad Enter", QString(), {"OK"}, Qt::Key_Enter, {0}},
        {"only button, Escape", QString(), {"OK"}, Qt::Key_Escape, {0}},
        {"two buttons, no cancel, Escape", QString(), {"Left", "Right"}, Qt::Key_Escape, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->setText(QString());
        UserInput::tap(field);
        ASSERT_TRUE(field->hasFocus());
        ClickRecorder recorder;
        QPointer<AlertView> alert = new AlertView("Title", "Message", &recorder, c.cancel, c.others);
        alert->show();
        ASSERT_TRUE(alert->isVisible());
        UserInput::typeText("x");
        UserInput::keyClick(c.key);
        EXPECT_EQ(recorder.clicked, c.pressed);
        EXPECT_EQ(field->text(), QString());
        EXPECT_EQ(!alert.isNull() && alert->isVisible(), c.pressed.empty());
        if (alert && alert->isVisible()) {
            alert->setDelegate(nullptr);
            alert->dismissWithClickedButtonIndex(0, false);
        }
        settle();
    }
    // With the alerts gone, the keys are the field's again.
    UserInput::tap(field);
    UserInput::typeText("y");
    EXPECT_EQ(field->text(), "y");

    // A Return that the field answers with an alert brings the alert up and does not answer it
    // too: it is the next Return that does.
    struct RefusingForm : TextFieldDelegate {
        bool textFieldShouldReturn(TextField*) override
        {
            refusal = new AlertView(QString(), "Refused", &recorder, "OK");
            refusal->show();
            return false;
        }
        ClickRecorder recorder;
        QPointer<AlertView> refusal;
    } form;
    field->setDelegate(&form);
    UserInput::keyClick(Qt::Key_Return);
    ASSERT_TRUE(form.refusal);
    EXPECT_TRUE(form.refusal->isVisible());
    EXPECT_EQ(form.recorder.clicked, std::vector<int>{});
    UserInput::keyClick(Qt::Key_Return);
    EXPECT_EQ(form.recorder.clicked, std::vector<int>{0});
    field->setDelegate(nullptr);
    settle();
}

// An alert whose cancel button leads somewhere names its harmless button as the one the keys
// press: Return and Escape press that one, which is drawn bold, and a tap still presses either.
TEST_F(XUIAlertViewTest, AnAlertThatNamesItsKeyButtonAnswersReturnAndEscapeWithItAndDrawsItBold)
{
    struct Case {
        const char* name;
        std::optional<Qt::Key> key;
        int tapped;
        std::vector<int> pressed;
    };
    const Case cases[] = {
        {"Return", Qt::Key_Return, -1, {1}},
        {"Escape", Qt::Key_Escape, -1, {1}},
        {"a tap on the cancel button", std::nullopt, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickRecorder recorder;
        QPointer<AlertView> alert = new AlertView("City", "Is this your city?", &recorder, "Change city", {"OK"});
        alert->setKeyButtonIndex(1);
        alert->show();
        ASSERT_TRUE(alert->isVisible());
        EXPECT_TRUE(alert->buttonAtIndex(1)->titleLabel()->font().bold());
        EXPECT_FALSE(alert->buttonAtIndex(0)->titleLabel()->font().bold());
        if (c.key)
            UserInput::keyClick(*c.key);
        else
            UserInput::tap(alert->buttonAtIndex(c.tapped));
        EXPECT_EQ(recorder.clicked, c.pressed);
        EXPECT_TRUE(alert.isNull() || !alert->isVisible());
        settle();
    }
}

// A text taller than the box scrolls in it: the page keys and the arrows move it a page or a
// step, never past its first or its last line, so one Page Up from the end shows the page
// before the last, and one Page Down from the start the page after the first.
TEST_F(XUIAlertViewTest, ThePageKeysAndArrowsStopAtTheEndsOfAScrollingText)
{
    QString text;
    for (int line = 1; line <= 120; ++line)
        text += QString("Line %1 of the notice.\n").arg(line);
    ClickRecorder recorder;
    QPointer<AlertView> alert = new AlertView("Notice", text, &recorder, "OK");
    alert->show();
    auto* pane = alert->presentation()->findChild<ScrollView*>("alertTextScroll");
    ASSERT_TRUE(pane && pane->isVisible());
    const double page = pane->height();
    const double last = pane->contentSize().height() - pane->visibleContentSize().height();
    ASSERT_GT(last, 3 * page);

    struct Step {
        Qt::Key key;
        int presses;
        double offset;
    };
    const Step steps[] = {
        {Qt::Key_PageDown, 1, page},
        {Qt::Key_PageDown, 200, last},
        {Qt::Key_Down, 3, last},
        {Qt::Key_PageUp, 1, last - page},
        {Qt::Key_PageUp, 200, 0},
        {Qt::Key_Up, 3, 0},
        {Qt::Key_Space, 200, last},
    };
    for (const Step& step : steps) {
        for (int i = 0; i < step.presses; ++i)
            UserInput::keyClick(step.key);
        EXPECT_DOUBLE_EQ(pane->contentOffset().y(), step.offset) << step.key << " x" << step.presses;
    }
    // At the end, the text's last line is in the pane.
    auto* message = alert->presentation()->findChild<Label*>("alertMessage");
    ASSERT_TRUE(message);
    const QRectF shown = UserInput::frameInWindow(pane);
    EXPECT_LE(UserInput::frameInWindow(message).bottom(), shown.bottom() + 1);
    EXPECT_TRUE(recorder.clicked.empty());
    alert->dismissWithClickedButtonIndex(0, false);
    settle();
}
}  // namespace
