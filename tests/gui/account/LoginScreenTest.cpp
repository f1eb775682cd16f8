// The login screen and the login road, end to end against the cloud stand-in, with a
// recording hand-over where the unit manager and the main menu will stand.
#include "AccountScreensTest.h"
#include "NetworkTestSupport.h"
#include "DrawnScreen.h"
#include "UserInput.h"

#include "loginViewController.h"
#include "registViewController.h"

#include "kit/ImageLoader.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/TableView.h"
#include "kit/TableViewCell.h"
#include "kit/TextField.h"
#include "shell/fristUseViewController.h"

#include "network/CurlLibrary.h"
#include "storage/UserTable.h"
#include "util/AppPaths.h"
#include "util/AppState.h"
#include "util/GlobalQueue.h"
#include "util/LocalizedStrings.h"
#include "util/MainQueue.h"
#include "network/WebServiceReply.h"

#include <QFontInfo>
#include <QToolButton>

#include <fstream>
#include <thread>

namespace {

class LoginScreenTest : public AccountScreensTest {
protected:
    loginViewController* showLogin()
    {
        login = new loginViewController(&overlay);
        showAsRoot(login);
        return login;
    }
    static void writeHistory(const std::string& contents)
    {
        std::ofstream(AppPaths::documentPath(loginViewController::kNameHistoryFile), std::ios::binary) << contents;
    }
    Button* button(const char* name) const { return login->view()->findChild<Button*>(name); }
    // Every touch and key of these tests goes through the window, as a user's does.
    static void tap(QWidget* widget) { UserInput::tap(widget); }
    // Taps the wait overlay's cancel button.
    void tapOverlayCancel()
    {
        auto* cancel = navigation->view()->findChild<Button*>("waitCancelButton");
        ASSERT_TRUE(cancel);
        tap(cancel);
    }
    void typeAndLogIn(const QString& name, const QString& password)
    {
        typeInto(login->userName(), name);
        typeInto(login->userPwd(), password);
        tap(button("loginButton"));
    }
    // A finger stroke up the empty middle of the screen.
    static void swipeUp() { UserInput::drag({160, 450}, {160, 150}); }
    // The login screen comes back on top, as after a logout.
    void reappear()
    {
        navigation->pushViewController(new ViewController, false);
        navigation->popToRootViewController(false);
        settle();
    }
    bool onMainMenu() const
    {
        return navigation && navigation->topViewController() &&
               navigation->topViewController()->objectName() == "mainMenuViewController";
    }
    static QString text(const char* key) { return QString::fromStdString(LocalizedStrings::text(key)); }

    QPointer<loginViewController> login;
};

TEST_F(LoginScreenTest, FirstStartShowsTheGuideThenTheLoginForm)
{
    auto* guide = new fristUseViewController(Window::mainWindow());
    guide->setGuideFlagWriter([] { return true; });
    guide->setEnterLoginView([this, guide] {
        View::removeFromSuperview(guide->view());
        showLogin();
    });
    Window::mainWindow()->addSubview(guide->view());
    saveScreenshot(Window::mainWindow(), "account_first_start_guide");
    tap(guide->jumpGuideBtn());
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->view()->isVisible());
    EXPECT_TRUE(button("loginButton")->isVisible());
    EXPECT_EQ(button("loginButton")->currentTitle(), text("LOGON"));
    EXPECT_TRUE(login->userName()->isVisible());
    EXPECT_TRUE(login->userPwd()->isVisible());
    EXPECT_TRUE(login->userPwd()->echoMode() == QLineEdit::Password);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    saveScreenshot(Window::mainWindow(), "account_login_form_en");
}

TEST_F(LoginScreenTest, TheLoginFormInChineseShowsGlyphs)
{
    setLanguage("zh-Hans");
    writeHistory("alice,bob,");
    showLogin();
    tap(login->dropDownBtn());
    EXPECT_FALSE(View::isHiddenView(login->popUpTableView()));
    saveScreenshot(Window::mainWindow(), "account_login_form_zh");
    EXPECT_EQ(button("registBtn")->currentTitle(), QString::fromUtf8("注册"));
}

