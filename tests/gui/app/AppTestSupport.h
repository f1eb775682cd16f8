#pragma once

// Shared set-up of the application tests: the app delegate launched headless against the
// cloud stand-in, with scripted network monitors, a view of the unit manager whose home a
// test sets, and a small login screen that keeps the name the shell puts into it.
#include "GuiTestSupport.h"
#include "TestEnvironment.h"
#include "UserInput.h"

#include "AccountOperations.h"
#include "CloudStandin.h"

#include "AppDelegate.h"
#include "account/loginViewController.h"
#include "shell/AppLoginRoadHandOver.h"
#include "shell/mainMenuViewController.h"
#include "shell/MenuUnitAccess.h"
#include "shell/PushNotificationService.h"
#include "shell/Reachability.h"

#include "kit/AlertView.h"
#include "kit/Button.h"
#include "kit/ViewController.h"

#include "network/User.h"
#include "network/userLoginDelegate.h"
#include "storage/CredentialStore.h"
#include "storage/GuideMngTable.h"
#include "storage/InMemoryCredentialStore.h"
#include "storage/StorageContext.h"
#include "util/AppState.h"
#include "util/Base64.h"
#include "util/DeviceInfoProvider.h"
#include "util/FixedLocationProvider.h"
#include "util/NotificationCenter.h"
#include "util/Settings.h"
#include "util/Util.h"
#include "util/MainQueue.h"
#include "util/LocalizedStrings.h"
#include "basic/AirconMng.h"

#include <QTest>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class ScriptedReachability final : public Reachability {
public:
    explicit ScriptedReachability(bool reachable) { setReachable(reachable); }
    State currentState() const override { return m_state; }
    void startNotifier(ChangeHandler handler) override { m_handler = std::move(handler); }
    void stopNotifier() override { m_handler = nullptr; }
    void setReachable(bool reachable)
    {
        m_state = {reachable ? Status::ReachableViaWiFi : Status::NotReachable, false};
    }
    void setState(State state) { m_state = state; }
    // The monitor reports a change, as the system does.
    void report()
    {
        if (m_handler)
            m_handler(this);
    }

private:
    State m_state;
    ChangeHandler m_handler;
};

// Makes monitors in the states the test chose and remembers the newest of each kind.
class ScriptedReachabilitySource final : public ReachabilitySource {
public:
    Reachability* reachabilityForLocalWiFi() override
    {
        wifi = new ScriptedReachability(wifiReachable);
        ++wifiMade;
        return wifi;
    }
    Reachability* reachabilityWithHostName(const std::string& host) override
    {
        cloudHost = host;
        cloud = new ScriptedReachability(cloudReachable);
        return cloud;
    }
    // The cloud's state changes and its monitor reports it.
    void cloudBecomes(bool reachable)
    {
        cloudReachable = reachable;
        cloud->setReachable(reachable);
        cloud->report();
    }

    bool wifiReachable = true;
    bool cloudReachable = false;
    ScriptedReachability* wifi = nullptr;   // owned by the watch
    ScriptedReachability* cloud = nullptr;  // owned by the watch
    int wifiMade = 0;
    std::string cloudHost;
};

// The unit manager as the menu sees it, with a home the test sets and a record of the calls.
class RecordingUnitAccess final : public MenuUnitAccess {
public:
    Home home() const override { return shape; }
    void SwitchAirconGroupTo(int index) override { switchedTo.push_back(index); }
    void clearData() override { ++cleared; }
    void initData() override
    {
        ++initialised;
        // As the manager's start-up ends: "InitFinished" on the main queue.
        MainQueue::async([] { NotificationCenter::defaultCenter().post(AirconMng::kInitFinished, nullptr); });
        AppState::shared().setMRunsts(AppState::Started);
    }
    bool powerOnForAirQuality(const std::string& mac) override { return record("on", mac); }
    bool powerOffForAirQuality(const std::string& mac) override { return record("off", mac); }

