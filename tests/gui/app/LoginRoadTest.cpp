#include "AppTestSupport.h"

#include "shell/AppLoginRoadHandOver.h"
#include "shell/WaitOverlay.h"
#include "shell/mainMenuViewController.h"

#include "account/loginViewController.h"

#include "kit/Button.h"
#include "kit/NavigationController.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "network/WebServiceReply.h"

namespace {

// The app as it starts for a user: the real login screen and the app's hand-over.
class LoginRoadTest : public AppTest {
protected:
    void launchWithLoginScreen(bool firstUse)
    {
        GuideMngTable::setUsed(GuideMngTable::kLauncher, !firstUse);
        AppDelegate::Parts parts = realLoginScreenParts();
        // The app owns the access object; units only observes it, and is set when the app calls
        // this factory.
        parts.makeUnitAccess = [this](AirconMng* manager) {
            auto access = std::make_unique<RecordingUnitAccess>();
            units = access.get();
            (void)manager;
            return access;
        };
        app = new AppDelegate(parts);
        LoginRoadHandOver::install(std::make_shared<AppLoginRoadHandOver>(app));
        ASSERT_TRUE(app->didFinishLaunchingWithOptions());
        settle();
    }
    void TearDown() override
    {
        // The installed hand-over holds a pointer to the app, so it is taken out before the base
        // class tears down.
        LoginRoadHandOver::install(nullptr);
        AppTest::TearDown();
    }
    loginViewController* loginScreen() const
    {
        // Reads the bottom of the stack, so it still finds the login screen while the menu lies on
        // top; null if another controller is there.
        return qobject_cast<loginViewController*>(app->navigationController()->viewControllers().front());
    }
    mainMenuViewController* logIn()
    {
        loginViewController* screen = loginScreen();
        for (auto [field, text] : {std::pair{screen->userName(), kAccount}, std::pair{screen->userPwd(), kPassword}}) {
            UserInput::tap(field);
            // Selects what the field already holds, so that the typed text replaces it instead of
            // being added to it.
            UserInput::keyClick(Qt::Key_A, Qt::ControlModifier);
            UserInput::typeText(text);
        }
        auto* button = app->window()->findChild<Button*>("loginButton");
        EXPECT_NE(button, nullptr);
        if (!button)
            return nullptr;
        UserInput::tap(button);
        // A timeout records a failure but does not stop here; the cast below then gives null,
        // which callers must check.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return qobject_cast<mainMenuViewController*>(app->navigationController()->topViewController()); },
            kWaitMs));
        settle();
        return qobject_cast<mainMenuViewController*>(app->navigationController()->topViewController());
    }
};

}  // namespace

TEST_F(LoginRoadTest, GuideThenLoginThenFiveTabsInChinese)
{
    setLanguage("zh-Hans");
    launchWithLoginScreen(true);
    ASSERT_NE(app->fristUse(), nullptr);
    UserInput::tap(app->fristUse()->jumpGuideBtn());
    ASSERT_NE(loginScreen(), nullptr);
    saveScreenshot(app->window(), "app_login_screen");
    mainMenuViewController* menu = logIn();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->tabButtons().size(), 5u);
    EXPECT_EQ(units->initialised.load(), 1);
    EXPECT_EQ(standin.requests().front().operation, "userauth/login");
    saveScreenshot(app->window(), "app_after_login_zh");
}

TEST_F(LoginRoadTest, LoginShowsFourTabsInEnglishAndAnExpiredSessionKeepsTheName)
{
    launchWithLoginScreen(false);
    mainMenuViewController* menu = logIn();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->tabButtons().size(), 4u);
    saveScreenshot(app->window(), "app_after_login_en");

    // Posts the expired-session notification directly, so no request has to fail first.
    NotificationCenter::defaultCenter().post(WebServiceReply::kNotificationName, nullptr, {{WebServiceReply::kErrorTypeKey, std::string(WebServiceReply::kCodeSessionVoid)}});
    QTRY_VERIFY(onlyAlert() != nullptr);
    EXPECT_EQ(onlyAlert()->tag(), 13213);
    press(onlyAlert(), 0);
    // One controller left means the menu has been popped and only the login screen remains.
    QTRY_COMPARE(app->navigationController()->viewControllers().size(), size_t(1));
    EXPECT_EQ(loginScreen()->userName()->text(), QString(kAccount));
    EXPECT_EQ(User::getLoginUser(), nullptr);
}
