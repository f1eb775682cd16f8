// The registration screen and its clause page, end to end against the cloud stand-in.
#include "AccountScreensTest.h"
#include "UserInput.h"

#include "ClauseViewController.h"
#include "registViewController.h"

#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/Screen.h"
#include "kit/TextField.h"
#include "kit/TextView.h"

#include "storage/UserTable.h"
#include "util/AppPaths.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"

#include "ReplyGate.h"

#include <QFile>
#include <QTextEdit>
#include <QFontMetrics>

#include <atomic>
#include <memory>

namespace {

class RegistrationTest : public AccountScreensTest {
protected:
    registViewController* showRegistration()
    {
        showAsRoot(new ViewController);
        regist = new registViewController(&overlay);
        navigation->pushViewController(regist, false);
        return regist;
    }
    // The user types the three entries, taps the terms box into the wanted state and closes the
    // keyboard.
    void fill(const QString& name, const QString& password, const QString& repeated)
    {
        typeInto(regist->userName(), name);
        typeInto(regist->userPwd(), password);
        typeInto(regist->userRePwd(), repeated);
    }
    void acceptTerms(bool accept)
    {
        if (regist->selectLook() != accept)
            tap(regist->view()->findChild<Button*>("lookBook"));
        ASSERT_EQ(regist->selectLook(), accept);
    }
    void tapRegister() { tap(regist->view()->findChild<Button*>("registBtn")); }
    // The cancel button of the overlay that covers the form while the registration waits.
    void tapOverlayCancel()
    {
        auto* cancel = regist->waitView()->findChild<Button*>("waitCancelButton");
        ASSERT_TRUE(cancel);
        tap(cancel);
    }
    static QString text(const char* key) { return QString::fromStdString(LocalizedStrings::text(key)); }

    QPointer<registViewController> regist;
};

TEST_F(RegistrationTest, ChecksRunInTheirOrder)
{
    showRegistration();
    saveScreenshot(Window::mainWindow(), "account_register_form_en");
    struct Case {
        bool acceptTerms;
        const char* name;
        const char* password;
        const char* repeated;
        const char* message;
    };
    const Case cases[] = {
        {false, "", "", "", "agreeAfterResigter"},
        {false, "valid", "secret1", "secret1", "agreeAfterResigter"},
        {true, "", "x", "y", "mustInputUserName"},
        {true, "12345", "x", "y", "ueerNameCannotUseNum"},
        {true, "ab", "x", "y", "userNameOutOfRange"},
        {true, "a@b", "x", "y", "userNameExistInvalidChar"},
        {true, "mr.x", "x", "y", "userNameExistInvalidChar"},
        {true, "九个汉字九个汉字九", "x", "y", "userNameOutOfRange"},
        {true, "八个汉字八个汉字", "secret1", "secret2", "passWordRightAfterResigter"},
        {true, "valid", "", "", "passWordRightAfterResigter"},
        {true, "valid", "12345", "12345", "passwordLength"},
        {true, "valid", "secret!1", "secret!1", "passwordillegal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + std::string(" / ") + c.name);
        acceptTerms(c.acceptTerms);
        fill(QString::fromUtf8(c.name), c.password, c.repeated);
        tapRegister();
        EXPECT_EQ(alertMessage(), text(c.message));
        pressAlertButton(0);
        EXPECT_FALSE(regist->registStatus());  // no registration started
    }
    EXPECT_FALSE(regist->waitView()->isVisible());
    EXPECT_EQ(env.standin.requestCount(), 0u);
}

TEST_F(RegistrationTest, AValidFormRegistersStoresTheUserAndLogsIn)
{
    showRegistration();
    acceptTerms(true);
    fill("newcomer", "secret1", "secret1");
    tapRegister();
    EXPECT_TRUE(regist->waitView()->isVisible());
    // While it runs the overlay covers the form: a second tap cannot start another one.
    EXPECT_FALSE(UserInput::isReachable(regist->view()->findChild<Button*>("registBtn")));
    ASSERT_TRUE(waitFor([&] { return navigation->topViewController()->objectName() == "mainMenuViewController"; }));
    const auto registrations = env.requestsTo("userauth/register");
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].field("user"), "newcomer");
    EXPECT_EQ(registrations[0].field("pass"), Base64::base64Encode("secret1"));
    EXPECT_EQ(registrations[0].field("usertype"), "1");
    ASSERT_TRUE(env.accounts.account("newcomer"));
    // The login follows the registration, then the unit manager starts with the session.
    const auto logins = env.requestsTo("userauth/login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].field("pass"), Base64::base64Encode("secret1"));
    ASSERT_EQ(handOver->sessions().size(), 1u);
    EXPECT_EQ(handOver->sessions()[0], env.accounts.sessionOf("newcomer").value_or("?"));
    EXPECT_EQ(handOver->mainMenus, std::vector<bool>{false});
    // The new account is the last user, remembered for an automatic login.
    const auto last = UserTable::getLastLoginUser();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].at(0), "newcomer");
    const auto autoLogin = UserTable::getAutoLogonUserInfo();
    ASSERT_TRUE(autoLogin);
    EXPECT_EQ(autoLogin->usrName(), "newcomer");
}