TEST_F(LoginScreenTest, DropDownAndSuggestionsFollowTheNameFile)
{
    struct Case {
        const char* file;  // nullptr: no file
        QStringList dropDown;
        QStringList suggestions;
    };
    const Case cases[] = {
        {"a,b,c,d,e,", {"c", "d", "e"}, {"e", "d", "c"}},
        {"a,b,", {"a", "b"}, {"b", "a"}},
        {"", {}, {}},
        {nullptr, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        std::remove(AppPaths::documentPath(loginViewController::kNameHistoryFile).c_str());
        if (c.file)
            writeHistory(c.file);
        loginViewController screen(&overlay);
        EXPECT_EQ(screen.popupTableViewDataSource(), c.dropDown);
        EXPECT_EQ(screen.possibleAutoCompleteSuggestionsForString("x"), c.suggestions);
    }
}

TEST_F(LoginScreenTest, DropDownMarksTheShownNameAndPicksOne)
{
    writeHistory("bob,Carol,dave,");
    UserTable::UpdateUserInfo("dave", FamilyStandin::form("dave"), "1", true, false, false);
    UserTable::UpdateUserInfo("Carol", FamilyStandin::form("Carol"), "1", true, true, false);
    showLogin();
    ASSERT_EQ(login->userName()->text(), "Carol");
    EXPECT_EQ(login->userPwd()->text(), QString::fromStdString(FamilyStandin::password("Carol")));
    EXPECT_TRUE(login->isRemember());
    EXPECT_EQ(login->didSelectIndexInPopupTable(), 1);
    EXPECT_FALSE(login->dropDownBtn()->isHidden());
    ASSERT_TRUE(login->popUpTableView());
    EXPECT_EQ(View::tagOf(login->popUpTableView()), loginViewController::kPopUpTableTag);
    EXPECT_TRUE(View::isHiddenView(login->popUpTableView()));

    // The arrow inside the name field is hit before the field: the list opens and the field
    // is not edited (editing would hide the arrow and the list again).
    tap(login->dropDownBtn());
    EXPECT_FALSE(View::isHiddenView(login->popUpTableView()));
    EXPECT_FALSE(login->isArrowDown());
    EXPECT_EQ(login->dropDownBtn()->imageForState(Control::Normal).name(), "icon_shensuo");
    EXPECT_FALSE(login->userName()->isFirstResponder());
    EXPECT_FALSE(login->isFormRaised());
    ASSERT_TRUE(UserInput::isReachable(login->popUpTableView()->cellForRowAtIndexPath({0, 2})));
    saveScreenshot(Window::mainWindow(), "account_login_dropdown");
    // Picking a remembered user fills in the password remembered for it.
    tap(login->popUpTableView()->cellForRowAtIndexPath({0, 2}));
    EXPECT_EQ(login->userName()->text(), "dave");
    EXPECT_EQ(login->userPwd()->text(), QString::fromStdString(FamilyStandin::password("dave")));
    EXPECT_TRUE(login->isRemember());
    EXPECT_TRUE(View::isHiddenView(login->popUpTableView()));
    EXPECT_EQ(login->didSelectIndexInPopupTable(), 2);
    // The arrow closes the list again.
    tap(login->dropDownBtn());
    tap(login->dropDownBtn());
    EXPECT_TRUE(View::isHiddenView(login->popUpTableView()));
    EXPECT_TRUE(login->isArrowDown());

    // A stored name is marked when it equals the shown name or its lower case.
    struct Case {
        const char* lastUser;
        const char* history;
        int marked;
    };
    for (const Case& c : {Case{"Bob", "bob,x,", 0}, Case{"Bob", "bob,Bob,x,", 1}, Case{"bob", "Bob,x,", -1}}) {
        SCOPED_TRACE(std::string(c.lastUser) + " / " + c.history);
        UserTable::UpdateUserInfo(c.lastUser, FamilyStandin::form(c.lastUser), "1", false, true, false);
        writeHistory(c.history);
        reappear();
        EXPECT_EQ(login->userName()->text(), c.lastUser);
        EXPECT_EQ(login->didSelectIndexInPopupTable(), c.marked);
    }
}

// However few names it holds, the open list covers the password row whole: no caption or dots
// show half under it, and a tap there reaches the list.
TEST_F(LoginScreenTest, TheOpenDropDownCoversThePasswordRowWhole)
{
    for (const char* history : {"Carol,", "bob,Carol,", "bob,dave,Carol,"}) {
        SCOPED_TRACE(history);
        writeHistory(history);
        UserTable::UpdateUserInfo("Carol", FamilyStandin::form("Carol"), "1", true, true, false);
        if (!login)
            showLogin();
        else
            reappear();
        ASSERT_FALSE(login->userPwd()->text().isEmpty());
        tap(login->dropDownBtn());
        ASSERT_FALSE(View::isHiddenView(login->popUpTableView()));
        const QRectF list = UserInput::frameInWindow(login->popUpTableView());
        auto* passwordRow = login->view()->findChild<QWidget*>("loginCellPassword");
        ASSERT_TRUE(passwordRow);
        const QRectF row = UserInput::frameInWindow(passwordRow);
        EXPECT_TRUE(list.top() <= row.top() && row.bottom() <= list.bottom()) << "list top " << list.top() << " bottom " << list.bottom() << ", row top "
                                        << row.top() << " bottom " << row.bottom();
        for (const QPointF& point : {UserInput::centerOf(login->userPwd()), QPointF(row.left() + 20, row.center().y())}) {
            QWidget* reached = UserInput::widgetAt(point);
            EXPECT_TRUE(reached == login->popUpTableView() || login->popUpTableView()->isAncestorOf(reached))
                << point.x() << "," << point.y() << " reaches " << (reached ? reached->objectName().toStdString() : "");
        }
        tap(login->dropDownBtn());
    }
}

// The button a tap on a field's clear button reaches, or none: Qt draws it as a tool button
// inside the field while it shows.
QRectF clearButtonInWindow(const TextField* field)
{
    if (!field->isClearButtonEnabled() || field->text().isEmpty())
        return {};
    for (const QToolButton* button : field->findChildren<QToolButton*>())
        if (!button->isHidden())
            return UserInput::frameInWindow(button);
    return {};
}

// Every control a user sees under a place of the window, but for the field's own parts.
std::vector<std::string> controlsUnder(const QRectF& place, const QWidget* except)
{
    std::vector<std::string> found;
    for (const Control* control : Window::mainWindow()->findChildren<Control*>()) {
        if (!control->isVisible() || except->isAncestorOf(control))
            continue;
        if (UserInput::frameInWindow(control).intersects(place))
            found.push_back(control->objectName().toStdString());
    }
    return found;
}

TEST_F(LoginScreenTest, ClearButtonsShowOnlyWhileEditingAndNeverOverAnotherControl)
{
    writeHistory("Carol,");
    UserTable::UpdateUserInfo("Carol", FamilyStandin::form("Carol"), "1", true, true, false);
    showLogin();
    ASSERT_FALSE(login->userName()->text().isEmpty());
    ASSERT_FALSE(login->userPwd()->text().isEmpty());
    TextField* name = login->userName();
    TextField* password = login->userPwd();
    // At rest the fields show their texts and the drop-down arrow, no clear button.
    EXPECT_TRUE(clearButtonInWindow(name).isEmpty());
    EXPECT_TRUE(clearButtonInWindow(password).isEmpty());
    EXPECT_TRUE(login->dropDownBtn()->isVisible());

    struct Step {
        TextField* tapped;
        TextField* editing;
    };
    for (const Step& step : {Step{name, name}, Step{password, password}}) {
        SCOPED_TRACE(step.tapped->objectName().toStdString());
        tap(step.tapped);
        ASSERT_TRUE(step.editing->isFirstResponder());
        for (TextField* field : {name, password}) {
            const QRectF clear = clearButtonInWindow(field);
            EXPECT_EQ(!clear.isEmpty(), field == step.editing) << field->objectName().toStdString();
            if (!clear.isEmpty()) {
                EXPECT_TRUE(UserInput::frameInWindow(field).contains(clear));  // inside its row
                EXPECT_EQ(controlsUnder(clear, field), std::vector<std::string>{});
            }
        }
        saveScreenshot(Window::mainWindow(), "account_login_clear_" + step.tapped->objectName());
    }
    tap(button("keyboardCancelButton"));
    EXPECT_TRUE(clearButtonInWindow(name).isEmpty());
    EXPECT_TRUE(clearButtonInWindow(password).isEmpty());
    // The clear button empties the field being edited.
    tap(name);
    UserInput::tap(clearButtonInWindow(name).center());
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(name->isFirstResponder());
    tap(button("keyboardCancelButton"));
}

// The register button, shorter than its picture, still shows both its rounded ends.
TEST_F(LoginScreenTest, TheRegisterButtonShowsWhole)
{
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        setLanguage(language);
        showLogin();
        Button* regist = button("registBtn");
        ASSERT_LT(regist->height(), Image::named("button_login_bg2.png").height());
        const QImage drawn = regist->grab().toImage();
        const int middle = drawn.width() / 4;  // clear of the centred title
        const int bottom = drawn.height() - 1;
        // The bottom edge is the picture's dark border, as the top edge is...
        const QColor top = drawn.pixelColor(middle, 0);
        const QColor end = drawn.pixelColor(middle, bottom);
        EXPECT_LT(std::abs(end.red() - top.red()) + std::abs(end.green() - top.green()) + std::abs(end.blue() - top.blue()), 40)
            << "top " << top.name().toStdString() << ", bottom " << end.name().toStdString();
        // ...and its corners are as round as the top ones.
        EXPECT_NEAR(drawn.pixelColor(0, bottom).alpha(), drawn.pixelColor(0, 0).alpha(), 40);
        EXPECT_NEAR(drawn.pixelColor(drawn.width() - 1, bottom).alpha(), drawn.pixelColor(drawn.width() - 1, 0).alpha(), 40);
        if (language == "ru")
            saveScreenshot(regist, "account_login_register_button_ru");
        takeDownStack();
    }
}

