#include "AppTestSupport.h"

#include "shell/AnnouncementText.h"
#include "shell/InfoAlertView.h"
#include "shell/NetworkWatch.h"
#include "shell/WaitOverlay.h"
#include "shell/XUIAlertView.h"
#include "shell/mainMenuViewController.h"

#include "kit/Button.h"
#include "kit/NavigationController.h"
#include "kit/Window.h"

#include "network/Message.h"
#include "util/LocalizedStrings.h"
#include "basic/AirconMng.h"

namespace {

class MainMenuTest : public AppTest {
protected:
    mainMenuViewController* openMenu(const char* language)
    {
        setLanguage(language);
        launch();
        loginToStandin();
        menu = app->showMainMenu(false);
        settle();
        return menu;
    }
    // A user's tap on a button of the menu's tab bar.
    void tap(int tab) { UserInput::tap(menu->tabButtons().at(size_t(tab))); }
    // A finger stroke down the middle of the screen.
    static void swipeDown() { UserInput::drag({160, 150}, {160, 420}); }

    // Turns null when the menu is destroyed, so a test that closes and reopens the app is not left
    // with a dangling pointer.
    QPointer<mainMenuViewController> menu;
};

}  // namespace

TEST_F(MainMenuTest, ChineseInterfaceHasFiveTabsOthersFour)
{
    struct Case {
        const char* language;
        size_t tabs;
        double width;
        const char* lastTitle;
    };
    // The tabs share the 320 points of the bar evenly: 320 / 5 = 64 in Chinese, 320 / 4 = 80 in
    // the other languages.
    for (const Case c : {Case{"zh-Hans", 5, 64, "设置"}, Case{"en", 4, 80, "Settings"}, Case{"ru", 4, 80, "Настройки"}}) {
        SCOPED_TRACE(c.language);
        openMenu(c.language);
        EXPECT_EQ(menu->isChineseVersion(), c.tabs == 5);
        ASSERT_EQ(menu->tabButtons().size(), c.tabs);
        EXPECT_EQ(menu->viewControllers().size(), c.tabs);
        EXPECT_EQ(menu->tabButtons()[1]->frame().width(), c.width);
        EXPECT_EQ(menu->tabButtons().back()->currentTitle(), QString::fromUtf8(c.lastTitle));
        EXPECT_TRUE(menu->tabButtons()[0]->isSelected());
        // The whole bar is on screen, its bottom edge on the window's bottom edge.
        EXPECT_EQ(menu->tabBarView()->frame().size(), QSizeF(320, 52));
        // The bar is 52 points high, so the point at its lower edge has to land on the window's
        // height.
        const QPoint bottom = menu->tabBarView()->mapTo(app->window(), QPoint(0, 52));
        EXPECT_EQ(bottom.y(), app->window()->height());
        // Settings is the last tab whatever the language: index 4 in Chinese, 3 elsewhere. Tests
        // that tap it by number depend on this.
        EXPECT_EQ(menu->viewControllers().back(), menu->settingsScreen());
        saveScreenshot(app->window(), QString("menu_%1").arg(c.language));
        closeApp();
    }
}

