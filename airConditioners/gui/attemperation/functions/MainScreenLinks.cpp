/*
 * Runs the start-up notices of the main control screen and opens the screens reached from it. The
 * notices form a chain: popupWeatherAlert fetches the weather on a worker, and a missing unit, a
 * failed fetch or the closed notice each lead on to checkAppUpdate. Screens come from the makers
 * in m_screens, where an empty maker opens nothing, and are shown through m_push. The
 * running-curves list differs: it is owned here, laid on the window itself and taken off by
 * removeNowRunSleep, which also asks for the switch back to the current group.
 */
#include "MainScreenLinks.h"

#include "ControlTimings.h"
#include "RunSleepCurveViewController.h"
#include "attemperationSleepView.h"

#include "AppUpdateService.h"

#include "kit/BlockAlertView.h"
#include "kit/Button.h"
#include "kit/Image.h"
#include "kit/Screen.h"
#include "kit/URLOpener.h"
#include "kit/ViewController.h"
#include "kit/Window.h"
#include "shell/BQAlertView.h"
#include "shell/WorkerHandOff.h"
#include "shell/XUIAlertView.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "network/User.h"
#include "network/Weather.h"
#include "util/AppState.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"

#include <memory>

#ifndef AIR_APP_VERSION
#define AIR_APP_VERSION "0"
#endif

namespace {

constexpr double kTallScreenHeight = 568;
constexpr double kStatusBarHeight = 20;
// Chosen by an exact height: a screen 568 high puts the button at y 432, any other height at 344.
const QRectF kCloseButtonTall(257, 432, 45, 45);
const QRectF kCloseButtonShort(257, 344, 45, 45);

QString text(const char* key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}

bool loggedInWithSession()
{
    const auto user = User::getLoginUser();
    return user && !user->session().empty();
}

}  // namespace

MainScreenLinks::MainScreenLinks(WaitOverlay* appOverlay, MenuScreens screens, std::function<void(ViewController*)> push,
                                 std::function<void()> pageTurn2CurrentPage, QObject* parent)
    : QObject(parent)
    , m_appOverlay(appOverlay)
    , m_screens(std::move(screens))
    , m_push(std::move(push))
    , m_pageTurn2CurrentPage(std::move(pageTurn2CurrentPage))
{
}

MainScreenLinks::~MainScreenLinks()
{
    // The timer and the notice both call back into this object, so they are cut off before it
    // goes.
    if (m_hideWeatherTimer)
        m_hideWeatherTimer->invalidate();
    if (m_weatherAlert)
        m_weatherAlert->setDelegate(nullptr);
    if (m_runSleepViewCtrl) {
        // The list's view may be lying on the window, so it is taken off before its controller is
        // deleted.
        if (m_runSleepViewCtrl->isViewLoaded())
            View::removeFromSuperview(m_runSleepViewCtrl->view());
        delete m_runSleepViewCtrl;
    }
}

std::string MainScreenLinks::appVersion()
{
    return AIR_APP_VERSION;
}

// ---- Start-up notices.

void MainScreenLinks::popupWeatherAlert()
{
    // Without a session neither notice is shown: the update check is skipped along with the
    // weather.
    if (!loggedInWithSession())
        return;
    AirconMng* manager = AppState::shared().pAirconMng();
    const auto focused = manager ? manager->getSelectedDevice() : nullptr;
    if (!focused) {
        checkAppUpdate();
        return;
    }
    // Copied here so that the worker needs only the city's text and not the unit.
    const std::string city = focused->cityID();
    struct Answer {
        bool ok = false;
        std::string info;
    };
    // Shared by both closures: the worker fills it, and the second closure reads it once the
    // worker is done. ok stays false unless the fetch succeeds.
    auto answer = std::make_shared<Answer>();
    WorkerHandOff::run(
        this,
        [answer, city] {
            Weather weather;
            answer->ok = weather.getInfoFromServer(city);
            if (answer->ok)
                answer->info = weather.WeatherInfo();
        },
        [this, answer] {
            if (!answer->ok) {
                checkAppUpdate();
                return;
            }
            auto* alert = new BQAlertView(text("norvoAirconditioningWarmPromptYou"), QString::fromStdString(answer->info),
                                          this, QString());
            alert->setObjectName("weatherAlert");
            alert->setStyle(0);
            alert->setButtonLayout(0);
            alert->setUsesMessageTextView(false);
            // Stored before the notice is shown, since touchAlertScreen closes whatever
            // m_weatherAlert points to and ignores its own argument.
            m_weatherAlert = alert;
            alert->show();
            // A notice nobody touches closes by the same path as a tap, so the update check
            // follows either way.
            m_hideWeatherTimer = Timer::scheduledTimer(ControlTimings::weatherNotice(), false, this,
                                                       [this](Timer*) { touchAlertScreen(m_weatherAlert); });
        });
}

void MainScreenLinks::touchAlertScreen(BQAlertView*)
{
    if (m_weatherAlert)
        m_weatherAlert->dismissWithClickedButtonIndex(0, true);
    // After a tap the timer must not fire as well, or the update check would run a second time.
    if (m_hideWeatherTimer)
        m_hideWeatherTimer->invalidate();
    m_hideWeatherTimer = nullptr;
    m_weatherAlert = nullptr;
    checkAppUpdate();
}

