#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/TabBarController.h"
#include "settingsViewController.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class Button;
class View;
struct Notification;

// The main menu after a login: a tab-bar controller whose system bar is hidden behind a bar
// of picture buttons of its own. The tabs follow the interface language (five in Chinese,
// four elsewhere) and open only when the home and the user allow it. The menu also returns
// to the control tab after every initialisation of the unit manager, logs in again when the
// cloud comes back after a start from the local list, turns pushed messages into alerts and
// ends demo mode on a downward swipe.
class mainMenuViewController : public TabBarController, public AlertViewDelegate {
    Q_OBJECT
public:
    static constexpr double kBarWidth = 320;
    static constexpr double kBarHeight = 52;
    static constexpr double kTallBarY = 454;
    static constexpr double kShortBarY = 366;
    static constexpr double kTitleTopInset = 33;
    static constexpr double kTitleFontSize = 10;
    static constexpr double kInCallStatusBarHeight = 40;
    static constexpr int kAirReportAlertTag = 2014;
    static constexpr const char* kNotSupportedText = "该设备不支持此功能。";

    explicit mainMenuViewController(QObject* parent = nullptr);
    // The pictures of its own views (the tab bar), to be decoded ahead while a login is under
    // way (ImageLoader::preloadInBackground).
    static QStringList picturesOfItsBuild();
    ~mainMenuViewController() override;

    // Selects the tab of the button's tag when its rules allow it.
    void buttonClicked(int tag);
    // Also called by name from the control tab, which sits below the menu.
    Q_INVOKABLE void switchToTabIndex(int index);
    // "InitFinished", and the end of a re-synchronisation.
    void InitDataFinished();
    // "synchronData": logs in again in the background.
    void InitDataStart();
    void autoLoginGetData();
    void requestDataDidFinish(int result);
    void requestDataError(int code, const std::string& description);
    void initLoginData();
    void hiddenSYNAlert();
    // "NOTIFY_PUSHMESSAGE".
    void receivedPushMessage(const Notification& notification);
    // The demo exit.
    void oneFingerSwipeDown();
    void setDevicePortrait();
    // Turning: only while the energy tab is selected, and never upside down.
    bool shouldAutorotateToInterfaceOrientation(Orientation orientation) const override;
    void willAnimateRotationToInterfaceOrientation(Orientation orientation) override;
    void alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) override;

    bool isChineseVersion() const { return m_isChineseVersion; }
    View* tabBarView() const { return m_tabBarView; }
    const std::vector<Button*>& tabButtons() const { return m_buttons; }
    ViewController* tabViewChange() const { return m_tabViewChange; }
    settingsViewController* settingsScreen() const { return m_settings; }
    View* waitView() const { return m_waitView; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The bar sits at its usual place, raised where the view is too short to show it whole.
    void placeTabBar();
    class LoginAnswer;

    void setTabBar();
    void selectButton(int tag);
    void refuse(const QString& message, const QString& title = {});
    bool canUseCloud() const;

    bool m_isChineseVersion = false;
    View* m_tabBarView = nullptr;
    std::vector<Button*> m_buttons;
    QPointer<ViewController> m_tabViewChange;
    QPointer<ViewController> m_tabEnergy;
    QPointer<settingsViewController> m_settings;
    QPointer<View> m_waitView;
    std::shared_ptr<LoginAnswer> m_loginAnswer;
    bool m_needsPortrait = false;
};