// Each row taps one tab in a given home and names the tab selected afterwards. A refusal leaves
// tab 0 selected, in some cases with an alert and in others silently, as for a home without a
// group or with its units offline.
TEST_F(MainMenuTest, TabRulesRefuseAsTheHomeAndUserRequire)
{
    struct Case {
        const char* name;
        const char* language;
        MenuUnitAccess::Home home;
        bool loggedIn;
        int tab;
        int selectedAfter;
        const char* alert;  // nullptr: no alert
    };
    // The fields are, in order, the groups, air conditioners, purifiers, desktops and whether the
    // units are online.
    const MenuUnitAccess::Home none{};
    const MenuUnitAccess::Home desktops{1, 0, 0, 2, true};
    const MenuUnitAccess::Home purifiers{1, 0, 2, 0, true};
    const MenuUnitAccess::Home aircons{1, 2, 0, 0, true};
    const MenuUnitAccess::Home offline{1, 2, 0, 0, false};
    const Case cases[] = {
        {"no group, timers", "zh-Hans", none, true, 1, 0, nullptr},
        {"desktops only, timers", "zh-Hans", desktops, true, 1, 0, "该设备不支持此功能。"},
        {"desktops only, energy", "zh-Hans", desktops, true, 2, 0, "该设备不支持此功能。"},
        {"purifiers, timers open", "zh-Hans", purifiers, true, 1, 1, nullptr},
        {"purifiers, energy", "zh-Hans", purifiers, true, 2, 0, "该设备不支持此功能。"},
        {"aircons, energy", "zh-Hans", aircons, true, 2, 2, nullptr},
        {"offline unit, timers", "en", offline, true, 1, 0, nullptr},
        {"no user, timers", "en", aircons, false, 1, 0, "VirtualAirconNotSupportMessage"},
        {"no group, messages", "en", none, true, 2, 0, nullptr},
        {"settings, en", "en", none, true, 3, 3, nullptr},
        {"settings, zh", "zh-Hans", none, true, 4, 4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openMenu(c.language);
        // Set after the menu is open, so the row only passes if the menu looks at the home when
        // the tab is tapped.
        units->shape = c.home;
        if (!c.loggedIn)
            resetUsers();
        tap(c.tab);
        EXPECT_EQ(menu->selectedIndex(), c.selectedAfter);
        EXPECT_TRUE(menu->tabButtons()[size_t(c.selectedAfter)]->isSelected());
        AlertView* alert = onlyAlert();
        if (c.alert) {
            ASSERT_NE(alert, nullptr);
            // The table mixes two kinds of text: an entry beginning with "Virtual" is a key to
            // look up in the current language, the others are the message itself.
            const QString expected = QString::fromUtf8(c.alert).startsWith("Virtual")
                                         ? QString::fromStdString(LocalizedStrings::text(c.alert))
                                         : QString::fromUtf8(c.alert);
            EXPECT_EQ(alert->message(), expected);
            press(alert, 0);
            EXPECT_EQ(XUIAlertView::getAlertOnshow(), nullptr);
        } else {
            EXPECT_EQ(alert, nullptr);
        }
        closeApp();
    }
}

// Feedback sits among the tabs but acts as a button. The stack grows from login and menu to three
// screens, while the selection stays on tab 0.
TEST_F(MainMenuTest, ChineseFeedbackButtonPushesWithoutChangingTheTab)
{
    openMenu("zh-Hans");
    tap(3);
    EXPECT_EQ(menu->selectedIndex(), 0);
    EXPECT_EQ(app->navigationController()->viewControllers().size(), 3u);
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

// Starts from the settings tab, so that the return to tab 0 shows. The order matters: the run
// state is set first, because the cloud's return is answered according to the state found at that
// moment.
TEST_F(MainMenuTest, CloudBackInRunStateFiveLogsInAgainAndReturnsToTheControlTab)
{
    openMenu("en");
    tap(3);  // settings
    ASSERT_EQ(menu->selectedIndex(), 3);
    // The number of requests so far is also the index of the next one, which is how the new login
    // is found further down.
    const size_t loginsBefore = standin.requestCount();
    AppState::shared().setMRunsts(AppState::StartedFromLocal);

    source->cloudBecomes(true);
    EXPECT_EQ(AppState::shared().mRunsts(), AppState::Resynchronising);
    ASSERT_NE(menu->waitView(), nullptr);
    EXPECT_FALSE(app->isHiddenIndicator(menu->waitView()));
    EXPECT_EQ(menu->waitView()->parentWidget(), app->window());
    saveScreenshot(app->window(), "menu_resynchronising");

    // The login runs over the network while the test goes on, hence the long wait. Once the units
    // are initialised, the tab change and the end of the overlay may still be a little behind and
    // are waited for as well.
    QTRY_COMPARE_WITH_TIMEOUT(units->initialised.load(), 1, 15000);
    EXPECT_GE(units->cleared.load(), 1);
    QTRY_COMPARE(menu->selectedIndex(), 0);
    QTRY_VERIFY(menu->waitView() == nullptr);
    EXPECT_EQ(AppState::shared().mRunsts(), AppState::Started);
    ASSERT_GT(standin.requestCount(), loginsBefore);
    EXPECT_EQ(standin.requests()[loginsBefore].operation, "userauth/login");
    EXPECT_EQ(standin.requests()[loginsBefore].field("user"), kAccount);
    EXPECT_NE(User::getLoginUser(), nullptr);
}

TEST_F(MainMenuTest, ResynchronisationWithoutConnectionShowsNoNetworkAndTurnsStateToTwo)
{
    openMenu("en");
    const auto before = User::getLoginUser();
    standin.stop();  // the cloud is gone again
    AppState::shared().setMRunsts(AppState::StartedFromLocal);
    source->cloudBecomes(true);
    QTRY_VERIFY_WITH_TIMEOUT(onlyAlert() != nullptr, 15000);
    EXPECT_EQ(onlyAlert()->title(), QString::fromStdString(LocalizedStrings::text("NONetWorkTitle")));
    EXPECT_EQ(AppState::shared().mRunsts(), AppState::LocalList);
    QTRY_VERIFY(menu->waitView() == nullptr);
    EXPECT_EQ(units->initialised.load(), 0);
    EXPECT_EQ(User::getLoginUser(), before);  // the user from before the attempt is back
}

TEST_F(MainMenuTest, RefusedReloginOnlyRemovesTheOverlay)
{
    openMenu("en");
    accounts.addAccount(kAccount, {Base64::base64Encode("changed-elsewhere"), "1", "", ""});
    AppState::shared().setMRunsts(AppState::StartedFromLocal);
    source->cloudBecomes(true);
    QTRY_VERIFY_WITH_TIMEOUT(menu->waitView() == nullptr, 15000);
    EXPECT_EQ(units->initialised.load(), 0);
    EXPECT_EQ(AppState::shared().mRunsts(), AppState::LocalList);
}

TEST_F(MainMenuTest, PushedMessageAlerts)
{
    openMenu("en");
    units->knownMacs = {"a0b1c2d3e401"};
    // Posts a message and then empties the main queue, so an alert it causes is already on screen
    // when the call returns.
    auto push = [](const char* id, const char* mac, const char* viewtype) {
        NotificationCenter::defaultCenter().post(Message::kPushMessageNotification, nullptr,
                                                 {{Message::kMessageIdKey, std::string(id)}, {Message::kMacKey, std::string(mac)},
                                                  {Message::kTitleKey, std::string("Air")}, {Message::kContentKey, std::string("Open it?")},
                                                  {Message::kViewtypeKey, std::string(viewtype)}});
        drainMainQueue();
    };
    // This kind of message concerns a unit; without a MAC it shows nothing.
    push("M0001", "", "0");
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());

    push("M0001", "a0b1c2d3e401", "0");
    ASSERT_NE(onlyAlert(), nullptr);
    saveScreenshot(app->window(), "menu_push_air_quality");
    press(onlyAlert(), 1);  // yes
    ASSERT_EQ(units->commands, std::vector<std::string>{"on a0b1c2d3e401"});

    push("M0003", "a0b1c2d3e401", "0");
    press(onlyAlert(), 0);  // no: nothing is sent
    // An unknown MAC still brings up the question, but yes finds no unit. The count below stays at
    // 1, the command from the first alert.
    push("M0003", "ffffffffffff", "0");
    press(onlyAlert(), 1);  // no unit with that MAC
    EXPECT_EQ(units->commands.size(), 1u);

    // This kind needs no MAC. Its id is registered while its alert is up, which drops the second
    // post; closing the alert frees the id, so the third post shows again.
    push("M0100", "", "0");
    push("M0100", "", "0");  // the same id while its alert is on screen
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1);
    EXPECT_TRUE(InfoAlertView::isRegistered("M0100"));
    press(onlyAlert(), 0);
    EXPECT_FALSE(InfoAlertView::isRegistered("M0100"));
    push("M0100", "", "0");
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1);
    press(onlyAlert(), 0);

    // The depth before the report opens. The first alert adds one screen, and the second must not
    // add another.
    const size_t depth = app->navigationController()->viewControllers().size();
    push("M0200", "", "1");
    ASSERT_NE(onlyAlert(), nullptr);
    EXPECT_EQ(onlyAlert()->tag(), mainMenuViewController::kAirReportAlertTag);
    press(onlyAlert(), 0);
    EXPECT_EQ(app->navigationController()->viewControllers().size(), depth + 1);
    push("M0201", "", "1");
    press(onlyAlert(), 0);  // the air report is on top already
    EXPECT_EQ(app->navigationController()->viewControllers().size(), depth + 1);
}

