// A pushed announcement end to end: the relay stand-in pushes a message's id, the app fetches
// the message from the cloud stand-in and the menu shows it in the phone-sized window, as a
// user meets it after a login.
#include "HomeRoadFixture.h"

#include "MessageOperations.h"

#include "shell/InfoAlertView.h"

#include "kit/AlertView.h"
#include "kit/Button.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

#include <string>

namespace {

// An announcement of 16 KB: far more text than a screen holds.
std::string sixteenKilobytes()
{
    std::string text;
    for (int sentence = 1; text.size() < 16 * 1024; ++sentence)
        text += "Notice " + std::to_string(sentence) + ": the service will be down for maintenance tonight. ";
    return text;
}

class PushedAnnouncementTest : public HomeRoadTest {
protected:
    cloudstandin::MessageOperations messages{standin, accounts};
};

// How the user answers the alert.
enum class Answer { Tap, Return, Escape };

TEST_F(PushedAnnouncementTest, ALongAnnouncementStaysInsideTheWindowScrollsAndAnswersATapReturnAndEscape)
{
    setLanguage("en");
    ASSERT_NO_FATAL_FAILURE(launchApp(true));
    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    ASSERT_TRUE(relay.waitForOpenClients(1, std::chrono::milliseconds(kRoadWaitMs)));
    const std::string content = sixteenKilobytes();
    const QRectF window(app->window()->rect());

    struct Case {
        const char* id;
        Answer answer;
    };
    for (const Case& c : {Case{"M0100", Answer::Tap}, Case{"M0101", Answer::Return}, Case{"M0102", Answer::Escape}}) {
        SCOPED_TRACE(c.id);
        messages.setMessage(c.id, {.id = c.id, .type = "1", .viewtype = std::nullopt, .title = "Service notice", .content = content, .icon = std::nullopt, .showType = std::nullopt});
        ASSERT_TRUE(relay.pushText(c.id));
        AlertView* alert = alertWithMessage(QString::fromStdString(content));
        ASSERT_TRUE(alert);
        ASSERT_TRUE(qobject_cast<InfoAlertView*>(alert));
        settle();

        // The box and its button lie inside the window, the button where a finger reaches it.
        const QRectF box = alert->alertFrame().translated(UserInput::frameInWindow(alert->presentation()).topLeft());
        EXPECT_TRUE(window.contains(box)) << box.top() << " .. " << box.bottom();
        Button* ok = alert->buttonAtIndex(0);
        ASSERT_TRUE(ok);
        const QRectF button = UserInput::frameInWindow(ok);
        EXPECT_TRUE(window.contains(button)) << button.top() << " .. " << button.bottom();
        EXPECT_TRUE(UserInput::isReachable(ok));
        EXPECT_TRUE(textFits(alert->presentation()));
        if (c.answer == Answer::Tap)
            saveScreenshot(app->window(), "pushed_announcement_16k");

        // The text scrolls under the wheel and under a finger's drag.
        auto* text = alert->presentation()->findChild<ScrollView*>("alertTextScroll");
        ASSERT_TRUE(text && text->isVisible());
        ASSERT_EQ(text->contentOffset().y(), 0);
        UserInput::wheel(UserInput::centerOf(text), -3);
        EXPECT_GT(text->contentOffset().y(), 0);
        const double wheeled = text->contentOffset().y();
        const QRectF pane = UserInput::frameInWindow(text);
        UserInput::drag(QPointF(pane.center().x(), pane.bottom() - 10), QPointF(pane.center().x(), pane.top() + 10));
        EXPECT_TRUE(waitFor([&] { return text->contentOffset().y() > wheeled; }, kWaitMs));

        QPointer<AlertView> shown = alert;
        switch (c.answer) {
        case Answer::Tap:
            UserInput::tap(button.center());
            break;
        case Answer::Return:
            UserInput::keyClick(Qt::Key_Return);
            break;
        case Answer::Escape:
            UserInput::keyClick(Qt::Key_Escape);
            break;
        }
        EXPECT_TRUE(waitFor([&] { return shown.isNull() || !shown->isVisible(); }, kWaitMs));
        EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
        // Answered, the message may show again when pushed again.
        EXPECT_FALSE(InfoAlertView::isRegistered(c.id));
        settle();
    }
    // The menu under the alerts answers the user again.
    EXPECT_TRUE(UserInput::isReachable(menuOnTop()->tabButtons().back()));
}

}  // namespace
