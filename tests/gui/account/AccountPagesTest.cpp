// The account page, the account editor and the verification-code page, constructed directly
// (no screen of the app opens the editor or the code page) and driven against the stand-in.
#include "AccountScreensTest.h"

#include "UserInfoEditorViewController.h"
#include "UserManageViewController.h"
#include "messageCheck.h"

#include "kit/TableView.h"
#include "kit/TableViewCell.h"
#include "kit/TextField.h"

#include "util/GlobalQueue.h"
#include "util/LocalizedStrings.h"
#include "util/MainQueue.h"

#include "DrawnScreen.h"
#include "UserInput.h"
#include "ReplyGate.h"

#include <memory>

namespace {

class AccountPagesTest : public AccountScreensTest {
protected:
    static QString text(const char* key) { return QString::fromStdString(LocalizedStrings::text(key)); }
    // The empty root underneath gives a page that leaves the stack something to go back to, which
    // is what the tests compare topViewController() or the stack size against. The same pointer is
    // returned, so a page can be created and pushed in one expression.
    template <typename T>
    T* pushOnStack(T* screen)
    {
        showAsRoot(new ViewController);
        navigation->pushViewController(screen, false);
        return screen;
    }
    // The editor's entries as the user fills them, then its bar button.
    static void fillEditor(UserInfoEditorViewController* editor, const QString& main, const QString& fresh = {},
                           const QString& repeated = {})
    {
        typeInto(editor->infoChange(), main);
        // Only the password mode shows these two fields, so for a phone number or a mail address
        // the last two arguments go unused. isVisible() is also false while the editor is off
        // screen: push it before filling it, or the new password is silently left out.
        if (editor->infoNewPwd()->isVisible()) {
            typeInto(editor->infoNewPwd(), fresh);
            typeInto(editor->infoNewRepwd(), repeated);
        }
    }
    void tapDone() { tapBarButton("okSetButton"); }
};

TEST_F(AccountPagesTest, AccountPageShowsTheNameAndItsButtonOnlyClearsThePage)
{
    ASSERT_TRUE(loginAs(FamilyStandin::kMaster));
    // Drops the login's own requests, so that the count of 1 at the end is the page's get_info
    // alone.
    env.standin.clearRequests();
    showAsRoot(new ViewController);
    // The last tap takes the page off the stack and may destroy it. A QPointer then turns null,
    // and the final comparison stays valid where a plain pointer would dangle.
    QPointer<UserManageViewController> page = new UserManageViewController(&overlay);
    navigation->pushViewController(page, false);
    // Checked before any event runs: the fetch answers fast enough to hide the overlay within
    // the first pass of the event loop.
    EXPECT_TRUE(overlayShown());
    settle();
    ASSERT_TRUE(waitFor([&] { return !overlayShown(); }));
    EXPECT_EQ(env.requestsTo("userauth/get_info").size(), 1u);
    EXPECT_EQ(page->nameStr(), "mother");
    auto* value = page->view()->findChild<TextField*>("nameValue");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->text(), "mother");
    EXPECT_EQ(page->cancelBtn()->currentTitle(), text("cl"));
    ASSERT_TRUE(overlayGone());
    saveScreenshot(Window::mainWindow(), "account_user_manage_en");