    Home shape;
    std::vector<int> switchedTo;
    std::atomic<int> cleared{0};
    std::atomic<int> initialised{0};
    std::vector<std::string> commands;  // "on <mac>" / "off <mac>"
    std::vector<std::string> knownMacs;

private:
    bool record(const char* what, const std::string& mac)
    {
        for (const auto& known : knownMacs) {
            if (known == mac) {
                commands.push_back(std::string(what) + " " + mac);
                return true;
            }
        }
        return false;
    }
};

// A login screen that only keeps the name the shell gives it.
class NameKeepingLoginScreen : public ViewController {
public:
    QString name;
};

class FixedTestDeviceInfo final : public DeviceInfoProvider {
public:
    std::optional<std::vector<unsigned char>> wifiHardwareAddress() const override
    {
        return std::vector<unsigned char>{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
    }
    std::optional<std::string> wifiNetworkName() const override { return std::nullopt; }
    std::string machineIdentifier() const override { return "x86_64"; }
    std::string systemName() const override { return "Linux"; }
    std::string systemVersion() const override { return "6.1.0-test"; }
    std::string deviceName() const override { return "test-host"; }
};

class AppTest : public GuiTest {
protected:
    static constexpr int kWaitMs = 15000;
    static constexpr const char* kAccount = "alice01";
    static constexpr const char* kPassword = "secret66";

    void SetUp() override
    {
        GuiTest::SetUp();
        resetUsers();
        StorageContext::reset();
        User::installStorageContext();
        CredentialStore::install(std::make_shared<InMemoryCredentialStore>());
        Util::setDeviceInfoProvider(std::make_shared<FixedTestDeviceInfo>());
        AppState::shared().reset();
        PushNotificationService::shared().reset();
        ASSERT_TRUE(standin.start());
        Settings::shared().set("cloud", "host", "127.0.0.1");
        Settings::shared().set("cloud", "port", std::to_string(standin.port()));
        Settings::shared().set(FixedLocationProvider::kSection, "enabled", "0");
        accounts.addAccount(kAccount, {Base64::base64Encode(kPassword), "1", "", ""});
    }

    void TearDown() override
    {
        closeApp();
        standin.stop();
        AppState::shared().reset();
        PushNotificationService::shared().reset();
        Util::setDeviceInfoProvider(nullptr);
        CredentialStore::install(nullptr);
        StorageContext::reset();
        GuiTest::TearDown();
    }