// Where a caption must shrink to leave its field room ("Пользователь"), the other shrinks with
// it: the two rows of the form read at one size.
TEST_F(LoginScreenTest, BothCaptionsOfTheFormReadAtOneSizeInEveryLanguage)
{
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        setLanguage(language);
        showLogin();
        std::vector<double> sizes;
        for (const auto& [row, key] : {std::pair{"loginCellName", "user"}, std::pair{"loginCellPassword", "pwd"}}) {
            auto* cell = login->view()->findChild<QWidget*>(row);
            ASSERT_TRUE(cell) << row;
            for (const Label* label : cell->findChildren<Label*>())
                if (label->text() == text(key))
                    sizes.push_back(QFontInfo(label->fittedFont(label->width())).pixelSize());
        }
        ASSERT_EQ(sizes.size(), 2u);
        EXPECT_EQ(sizes[0], sizes[1]);
        takeDownStack();
    }
    setLanguage("en");
}

TEST_F(LoginScreenTest, LastUserSkipsTheDemoAccountAndCheckBoxesFollowTheirRules)
{
    UserTable::UpdateUserInfo("NorvoVirtual", FamilyStandin::form("x"), "1", true, true, false);
    showLogin();
    EXPECT_TRUE(login->userName()->text().isEmpty());
    EXPECT_FALSE(login->isRemember());
    EXPECT_FALSE(login->bAutoLogin());

    QWidget* autoLoginLabel = login->view()->findChild<QWidget*>("autoLoginBtn");
    tap(autoLoginLabel);  // auto-login ticks remember as well
    EXPECT_TRUE(login->bAutoLogin());
    EXPECT_TRUE(login->isRemember());
    tap(autoLoginLabel);  // unticking auto-login leaves remember
    EXPECT_TRUE(login->isRemember());
    tap(autoLoginLabel);
    tap(login->view()->findChild<QWidget*>("remeberBtn"));  // unticking remember unticks auto-login
    EXPECT_FALSE(login->isRemember());
    EXPECT_FALSE(login->bAutoLogin());
    EXPECT_EQ(button("autoBtn")->imageForState(Control::Normal).name(), "ti_bg.png");
}

