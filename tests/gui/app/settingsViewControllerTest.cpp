#include "AppTestSupport.h"
#include "DrawnScreen.h"

#include "shell/VxSwitchOnOff.h"
#include "shell/XUIAlertView.h"
#include "shell/mainMenuViewController.h"
#include "shell/settingsViewController.h"

#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/TableView.h"
#include "kit/TableViewCell.h"
#include "kit/Window.h"

#include "storage/UserTable.h"
#include "util/LocalizedStrings.h"

namespace {

class SettingsTest : public AppTest {
protected:
    // The home's shape is set before the login, so it is in place by the time the menu is built.
    // The settings page is taken to be behind the last tab button. The layout test calls this once
    // per case and ends each round with closeApp().
    settingsViewController* openSettings(const char* language, MenuUnitAccess::Home home = {})
    {
        setLanguage(language);
        launch();
        units->shape = home;
        loginToStandin();
        menu = app->showMainMenu(false);
        settle();
        UserInput::tap(menu->tabButtons().back());
        return menu->settingsScreen();
    }
    QStringList titles(const char* language, std::initializer_list<const char*> keys)
    {
        QStringList out;
        for (const char* key : keys)
            out << QString::fromStdString(LocalizedStrings::textForLanguage(key, language));
        return out;
    }
    // A user's tap on a row, after scrolling it into reach with a finger when it lies below.
    void tapRow(int section, int row)
    {
        TableView* table = menu->settingsScreen()->tableView();
        TableViewCell* cell = table->cellForRowAtIndexPath(IndexPath{section, row});
        // A failed ASSERT leaves only this helper; the calling test carries on with its next
        // statement.
        ASSERT_NE(cell, nullptr);
        const QPointF from = UserInput::pointIn(table, {160, 300});
        // Each drag moves the finger up by 150 points to bring lower rows into view, so ten drags
        // cover at most 1500. A row already in reach is not dragged, and the limit stops the loop
        // for a row that never appears.
        for (int drags = 0; drags < 10 && !UserInput::isReachable(cell); ++drags)
            UserInput::drag(from, from - QPointF(0, 150));
        ASSERT_TRUE(UserInput::isReachable(cell)) << "row " << section << "/" << row << " never comes into reach";
        UserInput::tap(cell);
    }
    // Looks at whichever controller is visible at the moment of the call. The result is null when
    // the bar has no right view or when that view is not a Button.
    Button* logoutButton() const
    {
        return qobject_cast<Button*>(
            app->navigationController()->visibleViewController()->navigationItem()->rightBarButtonView());
    }

    // A QPointer turns null when the menu is destroyed, so it does not dangle across closeApp()
    // and the next launch.
    QPointer<mainMenuViewController> menu;
};

}  // namespace

TEST_F(SettingsTest, LayoutsFollowLanguageAndAirConditioners)
{
    struct Case {
        const char* language;
        MenuUnitAccess::Home home;
        settingsViewController::Layout layout;
        // Localization keys, one inner list per table section, in the order shown.
        std::vector<std::vector<const char*>> sections;
    };
    const std::vector<const char*> last{"aboutUs", "UseIndustrion", "instructions", "Version"};
    const Case cases[] = {
        {"zh-Hans", {1, 1, 0, 0, true}, settingsViewController::Layout::A,
         {{"userManage"}, {"acManage"}, {"Air report"}, {"signalControl", "groupControl"},
          {"receiveWarning", "messageCenter"}, last}},
        {"zh-Hans", {1, 0, 2, 1, true}, settingsViewController::Layout::B,
         {{"userManage"}, {"acManage"}, {"signalControl", "groupControl"}, {"receiveWarning", "messageCenter"}, last}},
        {"fr", {1, 1, 0, 0, true}, settingsViewController::Layout::C,
         {{"userManage"}, {"acManage"}, {"signalControl", "groupControl"}, {"receiveWarning"}, last}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        settingsViewController* settings = openSettings(c.language, c.home);
        EXPECT_EQ(settings->layout(), c.layout);
        // Stops on a wrong count, because the loop below indexes settingText() by the expected
        // sections and could run past its end.
        ASSERT_EQ(settings->settingText().size(), c.sections.size());
        for (size_t s = 0; s < c.sections.size(); ++s) {
            // The expected texts are looked up for the case's language by name, so they do not
            // depend on the language the app has in force.
            QStringList expected;
            for (const char* key : c.sections[s])
                expected << QString::fromStdString(LocalizedStrings::textForLanguage(key, c.language));
            EXPECT_EQ(settings->settingText()[s], expected);
        }
        EXPECT_EQ(settings->tableView()->numberOfSections(), int(c.sections.size()));
        auto* logout = app->navigationController()->visibleViewController()->navigationItem()->rightBarButtonView();
        ASSERT_NE(logout, nullptr);
        EXPECT_EQ(logout->objectName(), "settingsLogoutButton");
        auto* name = app->window()->findChild<Label*>("settingsUserNameLabel");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QString(kAccount));
        auto* version = app->window()->findChild<Label*>("settingsVersionLabel");
        ASSERT_NE(version, nullptr);
        EXPECT_TRUE(version->text().startsWith("V"));
        // The three cases have three different layouts, so no screenshot overwrites another.
        saveScreenshot(app->window(), QString("settings_layout_%1").arg(int(c.layout)));
        closeApp();
    }
}