    // Closes the app as between two runs: its alerts, the app itself and the users it had.
    void closeApp()
    {
        for (AlertView* alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(-2, false);
        delete app;
        app = nullptr;
        settle();
        resetUsers();
    }

    static void resetUsers()
    {
        User::clearbackupLoginUser();
        User::releaseLoginUser();
        User::restoreFromBackupLoginUser();
        User::restoreFromBackupLoginUser();
    }

    // Launches the app; the first-use guide is skipped unless asked for.
    void launch(bool firstUse = false, const AppDelegate::LaunchOptions& options = {})
    {
        GuideMngTable::setUsed(GuideMngTable::kLauncher, !firstUse);
        AppDelegate::Parts parts;
        parts.reachability = source;
        parts.makeLoginScreen = [this] {
            login = new NameKeepingLoginScreen;
            return login.data();
        };
        parts.modifyNameText = [](ViewController* screen, const std::string& name) {
            if (auto* keeper = dynamic_cast<NameKeepingLoginScreen*>(screen))
                keeper->name = QString::fromStdString(name);
        };
        parts.makeUnitAccess = [this](AirconMng*) {
            auto access = std::make_unique<RecordingUnitAccess>();
            units = access.get();
            return access;
        };
        app = new AppDelegate(parts);
        ASSERT_TRUE(app->didFinishLaunchingWithOptions(options));
        settle();
    }

    // The app's parts as a user gets them: the real login screen, which keeps the name on return.
    AppDelegate::Parts realLoginScreenParts() const
    {
        AppDelegate::Parts parts;
        parts.reachability = source;
        parts.makeLoginScreen = [] { return new loginViewController(AppDelegate::appDelegate()->waitOverlay()); };
        parts.modifyNameText = [](ViewController* screen, const std::string& name) {
            if (auto* login = qobject_cast<loginViewController*>(screen))
                login->modifyNameText(QString::fromStdString(name));
        };
        return parts;
    }

    // The real login screen with a recorded view of the unit manager whose home the test sets.
    AppDelegate::Parts recordedHomeParts()
    {
        AppDelegate::Parts parts = realLoginScreenParts();
        parts.makeUnitAccess = [this](AirconMng*) {
            auto access = std::make_unique<RecordingUnitAccess>();
            units = access.get();
            return access;
        };
        return parts;
    }
    // Launches the app from the parts with the app's hand-over of the login road (the caller
    // uninstalls it with LoginRoadHandOver::install(nullptr) when done).
    void launchWith(const AppDelegate::Parts& parts)
    {
        GuideMngTable::setUsed(GuideMngTable::kLauncher, true);
        app = new AppDelegate(parts);
        LoginRoadHandOver::install(std::make_shared<AppLoginRoadHandOver>(app));
        ASSERT_TRUE(app->didFinishLaunchingWithOptions());
        settle();
    }
    // The account typed into the login screen and the login tapped, as a user does, up to the menu.
    void logInAsUser()
    {
        auto* form = qobject_cast<loginViewController*>(app->navigationController()->viewControllers().front());
        ASSERT_TRUE(form);
        for (const auto& [field, text] : {std::pair<QWidget*, const char*>{form->userName(), kAccount},
                                          std::pair<QWidget*, const char*>{form->userPwd(), kPassword}}) {
            ASSERT_TRUE(UserInput::waitUntilReachable(field));
            UserInput::tap(field);
            UserInput::keyClick(Qt::Key_A, Qt::ControlModifier);  // over what the field holds
            UserInput::typeText(text);
        }
        auto* login = app->window()->findChild<Button*>("loginButton");
        ASSERT_TRUE(login && UserInput::waitUntilReachable(login));
        UserInput::tap(login);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return qobject_cast<mainMenuViewController*>(app->navigationController()->topViewController()) != nullptr;
        }, kWaitMs));
        settle();
    }

    // Logs the account in through the cloud stand-in and waits for the answer.
    void loginToStandin()
    {
        struct Answer : userLoginDelegate {
            void requestDataDidFinish(int result) override { value = result; }
            void requestDataError(int code, const std::string&) override { value = -code; }
            int value = 0;
        };
        auto answer = std::make_shared<Answer>();
        User::UsrLogin(kAccount, kPassword, true, true, true, answer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer->value != 0; }, kWaitMs));
        ASSERT_EQ(answer->value, 1);
    }

    static AlertView* onlyAlert()
    {
        const auto alerts = AlertView::visibleAlerts();
        return alerts.size() == 1 ? alerts.front() : nullptr;
    }

    // A user's tap on an alert's button.
    static void press(AlertView* alert, int index)
    {
        ASSERT_NE(alert, nullptr);
        UserInput::tap(alert->buttonAtIndex(index));
    }
    // Waits until everything queued for the main thread so far has run: work handed over with
    // MainQueue::async runs in order, so a marker queued now runs after it.
    static void drainMainQueue()
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        MainQueue::async([done] { *done = true; });
        ASSERT_TRUE(QTest::qWaitFor([done] { return done->load(); }, kWaitMs));
    }

    cloudstandin::CloudStandin standin;
    cloudstandin::AccountOperations accounts{standin};
    std::shared_ptr<ScriptedReachabilitySource> source = std::make_shared<ScriptedReachabilitySource>();
    AppDelegate* app = nullptr;
    RecordingUnitAccess* units = nullptr;  // owned by the app
    QPointer<NameKeepingLoginScreen> login;
};

// Records the notifications of the given names, in order.
class NotificationRecorder {
public:
    explicit NotificationRecorder(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            NotificationCenter::defaultCenter().addObserver(name, this, [this](const Notification& n) {
                std::lock_guard lock(m_mutex);
                m_seen.push_back(n);
            });
    }
    ~NotificationRecorder() { NotificationCenter::defaultCenter().removeObserversOf(this); }
    std::vector<Notification> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    int count(const std::string& name) const
    {
        int n = 0;
        for (const auto& seen : this->seen())
            n += seen.name == name;
        return n;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Notification> m_seen;
};