TEST_F(LoginScreenTest, EditingRaisesTheFormAndHideKeyboardLowersIt)
{
    showLogin();
    const QRectF loginButton = button("loginButton")->frame();
    tap(login->userName());
    EXPECT_TRUE(login->isFormRaised());
    EXPECT_EQ(button("loginButton")->frame(), loginButton.translated(0, -50));
    EXPECT_TRUE(View::isHiddenView(button("useForHelpButton")));
    // Raised, the boxes and their labels still sit below the password row (two 44-point rows
    // with a 20-point gap).
    auto* table = login->view()->findChild<QWidget*>("loginTableView");
    ASSERT_TRUE(table);
    const double passwordRowBottom = View::frameOf(table).top() + 44 + 20 + 44;
    for (const char* name : {"remeberPasswordCheck", "autoBtn", "remeberBtn", "autoLoginBtn"}) {
        auto* widget = login->view()->findChild<QWidget*>(name);
        ASSERT_TRUE(widget) << name;
        EXPECT_GE(View::frameOf(widget).top(), passwordRowBottom) << name;
    }
    // Nothing of the bottom bar shows under the keyboard's bar.
    const QRectF keyboardBar = UserInput::frameInWindow(login->view()->findChild<QWidget*>("keyboardAccessoryBar"));
    for (const char* name : {"useForHelpButton", "pressHere"}) {
        Button* below = button(name);
        ASSERT_TRUE(below) << name;
        EXPECT_FALSE(below->isVisible() && UserInput::frameInWindow(below).intersects(keyboardBar)) << name;
    }
    // Above the keyboard's bar the page shows as it does beside the panel, not the panel's
    // empty dark band.
    {
        const QRectF bar = UserInput::frameInWindow(login->view()->findChild<QWidget*>("keyboardAccessoryBar"));
        const QColor page = DrawnScreen::colourAt({bar.center().x(), bar.top() - 120});
        const QColor band = DrawnScreen::colourAt({bar.center().x(), bar.top() - 20});
        EXPECT_LT(std::abs(page.lightness() - band.lightness()), 10)
            << "page " << page.name().toStdString() << ", band " << band.name().toStdString();
    }
    tap(button("keyboardCancelButton"));
    EXPECT_FALSE(login->isFormRaised());
    EXPECT_EQ(button("loginButton")->frame(), loginButton);
    EXPECT_FALSE(View::isHiddenView(button("useForHelpButton")));
    EXPECT_TRUE(button("pressHere")->isVisible());
}

// Someone who starts typing a name and then wants to register finds Register where it stood,
// drawn whole above the keyboard's bar, and a tap there opens the registration screen with the
// name typed so far; the form is back down on the way back. Every text of the raised form fits.
TEST_F(LoginScreenTest, RegisterStaysWithinReachWhileANameIsTyped)
{
    QRectF registAtRest;
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            showLogin();
            registAtRest = UserInput::frameInWindow(button("registBtn"));
            tap(login->userName());
            UserInput::typeText("newcomer");
            EXPECT_TRUE(login->userName()->isFirstResponder());
            EXPECT_TRUE(login->isFormRaised());
            Button* regist = button("registBtn");
            const QRectF registArea = UserInput::frameInWindow(regist);
            const QRectF keyboardBar = UserInput::frameInWindow(login->view()->findChild<QWidget*>("keyboardAccessoryBar"));
            EXPECT_EQ(registArea, registAtRest);
            EXPECT_FALSE(registArea.intersects(keyboardBar));
            EXPECT_TRUE(UserInput::isReachable(regist));
            EXPECT_GT(DrawnScreen::inkPixels(registArea), 20);  // the picture and its title
            return login->view();
        },
        [&] { takeDownStack(); }, "account_login_typing"));

    showLogin();
    tap(login->userName());
    UserInput::typeText("newcomer");
    ASSERT_TRUE(login->isFormRaised());
    UserInput::tap(registAtRest.center());
    auto* regist = qobject_cast<registViewController*>(navigation->topViewController());
    ASSERT_TRUE(regist);
    EXPECT_EQ(regist->userName()->text(), "newcomer");
    tap(regist->view()->findChild<Button*>("logonBtn"));
    ASSERT_TRUE(waitFor([&] { return navigation->topViewController() == login.data(); }));
    EXPECT_FALSE(login->isFormRaised());
    EXPECT_FALSE(login->userName()->isFirstResponder());
    EXPECT_TRUE(button("useForHelpButton")->isVisible());
    EXPECT_EQ(login->userName()->text(), "newcomer");
}

