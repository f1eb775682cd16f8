#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/NavigationController.h"
#include "kit/Timer.h"
#include "kit/Window.h"
#include "shell/fristUseViewController.h"
#include "shell/MenuScreens.h"
#include "shell/PushNotificationService.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class AirconMng;
class GetCurrentLocation;
class MenuUnitAccess;
class NetworkWatch;
class QString;
class QWidget;
class ReachabilitySource;
class SQLiteClass;
class WaitOverlay;
class appShowIndicatorDelegate;
class mainMenuViewController;
struct Notification;

// The application delegate: starts the app in order, holds the app-wide state for the whole
// process (the business side of it lives in AppState, which this class owns and sets), turns
// the window's life cycle into notifications, receives pushed notifications, watches the
// network, handles "netWorkError" and gives every screen the wait overlay.
class AppDelegate : public QObject, public AlertViewDelegate, public PushNotificationService::Delegate {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kNetworkCheckInterval{60};
    // How often an alert that found another one on show looks again for its turn.
    static constexpr std::chrono::milliseconds kAlertTurnInterval{500};
    static constexpr int kSessionAlertTag = 13213;
    static constexpr int kFailureAlertTag = 13303;

    struct LaunchOptions {
        // The remote notification the app was launched from.
        std::optional<PushNotificationService::Payload> remoteNotification;
    };

    // What the app plugs in: screens built by other features and the sources tests replace.
    struct Parts {
        std::shared_ptr<ReachabilitySource> reachability;  // empty: the Qt-backed monitors
        std::function<ViewController*()> makeLoginScreen;  // the login screen, root of the stack
        // Puts the name into the login screen's name field.
        std::function<void(ViewController* loginScreen, const std::string& name)> modifyNameText;
        // The menu's and the settings screen's view of the unit manager; empty: the manager itself.
        std::function<std::unique_ptr<MenuUnitAccess>(AirconMng*)> makeUnitAccess;
        MenuScreens menuScreens;
    };

    explicit AppDelegate(Parts parts, QObject* parent = nullptr);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The one application delegate (nullptr before it is made and after it is freed).
    static AppDelegate* appDelegate();
    // The calling thread's stack, one frame a line (crash logs).
    static std::string callStackSymbols();

    bool didFinishLaunchingWithOptions(const LaunchOptions& options = {});
    void welComeIsDone();
    void enterLoginView();
    bool isFristUseApp() const;
    // The login road's last step: pushes a new main menu on the root navigation controller.
    mainMenuViewController* showMainMenu(bool animated);

    // Life cycle (the window's minimise / hide and restore / show end up here).
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();
    bool isInBackground() const { return m_inBackground; }

    // Push callbacks.
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<unsigned char>& token) override;
    void didFailToRegisterForRemoteNotificationsWithError(const std::string& error) override;
    void didReceiveRemoteNotification(const PushNotificationService::Payload& payload) override;

    // Network watch and session failure.
    void CheckNetWork();
    NetworkWatch* networkWatch() const { return m_networkWatch.get(); }
    void netWorkError(const Notification& notification);
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

    // The wait overlay and the navigation title.
    WaitOverlay* waitOverlay() const { return m_overlay; }
    void showIndicator(QWidget* view, const QString& msg, bool cancleBtn);
    void showIndicatorEx(QWidget* view, const QString& msg, bool cancleBtn, appShowIndicatorDelegate* delegate);
    void showIndicatorForLandscape(QWidget* view, const QString& msg, bool cancleBtn, appShowIndicatorDelegate* delegate);
    void setIndicatorText(QWidget* view, const QString& msg);
    void hideIndicator(QWidget* view);
    void hideIndicatorForLessTime(QWidget* view);
    bool isHiddenIndicator(QWidget* view) const;
    void setNavtionTitle(const QString& title);

    // App-wide state.
    Window* window() const { return m_window; }
    NavigationController* navigationController() const { return m_navigationController; }
    AirconMng* pAirconMng() const { return m_airconMng.get(); }
    MenuUnitAccess* unitAccess() const { return m_unitAccess.get(); }
    const MenuScreens& menuScreens() const { return m_parts.menuScreens; }
    int mRunsts() const;
    void setMRunsts(int state);
    std::optional<std::string> devToken() const;
    std::optional<std::string> BusinessHost() const;
    void setBusinessHost(const std::optional<std::string>& host);
    int BusinessPort() const;
    void setBusinessPort(int port);
    bool isVirtualAiron() const;
    void setVirtualAiron(bool demo);
    bool bWiFiConnected() const;
    int airFucSelect() const { return m_airFucSelect; }
    int findWifiViewCount() const { return m_findWifiViewCount; }
    void setFindWifiViewCount(int index) { m_findWifiViewCount = index; }
    fristUseViewController* fristUse() const { return m_fristUse; }
    // Puts the name into the login screen at the root of the stack.
    void modifyLoginName(const std::string& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void locateAtLaunch();
    // Tells the user, once the first screen shows, of a settings file that could not be read
    // and of a damaged database that was moved aside at this start.
    void tellOfDamagedFiles();
    // Tells the user, once, that a write was refused for lack of room: whenever the first
    // refusal comes, also before this object listened.
    void listenForFullStorage();
    void tellOfFullStorage();
    void storeLaunchAlarm(const PushNotificationService::Payload& payload);

    Parts m_parts;
    QPointer<Window> m_window;
    QPointer<NavigationController> m_navigationController;
    QPointer<fristUseViewController> m_fristUse;
    WaitOverlay* m_overlay;
    std::unique_ptr<AirconMng> m_airconMng;
    std::unique_ptr<MenuUnitAccess> m_unitAccess;
    std::unique_ptr<NetworkWatch> m_networkWatch;
    std::unique_ptr<SQLiteClass> m_locationDatabase;
    std::shared_ptr<GetCurrentLocation> m_location;
    QPointer<Timer> m_networkTimer;
    unsigned long long m_netWorkErrorObserver = 0;
    int m_airFucSelect = -1;
    int m_findWifiViewCount = 0;
    bool m_inBackground = false;
    bool m_toldOfFullStorage = false;
};