TEST_F(SettingsTest, ThePageIsDarkFromEdgeToEdge)
{
    // Beside the list (which keeps 10 points from each side) the page is as dark as in it, so
    // no white gutters frame the rows.
    settingsViewController* settings = openSettings("en");
    ASSERT_TRUE(settings);
    settle();
    const QRectF page = UserInput::frameInWindow(settings->view());
    const QRectF list = UserInput::frameInWindow(settings->tableView());
    const QColor rowText(200, 200, 200);
    // Three heights, the outer two kept 20 points inside the list's ends. The x positions lie 3
    // points from the page edges, within the 10-point margins, so the samples miss the rows.
    for (const double y : {list.top() + 20, list.center().y(), list.bottom() - 20}) {
        for (const QPointF& point : {QPointF(page.left() + 3, y), QPointF(page.right() - 3, y)}) {
            const QColor seen = DrawnScreen::colourAt(point);
            // 4.5 is the WCAG minimum for normal text. By that formula a white margin would give
            // only about 1.7 against this grey, so it would fail clearly.
            EXPECT_GE(DrawnScreen::contrastRatio(rowText, seen), 4.5) << point.x() << "," << point.y() << " "
                                                                     << seen.name().toStdString();
        }
    }
    saveScreenshot(app->window(), "settings_dark_page");
}

TEST_F(SettingsTest, ControlModeMovesTheTickAndIsKeptForTheAccount)
{
    settingsViewController* settings = openSettings("en");
    // Row 0 here is signalControl and row 1 groupControl, so tapping row 1 has to clear
    // controlSingel() and tapping row 0 has to set it again.
    const int section = 2;  // layout C
    tapRow(section, 1);
    EXPECT_FALSE(User::getLoginUser()->controlSingel());
    // Fetched after the tap, so the check reads the row as the table holds it now.
    TableViewCell* group = settings->tableView()->cellForRowAtIndexPath(IndexPath{section, 1});
    ASSERT_NE(group->accessoryView(), nullptr);
    EXPECT_EQ(group->accessoryView()->objectName(), "settingsControlTick");
    EXPECT_EQ(settings->tableView()->cellForRowAtIndexPath(IndexPath{section, 0})->accessoryView(), nullptr);
    // The table is read by account name, separately from the User object, so both the live value
    // and the kept one are checked.
    EXPECT_FALSE(UserTable::getControlSts(kAccount));
    tapRow(section, 0);
    EXPECT_TRUE(User::getLoginUser()->controlSingel());
    EXPECT_TRUE(UserTable::getControlSts(kAccount));
}

TEST_F(SettingsTest, ReceiveSwitchTogglesTheStoredFlag)
{
    settingsViewController* settings = openSettings("en");
    // Everything below is relative to this starting value, so the test works whether the flag
    // began on or off.
    const bool before = User::getLoginUser()->recvMsg();
    ASSERT_NE(settings->msgSwitch(), nullptr);
    EXPECT_EQ(settings->msgSwitch()->isOn(), before);
    ASSERT_TRUE(UserInput::isReachable(settings->msgSwitch()));
    UserInput::tap(settings->msgSwitch());
    // The flag may change some time after the tap, so it is polled; the stored value and the
    // switch are read once it has changed.
    QTRY_COMPARE_WITH_TIMEOUT(User::getLoginUser()->recvMsg(), !before, kWaitMs);
    EXPECT_EQ(UserTable::getRecvMsgSts(kAccount), !before);
    EXPECT_EQ(settings->msgSwitch()->isOn(), !before);
}

TEST_F(SettingsTest, RefusalsForDemoAndWithoutSession)
{
    settingsViewController* settings = openSettings("en");
    // Local login: no session.
    User::getLoginUser()->setSession("");
    // The acManage row. Each alert is pressed away before the next tap, so that onlyAlert() has
    // just the new one to find.
    tapRow(1, 0);
    ASSERT_NE(onlyAlert(), nullptr);
    EXPECT_EQ(onlyAlert()->message(), QString::fromStdString(LocalizedStrings::text("FunctionMustWithNetWorkMessage")));
    press(onlyAlert(), 0);
    tapRow(4, 0);  // About
    ASSERT_NE(onlyAlert(), nullptr);
    EXPECT_EQ(onlyAlert()->message(), QString::fromStdString(LocalizedStrings::text("noNetWorkNoUse")));
    press(onlyAlert(), 0);
    // The session is still unset here, so this also shows which refusal wins on the userManage
    // row: with this name the demo text appears, not the network one.
    User::getLoginUser()->setName("norvovirtual");
    tapRow(0, 0);
    ASSERT_NE(onlyAlert(), nullptr);
    EXPECT_EQ(onlyAlert()->message(), QString::fromStdString(LocalizedStrings::text("VirtualAirconNotSupportMessage")));
    press(onlyAlert(), 0);
    // Taken before the tap on the version row. An unchanged depth together with no alert shows
    // that the tap neither opened a page nor was refused.
    const size_t depth = app->navigationController()->viewControllers().size();
    EXPECT_EQ(menu->settingsScreen()->tableView()->numberOfRowsInSection(3), 1);  // layout C: receiving only
    tapRow(4, 3);  // the version row does nothing
    EXPECT_EQ(app->navigationController()->viewControllers().size(), depth);
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    (void)settings;
}