// A tap on the page around the form, where nothing else is, ends the editing and brings the
// form and its panel back down.
TEST_F(LoginScreenTest, ATapOnThePageAroundTheFormEndsTheEditing)
{
    showLogin();
    tap(login->userPwd());
    UserInput::typeText("secret12");
    ASSERT_TRUE(login->isFormRaised());
    ASSERT_TRUE(View::isHiddenView(button("useForHelpButton")));
    // Between the logo and the form's rows.
    UserInput::tap(UserInput::pointIn(login->view(), {160, 135}));
    EXPECT_FALSE(login->isFormRaised());
    EXPECT_FALSE(login->userPwd()->isFirstResponder());
    EXPECT_EQ(login->userPwd()->text(), "secret12");
    EXPECT_TRUE(button("useForHelpButton")->isVisible());
    EXPECT_TRUE(button("pressHere")->isVisible());
    EXPECT_TRUE(login->view()->findChild<QWidget*>("keyboardAccessoryBar")->isHidden());
}

// Without a credential store, asking to remember a password (its box, or the automatic login
// that ticks it) or logging in with it ticked says once that passwords, offline and automatic
// logins cannot be kept here; with a store, nothing is said.
TEST_F(LoginScreenTest, WithoutACredentialStoreTheFormSaysOnceThatPasswordsCannotBeKept)
{
    const QString notice = text(loginViewController::kPasswordsNotKeptKey);
    ASSERT_FALSE(notice.isEmpty());
    ASSERT_NE(notice, QString(loginViewController::kPasswordsNotKeptKey));
    // Runs what the screen handed to workers, and their answers on the main thread.
    const auto drainWorkers = [&] {
        GlobalQueue::shutdown();
        auto answered = std::make_shared<bool>(false);
        MainQueue::async([answered] { *answered = true; });
        ASSERT_TRUE(waitFor([&] { return *answered; }));
    };
    const auto noticesShown = [&] {
        int count = 0;
        for (const AlertView* alert : AlertView::visibleAlerts())
            count += alert->message() == notice;
        return count;
    };
    struct Case {
        bool storeAnswers;
        const char* firstAsk;  // the label tapped first
    };
    for (const Case& c : {Case{false, "remeberBtn"}, Case{false, "autoLoginBtn"}, Case{true, "remeberBtn"}}) {
        SCOPED_TRACE(std::string(c.storeAnswers ? "store" : "no store") + ", " + c.firstAsk);
        env.credentials->setAvailable(c.storeAnswers);
        showLogin();
        ASSERT_TRUE(UserInput::waitUntilReachable(login->view()->findChild<QWidget*>(c.firstAsk)));
        if (login->isRemember())  // the account the last case logged in with shows ticked
            tap(login->view()->findChild<QWidget*>("remeberBtn"));
        ASSERT_FALSE(login->isRemember());
        tap(login->view()->findChild<QWidget*>(c.firstAsk));
        ASSERT_TRUE(login->isRemember());
        if (!c.storeAnswers) {
            ASSERT_TRUE(waitFor([&] { return noticesShown() == 1; })) << alertMessage().toStdString();
            pressAlertButton(0);
        }
        // Asked again, and a login with the box ticked: nothing more is said.
        tap(login->view()->findChild<QWidget*>("remeberBtn"));
        tap(login->view()->findChild<QWidget*>("remeberBtn"));
        ASSERT_TRUE(login->isRemember());
        typeAndLogIn("daughter", QString::fromStdString(FamilyStandin::password("daughter")));
        ASSERT_TRUE(waitFor([&] { return onMainMenu(); }));
        drainWorkers();
        EXPECT_EQ(noticesShown(), 0);
        takeDownStack();
    }

    // An account remembered before the store went: its box is ticked, the login says it.
    env.credentials->setAvailable(true);
    UserTable::UpdateUserInfo("Carol", FamilyStandin::form("Carol"), "1", true, true, false);
    env.credentials->setAvailable(false);
    showLogin();
    ASSERT_EQ(login->userName()->text(), "Carol");
    ASSERT_TRUE(login->isRemember());
    typeInto(login->userPwd(), "carols-password");
    tap(button("loginButton"));
    EXPECT_TRUE(waitFor([&] { return noticesShown() == 1; }));
}