    // The confirmation says what happens: the page is cleared, nothing is deleted.
    tap(page->cancelBtn());
    const QString question = alertMessage();
    EXPECT_EQ(question, text("clearAccountPageConfirm"));
    EXPECT_FALSE(question.contains("delete this user", Qt::CaseInsensitive));
    EXPECT_FALSE(page->cancelBtn()->currentTitle().contains("delete", Qt::CaseInsensitive));
    // Answer 1 goes ahead with the clearing: the row disappears and the button's title changes to
    // "Back".
    pressAlertButton(1);
    EXPECT_EQ(page->userManageTableView()->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(UserManageViewController::deleteOffered());
    EXPECT_EQ(page->cancelBtn()->currentTitle(), text("Back"));
    EXPECT_EQ(env.standin.requestCount(), 1u);  // nothing was sent for the clearing
    EXPECT_TRUE(env.accounts.account("mother"));
    // The same button now has its second role: it leaves the page instead of asking again.
    tap(page->cancelBtn());
    EXPECT_NE(navigation->topViewController(), page.data());
}

// Under the name row, and where it was once the page is cleared, the page shows as it does
// beside the list: no band of the list's own background.
TEST_F(AccountPagesTest, AccountPageShowsNoBandUnderItsNameRow)
{
    ASSERT_TRUE(loginAs(FamilyStandin::kMaster));
    auto* page = pushOnStack(new UserManageViewController(&overlay));
    ASSERT_TRUE(waitFor([&] { return !overlayShown(); }));
    ASSERT_TRUE(overlayGone());
    TableViewCell* row = page->userManageTableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(row);
    // Measured while the row still exists, because the second half looks at this same place after
    // the clearing has removed it.
    const QRectF rowArea = UserInput::frameInWindow(row);
    // The page's own colour at that height, left of the list, against what the list's place shows.
    const auto differenceFromPage = [](double y) {
        // Both colours are read at the same height, so a background that changes from top to
        // bottom does not count as a band.
        const QColor page = DrawnScreen::colourAt({4, y});
        int most = 0;
        for (double x : {40.0, 160.0, 280.0}) {
            const QColor shown = DrawnScreen::colourAt({x, y});
            // Keeps the largest difference in a single channel over the three points. A page of
            // 250, 250, 250 against a shown 250, 247, 251 gives 3, which is over the limit of 1
            // used below.
            most = std::max({most, std::abs(shown.red() - page.red()), std::abs(shown.green() - page.green()),
                             std::abs(shown.blue() - page.blue())});
        }
        return most;
    };
    // Samples 1 to 12 points under the row, one point apart. The limit of 1 lets a single step of
    // rounding through.
    for (double below = 1; below <= 12; ++below)
        EXPECT_LE(differenceFromPage(rowArea.bottom() + below), 1) << below << " points under the row";
    saveScreenshot(Window::mainWindow(), "account_page_name_row");

    tap(page->cancelBtn());
    pressAlertButton(1);
    ASSERT_EQ(page->userManageTableView()->numberOfRowsInSection(0), 0);
    // The first and last samples lie 5 points inside the old row, clear of its edges.
    for (double y : {rowArea.top() + 5, rowArea.center().y(), rowArea.bottom() - 5})
        EXPECT_LE(differenceFromPage(y), 1) << "where the row was, at " << y;
}

// The order is the point of this test: the answer is held, the wait is cancelled, the page is
// cleared, and only then is the answer let go. A late answer that still filled the table would
// bring the row back.
TEST_F(AccountPagesTest, AccountPageClearedWhileItsDetailsWereAskedForStaysCleared)
{
    ASSERT_TRUE(loginAs(FamilyStandin::kMaster));
    // The service answers the details only when the test says so.
    const auto answer = ReplyGate::holdAnswersTo(env.standin, "userauth/get_info");
    ASSERT_TRUE(answer);
    env.standin.clearRequests();
    auto* page = pushOnStack(new UserManageViewController(&overlay));
    ASSERT_TRUE(waitFor([&] { return env.requestsTo("userauth/get_info").size() == 1; }));

    // The user stops waiting and clears the page before the details come.
    auto* cancel = navigation->view()->findChild<Button*>("waitCancelButton");
    ASSERT_TRUE(cancel);
    tap(cancel);
    // A tap goes to whatever lies on top at that point, so the overlay has to be out of the way
    // before the page's button can take it.
    ASSERT_TRUE(UserInput::waitUntilReachable(page->cancelBtn()));
    tap(page->cancelBtn());
    EXPECT_EQ(alertMessage(), text("clearAccountPageConfirm"));
    pressAlertButton(1);
    EXPECT_EQ(page->cancelBtn()->currentTitle(), text("Back"));

    answer->release();
    // The fetch's worker has ended and its answer has run on the main thread.
    GlobalQueue::shutdown();
    // The marker is queued after the worker has ended, so it runs behind what the worker posted,
    // and the checks below do not pass merely by being early. The flag is shared because the
    // closure may still run after a failed wait has ended the test.
    auto answered = std::make_shared<bool>(false);
    MainQueue::async([answered] { *answered = true; });
    ASSERT_TRUE(waitFor([&] { return *answered; }));
    EXPECT_EQ(page->userManageTableView()->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(UserManageViewController::deleteOffered());
    EXPECT_EQ(page->cancelBtn()->currentTitle(), text("Back"));
    ASSERT_TRUE(overlayGone());
    tap(page->cancelBtn());
    EXPECT_NE(navigation->topViewController(), page);
}

TEST_F(AccountPagesTest, AccountPageAfterAnOfflineLoginStillShowsTheName)
{
    ASSERT_TRUE(loginAs(FamilyStandin::kMaster));
    // With the session emptied the page has to show the name from the user already logged in; the
    // count of 0 below proves that it asked the service for nothing.
    User::getLoginUser()->setSession("");
    env.standin.clearRequests();
    auto* page = pushOnStack(new UserManageViewController(&overlay));
    ASSERT_TRUE(waitFor([&] { return !overlayShown(); }));
    EXPECT_EQ(page->nameStr(), "mother");
    EXPECT_EQ(env.standin.requestCount(), 0u);
}

TEST_F(AccountPagesTest, EditorModesFollowTheTitle)
{
    struct Case {
        const char* key;
        UserInfoEditorViewController::Mode mode;
        bool newPasswordRows;
        bool codeRow;
    };
    // The editor takes its mode from the title as displayed, so each key goes through text()
    // before it is set.
    for (const Case& c : {Case{"oldPass", UserInfoEditorViewController::Mode::Password, true, false},
                          Case{"phone", UserInfoEditorViewController::Mode::Phone, false, true},
                          Case{"email", UserInfoEditorViewController::Mode::Email, false, false}}) {
        SCOPED_TRACE(c.key);
        UserInfoEditorViewController editor(&overlay);
        editor.setInfoTitleStr(text(c.key));
        editor.setInfoChangeStr("start");
        editor.view();
        EXPECT_EQ(editor.mode(), c.mode);
        EXPECT_EQ(editor.infoChange()->text(), "start");
        // The editor is never put on screen here, so isVisible() would be false for every row.
        // isHidden() tells whether the row itself was hidden, whatever the state of its parents.
        EXPECT_EQ(!editor.view()->findChild<View*>("infoNewPwdView")->isHidden(), c.newPasswordRows);
        EXPECT_EQ(!editor.view()->findChild<View*>("infoVerityView")->isHidden(), c.codeRow);
        EXPECT_EQ(editor.infoChange()->echoMode() == QLineEdit::Password, c.mode == UserInfoEditorViewController::Mode::Password);
    }
}

TEST_F(AccountPagesTest, EditorChecksPhoneNumbersAndMailAddresses)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // Eleven digits starting with 1 pass, whatever the second digit is. The refused ones each
    // break one rule: ten digits, a leading 2, a letter at the end.
    for (const Case& c : {Case{"13812345678", true}, Case{"11111111111", true}, Case{"1381234567", false},
                          Case{"23812345678", false}, Case{"1381234567a", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UserInfoEditorViewController::CheckPhone(c.text), c.valid);
    }
    // The part after the last dot decides several cases: "info" with four letters passes, "c" with
    // one and "abcde" with five do not. The others lack the dot, contain a space or have nothing
    // before the @.
    for (const Case& c : {Case{"a.b_c%d+e-f@host-1.example.com", true}, Case{"me@host.info", true},
                          Case{"me@host.c", false}, Case{"me@host.abcde", false}, Case{"me@host", false},
                          Case{"me host@x.com", false}, Case{"@x.com", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UserInfoEditorViewController::isMailAddress(c.text), c.valid);
    }
}

TEST_F(AccountPagesTest, PasswordEditorRefusesLocallyThenChangesThePassword)
{
    ASSERT_TRUE(loginAs(FamilyStandin::kMaster));
    env.standin.clearRequests();
    auto* editor = new UserInfoEditorViewController(&overlay);
    editor->setInfoTitleStr(text("oldPass"));
    pushOnStack(editor);
    // A successful change takes the editor off the stack and may destroy it, so the last wait
    // accepts either a null guard or another controller on top.
    QPointer<UserInfoEditorViewController> guard(editor);
    saveScreenshot(Window::mainWindow(), "account_editor_password");
    struct Case {
        const char* old;
        const char* fresh;
        const char* repeated;
        const char* message;
    };
    // Kept in a named string because the cases below hold its c_str(), which must stay valid
    // through the loop.
    const std::string right = FamilyStandin::password("mother");
    // Each case stops at a different check: an empty repeat, a wrong old password, two new
    // passwords that differ. The request count after the loop shows that all three were refused
    // without asking the service.
    for (const Case& c : {Case{right.c_str(), "newpass1", "", "mustEnterText"},
                          Case{"wrong-old", "newpass1", "newpass1", "oldPasswordWrong"},
                          Case{right.c_str(), "newpass1", "newpass2", "passwordNotSame"}}) {
        SCOPED_TRACE(c.message);
        fillEditor(editor, c.old, c.fresh, c.repeated);
        tapDone();
        EXPECT_EQ(alertMessage(), text(c.message));
        pressAlertButton(0);
    }
    EXPECT_EQ(env.standin.requestCount(), 0u);

    std::vector<std::string> announced;
    NotificationCenter::defaultCenter().addObserver(UserInfoEditorViewController::kChangeInfo, this, [&](const Notification& n) {
        announced.push_back(n.text(UserInfoEditorViewController::kChangeInfoText));
    });
    fillEditor(editor, QString::fromStdString(right), "newpass1", "newpass1");
    tapDone();
    ASSERT_TRUE(waitFor([&] { return !announced.empty(); }));
    NotificationCenter::defaultCenter().removeObserversOf(this);
    const auto changes = env.requestsTo("userauth/change_info");
    ASSERT_EQ(changes.size(), 1u);
    // Both passwords travel as Base64 text, while the notification carries the new one as it was
    // typed.
    EXPECT_EQ(changes[0].field("new_pass"), Base64::base64Encode("newpass1"));
    EXPECT_EQ(changes[0].field("ori_pass"), Base64::base64Encode(right));
    EXPECT_EQ(announced, std::vector<std::string>{"newpass1"});
    ASSERT_TRUE(waitFor([&] { return !guard || navigation->topViewController() != guard.data(); }));
}

TEST_F(AccountPagesTest, MailEditorSendsTheAddressAndRefusesABadOne)
{
    ASSERT_TRUE(loginAs(FamilyStandin::kMaster));
    env.standin.clearRequests();
    auto* editor = new UserInfoEditorViewController(&overlay);
    editor->setInfoTitleStr(text("email"));
    // This starting text is itself a bad address, with no dot after the host, so tapping the
    // button without typing is enough to reach the refusal.
    editor->setInfoChangeStr("me@host");
    pushOnStack(editor);
    EXPECT_EQ(editor->infoChange()->text(), "me@host");
    tapDone();
    EXPECT_EQ(alertMessage(), text("mailStyleNoRight"));
    pressAlertButton(0);
    EXPECT_EQ(env.standin.requestCount(), 0u);
    // The field still holds "me@host", and the request is expected to carry the new address alone,
    // so the typed text has to replace the old one.
    fillEditor(editor, "me@host.org");
    tapDone();
    ASSERT_TRUE(waitFor([&] { return env.requestsTo("userauth/change_info").size() == 1; }));
    EXPECT_EQ(env.requestsTo("userauth/change_info")[0].field("email"), "me@host.org");
    ASSERT_TRUE(waitFor([&] { return User::getLoginUser()->email() == "me@host.org"; }));
}

TEST_F(AccountPagesTest, PhoneEditorAsksForTheCodeOfAValidNumberOnly)
{
    ASSERT_TRUE(loginAs(FamilyStandin::kMaster));
    env.standin.clearRequests();
    auto* editor = new UserInfoEditorViewController(&overlay);
    editor->setInfoTitleStr(text("phone"));
    // Wrong in two ways: it has ten digits and starts with 2.
    editor->setInfoChangeStr("2381234567");
    pushOnStack(editor);
    Button* getCode = editor->view()->findChild<Button*>("getVerifyCodeButton");
    tap(getCode);
    EXPECT_EQ(alertMessage(), text("phoneStyleCannot"));
    pressAlertButton(0);
    tapDone();  // no code typed
    EXPECT_EQ(alertMessage(), text("phoneAndYanZheng"));
    pressAlertButton(0);
    EXPECT_EQ(env.standin.requestCount(), 0u);
    fillEditor(editor, "13812345678");
    tap(getCode);
    // The alert is awaited before the request is read, because at(0) throws on an empty list.
    ASSERT_TRUE(waitFor([] { return !AlertView::visibleAlerts().isEmpty(); }));
    EXPECT_EQ(env.requestsTo("tel/tel_bind").at(0).field("tel"), "13812345678");
}

TEST_F(AccountPagesTest, CodePageRefusesAnEmptyCodeAndRegistersWithOne)
{
    // Nobody logs in here. The page registers the user object it is given, which is where the name
    // "coded" in the request comes from, and the request log needs no clearing first.
    auto user = User::create();
    user->setName("coded");
    user->setCryptPwd("secret1", false);
    user->setUserType(User::kMasterType);
    auto* page = new messageCheck;
    page->setPhoneS("13812345678");
    page->setUsrInfo(user);
    pushOnStack(page);
    EXPECT_EQ(page->phoneTextF()->text(), "13812345678");
    saveScreenshot(Window::mainWindow(), "account_message_check");
    tap(page->view()->findChild<Button*>("registerButton"));
    EXPECT_EQ(alertMessage(), text("phoneInfoIsEmpty"));
    pressAlertButton(0);
    EXPECT_EQ(env.standin.requestCount(), 0u);
    typeInto(page->messageText(), "246810");
    tap(page->view()->findChild<Button*>("registerButton"));
    ASSERT_TRUE(waitFor([] { return !AlertView::visibleAlerts().isEmpty(); }));
    EXPECT_EQ(alertMessage(), text("registeredCanLogin"));
    EXPECT_EQ(env.requestsTo("userauth/register").at(0).field("user"), "coded");
    // Closing the success alert is what leaves the page: the stack goes from two controllers, the
    // root and the page, to one.
    pressAlertButton(0);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);  // back to the root
}

}  // namespace