// An announcement too long to lay out on the main thread is cut, and a line in the user's
// language says so; its words keep to the box (a word longer than the box is broken), in
// every language.
TEST_F(MainMenuTest, ACutAnnouncementSaysSoAndFitsItsBoxInEveryLanguage)
{
    // Eighty letters without a space make a word wider than the box. The loop then adds sentences
    // until the text is at least three times the limit, so it has to be cut.
    std::string content = "Read " + std::string(80, 'W') + " first. ";
    while (content.size() < 3 * AnnouncementText::kMaxTextBytes)
        content += "The service will be down for maintenance tonight. ";
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        openMenu(language.c_str());
        NotificationCenter::defaultCenter().post(Message::kPushMessageNotification, nullptr,
                                                 {{Message::kMessageIdKey, std::string("N500")},
                                                  {Message::kTitleKey, std::string("Service notice")},
                                                  {Message::kContentKey, content}});
        drainMainQueue();
        AlertView* alert = onlyAlert();
        ASSERT_NE(alert, nullptr);
        const QString shortened = QString::fromStdString(LocalizedStrings::text(AnnouncementText::kShortenedKey));
        ASSERT_FALSE(shortened.isEmpty());
        // A text equal to its key would mean that this language has no translation for the line.
        EXPECT_NE(shortened, QString(AnnouncementText::kShortenedKey));
        EXPECT_TRUE(alert->message().endsWith(QChar(u'\n') + shortened));
        // Measured in UTF-8 bytes, like the limit. The 200 on top leave room for the added line,
        // which comes after the cut text.
        EXPECT_LE(alert->message().toUtf8().size(), qsizetype(AnnouncementText::kMaxTextBytes) + 200);
        EXPECT_TRUE(textFits(alert->presentation()));
        press(alert, 0);
        settle();
    }
}

