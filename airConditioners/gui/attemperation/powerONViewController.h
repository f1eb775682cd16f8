#pragma once

#include "ChoiceList.h"
#include "DesktopAcDataView.h"
#include "hideListViewDelegate.h"
#include "tempViewController.h"

#include "kit/AlertViewDelegate.h"
#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/Timer.h"
#include "kit/View.h"
#include "kit/ViewController.h"
#include "shell/FunctionStatusBar.h"

#include "basic/Instructor.h"
#include "network/Weather.h"
#include "WeektimingInfo.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PageCommandDelegate;
class QueuePlayer;
class XAVPlayerController;
class appShowIndicatorDelegate;
class powerONViewControllerDelegate;

// The page of a switched-on air conditioner or desktop unit: over the looping clip of its mode,
// the mode and wind buttons with their drop-down lists, the word of a newly shown mode, the
// temperature panel, the strip of active functions and, for a desktop unit, its readings. It
// shows only what the unit manager reports for the focused unit; its commands go through the
// command runner, and the main control screen runs the wait and refreshes the page after the
// unit's answer. A running sleep curve is confirmed before a command cancels it.
class powerONViewController : public ViewController, public hideListViewDelegate, public AlertViewDelegate {
    Q_OBJECT
public:
    // Page mode and wind indices: the tags of the list buttons and what the runner takes.
    enum Mode { Cool = 0, Heat = 1, Dehumidify = 2, CloudAdaptive = 3, AirAdaptive = 4, NoMode = 5 };
    enum WindIndex { WindLow = 0, WindMiddle = 1, WindHigh = 2, WindAuto = 3 };
    // Layouts: an air conditioner, a desktop unit.
    enum Layout : unsigned { AirConditionerLayout = 0, DesktopLayout = 1 };
    // Alert tags of the page.
    static constexpr int kModeConfirmationTag = 20;
    static constexpr int kWindConfirmationTag = 30;
    static constexpr int kMultiConfirmationTag = 50;
    static constexpr int kCloudModeAlertTag = 13314;
    static constexpr int kDemoCityAlertTag = 13315;

    // What the page opens elsewhere; each may be left empty.
    struct Links {
        // The extra-functions screen (a function icon was tapped).
        std::function<void()> openExtraFunctions;
        // The main tab bar's tab (the week-timer icon opens tab 1).
        std::function<void(int index)> switchToTab;
        // The week-timer tab's screen: whether a week timer works for a unit, and the fetched
        // timers handed to it. Without the first there is no week-timer screen and no icon.
        std::function<bool(const std::string& mac)> isWeektimingWorking;
        std::function<void(const std::optional<std::vector<WeektimingInfo::Ptr>>&)> setWeektimingArray;
        // The city picker whose choice becomes the focused unit's place at once.
        std::function<void()> showCityPicker;
    };
    // Makes the mode clips' queue player; empty: the app's media player.
    using PlayerMaker = std::function<std::unique_ptr<QueuePlayer>()>;

    explicit powerONViewController(QObject* parent = nullptr);
    // The pictures its view is built with, to be decoded ahead (ImageLoader::preloadInBackground).
    static QStringList picturesOfItsBuild();
    ~powerONViewController() override;

    // Set before the view is first loaded.
    void setIndicatorDelegate(appShowIndicatorDelegate* delegate) { m_indicatorDelegate = delegate; }
    void setTopCtrlEnableDelegate(powerONViewControllerDelegate* delegate) { m_topCtrlEnableDelegate = delegate; }
    void setLinks(Links links) { m_links = std::move(links); }
    void setPlayerMaker(PlayerMaker maker) { m_playerMaker = std::move(maker); }

    // Called by the main control screen.
    void reconstructViewForACType(unsigned layout);
    void updateViewStatus();
    void setSwitchGroupSts(bool switched) { m_switchGroupSts = switched; }
    void setVideoPause(bool pause);
    void setWeatherForCloud(const std::optional<Weather>& weather);
    std::optional<Weather> weatherForCloud() const;

    // Commands (also the talking assistant's).
    void setModeCMD(int mode);
    void setWindCMD(int wind);
    void setMultiCMD(const AttributeValues& commands);
    void discardAudioCommand();
    bool isRealCloud() const { return m_isRealCloud; }
    bool isRealWind() const { return m_isRealWind; }

