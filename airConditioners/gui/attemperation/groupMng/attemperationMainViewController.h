#pragma once

#include "addGroupViewCtrlDelegate.h"
#include "airGrayViewDelegate.h"
#include "mainViewPushDelegate.h"
#include "powerONViewControllerDelegate.h"

#include "NorvoSpirit.h"
#include "VoiceCommandPlan.h"
#include "MainScreenLinks.h"

#include "kit/AlertViewDelegate.h"
#include "kit/Button.h"
#include "kit/FramePacedTask.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/Timer.h"
#include "kit/ViewController.h"
#include "shell/commonPagecontrol.h"
#include "shell/MenuScreens.h"
#include "shell/appShowIndicatorDelegate.h"

#include "util/NotificationCenter.h"

#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class TabBarController;
class WaitOverlay;
class WeektimingTab;
class AirPurifierViewController;
class GroupButtonBadge;
class addGroupViewController;
class airErrorViewController;
class airGrayViewController;
class commonAirconGroup;
class commonPagecontrol;
class noGroupViewController;
class offlineViewController;
class powerBtnViewController;
class powerOFFViewController;
class powerONViewController;

// The first tab of the main menu, from which the user controls the units of one group at a
// time: a pager with a page per group and a last page that adds a group; on a group page the
// child page of the focused unit (powered on, powered off, purifier, offline); the no-unit
// page; a bar whose title switches the whole group on or off; the pager dots, the alarm badge
// and overlay, and the pull-up unit list. Every command of the screen and its pages is
// followed by a wait with a time-out, ended by the unit's answer to exactly that command.
class attemperationMainViewController : public ViewController,
                                        public AlertViewDelegate,
                                        public appShowIndicatorDelegate,
                                        public powerONViewControllerDelegate,
                                        public airGrayViewDelegate,
                                        public addGroupViewCtrlDelegate,
                                        public mainViewPushDelegate,
                                        public NorvoSpiritDelegate {
    Q_OBJECT
    Q_PROPERTY(bool isHideAirGrayView READ isHideAirGrayView)
public:
    // View types.
    static constexpr int kPoweredOnView = 0;
    static constexpr int kPoweredOffView = 1;
    static constexpr int kAddGroupView = 2;
    static constexpr int kNoUnitView = 3;
    static constexpr int kOfflineView = 4;
    // Operations under way (statusMachine).
    static constexpr int kIdle = 0;
    static constexpr int kGroupPower = 2;
    static constexpr int kGroupSwitch = 5;
    static constexpr int kFocusChange = 6;
    // Alert tags of the catalogue.
    static constexpr int kAlarmAlertTag = 13306;
    static constexpr int kTimeOutAlertTag = 13307;
    // Layout.
    static constexpr double kPagerY = 340;
    static constexpr double kPagerHeight = 20;
    static constexpr double kListLift = 100;

    attemperationMainViewController(WaitOverlay* appOverlay, MenuScreens screens, QObject* parent = nullptr);
    // The pictures the screen is built with, to be decoded ahead while a login is under way
    // (ImageLoader::preloadInBackground).
    static QStringList picturesOfItsBuild();
    ~attemperationMainViewController() override;

    // ---- What the main menu calls.
    Q_INVOKABLE void reloadInfo();
    Q_INVOKABLE void setPageCtrlStatus();
    Q_INVOKABLE void hideAttempBindView() override;
    bool isHideAirGrayView() const;

    // ---- Structure and screen choice.
    void reloadAirInfo();
    void checkAirconStatus();
    void showViewOfTpye(int viewType);
    void updateNavigationBarView(int viewType);
    void setNavigationBarButtonEnable(bool enable);
    void setTopCtrlEnable(bool enable) override;
    void resetPageControllerDotImg();
    void checkErrorDeviceCount();
    void showAllAirErrorView();
    void OnAllAirConErrorClicked();
    void didHideSleepView();
    void replayVideo();

    // ---- The wait and the replies.
    unsigned answeredOperations() const override { return ShowIndicator | HideIndicator | OnCancelClicked | IsIndicatorHidden; }
    void showIndicator() override;
    void hideIndicator() override;
    void onCancelClicked() override;
    bool isIndicatorHidden() override;
    void setCurrentAirChangedSign() override;
    void OnPowerBtnClicked();
    void setPowerCMD(int viewType);
    void powerOnAndHealth();

    // ---- Gestures, paging and the unit list.
    void handleSwipeFrom(int direction);
    void handleSwipeUp();
    void pageTurn();
    void pageTurn2CurrentPage();
    void finishedSwitchGroup();
    void showAttempBindView();
    void hideBindView();

    // ---- Screens opened from here.
    void addNewGroupView() override;
    void pushToNextViewController(ViewController* screen) override;

    // ---- The talking assistant (attemperationMainViewOnSpeakController.cpp): in the Chinese
    // interface a speak button whose requests become commands for the focused unit.
    void showSpiritView();
    void hideSpiritView();
    void discardAudioCommand() override;
    void initSpiritKeyValue();
    void configAudioSpeakBtn(View* view);
    // Answers the remembered voice command: a reply notification (checked against the focused
    // unit's awaited serial number) or nothing, and whether it succeeded.
    void responseForAudioCommand(const Notification* notification, bool result);
    void onNorvoSpiritEnabled(NorvoSpirit* spirit) override;
    bool onNorvoSpirit(NorvoSpirit* spirit, const QString& recognizedText) override;
    void onNorvoSpirit(NorvoSpirit* spirit, const QStringList& keywords) override;
    bool setOneCommand(int index, VoiceCommandPlan::CommandSet& commands);
    bool checkMultiCommand(const VoiceCommandPlan::CommandSet& commands) const;
    std::string getMainStatusOfSelectedDevice() const;
    // Speaks and shows the focused unit's state in words.
    void answerStatus(NorvoSpirit* spirit);
    NorvoSpirit* spiritView() const { return m_spiritView; }
    const std::optional<VoiceCommandPlan::CommandSet>& lastFuncs() const { return m_lastFuncs; }

    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

    // ---- State, for the menu and for tests.
    int currentViewType() const { return m_currentViewType; }
    int currentPageIndex() const { return m_currentPageIndex; }
    int statusMachine() const { return m_statusMachine.load(); }
    bool waitAirconResponse() const { return m_waitAirconResponse.load(); }
    std::uint64_t waitStamp() const { return m_waitStamp.load(); }
    bool isMainViewShown() const { return m_bMainViewShow.load(); }
    commonPagecontrol* pageController() const { return m_pageController; }
    powerBtnViewController* titleViewController() const;
    Button* powerButton() const { return m_airPowerCtrlBtn; }
    Button* fastsetButton() const { return m_leftBtnFastset; }
    Button* groupButton() const { return m_rightBtnEqtab; }
    ImageView* errImgv() const { return m_errImgv; }
    Label* errLb() const { return m_errLb; }
    // The pages below are built when first shown: none before.
    noGroupViewController* noGroupPage() const;
    addGroupViewController* addGroupPage() const;
    offlineViewController* offlinePage() const;
    airErrorViewController* alarmPage() const;
    airGrayViewController* unitList() const;
    powerONViewController* powerOnPage() const;
    powerOFFViewController* powerOffPage() const;
    AirPurifierViewController* purifierPage() const;
    View* waitView() const { return m_waitView; }
    Button* showRunSleepBtn() const { return m_showRunSleepBtn; }
    // The start-up notices and the screens this screen opens.
    MainScreenLinks* links() const { return m_links; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void initData();
    void initlizationAllSubViews();
    void initNavigationBar();
    void installBarItems();
    // The title made as wide as its name, and the bar laid out again around it.
    void fitTitleToName();
    void makeGroupButton();
    // Fits the name the group button shows in it, readable.
    // The group button's width for a name.
    static double groupButtonWidth(const QString& title);
    void fitGroupButton();
    QString currentGroupTitle(bool forBar) const;
    // The rarely first seen pages, built on their first showing.
    noGroupViewController* builtNoGroupPage();
    addGroupViewController* builtAddGroupPage();
    offlineViewController* builtOfflinePage();
    airErrorViewController* builtAlarmPage();
    // Puts a page built late among the screen's views right above another.
    void stackRightAbove(QWidget* page, QWidget* below);
    void observeUnits();
    void addGestruesOther(View* target);
    void addGestruesPowerOn(View* target);
    void addLandScapeGestrues(View* target);
    void startPageTransition();
    // Raises the unit list by lift from its place below the page (0: back there), then calls done.
    void slideView(double lift, std::function<void()> done);
    // Where the pager's dots stand while the unit list is down.
    static QRectF pagerFrame();
    void setVideoPause(bool pause);
    void doneHideSleepView();
    void didShowSleepView();
    void showRunSleep();
    void OnFastsetHandlerClicked();
    void OnEqtabHandlerClicked();
    void refreshAfterAppearance(bool fetchExtraInfo);
    void showCityPicker();
    // The main menu this screen is a tab of; none elsewhere.
    TabBarController* mainMenu() const;
    // The menu's week-timer tab the powered-on page asks about its timer icon; none without it.
    WeektimingTab* weektimingTab() const;

    // Reply matching (posting thread).
    bool isNoResponseAirMessage(const char* caller);
    void OnAirConditionStsChange(const Notification& notification);
    void OnAirConditionStsNoChange(const Notification& notification);
    void onStatusNotification(const Notification& notification, bool changed);
    void OnAirConditionNoOnine(const Notification& notification);
    void OnAirConditionForCloudMode();
    void OnAirConditionForCancelSleepCurve(const Notification& notification);
    bool listDropsUnitOf(const std::string& mac, const char* caller);
    // Main thread. A refresh knows the wait it was made in (`waitStamp`) and whether it carries
    // the answer to the runner's command or a report of the focused unit that nobody asked for.
    enum class RefreshCause { Answer, Report, Offline };
    void OnMainThreadAirConditionStsChange(const Notification& notification, RefreshCause cause,
                                           std::uint64_t waitStamp);
    // Joins the refresh waiting for the next frame, or asks for one: however fast a unit reports,
    // the page is refreshed at most once a frame with the unit's newest state.
    void handRefreshToMainThread(const Notification& notification, RefreshCause cause, std::uint64_t waitStamp);
    void runPendingRefresh();
    bool refreshLeavesWaitAlone(RefreshCause cause, std::uint64_t waitStamp) const;
    void OnMainThreadAirConditionForCloudMode();
    void OnMainThreadAirConditionForCancelSleepCurve(bool unexecuted);
    void endWaitWithRefresh();
    // What every end of a wait redraws: the page, the group paging and a group switch's turn.
    void refreshAtWaitEnd();
    // A wait is two steps, so that a command leaves between them: the state that its answer
    // is matched against, then the overlay.
    bool beginWait();
    void showWaitOverlay();
    void startTimerForOperationTimeout();
    void stopTimerForOperationTimeout();
    void OnTimerOperationTimeout();
    void airWaitingUpdateViewCancel();
    void onStartSwitchGroup(int index);

    QPointer<WaitOverlay> m_appOverlay;
    MenuScreens m_screens;
    std::unique_ptr<commonAirconGroup> m_groupStatuMng;
    int m_currentViewType = kOfflineView;
    int m_currentPageIndex = 0;
    int m_nextPageIndex = 0;
    std::atomic<bool> m_bRefrashAirConStatus{true};
    bool m_bSelfViewFirstShow = true;
    std::atomic<bool> m_bMainViewShow{false};
    bool m_showUpdateAlertView = false;
    bool m_transitionPending = false;
    bool m_transitionFromRight = true;

    QPointer<noGroupViewController> m_noGroupViewCtrl;
    QPointer<addGroupViewController> m_addGroupViewCtrl;
    QPointer<powerONViewController> m_powerOnViewCtrl;
    QPointer<AirPurifierViewController> m_airPurifierVC;
    QPointer<powerOFFViewController> m_powerOffViewCtrl;
    QPointer<offlineViewController> m_offLineViewCtrl;
    QPointer<airErrorViewController> m_allErrorViewCtrl;
    QPointer<airGrayViewController> m_airGrayViewCtrl;
    QPointer<powerBtnViewController> m_airPowerIconViewCtrl;
    QPointer<View> m_titleHolder;
    QPointer<Button> m_airPowerCtrlBtn;
    QPointer<Button> m_leftBtnFastset;
    QPointer<Button> m_rightBtnEqtab;
    QPointer<GroupButtonBadge> m_alarmBadge;
    QPointer<ImageView> m_errImgv;
    QPointer<Label> m_errLb;
    QPointer<commonPagecontrol> m_pageController;
    QPointer<Button> m_showRunSleepBtn;
    QPointer<MainScreenLinks> m_links;
    QPointer<View> m_waitView;
    QPointer<Timer> m_timerOperationTimeout;

    // The talking assistant.
    QPointer<NorvoSpirit> m_spiritView;
    // Where the assistant's speak button stood before the unit list lifted it; null while the
    // list is down.
    QRectF m_speakButtonHome;
    std::map<std::string, int> m_audioCmdIdx;
    std::optional<VoiceCommandPlan::CommandSet> m_lastFuncs;
    QString m_wrongString;
    VoiceCommandPlan::UnitView selectedUnitView() const;

    std::atomic<bool> m_isOnMessageResponse{false};
    std::atomic<bool> m_waitAirconResponse{false};
    std::atomic<bool> m_isShowIndicator{false};
    std::atomic<bool> m_hidePending{false};  // a hide handed to the main thread, not yet run
    // Counts the waits begun; what was queued for an older wait leaves the current one alone.
    std::atomic<std::uint64_t> m_waitStamp{0};
    std::atomic<int> m_statusMachine{kIdle};
    // The screen's command answers; it has nothing to answer, as the runner needs an object.
    std::shared_ptr<class AirconCMDDelegate> m_commandAnswers;
    // The refresh waiting for its frame: any thread hands one in, the frame's run takes it.
    struct PendingRefresh {
        Notification payload;
        RefreshCause cause;
        std::uint64_t waitStamp;
    };
    std::mutex m_pendingRefreshMutex;
    std::optional<PendingRefresh> m_pendingRefresh;
    // Last: it goes first, and with it every frame's run still to come.
    std::unique_ptr<FramePacedTask> m_refreshPacer;
};
