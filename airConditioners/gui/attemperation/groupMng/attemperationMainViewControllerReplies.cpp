// The main control screen's wait for a unit's answer: the overlay with its time-out, the
// screen's own commands, and the matching of unit notifications to the command under way.
#include "attemperationMainViewController.h"

#include "ControlTimings.h"
#include "ControlUi.h"
#include "airGrayViewController.h"
#include "powerONViewController.h"

#include "kit/Timer.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "shell/WaitOverlay.h"
#include "shell/XAlertFactory.h"
#include "shell/XUIAlertView.h"

#include "basic/Aircon.h"
#include "basic/AirconCMDThreadFunction.h"
#include "basic/AirconMng.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"

namespace {
AirconMng* manager()
{
    return AppState::shared().pAirconMng();
}

void onMainThreadWaiting(const std::function<void()>& work)
{
    if (MainQueue::isMainThread())
        work();
    else
        MainQueue::sync(work);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The wait

void attemperationMainViewController::showIndicator()
{
    if (beginWait())
        showWaitOverlay();
}

bool attemperationMainViewController::beginWait()
{
    if (m_isShowIndicator.exchange(true))
        return false;
    ++m_waitStamp;
    m_waitAirconResponse = true;
    return true;
}

void attemperationMainViewController::showWaitOverlay()
{
    onMainThreadWaiting([this] {
        startTimerForOperationTimeout();
        Window* window = Window::mainWindow();
        if (!m_waitView) {
            m_waitView = new View(QRectF(QPointF(0, 0), window ? window->frame().size() : QSizeF(320, 568)));
            m_waitView->setObjectName("controlWaitView");
            m_waitView->setBackgroundColor(Qt::transparent);
        }
        if (m_appOverlay)
            m_appOverlay->showIndicatorEx(m_waitView, ControlUi::text("waitAirconAnswer"), true, this);
        if (window && m_waitView->parentWidget() != window)
            window->addSubview(m_waitView);
        m_waitView->setHidden(false);
        m_waitView->raise();
    });
}

void attemperationMainViewController::hideIndicator()
{
    // From a notification's thread the hide is handed to the main thread without waiting: the
    // main thread may itself be waiting for that thread (an observer being removed).
    // One hide waits at a time: while another screen covers this one, every report of the
    // focused unit asks for it, faster than the main thread turns.
    if (!MainQueue::isMainThread()) {
        if (m_hidePending.exchange(true))
            return;
        MainQueue::async([screen = QPointer(this)] {
            if (!screen)
                return;
            screen->m_hidePending = false;
            screen->hideIndicator();
        });
        return;
    }
    stopTimerForOperationTimeout();
    if (!m_waitView || m_waitView->isHidden()) {
        m_isShowIndicator = false;
        return;
    }
    // The wait view stays on the window, hidden, with its overlay: the next wait only shows
    // them again.
    m_waitView->setHidden(true);
    if (m_appOverlay)
        m_appOverlay->hideIndicatorForLessTime(m_waitView);
    m_isShowIndicator = false;
}

bool attemperationMainViewController::isIndicatorHidden()
{
    return !m_waitView || m_waitView->isHidden();
}

void attemperationMainViewController::startTimerForOperationTimeout()
{
    stopTimerForOperationTimeout();
    m_timerOperationTimeout = Timer::scheduledTimer(ControlTimings::commandWait(), false, this,
                                                    [this](Timer*) { OnTimerOperationTimeout(); });
}

void attemperationMainViewController::stopTimerForOperationTimeout()
{
    if (m_timerOperationTimeout)
        m_timerOperationTimeout->invalidate();
    m_timerOperationTimeout = nullptr;
}

void attemperationMainViewController::airWaitingUpdateViewCancel()
{
    m_statusMachine = kIdle;
    m_waitAirconResponse = false;
    AirconCMDThreadFunction::cancelCurrentCMDThread();
    if (m_airGrayViewCtrl && m_airGrayViewCtrl->isShowAirList()) {
        m_airGrayViewCtrl->cancelChangedSelectedAir();
        m_airGrayViewCtrl->reloadAirInfoImg();
    }
    reloadInfo();
    setPageCtrlStatus();
    setTopCtrlEnable(true);
    hideIndicator();
}

void attemperationMainViewController::onCancelClicked()
{
    if (m_waitAirconResponse) {
        stopTimerForOperationTimeout();
        airWaitingUpdateViewCancel();
    } else {
        hideIndicator();
    }
}

void attemperationMainViewController::OnTimerOperationTimeout()
{
    m_timerOperationTimeout = nullptr;
    if (!m_waitAirconResponse) {
        Log::info("%s waitAirconResponse is NO.", __func__);
        return;
    }
    airWaitingUpdateViewCancel();
    responseForAudioCommand(nullptr, false);
    MainQueue::async([screen = QPointer(this)] {
        if (!screen)
            return;
        // The powered-on page's cloud-mode weather is dropped with the wait.
        if (screen->powerOnPage())
            screen->powerOnPage()->setWeatherForCloud(std::nullopt);
        if (XUIAlertView* shown = XUIAlertView::getAlertOnshow())
            shown->dismissWithNoneClicked();
        if (XUIAlertView* alert = XAlertFactory::GetAlertByTag(kTimeOutAlertTag, screen))
            alert->show();
    });
}

void attemperationMainViewController::setCurrentAirChangedSign()
{
    m_statusMachine = kFocusChange;
}

// ---------------------------------------------------------------------------------------------
// The screen's own commands

void attemperationMainViewController::OnPowerBtnClicked()
{
    setPowerCMD(m_currentViewType);
}

void attemperationMainViewController::setPowerCMD(int viewType)
{
    // The wait begins before the command leaves, so that its answer finds it; the overlay is
    // shown once the command is in the runner's hands and is drawn while the units get it.
    const bool began = beginWait();
    m_statusMachine = kGroupPower;
    AirconCMDThreadFunction::setWaitMessageNum(1);
    // The powered-on page is shown: the group goes off; on any other page it goes on.
    AirconCMDThreadFunction::sendAirConGroupPowerCMD(viewType == kPoweredOnView ? 1 : 0, m_commandAnswers);
    if (began)
        showWaitOverlay();
}

void attemperationMainViewController::powerOnAndHealth()
{
    const bool began = beginWait();
    AirconCMDThreadFunction::setWaitMessageNum(1);
    // One command switches the unit on in air mode with low wind and health on: a second
    // command for health alone would take the first one's place in the unit's newest-only
    // slot, and the unit would never be switched on. The unit's answer reports health.
    AirconCMDThreadFunction::sendAirConMultiCMD(
        {{"20e001", "30e002"}, {"20e007", "30e0M4"}, {"20e004", "30e0W4"}, {"20e00c", "30e002"}}, m_commandAnswers);
    if (began)
        showWaitOverlay();
}

// ---------------------------------------------------------------------------------------------
// Unit notifications, on the posting thread

bool attemperationMainViewController::isNoResponseAirMessage(const char* caller)
{
    if (m_bMainViewShow && (m_bRefrashAirConStatus || m_statusMachine != kIdle))
        return false;
    // Another screen is over this one: its wait ends, the page stays as it was. The runner stops
    // waiting too, or it would keep taking the focused unit's reports for late answers.
    Log::info("%s view was hidden.", caller);
    m_statusMachine = kIdle;
    if (m_waitAirconResponse.exchange(false))
        AirconCMDThreadFunction::setCMDResponseDone();
    hideIndicator();
    return true;
}

bool attemperationMainViewController::listDropsUnitOf(const std::string& mac, const char* caller)
{
    if (!m_airGrayViewCtrl || !m_airGrayViewCtrl->isShowAirList())
        return false;
    AirconMng* units = manager();
    const int indexInGroup = units ? units->getDevIndexInCurrentGroup(mac) : -1;
    if (indexInGroup < 0) {
        Log::info("%s indexInGroup=%d.", caller, indexInGroup);
        return true;
    }
    m_airGrayViewCtrl->reloadAirInfoImg();
    return false;
}

void attemperationMainViewController::OnAirConditionStsChange(const Notification& notification)
{
    onStatusNotification(notification, true);
}

void attemperationMainViewController::OnAirConditionStsNoChange(const Notification& notification)
{
    onStatusNotification(notification, false);
}

void attemperationMainViewController::onStatusNotification(const Notification& notification, bool changed)
{
    // Taken first: a wait that begins while this notification is handled is not the one it
    // can end.
    const std::uint64_t waitStamp = m_waitStamp.load();
    if (isNoResponseAirMessage(__func__))
        return;
    const Notification payload = notification;
    const std::string mac = payload.text(Aircon::kDevMacKey);
    if (listDropsUnitOf(mac, __func__))
        return;
    AirconMng* units = manager();
    if (!units)
        return;
    if (AirconCMDThreadFunction::isWaitCMDResponse()) {
        const std::string sn = payload.text(Aircon::kCommandSnKey);
        if (!units->isWaitingForResponseOf(mac, sn)) {
            Log::info("%s:%d CMD_SN=%s.", __func__, __LINE__, sn.c_str());
            return;
        }
        if (changed && payload.has(Aircon::kCommandContentKey) && payload.integer(Aircon::kCommandContentKey) == Aircon::kRefusedCommand) {
            MainQueue::async([screen = QPointer(this)] {
                if (!screen)
                    return;
                if (XUIAlertView* alert = XAlertFactory::AMVC_Alert_SettingAirconInvalidWithDelegate(screen))
                    alert->show();
            });
        }
        AirconCMDThreadFunction::oneMessageReceived();
        if (AirconCMDThreadFunction::isAllMessageReceived()) {
            AirconCMDThreadFunction::setCMDResponseDone();
            handRefreshToMainThread(payload, RefreshCause::Answer, waitStamp);
        }
        return;
    }
    const auto group = units->getCurrentGroupID();
    if (units->isSelectedDevice(mac, group.value_or(""))) {
        handRefreshToMainThread(payload, RefreshCause::Report, waitStamp);
        return;
    }
    Log::info("%s status=%d.", __func__, m_statusMachine.load());
}

void attemperationMainViewController::OnAirConditionNoOnine(const Notification& notification)
{
    const std::uint64_t waitStamp = m_waitStamp.load();
    if (isNoResponseAirMessage(__func__))
        return;
    const std::string mac = notification.text(Aircon::kDevMacKey);
    if (listDropsUnitOf(mac, __func__))
        return;
    AirconMng* units = manager();
    if (!units)
        return;
    const auto group = units->getCurrentGroupID();
    if (!units->isSelectedDevice(mac, group.value_or(""))) {
        Log::info("%s status=%d.", __func__, m_statusMachine.load());
        return;
    }
    if (AirconCMDThreadFunction::isWaitCMDResponse())
        AirconCMDThreadFunction::setCMDResponseDone();
    handRefreshToMainThread(notification, RefreshCause::Offline, waitStamp);
}

namespace {
// Of two refreshes for the same wait, the one kept is the one that ends more: the answer to the
// command (its serial number tells the assistant which command was answered), then the unit
// going offline, then a report nobody asked for. The page shows the newest state whichever.
template <typename Cause>
int weightOf(Cause cause)
{
    return cause == Cause::Answer ? 2 : cause == Cause::Offline ? 1 : 0;
}
}  // namespace

void attemperationMainViewController::handRefreshToMainThread(const Notification& notification, RefreshCause cause,
                                                              std::uint64_t waitStamp)
{
    {
        std::lock_guard lock(m_pendingRefreshMutex);
        // One made for an older wait than the one pending changes nothing newer.
        const bool keepPending = m_pendingRefresh
                                 && (waitStamp < m_pendingRefresh->waitStamp
                                     || (waitStamp == m_pendingRefresh->waitStamp
                                         && weightOf(cause) < weightOf(m_pendingRefresh->cause)));
        if (!keepPending)
            m_pendingRefresh = PendingRefresh{notification, cause, waitStamp};
    }
    m_refreshPacer->request();
}

void attemperationMainViewController::runPendingRefresh()
{
    std::optional<PendingRefresh> refresh;
    {
        std::lock_guard lock(m_pendingRefreshMutex);
        refresh.swap(m_pendingRefresh);
    }
    if (refresh)
        OnMainThreadAirConditionStsChange(refresh->payload, refresh->cause, refresh->waitStamp);
}

void attemperationMainViewController::OnAirConditionForCloudMode()
{
    if (m_isOnMessageResponse.exchange(true)) {
        Log::info("%s isOnMessageResponse is YES.", __func__);
        return;
    }
    MainQueue::async([screen = QPointer(this)] {
        if (!screen)
            return;
        screen->OnMainThreadAirConditionForCloudMode();
        screen->m_isOnMessageResponse = false;
    });
}

void attemperationMainViewController::OnAirConditionForCancelSleepCurve(const Notification& notification)
{
    if (m_isOnMessageResponse.exchange(true)) {
        Log::info("%s isOnMessageResponse is YES.", __func__);
        return;
    }
    const bool unexecuted = notification.text(AirconMng::kUnexecCurveKey) == "0";
    MainQueue::async([screen = QPointer(this), unexecuted] {
        if (!screen)
            return;
        screen->OnMainThreadAirConditionForCancelSleepCurve(unexecuted);
        screen->m_isOnMessageResponse = false;
    });
}

// ---------------------------------------------------------------------------------------------
// Refreshes, on the main thread

bool attemperationMainViewController::refreshLeavesWaitAlone(RefreshCause cause, std::uint64_t waitStamp) const
{
    if (!m_waitAirconResponse)
        return false;
    // Made before this wait began: it answers nothing of it.
    if (waitStamp != m_waitStamp.load())
        return true;
    // A report nobody asked for ends a wait only while the runner has no command out; one that
    // was handled just before the command left must not pass for its answer.
    return cause == RefreshCause::Report && AirconCMDThreadFunction::isWaitCMDResponse();
}

void attemperationMainViewController::OnMainThreadAirConditionStsChange(const Notification& notification,
                                                                      RefreshCause cause, std::uint64_t waitStamp)
{
    if (refreshLeavesWaitAlone(cause, waitStamp)) {
        Log::info("%s refresh of an earlier wait, the wait goes on.", __func__);
        return;
    }
    if (m_isOnMessageResponse.exchange(true)) {
        Log::info("%s isOnMessageResponse is YES.", __func__);
        return;
    }
    refreshAtWaitEnd();
    if (cause != RefreshCause::Offline)
        responseForAudioCommand(&notification, true);
    hideIndicator();
    m_isOnMessageResponse = false;
}

void attemperationMainViewController::endWaitWithRefresh()
{
    AirconCMDThreadFunction::setCMDResponseDone();
    refreshAtWaitEnd();
    hideIndicator();
}

void attemperationMainViewController::refreshAtWaitEnd()
{
    m_waitAirconResponse = false;
    if (m_statusMachine == kGroupSwitch)
        startPageTransition();
    reloadInfo();
    setPageCtrlStatus();
    if (m_statusMachine == kGroupSwitch)
        finishedSwitchGroup();
    m_statusMachine = kIdle;
    if (AirconMng* units = manager())
        m_currentPageIndex = units->currentGroupIndex();
}

void attemperationMainViewController::OnMainThreadAirConditionForCloudMode()
{
    if (!AirconCMDThreadFunction::isWaitCMDResponse())
        return;
    AirconCMDThreadFunction::twoMessageReceived();
    if (AirconCMDThreadFunction::isAllMessageReceived())
        endWaitWithRefresh();
}

void attemperationMainViewController::OnMainThreadAirConditionForCancelSleepCurve(bool unexecuted)
{
    // Cloud mode cancels a running curve on its way: its wait is for the service's cloud-mode
    // answer, which the curve's news does not stand in for.
    if (AirconCMDThreadFunction::isWaitingForCloudMode()) {
        if (AirconMng* units = manager(); units && !unexecuted)
            units->setBHaveSelectedCurve(units->afterCancelSleepCount() > 0);
        return;
    }
    const bool wasWaiting = AirconCMDThreadFunction::isWaitCMDResponse();
    AirconCMDThreadFunction::twoMessageReceived();
    const bool allIn = AirconCMDThreadFunction::isAllMessageReceived();
    if (unexecuted) {
        // The curve kept running on the server. When the unit's answer was counted already,
        // nothing else is awaited: the wait ends here with the refresh instead of at the
        // time-out. Otherwise the unit's answer, no longer awaited, refreshes the page itself.
        if (wasWaiting && allIn)
            endWaitWithRefresh();
        else
            AirconCMDThreadFunction::setCMDResponseDone();
        return;
    }
    if (AirconMng* units = manager())
        units->setBHaveSelectedCurve(units->afterCancelSleepCount() > 0);
    if (allIn)
        endWaitWithRefresh();
}