void MainScreenLinks::checkAppUpdate()
{
    // The answer may arrive after the main screen has gone, so the callback holds a guarded
    // pointer instead of this.
    QPointer<MainScreenLinks> guard(this);
    AppUpdateService::checkUpdateVersion(appVersion(), [guard](const AppUpdateService& newest) {
        if (!guard)
            return;
        // Set before the offer appears, because the offer's button handler reads it. A missing
        // address becomes an empty URL.
        guard->m_updateUrl = QUrl(QString::fromStdString(newest.appUrl.value_or(std::string())));
        guard->offerUpdate(QString::fromStdString(newest.lineBreakCommentByString(AppUpdateService::kEscapedLineBreak)));
    });
}

void MainScreenLinks::offerUpdate(const QString& message)
{
    auto* alert = new BlockAlertView(text("alert.update_app"), message, text("alert.later"), {text("alert.upgrade")});
    alert->setObjectName("updateAlert");
    m_updateAlert = alert;
    QPointer<MainScreenLinks> guard(this);
    alert->showWithCompletion([guard](BlockAlertView* shown, int buttonIndex) {
        if (!guard)
            return;
        // Only a web address leaves the app; anything else the service sent is dropped.
        if (buttonIndex != shown->cancelButtonIndex()) {
            if (URLOpener::canOpenURL(guard->m_updateUrl))
                URLOpener::openURL(guard->m_updateUrl);
            else
                Log::warn("update offer: not opening %s", guard->m_updateUrl.toString().toStdString().c_str());
        }
        // The address and the alert belong to this one offer and are forgotten whichever button
        // was pressed.
        guard->m_updateUrl = QUrl();
        guard->m_updateAlert = nullptr;
    });
}

// ---- Screens opened from the main screen.

void MainScreenLinks::OnFastsetHandlerClicked()
{
    if (ViewController* screen = m_screens.extraFunctions ? m_screens.extraFunctions() : nullptr)
        m_push(screen);
}

void MainScreenLinks::OnEqtabHandlerClicked()
{
    if (!User::getLoginUser())
        return;
    if (!User::isRealUser()) {
        XUIAlertView::showAlert(QString(), text("VirtualAirconNotSupportPiPeiMessage"), this, text("sure"));
        return;
    }
    AirconMng* manager = AppState::shared().pAirconMng();
    // The summary is text, and anything but "0" counts as pending: "3" opens the message centre.
    // Without a manager there are no alarms to report, so the group editor is chosen.
    const bool alarms = manager && manager->getAlarmSummerOfCurrentGroup() != "0";
    // Pending alarms are read in the message centre; otherwise the group is edited.
    const MenuScreens::Maker& maker = alarms ? m_screens.information : m_screens.groupEditor;
    if (ViewController* screen = maker ? maker() : nullptr)
        m_push(screen);
    else
        Log::info("%s: that screen is not part of this app yet", __func__);
}

void MainScreenLinks::showRunSleep()
{
    AirconMng* manager = AppState::shared().pAirconMng();
    // Nothing opens without a manager, the right named by kCurveRight and a maker for the list.
    if (!manager || !manager->haveOperRightOf(kCurveRight) || !m_screens.runningCurves)
        return;
    // A list from an earlier opening is replaced, not reused, so each opening loads its curves
    // afresh.
    if (m_runSleepViewCtrl) {
        if (m_runSleepViewCtrl->isViewLoaded())
            View::removeFromSuperview(m_runSleepViewCtrl->view());
        m_runSleepViewCtrl->deleteLater();
    }
    // A maker that returns some other kind of controller gives null here, and nothing is shown.
    m_runSleepViewCtrl = qobject_cast<RunSleepCurveViewController*>(m_screens.runningCurves());
    if (!m_runSleepViewCtrl)
        return;
    m_runSleepViewCtrl->setParent(this);
    // Asking for the view builds it, and its viewDidLoad starts loading the curves.
    View* list = m_runSleepViewCtrl->view();
    // The list leaves the status bar free: on a screen 568 high it starts at 20 and is 548 high.
    list->setFrame(QRectF(0, kStatusBarHeight, Screen::width(), Screen::height() - kStatusBarHeight));
    auto* close = new Button(Screen::height() == kTallScreenHeight ? kCloseButtonTall : kCloseButtonShort, list);
    close->setObjectName("runSleepCloseButton");
    close->setBackgroundImage(Image::named("sleep_curve_button_normal"));
    close->addTarget(Control::TouchUpInside, [this](Control*) { removeNowRunSleep(); });
    m_closeButton = close;
    // Over the navigation and tab bars: on the window itself.
    if (Window* window = Window::mainWindow()) {
        View::addSubview(window, list);
        list->show();
        list->raise();
    }
}

void MainScreenLinks::removeNowRunSleep()
{
    // Only the view goes; the controller stays until the next showRunSleep or the destructor.
    // Losing its parent makes the list stop its refresh timer, by way of its eventFilter.
    if (m_runSleepViewCtrl && m_runSleepViewCtrl->isViewLoaded())
        View::removeFromSuperview(m_runSleepViewCtrl->view());
    if (m_pageTurn2CurrentPage)
        m_pageTurn2CurrentPage();
}

void MainScreenLinks::selectSleep(const std::string& curveId, bool running)
{
    // The list lies over the navigation, so it has to go first or it would cover the page pushed
    // next.
    removeNowRunSleep();
    if (ViewController* page = m_screens.oneSleepCurve ? m_screens.oneSleepCurve(curveId, attemperationSleepView::kNowRunSleepShow, running) : nullptr)
        m_push(page);
}

void MainScreenLinks::alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex)
{
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
}