// The notice reads whole in every language.
TEST_F(LoginScreenTest, TheNoticeThatPasswordsCannotBeKeptFitsInEveryLanguage)
{
    env.credentials->setAvailable(false);
    EXPECT_TRUE(textFitsInAllLanguages(
        [&]() -> QWidget* {
            showLogin();
            tap(login->view()->findChild<QWidget*>("remeberBtn"));
            EXPECT_TRUE(waitFor([&] { return AlertView::visibleAlerts().size() == 1; }));
            return Window::mainWindow();
        },
        [&] { takeDownStack(); }, "account_login_passwords_not_kept"));
}

// A password of eight characters shows all its dots beside its caption in every language:
// the field does not scroll its first dots out of sight.
TEST_F(LoginScreenTest, AWholePasswordShowsBesideItsCaptionInEveryLanguage)
{
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        setLanguage(language);
        showLogin();
        TextField* field = login->userPwd();
        tap(field);
        UserInput::typeText("secret12");
        ASSERT_EQ(field->text().size(), 8);
        const double dots = QFontMetricsF(field->font()).horizontalAdvance(field->displayText());
        // The cursor stands after the last dot; the first dot starts inside the field.
        const QRectF cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
        EXPECT_GE(cursor.center().x() - dots, 0.0);
        const QRectF clear = field->clearButtonFrame();
        if (!clear.isEmpty()) {
            EXPECT_LE(cursor.center().x(), clear.left());
        }
        saveScreenshot(Window::mainWindow(), QString("login_password_%1").arg(QString::fromStdString(language)));
        tap(button("keyboardCancelButton"));
    }
    setLanguage("en");
}