TEST_F(SettingsTest, AboutAndHelpAddressesByLanguage)
{
    struct Case {
        const char* language;
        const char* about;
        const char* help;
    };
    // German shares the English about page, while the help document only switches between Chinese
    // and English.
    const Case cases[] = {
        {"zh-Hans", "/public/about_cn.htm", "/public/air/help_cn.pdf"},
        {"en", "/public/about_en.htm", "/public/air/help_en.pdf"},
        {"it", "/public/about_italy.htm", "/public/air/help_en.pdf"},
        {"ru", "/public/about_ru.htm", "/public/air/help_en.pdf"},
        {"es-MX", "/public/about_sp.htm", "/public/air/help_en.pdf"},
        {"fr", "/public/about_fr.htm", "/public/air/help_en.pdf"},
        {"de", "/public/about_en.htm", "/public/air/help_en.pdf"},
    };
    for (const Case& c : cases) {
        // Both path functions are static and follow the current language, so no app is launched.
        setLanguage(c.language);
        EXPECT_EQ(settingsViewController::aboutPagePath(), c.about) << c.language;
        EXPECT_EQ(settingsViewController::helpDocumentPath(), c.help) << c.language;
    }
}

TEST_F(SettingsTest, GuideFromSettingsGoesBackWithoutTouchingTheFlag)
{
    openSettings("en");
    tapRow(4, 1);
    NavigationController* root = app->navigationController();
    EXPECT_TRUE(root->isNavigationBarHidden());
    ASSERT_EQ(root->topViewController()->objectName(), "settingsGuide");
    saveScreenshot(app->window(), "settings_guide");
    auto* guide = qobject_cast<fristUseViewController*>(root->topViewController());
    ASSERT_TRUE(guide);
    // One swipe fewer than there are pages reaches the last one: four pages take three swipes,
    // each 200 points to the left.
    for (int page = 1; page < guide->pages().size(); ++page)
        UserInput::drag({260, 200}, {60, 210});
    UserInput::tap(guide->startBtn());
    // The very same menu object has to be on top again, so the guide was removed and the menu not
    // rebuilt.
    EXPECT_EQ(root->topViewController(), menu.data());
    EXPECT_FALSE(root->isNavigationBarHidden());
}

TEST_F(SettingsTest, LogoutAfterConfirmationReturnsToLoginWithTheName)
{
    openSettings("en");
    Button* logout = logoutButton();
    ASSERT_NE(logout, nullptr);
    UserInput::tap(logout);
    ASSERT_NE(onlyAlert(), nullptr);
    press(onlyAlert(), 0);  // cancel changes nothing
    // The cancelled alert has to be gone before the second tap, or the next onlyAlert() could meet
    // it as well.
    QTRY_VERIFY_WITH_TIMEOUT(AlertView::visibleAlerts().isEmpty(), kWaitMs);
    EXPECT_NE(User::getLoginUser(), nullptr);
    UserInput::tap(logout);
    press(onlyAlert(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(User::getLoginUser() == nullptr, kWaitMs);
    // A total of one means that the confirmed logout cleared the units and the cancelled one did
    // not.
    EXPECT_EQ(units->cleared.load(), 1);
    EXPECT_EQ(login->name, QString(kAccount));
    // The return to the login page may still be under way once the user is gone, so the stack is
    // polled.
    QTRY_COMPARE(app->navigationController()->viewControllers().size(), size_t(1));
    const auto row = UserTable::initWithUsrName(kAccount);
    ASSERT_TRUE(row.has_value());
    // Logging out ends automatic login but keeps the account saved.
    EXPECT_FALSE(row->isAutoLogon());
    EXPECT_TRUE(row->isSaveLogon());
    QTRY_VERIFY(standin.requests().back().operation == "userauth/logout");
}

TEST_F(SettingsTest, LogoutInDemoModeLeavesTheLoginNameAlone)
{
    openSettings("en");
    // Switched on after an ordinary login, so only the logout runs in demo mode.
    AppState::shared().setVirtualAiron(true);
    // A marker: a logout that wrote the account name, as the ordinary one does, would replace it.
    login->name = "untouched";
    UserInput::tap(logoutButton());
    press(onlyAlert(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(User::getLoginUser() == nullptr, kWaitMs);
    EXPECT_EQ(login->name, "untouched");
    EXPECT_TRUE(AppState::shared().isVirtualAiron());
}