    // hideListViewDelegate: the temperature panel closes the lists.
    void hideListView() override;
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

    // Mappings of what the unit reports to the page's indices.
    static int modeIndexForRunMode(int runMode);
    static int windIndexForSpeed(int windSpeed);

    int currentMode() const { return m_currentMode; }
    int currentWind() const { return m_currentWind; }
    unsigned currentACDType() const { return m_currentACDType; }
    tempViewController* tempController() const { return m_tempController; }
    FunctionStatusBar* funcBar() const { return m_funcBar; }
    DesktopAcDataView* desktopACDataView() const { return m_desktopACDataView; }
    XAVPlayerController* bgMovieCtrl() const { return m_bgMovieCtrl.get(); }
    Button* modeButton() const { return m_modes.opener(); }
    Button* windButton() const { return m_winds.opener(); }
    View* modeBtnsListView() const { return m_modes.list(); }
    View* windBtnsListView() const { return m_winds.list(); }
    Button* modeorWindHiddenBtn() const { return m_modeorWindHiddenBtn; }
    Button* modeListButton(int mode) const { return m_modes.buttonFor(mode); }
    Button* windListButton(int wind) const { return m_winds.buttonFor(wind); }
    ImageView* modeImgView() const { return m_modeImgView; }
    Label* hintLabel() const { return m_hintLabel; }
    Timer* timerModeImageHidden() const { return m_timerModeImageHidden; }
    View* mediaPlayerView() const { return m_mediaPlayerView; }
    ImageView* backgroundImageView() const { return m_backgroundImageView; }
    View* swipeGestureView() const { return m_swipeGestureView; }
    const AttributeValues* multiCommandInfo() const { return m_multiCommandInfo ? &*m_multiCommandInfo : nullptr; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void reconstructModeBtnWithModeAndOrder(const std::vector<int>& order);
    void reconstructWindBtnWithModeAndOrder(const std::vector<int>& order);
    void OnMainThreadAirConditionStsMessage();
    int getCurrentMode();
    void showCurrentModeWord();
    void OnHiddenModeImg();
    void stopModeWordTimer();
    void reloadViewAnimationForModeChanged();
    void playClip();
    void updateAdditionalFunctionBar();
    void onAdditionalFunction(int tag);
    void updateWeektiming();
    void OnModeChangeBtnClicked();
    void OnWindChangeBtnClicked();
    void OnModeorWindHiddenBtnClicked();
    void OnMainThreadSetCloudRunModeAlert();
    bool isHaveRunSleep() const;
    void showIndicator();
    void hideIndicator();
    void showConfirmation(int tag);
    void layoutForScreen();

    int m_currentMode = NoMode;
    int m_currentWind = WindAuto;
    bool m_isRealCloud = false;
    bool m_isRealWind = false;
    unsigned m_currentACDType = AirConditionerLayout;
    bool m_switchGroupSts = false;
    bool m_videoPaused = false;
    std::optional<AttributeValues> m_multiCommandInfo;
    appShowIndicatorDelegate* m_indicatorDelegate = nullptr;
    powerONViewControllerDelegate* m_topCtrlEnableDelegate = nullptr;
    Links m_links;
    PlayerMaker m_playerMaker;
    std::shared_ptr<PageCommandDelegate> m_commandDelegate;
    std::unique_ptr<XAVPlayerController> m_bgMovieCtrl;
    QPointer<tempViewController> m_tempController;
    QPointer<FunctionStatusBar> m_funcBar;
    QPointer<DesktopAcDataView> m_desktopACDataView;
    ChoiceList m_modes;  // buttons in tag order 0..4
    ChoiceList m_winds;  // buttons in tag order 0..3
    QPointer<Button> m_modeorWindHiddenBtn;
    QPointer<ImageView> m_modeImgView;
    QPointer<Label> m_hintLabel;
    QPointer<Timer> m_timerModeImageHidden;
    QPointer<View> m_mediaPlayerView;
    QPointer<ImageView> m_backgroundImageView;
    QPointer<View> m_swipeGestureView;
    bool m_observingTimers = false;
};