TEST_F(LoginScreenTest, ServerLoginSearchesBesideItAndLandsOnTheMainMenu)
{
    handOver->units.resize(2);
    showLogin();
    typeAndLogIn("daughter", QString::fromStdString(FamilyStandin::password("daughter")));
    EXPECT_EQ(handOver->searches, 1);  // the home-network search starts with the request
    EXPECT_TRUE(overlayShown());
    ASSERT_TRUE(waitFor([&] { return onMainMenu(); }));
    const auto logins = env.requestsTo("userauth/login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].field("user"), "daughter");
    EXPECT_EQ(logins[0].field("pass"), FamilyStandin::form("daughter"));
    ASSERT_EQ(handOver->sessions().size(), 1u);
    EXPECT_EQ(handOver->sessions()[0], env.accounts.sessionOf("daughter").value_or("?"));
    EXPECT_EQ(handOver->switchedTo, std::vector<int>{0});
    EXPECT_EQ(handOver->mainMenus, std::vector<bool>{false});
    EXPECT_FALSE(AppState::shared().isVirtualAiron());
    EXPECT_FALSE(overlayShown());
    // The name joins the history for the next start.
    EXPECT_EQ(login->possibleAutoCompleteSuggestionsForString(""), QStringList{"daughter"});
}

// Opening the web library maps some twenty libraries: the form has a worker do it while the user
// types, so that the login tap's turn on the main thread finds it open.
TEST_F(LoginScreenTest, TheFormOpensTheWebLibraryOnAWorkerBeforeTheLoginTap)
{
    if (CurlLibrary::openingThread() != std::thread::id())
        GTEST_SKIP() << "an earlier test of this process opened the library; ctest runs each test alone";
    showLogin();
    ASSERT_TRUE(waitFor([] { return CurlLibrary::openingThread() != std::thread::id(); }));
    EXPECT_NE(CurlLibrary::openingThread(), std::this_thread::get_id());
    typeAndLogIn("daughter", QString::fromStdString(FamilyStandin::password("daughter")));
    ASSERT_TRUE(waitFor([&] { return onMainMenu(); }));
    EXPECT_EQ(env.requestsTo("userauth/login").size(), 1u);
}

TEST_F(LoginScreenTest, TheFormUnderTheNextScreenHoldsNoLargePicturesAndShowsThemWhenItComesBack)
{
    showLogin();
    settle();
    const std::vector<std::pair<const char*, const char*>> pictures = {
        {"loginBackground", "main_2_bg.png"}, {"loginLogo", "login_logo"}, {"tabBarImageView", "login_bottom_bg"}};
    for (const auto& [view, picture] : pictures) {
        auto* shownPicture = login->view()->findChild<ImageView*>(view);
        ASSERT_TRUE(shownPicture) << view;
        EXPECT_TRUE(shownPicture->holdsImage()) << view;
    }
    const QImage form = DrawnScreen::windowPicture();

    // The main menu goes over the form for the whole session.
    navigation->pushViewController(new ViewController, false);
    settle();
    for (const auto& [view, picture] : pictures) {
        EXPECT_FALSE(login->view()->findChild<ImageView*>(view)->holdsImage()) << view;
        QTRY_VERIFY2(!ImageLoader::isCached(picture), picture);
    }

    // A logout brings it back, drawn as before.
    navigation->popToRootViewController(false);
    settle();
    for (const auto& [view, picture] : pictures)
        EXPECT_TRUE(login->view()->findChild<ImageView*>(view)->holdsImage()) << view;
    EXPECT_EQ(DrawnScreen::windowPicture(), form);
}

TEST_F(LoginScreenTest, WithTheServiceStoppedTheSameAccountLogsInLocally)
{
    showLogin();
    typeAndLogIn("mother", QString::fromStdString(FamilyStandin::password("mother")));
    ASSERT_TRUE(waitFor([&] { return onMainMenu(); }));
    reappear();

    Settings::shared().set("cloud", "port", std::to_string(unusedLoopbackPort()));
    typeAndLogIn("mother", QString::fromStdString(FamilyStandin::password("mother")));
    ASSERT_TRUE(waitFor([&] { return handOver->mainMenus.size() == 2; }));
    EXPECT_EQ(handOver->sessions().back(), "");  // a local login has no session
    EXPECT_TRUE(onMainMenu());

    // A name this machine has never seen cannot log in offline.
    reappear();
    typeAndLogIn("stranger", "whatever1");
    ASSERT_TRUE(waitFor([] { return !AlertView::visibleAlerts().isEmpty(); }));
    EXPECT_EQ(alertMessage(), text("loginFailedCheckNetWORK"));
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(handOver->mainMenus.size(), 2u);
}

TEST_F(LoginScreenTest, WrongPasswordShowsTheServicesRefusalAndStoresTheRememberMark)
{
    UserTable::UpdateUserInfo("mother", FamilyStandin::form("mother"), "1", true, true, false);
    showLogin();
    ASSERT_TRUE(login->isRemember());
    tap(login->view()->findChild<QWidget*>("remeberBtn"));
    NetworkErrorRecorder errors;
    typeAndLogIn("mother", "not-the-password");
    ASSERT_TRUE(waitFor([&] { return !errors.posts().empty(); }));
    const auto payload = errors.onlyPayload();
    EXPECT_EQ(payload.at(WebServiceReply::kErrorTypeKey), WebServiceReply::kCodePasswordError);
    // The service's code, translated: the refusal reads in the interface's language.
    EXPECT_EQ(payload.at(LocalizedStrings::text(WebServiceReply::kLoginFailedTitleKey)), LocalizedStrings::text("PASSWORD_ERROR"));
    // The refusal has been handled to its end by now: nothing went on.
    EXPECT_TRUE(handOver->sessions().empty());
    EXPECT_TRUE(handOver->mainMenus.empty());
    EXPECT_EQ(UserTable::getUserInfobyName("mother").at(2), "0");
}

TEST_F(LoginScreenTest, EmptyFieldsAreRefusedWithoutARequest)
{
    showLogin();
    typeAndLogIn("mother", "");
    EXPECT_EQ(alertMessage(), text("nameAndPwdCannotNull"));
    pressAlertButton(0);
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(env.standin.requestCount(), 0u);
    EXPECT_EQ(handOver->searches, 0);
}

TEST_F(LoginScreenTest, UpwardSwipeGivesTheDemoUnitsWithOrWithoutTheService)
{
    for (bool serviceUp : {true, false}) {
        SCOPED_TRACE(serviceUp ? "service up" : "service down");
        if (!serviceUp)
            Settings::shared().set("cloud", "port", std::to_string(unusedLoopbackPort()));
        if (!login)
            showLogin();
        else
            reappear();
        EXPECT_FALSE(AppState::shared().isVirtualAiron());  // every appearance leaves demo mode
        swipeUp();
        EXPECT_TRUE(overlayShown());
        ASSERT_TRUE(waitFor([&] { return onMainMenu(); }));
        EXPECT_TRUE(AppState::shared().isVirtualAiron());
        EXPECT_TRUE(handOver->mainMenus.back());  // slides in from the top
        EXPECT_EQ(handOver->searches, 0);         // no home-network search for the demo
    }
    EXPECT_EQ(handOver->demoStarts, 2);
    const auto logins = env.requestsTo("userauth/login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].field("user"), "NorvoVirtual");
}

TEST_F(LoginScreenTest, CancelStopsTheServerLoginOrTheUnitSearch)
{
    showLogin();
    env.standin.scriptOnce("userauth/login", cloudstandin::StandinReply::silence());
    typeAndLogIn("mother", QString::fromStdString(FamilyStandin::password("mother")));
    ASSERT_TRUE(env.standin.waitForRequests(1, std::chrono::seconds(30)));
    ASSERT_EQ(login->loginStatusMachine(), 0);
    tapOverlayCancel();
    ASSERT_TRUE(waitFor([&] { return !overlayShown(); }));
    // The overlay stays in sight for a moment after it is hidden; then the form takes touches.
    ASSERT_TRUE(UserInput::waitUntilReachable(login->userName()));
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    EXPECT_TRUE(handOver->sessions().empty());

    // During the unit search: the start-up stops before "InitFinished"; the form comes back.
    handOver->holdInitData = true;
    typeAndLogIn("mother", QString::fromStdString(FamilyStandin::password("mother")));
    ASSERT_TRUE(waitFor([&] { return handOver->sessions().size() == 1; }));
    EXPECT_EQ(login->loginStatusMachine(), 1);
    tapOverlayCancel();
    ASSERT_TRUE(waitFor([&] { return handOver->initDataDone == 1 && !overlayShown(); }));
    ASSERT_TRUE(UserInput::waitUntilReachable(login->userName()));
    EXPECT_TRUE(handOver->mainMenus.empty());

    // A demo swipe after the cancelled search still reaches the main menu.
    handOver->holdInitData = false;
    swipeUp();
    ASSERT_TRUE(waitFor([&] { return onMainMenu(); }));
}

TEST_F(LoginScreenTest, AutoLoginStartsOnAppearanceForTheLastUserOnly)
{
    env.accounts.addAccount("bob", {FamilyStandin::form("bob"), "1", "", ""});
    // alice is marked for auto-login but bob is the last user: nothing starts.
    UserTable::UpdateUserInfo("alice", FamilyStandin::form("alice"), "1", true, false, true);
    UserTable::UpdateAutoLogin(true, "alice");
    UserTable::UpdateUserInfo("bob", FamilyStandin::form("bob"), "1", true, true, false);
    UserTable::UpdateAutoLogin(true, "alice");
    showLogin();
    EXPECT_EQ(login->userName()->text(), "bob");
    EXPECT_FALSE(login->bAutoLogin());
    EXPECT_FALSE(overlayShown());

    UserTable::UpdateUserInfo("bob", FamilyStandin::form("bob"), "1", true, true, true);
    reappear();
    EXPECT_TRUE(login->bAutoLogin());
    EXPECT_TRUE(login->isRemember());
    ASSERT_TRUE(waitFor([&] { return onMainMenu(); }));
    // One login only, bob's: none had gone out for alice.
    const auto logins = env.requestsTo("userauth/login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].field("user"), "bob");
    EXPECT_EQ(logins[0].field("pass"), FamilyStandin::form("bob"));
}

// A user who looks at the registration screen and comes back without registering finds the
// form as typed, whichever way back is taken; a later return (a logout) shows the last user.
TEST_F(LoginScreenTest, WhatWasTypedStaysWhenTheRegistrationScreenIsLeftWithoutARegistration)
{
    UserTable::UpdateUserInfo("Carol", FamilyStandin::form("Carol"), "1", true, true, false);
    showLogin();
    ASSERT_EQ(login->userName()->text(), "Carol");
    typeInto(login->userName(), "newcomer");
    typeInto(login->userPwd(), "typed123");
    tap(button("keyboardCancelButton"));
    for (const char* way : {"logonBtn", "backButton"}) {
        SCOPED_TRACE(way);
        tap(button("registBtn"));
        auto* regist = qobject_cast<registViewController*>(navigation->topViewController());
        ASSERT_TRUE(regist);
        auto* back = navigation->view()->findChild<Button*>(way);
        if (std::string(way) == "logonBtn")
            back = regist->view()->findChild<Button*>(way);
        ASSERT_TRUE(back && UserInput::waitUntilReachable(back));
        tap(back);
        ASSERT_TRUE(waitFor([&] { return navigation->topViewController() == login.data(); }));
        EXPECT_EQ(login->userName()->text(), "newcomer");
        EXPECT_EQ(login->userPwd()->text(), "typed123");
    }
    reappear();
    EXPECT_EQ(login->userName()->text(), "Carol");
    EXPECT_EQ(login->userPwd()->text(), QString::fromStdString(FamilyStandin::password("Carol")));
}

TEST_F(LoginScreenTest, RegisterAndHelpButtonsOpenTheirScreens)
{
    showLogin();
    typeInto(login->userName(), "newcomer");
    tap(button("keyboardCancelButton"));
    tap(button("registBtn"));
    auto* regist = qobject_cast<registViewController*>(navigation->topViewController());
    ASSERT_TRUE(regist);
    EXPECT_EQ(regist->userName()->text(), "newcomer");
    tap(regist->view()->findChild<Button*>("logonBtn"));  // back to the login screen
    ASSERT_EQ(navigation->topViewController(), login.data());
    // The bar's Back button leads there too.
    tap(button("registBtn"));
    regist = qobject_cast<registViewController*>(navigation->topViewController());
    ASSERT_TRUE(regist);
    auto* back = navigation->view()->findChild<Button*>("backButton");
    ASSERT_TRUE(back && UserInput::isReachable(back));
    EXPECT_EQ(back->currentTitle(), QString::fromStdString(LocalizedStrings::text("Back_Btn_Nav")));
    tap(back);
    ASSERT_TRUE(waitFor([&] { return navigation->topViewController() == login.data(); }));
    tap(button("useForHelpButton"));
    ASSERT_EQ(handOver->helpUrls.size(), 1u);
    EXPECT_EQ(handOver->helpUrls[0], Settings::shared().cloudBaseAddress() + "/public/air/help_en.pdf");
    EXPECT_EQ(navigation->topViewController()->objectName(), "helpPage");
}

}  // namespace