TEST_F(RegistrationTest, CancelDuringThePauseSendsNothing)
{
    std::atomic<bool> pauseEnded{false};
    Log::setCapture([&](Log::Level, const std::string& line) {
        if (line.find("cancelled during the pause") != std::string::npos)
            pauseEnded = true;
    });
    showRegistration();
    acceptTerms(true);
    fill("newcomer", "secret1", "secret1");
    tapRegister();
    EXPECT_TRUE(regist->registStatus());
    tapOverlayCancel();
    EXPECT_TRUE(regist->cancelStatus());
    // The pause runs out and finds the registration cancelled.
    ASSERT_TRUE(waitFor([&] { return pauseEnded.load(); }));
    Log::setCapture(nullptr);
    EXPECT_EQ(env.standin.requestCount(), 0u);
    EXPECT_FALSE(regist->waitView()->isVisible());
    EXPECT_EQ(regist->userName()->text(), "newcomer");
}

TEST_F(RegistrationTest, ACancelAfterTheRegistrationWentOutWaitsForItsAnswer)
{
    // The service makes the account but answers only when the test says so.
    const auto answer = ReplyGate::holdAnswersTo(env.standin, "userauth/register");
    ASSERT_TRUE(answer);
    showRegistration();
    acceptTerms(true);
    fill("newcomer", "secret1", "secret1");
    tapRegister();
    ASSERT_TRUE(waitFor([&] { return env.requestsTo("userauth/register").size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return env.accounts.account("newcomer").has_value(); }));

    // Too late to undo: the form stays covered and the registration goes on to the login.
    tapOverlayCancel();
    EXPECT_FALSE(regist->cancelStatus());
    EXPECT_TRUE(regist->waitView()->isVisible());
    EXPECT_FALSE(UserInput::isReachable(regist->view()->findChild<Button*>("registBtn")));
    answer->release();
    ASSERT_TRUE(waitFor([&] { return navigation->topViewController()->objectName() == "mainMenuViewController"; }));
    EXPECT_EQ(env.requestsTo("userauth/register").size(), 1u);
    EXPECT_EQ(env.requestsTo("userauth/login").size(), 1u);
}

TEST_F(RegistrationTest, ARefusedRegistrationKeepsTheForm)
{
    env.accounts.addAccount("taken", {FamilyStandin::form("taken"), "1", "", ""});
    showRegistration();
    acceptTerms(true);
    fill("taken", "secret1", "secret1");
    tapRegister();
    // The answer is handled to its end when the screen is ready for another registration.
    ASSERT_TRUE(waitFor([&] { return env.requestsTo("userauth/register").size() == 1 && regist->cancelStatus(); }));
    EXPECT_TRUE(handOver->sessions().empty());
    EXPECT_TRUE(UserTable::getLastLoginUser().empty());
    EXPECT_EQ(navigation->topViewController(), regist.data());
}

TEST_F(RegistrationTest, TheEntryHintsFitTheirFieldsInEveryLanguage)
{
    for (const char* language : {"zh-Hans", "en", "it", "ru", "es", "fr"}) {
        SCOPED_TRACE(language);
        setLanguage(language);
        showRegistration();
        for (TextField* field : {regist->userName(), regist->userPwd()}) {
            ASSERT_FALSE(field->placeholderText().isEmpty());
            const QFontMetrics metrics(field->font());
            // The line edit keeps a few points of its width for its own margins.
            EXPECT_LE(metrics.horizontalAdvance(field->placeholderText()), field->width() - 6)
                << field->placeholderText().toStdString();
        }
        takeDownStack();
    }
}

