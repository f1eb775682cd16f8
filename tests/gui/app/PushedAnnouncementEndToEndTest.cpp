// A pushed announcement end to end: the relay stand-in pushes a message's id, the app fetches
// the message from the cloud stand-in and the menu shows it in the phone-sized window, as a
// user meets it after a login.
#include "HomeRoadFixture.h"

#include "MessageOperations.h"

#include "shell/AnnouncementText.h"
#include "shell/InfoAlertView.h"

#include "kit/AlertView.h"
#include "kit/Button.h"
#include "kit/Label.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

#include "util/LocalizedStrings.h"

#include <QTextLayout>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// A text of about the size, of whole sentences.
std::string sentencesOf(std::size_t bytes)
{
    std::string text;
    for (int sentence = 1; text.size() < bytes; ++sentence)
        text += "Notice " + std::to_string(sentence) + ": the service will be down for maintenance tonight. ";
    return text;
}

// The letters of a label in the order the user sees them: each drawn line's from left to right
// on the screen, line after line. Marks that draw nothing (direction controls, isolates) are
// not seen.
QString lettersAsSeen(const Label* label)
{
    QString seen;
    for (const QString& line : label->drawnLines()) {
        QTextLayout layout(line, label->font());
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine row = layout.createLine();
        row.setLineWidth(1e6);
        layout.endLayout();
        std::vector<std::pair<double, QChar>> placed;
        for (int i = 0; i < line.size(); ++i) {
            if (line[i].category() != QChar::Other_Format && line[i] != QChar::LineSeparator)
                placed.emplace_back((row.cursorToX(i) + row.cursorToX(i + 1)) / 2, line[i]);
        }
        std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [x, letter] : placed)
            seen += letter;
    }
    return seen;
}

class PushedAnnouncementTest : public HomeRoadTest {
protected:
    // The announcement alert on screen whose title holds the words.
    static AlertView* announcementTitled(const QString& words)
    {
        AlertView* found = nullptr;
        (void)waitFor([&] {
            for (AlertView* alert : AlertView::visibleAlerts())
                if (qobject_cast<InfoAlertView*>(alert) && alert->title().contains(words))
                    found = alert;
            return found != nullptr;
        }, kWaitMs);
        return found;
    }
    static Label* labelOf(AlertView* alert, const char* name)
    {
        return alert->presentation()->findChild<Label*>(name);
    }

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
    const std::string content = sentencesOf(12 * 1024);
    const QRectF window(app->window()->rect());

    struct Case {
        const char* id;
        Answer answer;
    };
    for (const Case& c : {Case{"M0100", Answer::Tap}, Case{"M0101", Answer::Return}, Case{"M0102", Answer::Escape}}) {
        SCOPED_TRACE(c.id);
        messages.setMessage(c.id, {.id = c.id, .type = "1", .viewtype = std::nullopt, .title = "Service notice", .content = content, .icon = std::nullopt, .showType = std::nullopt});
        ASSERT_TRUE(relay.pushText(c.id));
        AlertView* alert = announcementTitled("Service notice");
        ASSERT_TRUE(alert);
        EXPECT_EQ(lettersAsSeen(labelOf(alert, "alertMessage")), QString::fromStdString(content));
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
            saveScreenshot(app->window(), "pushed_announcement_12k");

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

// What the service writes is shown as it is written, inside the box: direction controls in a
// title or a text turn neither their letters nor the words around them ("Title GNP.exe" does
// not show as "exe.PNG eltiT"), a word longer than the box is broken where the box ends, not
// cut at both of its sides, and a text too long to lay out on the main thread is cut, with a
// line that says so.
TEST_F(PushedAnnouncementTest, AnAnnouncementShowsItsWordsAsWrittenInsideTheBoxAndIsCutWhenTooLong)
{
    setLanguage("en");
    ASSERT_NO_FATAL_FAILURE(launchApp(true));
    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    ASSERT_TRUE(relay.waitForOpenClients(1, std::chrono::milliseconds(kRoadWaitMs)));
    const std::string rlo = "\u202e", pdf = "\u202c";
    const std::string longWord(80, 'W');
    const std::string megabyte = sentencesOf(1024 * 1024);
    struct Case {
        const char* id;
        std::string title;
        std::string content;
        QString seenTitle;
        // The start of the text as seen, and whether the rest is cut.
        QString seenText;
        bool cut;
    };
    const Case cases[] = {
        {"M0300", rlo + "Title GNP.exe" + pdf, "Open GNP.exe: " + rlo + "GNP.exe" + pdf + ", then " + rlo + "GNP.exe" + pdf + ".",
         "Title GNP.exe", "Open GNP.exe: GNP.exe, then GNP.exe.", false},
        {"M0301", "Title " + rlo + "GNP.exe", "Read " + longWord + " now.", "Title GNP.exe",
         QString::fromStdString("Read " + longWord + " now."), false},
        {"M0302", "Title of a megabyte", megabyte, "Title of a megabyte", QString::fromStdString(megabyte.substr(0, 2000)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        messages.setMessage(c.id, {.id = c.id, .type = "1", .viewtype = std::nullopt, .title = c.title, .content = c.content, .icon = std::nullopt, .showType = std::nullopt});
        ASSERT_TRUE(relay.pushText(c.id));
        AlertView* alert = announcementTitled("Title");
        ASSERT_TRUE(alert);
        settle();
        EXPECT_EQ(lettersAsSeen(labelOf(alert, "alertTitle")), c.seenTitle);
        const QString seen = lettersAsSeen(labelOf(alert, "alertMessage"));
        EXPECT_TRUE(seen.startsWith(c.seenText)) << seen.left(200).toStdString();
        const QString shortened = QString::fromStdString(LocalizedStrings::text(AnnouncementText::kShortenedKey));
        EXPECT_EQ(seen.endsWith(shortened), c.cut) << seen.right(200).toStdString();
        if (c.cut)
            EXPECT_LE(alert->message().toUtf8().size(), qsizetype(AnnouncementText::kMaxTextBytes) + 200);
        else
            EXPECT_EQ(seen, c.seenText);
        EXPECT_TRUE(textFits(alert->presentation()));
        if (c.cut)
            saveScreenshot(app->window(), "pushed_announcement_cut");
        QPointer<AlertView> shown = alert;
        UserInput::tap(alert->buttonAtIndex(0));
        EXPECT_TRUE(waitFor([&] { return shown.isNull() || !shown->isVisible(); }, kWaitMs));
        settle();
    }
}

}  // namespace
