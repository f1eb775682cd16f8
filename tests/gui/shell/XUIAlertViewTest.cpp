#include "GuiTestSupport.h"
#include "UserInput.h"

#include "shell/XUIAlertView.h"

#include "kit/AlertViewDelegate.h"
#include "kit/Button.h"
#include "kit/Screen.h"
#include "kit/TextField.h"
#include "kit/Window.h"

#include <QPointer>
#include <QTest>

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
}  // namespace
