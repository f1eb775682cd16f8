#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/BlockAlertView.h"
#include "kit/Button.h"
#include "kit/Timer.h"
#include "shell/BQAlertView.h"
#include "shell/BQAlertViewDelegate.h"
#include "shell/WaitOverlay.h"
#include "shell/MenuScreens.h"

#include "RunSleepCurveViewController.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <string>

class RunSleepCurveViewController;
class ViewController;

// What the main control screen shows once after start-up and the screens it opens: the weather
// of the focused unit's city, then the offer of a newer version; the extra functions, the group
// editor or the message centre, the list of running curves laid over the window and the page of
// a curve chosen there. The main screen owns one and lends it its navigation and its switch
// back to the current group.
class MainScreenLinks : public QObject, public BQAlertViewDelegate, public AlertViewDelegate {
    Q_OBJECT
public:
    static constexpr const char* kCurveRight = "spc001";

    // push shows a screen on the main screen's navigation; pageTurn2CurrentPage switches to the
    // current group again behind the wait.
    MainScreenLinks(WaitOverlay* appOverlay, MenuScreens screens, std::function<void(ViewController*)> push,
                    std::function<void()> pageTurn2CurrentPage, QObject* parent = nullptr);
    ~MainScreenLinks() override;

    // ---- Start-up notices.
    void popupWeatherAlert();
    void touchAlertScreen(BQAlertView* alert) override;
    void checkAppUpdate();
    BQAlertView* weatherAlert() const { return m_weatherAlert; }
    BlockAlertView* updateAlert() const { return m_updateAlert; }
    QUrl updateUrl() const { return m_updateUrl; }
    // The version the update check passes: the project's.
    static std::string appVersion();

    // ---- Screens opened from the main screen.
    void OnFastsetHandlerClicked();
    void OnEqtabHandlerClicked();
    void showRunSleep();
    void removeNowRunSleep();
    // A curve chosen in the running-curves list: its id and whether its switch is on.
    void selectSleep(const std::string& curveId, bool running);
    RunSleepCurveViewController* runSleepViewCtrl() const { return m_runSleepViewCtrl; }
    Button* runSleepCloseButton() const { return m_closeButton; }

    void alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) override;

private:
    void offerUpdate(const QString& message);

    QPointer<WaitOverlay> m_appOverlay;
    MenuScreens m_screens;
    std::function<void(ViewController*)> m_push;
    std::function<void()> m_pageTurn2CurrentPage;
    QPointer<BQAlertView> m_weatherAlert;
    QPointer<Timer> m_hideWeatherTimer;
    QPointer<BlockAlertView> m_updateAlert;
    QUrl m_updateUrl;
    QPointer<RunSleepCurveViewController> m_runSleepViewCtrl;
    QPointer<Button> m_closeButton;
};