// Leaves the control tab and covers the menu with the feedback screen first, so the notification
// has two things to undo: the pushed screen and the selected tab.
TEST_F(MainMenuTest, InitFinishedReturnsToTheControlTabAndFocusesGroupZero)
{
    openMenu("zh-Hans");
    units->shape = {2, 1, 0, 0, true};
    tap(2);
    ASSERT_EQ(menu->selectedIndex(), 2);
    tap(3);  // feedback pushed above the menu
    ASSERT_EQ(app->navigationController()->viewControllers().size(), 3u);
    NotificationCenter::defaultCenter().post(AirconMng::kInitFinished, nullptr);
    settle();
    EXPECT_EQ(menu->selectedIndex(), 0);
    EXPECT_EQ(app->navigationController()->topViewController(), menu.data());
    // The whole list is compared: group 0 is focused exactly once, though the home has two groups.
    EXPECT_EQ(units->switchedTo, std::vector<int>{0});
    EXPECT_FALSE(GuideMngTable::isFirstUse(GuideMngTable::kController));
}

// The same stroke is made twice. On the settings tab it must change nothing; on the control tab it
// ends demo mode, logs out, clears the units and leaves only the login screen on the stack.
TEST_F(MainMenuTest, DownwardSwipeEndsDemoModeOnlyOnTheControlTab)
{
    openMenu("en");
    AppState::shared().setVirtualAiron(true);
    tap(3);
    swipeDown();
    EXPECT_TRUE(AppState::shared().isVirtualAiron());
    EXPECT_EQ(menu->selectedIndex(), 3);
    tap(0);
    swipeDown();
    EXPECT_FALSE(AppState::shared().isVirtualAiron());
    EXPECT_EQ(User::getLoginUser(), nullptr);
    EXPECT_EQ(units->cleared.load(), 1);
    EXPECT_EQ(app->navigationController()->viewControllers().size(), 1u);
}