// Raised for the keyboard, the terms row and the buttons under it stay clear of the form's
// last row, whichever entry is edited; lowered again they stand where they stood.
TEST_F(RegistrationTest, WhileEditingTheTermsRowStaysClearOfTheForm)
{
    showRegistration();
    auto* form = regist->view()->findChild<QWidget*>("loginTableView");
    auto* box = regist->view()->findChild<Button*>("lookBook");
    ASSERT_TRUE(form && box);
    const QRectF atRest = UserInput::frameInWindow(box);
    for (TextField* field : {regist->userName(), regist->userRePwd()}) {
        SCOPED_TRACE(field->objectName().toStdString());
        tap(field);
        ASSERT_TRUE(field->isFirstResponder());
        const QRectF raised = UserInput::frameInWindow(box);
        EXPECT_LT(raised.top(), atRest.top());  // raised
        EXPECT_GT(raised.top(), UserInput::frameInWindow(form).bottom());
        // A tap on the box reaches it, not the form.
        EXPECT_TRUE(UserInput::isReachable(box));
    }
    saveScreenshot(Window::mainWindow(), "account_register_editing");
    regist->hideKeyboard();
    EXPECT_EQ(UserInput::frameInWindow(box), atRest);
}

TEST_F(RegistrationTest, ClauseScreenShowsTheTermsAsStored)
{
    for (const char* language : {"en", "zh-Hans"}) {
        SCOPED_TRACE(language);
        setLanguage(language);
        ClauseViewController clause;
        clause.view();
        const QString file = QString::fromStdString(AppPaths::resourcePath(std::string("clause/Clause_") + language + ".txt"));
        QFile stored(file);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        const QString terms = QString::fromUtf8(stored.readAll());
        EXPECT_GT(terms.size(), 200);
        EXPECT_EQ(clause.textView()->text(), terms);
    }
}

// The terms fill the screen below the bar and no further, keep clear of its edges, and
// follow a finger: a drag moves them (it never selects), down to the very last line.
TEST_F(RegistrationTest, TermsFitTheWindowAndScrollByDragToTheirEnd)
{
    for (double height : {Screen::kTallHeight, Screen::kShortHeight}) {
        SCOPED_TRACE(height);
        Screen::setHeight(height);
        Window::mainWindow()->setFixedSize(int(Screen::width()), int(Screen::height()));
        showRegistration();
        UserInput::tap(regist->view()->findChild<Button*>("showBook"));
        auto* clause = qobject_cast<ClauseViewController*>(navigation->topViewController());
        ASSERT_TRUE(clause);
        TextView* terms = clause->textView();
        const QRectF view = UserInput::frameInWindow(terms);
        EXPECT_EQ(view.top(), UserInput::frameInWindow(clause->navBg()).bottom());
        EXPECT_EQ(view.bottom(), Window::mainWindow()->height());  // not a point below the window
        const QRectF text = UserInput::frameInWindow(terms->editor());
        EXPECT_GE(text.left() - view.left(), 10);
        EXPECT_GE(view.right() - text.right(), 10);
        EXPECT_GE(text.top() - view.top(), 10);
        saveScreenshot(Window::mainWindow(), QString("terms_top_%1").arg(int(height)));

        // A drag up the text moves it up under the finger.
        const QPointF from = UserInput::pointIn(terms, {160, 300});
        UserInput::drag(from, from - QPointF(0, 200));
        EXPECT_NEAR(UserInput::frameInWindow(terms->editor()).top(), text.top() - 200, 1);
        // Dragged on to the end, the last line stands above the window's bottom with its inset,
        // and so does the scroll indicator.
        for (int i = 0; i < 200 && terms->contentOffset().y() < terms->contentSize().height() - terms->height(); ++i)
            UserInput::drag(from, from - QPointF(0, 250));
        const QRectF end = UserInput::frameInWindow(terms->editor());
        EXPECT_LE(end.bottom(), view.bottom() - 10 + 1);
        EXPECT_GT(end.bottom(), view.bottom() - 40);
        const QRectF indicator = terms->indicatorFrame().translated(view.topLeft());
        ASSERT_FALSE(indicator.isEmpty());
        EXPECT_LE(indicator.bottom(), Window::mainWindow()->height());
        EXPECT_GE(indicator.bottom(), Window::mainWindow()->height() - 4);
        saveScreenshot(Window::mainWindow(), QString("terms_end_%1").arg(int(height)));

        UserInput::tap(clause->backBtn());
        ASSERT_TRUE(waitFor([&] { return navigation->topViewController() == regist.data(); }));
        takeDownStack();
    }
    Screen::setHeight(Screen::kTallHeight);
}

}  // namespace
