/*
 * Carries the app from launch to shutdown. The launch method builds the network watch, the unit
 * manager and the access object over it, then shows either a guide or the login screen, which
 * becomes the root of a navigation controller. Afterwards the class reacts: window events become
 * background and foreground notifications, pushed faults are posted on, and failures reported by
 * the web layer become alerts, one of which logs the user out when dismissed. AppState borrows the
 * unit manager owned here, so the destructor takes it back before freeing it. Window and manager
 * are null until didFinishLaunchingWithOptions has run.
 */
#include "AppDelegate.h"

#include "shell/AirconMngUnitAccess.h"
#include "shell/MediaPlayerModule.h"
#include "shell/MenuUnitAccess.h"
#include "shell/NetworkWatch.h"
#include "shell/OutsideText.h"
#include "shell/QtReachabilitySource.h"
#include "shell/WaitOverlay.h"
#include "shell/XAlertFactory.h"
#include "shell/XUIAlertView.h"
#include "shell/fristUseViewController.h"
#include "shell/mainMenuViewController.h"

#include "kit/FreedMemory.h"
#include "kit/NavigationItem.h"  // NavigationBar.h needs it complete
#include "kit/NavigationBar.h"
#include "kit/NavigationController.h"
#include "kit/Timer.h"
#include "kit/Window.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "SleepCurveManagerLink.h"
#include "network/Message.h"
#include "network/User.h"
#include "network/WebServiceReply.h"
#include "storage/AlarmTbl.h"
#include "storage/GuideMngTable.h"
#include "storage/SQLiteClass.h"
#include "storage/TableOperation.h"
#include "util/AppState.h"
#include "util/GetCurrentLocation.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "util/Settings.h"
#include "util/StorageFull.h"
#include "util/StringAdditions.h"
#include "util/UserDefaults.h"
#include "util/Util.h"

#include <QEvent>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <csignal>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>

namespace {

// Set by the constructor and cleared by the destructor; a plain pointer without a lock, so callers
// must expect nullptr outside that span.
AppDelegate* g_appDelegate = nullptr;

std::string callStack()
{
    // At most 64 frames are kept; on a deeper stack the outermost callers are the ones left out.
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    char** symbols = ::backtrace_symbols(frames, count);
    std::string text;
    // backtrace_symbols returns null when it cannot allocate, in which case the text stays empty
    // instead of being read through a null array.
    for (int i = 0; symbols && i < count; ++i)
        text += std::string(symbols[i]) + "\n";
    // The array and its strings are one allocated block, so one free releases them all, and
    // freeing null does nothing.
    std::free(symbols);
    return text;
}

// An exception nobody caught: log it and its stack, then end as the runtime would.
[[noreturn]] void uncaughtExceptionHandler()
{
    // This text stays when terminate was called with no exception in flight, or when the thrown
    // object does not derive from std::exception.
    std::string what = "unknown exception";
    // Rethrowing inside a try block is the way to get at the type and message of an exception held
    // only as an exception_ptr.
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& exception) {
            what = exception.what();
        } catch (...) {
        }
    }
    Log::error("CRASH: %s", what.c_str());
    Log::error("Stack Trace: %s", callStack().c_str());
    Log::flush();  // the writer thread would not outlive the abort
    std::abort();
}

// A file's path as an alert shows it: isolated from the sentence's direction, and breakable
// after its dots, dashes and underscores and inside long names (the text engine breaks after
// slashes itself), so that it wraps whole within the alert rather than being cut at its sides.
QString pathForAlert(const std::string& path)
{
    constexpr int kLongestUnbrokenRun = 16;
    const QChar breakOpportunity(0x200B);  // zero width space
    QString shown;
    int run = 0;
    for (const QChar c : QString::fromStdString(path)) {
        shown += c;
        // Counts the characters since the last slash or inserted break. In a plain 20-letter name
        // the break falls after the 16th letter and the count restarts, so the last four letters
        // get none.
        run = c == u'/' ? 0 : run + 1;
        // A long run that reaches its limit on a high surrogate waits one more QChar, as a break
        // there would split the pair that forms a single character.
        if (c == u'.' || c == u'-' || c == u'_' || (run >= kLongestUnbrokenRun && !c.isHighSurrogate())) {
            shown += breakOpportunity;
            run = 0;
        }
    }
    return OutsideText::isolated(shown);
}

// A failure as the network-error alert tells it: what failed on a line of its own, then why.
// A title may end in a colon and a space, made to run on into its message: the space goes.
QString failureText(const QString& title, const QString& message)
{
    QString shown = title.trimmed();
    // With the title "Error: " and the message "timeout" the result is "Error:" and "timeout" on
    // two lines. If either is empty the other stands alone, with no stray line break.
    if (!shown.isEmpty() && !message.isEmpty())
        shown += u'\n';
    return shown + message;
}

std::string describe(const PushNotificationService::Payload& payload)
{
    std::string text = "{";
    for (const auto& [key, value] : payload)
        text += "\n    " + key + " = " + value + ";";
    return text + "\n}";
}

// A missing key and a key with an empty value both give an empty string; code that must tell them
// apart asks payload.count instead.
std::string valueOf(const PushNotificationService::Payload& payload, const char* key)
{
    const auto found = payload.find(key);
    return found == payload.end() ? std::string() : found->second;
}

}  // namespace

// Only stores the parts, makes the overlay and publishes the object. Nothing is started here, so a
// delegate can exist before the window and the unit manager do.
AppDelegate::AppDelegate(Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)), m_overlay(new WaitOverlay(this))
{
    g_appDelegate = this;
}

AppDelegate::~AppDelegate()
{
    // Observers and the push delegate go first, so that nothing calls into this object while its
    // members are being taken apart.
    NotificationCenter::defaultCenter().removeObserversOf(this);
    PushNotificationService::shared().setDelegate(nullptr);
    if (m_window)
        m_window->removeEventFilter(this);
    // The window may by now show another root controller, which is left alone; only our own is
    // detached before it is deleted below.
    if (m_window && m_navigationController && m_window->rootViewController() == m_navigationController)
        m_window->setRootViewController(nullptr);
    // The screens are deleted while the unit manager and its access object still exist, since
    // screens may hold pointers to them. The QPointers make this harmless if either is already
    // gone.
    delete m_navigationController.data();
    delete m_fristUse.data();
    m_networkWatch.reset();
    // AppState holds a bare pointer to the manager. It is cleared before the manager is freed, but
    // only if it still points to ours.
    if (AppState::shared().pAirconMng() == m_airconMng.get())
        AppState::shared().setAirconMng(nullptr);
    // The access object was built from the manager's raw pointer, so it has to go first.
    m_unitAccess.reset();
    m_airconMng.reset();
    if (g_appDelegate == this)
        g_appDelegate = nullptr;
}

AppDelegate* AppDelegate::appDelegate()
{
    return g_appDelegate;
}

std::string AppDelegate::callStackSymbols()
{
    return callStack();
}

bool AppDelegate::didFinishLaunchingWithOptions(const LaunchOptions& options)
{
    // Installed before any other step, so that an exception escaping from the rest of the launch
    // is logged as well.
    std::set_terminate(uncaughtExceptionHandler);
    // Listened for first: the start's own writes (the location, a launch alarm) can be the
    // first ones refused for lack of room.
    listenForFullStorage();

    // Has to exist before locateAtLaunch, whose completion block gives up when there is no
    // database to look the place up in.
    m_locationDatabase = std::make_unique<SQLiteClass>();
    locateAtLaunch();

    // A write to a closed socket must not end the app; every other signal keeps its default,
    // so a crash still ends the process with its core and its log.
    std::signal(SIGPIPE, SIG_IGN);

    if (!m_parts.reachability)
        m_parts.reachability = std::make_shared<QtReachabilitySource>();
    m_networkWatch = std::make_unique<NetworkWatch>(m_parts.reachability, this);
    m_networkWatch->setCloudHost(Settings::shared().cloudHost());
    // One check right away, so that the network state does not have to wait for the timer, which
    // works at kNetworkCheckInterval (60 seconds).
    CheckNetWork();
    m_networkTimer = Timer::scheduledTimer(kNetworkCheckInterval, true, this, [this](Timer*) { CheckNetWork(); });

    m_fristUse = nullptr;
    AppState::shared().setMRunsts(AppState::Idle);
    // The token saved by an earlier registration serves until a new one arrives in
    // didRegisterForRemoteNotificationsWithDeviceToken.
    AppState::shared().setDevToken(Util::getDeviceToken());
    if (const auto token = Util::getDeviceToken())
        Log::addSecret(*token);

    PushNotificationService& push = PushNotificationService::shared();
    // Set before registering, so that the answer to the registration finds its receiver.
    push.setDelegate(this);
    // Registration is asked for only with a Chinese interface; with other languages the delegate
    // is still set, but no request is made.
    if (StringAdditions::isChineseInterface())
        push.registerForRemoteNotificationTypes(PushNotificationService::Badge | PushNotificationService::Sound
                                                | PushNotificationService::Alert);
    if (options.remoteNotification)
        storeLaunchAlarm(*options.remoteNotification);

    m_window = Window::mainWindow();
    // In place before the window is first shown. That first Show event changes nothing, because
    // m_inBackground is still false.
    m_window->installEventFilter(this);

    // The queued block can run after this object is gone, hence the QPointer, and it carries its
    // own copy of the notification because the posting call will have returned by then.
    NotificationCenter::defaultCenter().addObserver(WebServiceReply::kNotificationName, this, [this](const Notification& notification) {
        // Posted on any thread; handled on the main queue.
        MainQueue::async([self = QPointer(this), notification] {
            if (self)
                self->netWorkError(notification);
        });
    });

    m_airconMng = std::make_unique<AirconMng>();
    // Published before any screen is made, so that code reading the manager through AppState finds
    // it. Ownership stays with m_airconMng.
    AppState::shared().setAirconMng(m_airconMng.get());
    SleepCurveManagerLink::install(*m_airconMng);
    m_unitAccess = m_parts.makeUnitAccess ? m_parts.makeUnitAccess(m_airconMng.get())
                                          : std::make_unique<AirconMngUnitAccess>(m_airconMng.get());

    welComeIsDone();
    m_window->makeKeyAndVisible();
    tellOfDamagedFiles();
    // The control tab plays its mode clip as soon as a login brings the menu: the media
    // backend is started meanwhile on a worker, once the first screen is on its way.
    QTimer::singleShot(0, this, [] { MediaPlayerModule::warmUpInBackground(); });
    return true;
}

void AppDelegate::listenForFullStorage()
{
    // Shared by both routes below. They may both fire for the same refusal; m_toldOfFullStorage
    // keeps the user from being told twice.
    const auto tell = [self = QPointer(this)] {
        if (self)
            self->tellOfFullStorage();
    };
    // Posted by the refused write's thread, once per start.
    NotificationCenter::defaultCenter().addObserver(StorageFull::kNotificationName, this,
                                                    [tell](const Notification&) { MainQueue::async(tell); });
    // A write refused before anyone listened (before the app was made) is told all the same.
    if (StorageFull::wasNoticed())
        MainQueue::async(tell);
}

void AppDelegate::tellOfFullStorage()
{
    if (m_toldOfFullStorage)
        return;
    // One alert at a time: while another one is on show this one would be dropped unseen, so
    // it waits for its turn.
    QPointer<XUIAlertView> alert = XUIAlertView::showAlert(
        QString::fromStdString(LocalizedStrings::text("storageFullTitle")),
        QString::fromStdString(LocalizedStrings::text("storageFullMessage")), nullptr,
        QString::fromStdString(LocalizedStrings::text("sure")));
    // The flag is set only once the alert is really on show. A null or invisible alert means that
    // it did not get its turn.
    if (alert && alert->isVisible()) {
        m_toldOfFullStorage = true;
        return;
    }
    // Tries again after 500 ms for as long as it takes. With this object as the timer's context, a
    // pending retry dies with it.
    QTimer::singleShot(kAlertTurnInterval, this, [this] { tellOfFullStorage(); });
}

void AppDelegate::tellOfDamagedFiles()
{
    // Both problems are gathered into one alert, separated by a blank line, because a second alert
    // would be dropped while the first is on show.
    QStringList messages;
    // The problem quotes the file's path and line: its direction marks stay inside the quote.
    if (const std::string problem = Settings::shared().fileProblem(); !problem.empty())
        messages << QString::fromStdString(LocalizedStrings::text("settingsFileUnreadableMessage"))
                        .arg(OutsideText::isolated(QString::fromStdString(problem)));
    if (const std::string aside = TableOperation::takeMovedAsideDatabase(); !aside.empty())
        messages << QString::fromStdString(LocalizedStrings::text("databaseMovedAsideMessage")).arg(pathForAlert(aside));
    if (messages.isEmpty())
        return;
    XUIAlertView::showAlert(QString::fromStdString(LocalizedStrings::text("damagedFilesTitle")), messages.join("\n\n"),
                            nullptr, QString::fromStdString(LocalizedStrings::text("sure")));
}

void AppDelegate::locateAtLaunch()
{
    m_location = GetCurrentLocation::create();
    m_location->setIsShowAlertView(false);
    // The return value only says whether locating began; the place itself comes through the block,
    // which may run after this object is gone and therefore checks self first.
    const bool started = m_location->getCurrentLocationWithCompletionBlock(
        [self = QPointer(this)](const LocationProvider::Placemark& place) {
            if (!self || !self->m_locationDatabase)
                return;
            SQLiteClass::Placemark wanted;
            // Parts of the place that are unknown become empty strings, so the lookup receives all
            // three fields in every case.
            wanted.locality = place.locality.value_or("");
            wanted.administrativeArea = place.administrativeArea.value_or("");
            wanted.subLocality = place.subLocality.value_or("");
            const auto ids = self->m_locationDatabase->getLocationInfoByCityName(wanted);
            // A place that the table does not know leaves the ids stored by an earlier start
            // untouched, whereas failing to start locating removes them.
            if (!ids || ids->empty()) {
                Log::info("Can not get the cityId and ProvinceId");
                return;
            }
            UserDefaults::standard().remove(GetCurrentLocation::kLaunchPlaceKey);
            UserDefaults::standard().setStringArray(GetCurrentLocation::kLaunchPlaceKey, *ids);
        });
    if (!started) {
        Log::info("Can not get the location");
        UserDefaults::standard().remove(GetCurrentLocation::kLaunchPlaceKey);
    }
}

void AppDelegate::storeLaunchAlarm(const PushNotificationService::Payload& payload)
{
    // The badge is cleared first, so this happens also for a payload that carries no code and is
    // not stored.
    PushNotificationService::shared().setApplicationIconBadgeNumber(0);
    const std::string mac = valueOf(payload, "mac");
    // Tests for the key and not its value: a code that is present but empty is still stored, and a
    // missing MAC is stored as an empty one.
    if (!payload.count("code"))
        return;
    const std::string code = valueOf(payload, "code");
    Log::info("mac:%s errcode:%s", mac.c_str(), code.c_str());
    // No unit exists yet, so nothing is posted: the alarm waits in the table.
    AlarmTbl::addAlarmInfo(code, mac, std::string());
}

// Asks the guide table on each call. The flag changes through the writer that welComeIsDone hands
// to the guide, so the answer can differ later in the same run.
bool AppDelegate::isFristUseApp() const
{
    return GuideMngTable::isFirstUse(GuideMngTable::kLauncher);
}

void AppDelegate::welComeIsDone()
{
    if (!isFristUseApp()) {
        enterLoginView();
        return;
    }
    // The guide is no root controller: its view is laid straight on the window, and enterLoginView
    // takes it off again when the guide calls back.
    auto* guide = new fristUseViewController(this);
    guide->setObjectName("fristUse");
    guide->setGuideFlagWriter([] { return GuideMngTable::setUsed(GuideMngTable::kLauncher, true); });
    guide->setEnterLoginView([this] { enterLoginView(); });
    m_fristUse = guide;
    // No container controller drives this screen, so the appearance calls are made by hand: begin
    // before the view is added, end once it is shown.
    guide->beginAppearanceTransition(true, false);
    m_window->addSubview(guide->view());
    guide->view()->show();
    guide->endAppearanceTransition();
}

// Replaces the whole navigation stack, whether it is reached from the guide, straight from launch
// or again later on.
void AppDelegate::enterLoginView()
{
    if (m_fristUse) {
        fristUseViewController* guide = m_fristUse;
        // Cleared before the guide is taken down, so fristUse() no longer returns it and a second
        // call finds nothing to remove.
        m_fristUse = nullptr;
        if (guide->isViewLoaded())
            View::removeFromSuperview(guide->view());
        // The guide can be the caller, through the function given to setEnterLoginView, so it must
        // not be deleted while its own code is still running.
        guide->deleteLater();
    }
    ViewController* login = m_parts.makeLoginScreen ? m_parts.makeLoginScreen() : nullptr;
    // Without a login maker, or when it returns null, an empty controller takes the root place, so
    // the navigation controller still has one.
    if (!login)
        login = new ViewController;
    if (login->objectName().isEmpty())
        login->setObjectName("loginViewController");
    // The old controller stays alive until the window and the overlay point to the new one. It is
    // then deleted later, as the call may come from one of its own screens.
    NavigationController* old = m_navigationController;
    m_navigationController = new NavigationController(login, this);
    m_navigationController->setObjectName("rootNavigationController");
    m_window->setRootViewController(m_navigationController);
    m_overlay->setRootNavigationController(m_navigationController);
    if (old)
        old->deleteLater();
    m_airFucSelect = -1;
    m_navigationController->navigationBar()->setBackgroundImage(Image::named("NavBackground.png"));
    m_navigationController->setNavigationBarHidden(true);
}

// The menu goes on top of the login screen, which stays at the root; ending a session relies on
// that when it pops back. Returns nullptr if enterLoginView has not yet made a navigation
// controller.
mainMenuViewController* AppDelegate::showMainMenu(bool animated)
{
    if (!m_navigationController)
        return nullptr;
    auto* menu = new mainMenuViewController(m_navigationController);
    menu->setObjectName("mainMenuViewController");
    m_navigationController->pushViewController(menu, animated);
    // The login's replies, the units' links and the decoders of the first screens leave freed
    // memory behind; once that traffic is over it goes back to the system.
    FreedMemory::releaseOnceStartHasSettled();
    return menu;
}

// Addresses the root of the stack, so it reaches the login screen even while other screens cover
// it. Does nothing without a stack or without a modifyNameText part.
void AppDelegate::modifyLoginName(const std::string& name)
{
    if (!m_navigationController || m_navigationController->viewControllers().empty())
        return;
    if (m_parts.modifyNameText)
        m_parts.modifyNameText(m_navigationController->viewControllers().front(), name);
}

// ---- Life cycle

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // Minimising or hiding can bring a state change as well as a Hide event; m_inBackground lets
    // only the first of them through, so each move is announced once.
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::WindowStateChange:
            // A restored window counts as foreground only if it is visible too; one that is still
            // hidden waits for its Show event.
            if (m_window->windowState() & Qt::WindowMinimized) {
                if (!m_inBackground)
                    applicationDidEnterBackground();
            } else if (m_inBackground && m_window->isVisible()) {
                applicationWillEnterForeground();
                applicationDidBecomeActive();
            }
            break;
        case QEvent::Hide:
            if (!m_inBackground)
                applicationDidEnterBackground();
            break;
        case QEvent::Show:
            // A window shown while still minimised stays in the background until its state
            // changes.
            if (m_inBackground && !(m_window->windowState() & Qt::WindowMinimized)) {
                applicationWillEnterForeground();
                applicationDidBecomeActive();
            }
            break;
        default:
            break;
        }
    }
    // The events are only watched: unless the base class filters them, the window still handles
    // them itself.
    return QObject::eventFilter(watched, event);
}

void AppDelegate::applicationDidEnterBackground()
{
    // Set before posting, so that observers asking isInBackground() already get the new answer;
    // the return to the foreground does the same.
    m_inBackground = true;
    NotificationCenter::defaultCenter().post(AppState::kEnterBackground, this);
}

void AppDelegate::applicationWillEnterForeground()
{
    m_inBackground = false;
    NotificationCenter::defaultCenter().post(AppState::kEnterForeground, this);
}

void AppDelegate::applicationDidBecomeActive()
{
    PushNotificationService& push = PushNotificationService::shared();
    if (push.applicationIconBadgeNumber() > 0)
        push.setApplicationIconBadgeNumber(0);
}

// ---- Push

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<unsigned char>& token)
{
    std::string text = PushNotificationService::descriptionOfToken(token);
    // Strips the brackets at both ends, then the spaces: "<0a1b 2c3d>" becomes "0a1b 2c3d" and
    // then "0a1b2c3d". Text made of brackets alone, or none at all, gives an empty token.
    const auto first = text.find_first_not_of("<>");
    const auto last = text.find_last_not_of("<>");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    std::erase(text, ' ');
    Log::addSecret(text);
    AppState::shared().setDevToken(text);
    Util::saveDeviceToken(text);
}

// Only logs the failure; a token restored at launch stays in AppState.
void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(const std::string& error)
{
    Log::info("apns -> 注册推送功能时发生错误， 错误信息:\n %s", error.c_str());
}

// For a running app: a fault is posted to whoever observes kPushTrouble and is not written to the
// alarm table here, unlike the one in storeLaunchAlarm.
void AppDelegate::didReceiveRemoteNotification(const PushNotificationService::Payload& payload)
{
    const std::string description = describe(payload);
    Log::info("%s", description.c_str());
    Message::logMessage("Remote: " + description + "\n");
    const std::string mac = valueOf(payload, "mac");
    if (payload.count("code")) {
        if (mac.empty())
            // Every unit would have to guess whose fault it is: nobody is told.
            Log::warn("%s: a fault notification without a unit MAC is dropped", __func__);
        else
            NotificationCenter::defaultCenter().post(AppState::kPushTrouble, this,
                                                     {{Aircon::kDevMacKey, mac}, {AppState::kTroubleCodeKey, valueOf(payload, "code")}});
    }
    PushNotificationService::shared().setApplicationIconBadgeNumber(0);
}

// ---- Network watch and session failure

void AppDelegate::CheckNetWork()
{
    // The watch is made during launch, so a call that comes earlier has nothing to ask and
    // returns.
    if (m_networkWatch)
        m_networkWatch->CheckNetWork();
}

void AppDelegate::netWorkError(const Notification& notification)
{
    const UserInfo& info = notification.userInfo;
    std::string titleKey;
    std::string titleValue;
    // The failure travels as an entry whose key is the title and whose value is the message,
    // beside the error type. {type: X, "Login failed": "timeout"} gives "Login failed" and
    // "timeout"; with the type alone both stay empty.
    for (const auto& [key, value] : info) {
        if (key == WebServiceReply::kErrorTypeKey)
            continue;
        titleKey = key;
        titleValue = notification.text(key);
        break;
    }
    if (!info.empty())
        Log::info("%s , %s", info.begin()->first.c_str(), notification.text(info.begin()->first).c_str());
    const bool sessionVoid = notification.text(WebServiceReply::kErrorTypeKey) == WebServiceReply::kCodeSessionVoid;
    NavigationController* navigation = m_navigationController;
    // Null checks come first, as front() on an empty stack would be undefined. True when the root
    // screen is also the top one.
    const bool loginOnTop = navigation && navigation->topViewController()
                            && navigation->topViewController() == navigation->viewControllers().front();
    // With the login screen already showing there is no session left to end, so the report is
    // passed over silently.
    if (sessionVoid) {
        if (loginOnTop)
            return;
        // This object is handed over with the tag, and the logout waits for
        // alertViewDidDismissWithButtonIndex, which recognises the alert by that tag.
        if (XUIAlertView* alert = XAlertFactory::GetAlertByTag(kSessionAlertTag, this))
            alert->show();
        return;
    }
    // The failed request may have left the wait overlay over the current screen, so it is taken
    // away before the alert appears.
    if (navigation)
        hideIndicator(navigation->view());
    if (XUIAlertView* alert = XAlertFactory::GetAlertByTag(kFailureAlertTag, this)) {
        if (notification.text(WebServiceReply::kErrorTypeKey) == WebServiceReply::kCodePasswordError) {
            // A refused login is no network failure: it has a title of its own, and the
            // service's words (or their translation) alone are the message.
            alert->setTitle(QString::fromStdString(LocalizedStrings::text("loginRefusedTitle")));
            alert->setMessage(QString::fromStdString(titleValue));
        } else {
            alert->setMessage(failureText(QString::fromStdString(titleKey), QString::fromStdString(titleValue)));
        }
        alert->show();
    }
}

void AppDelegate::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    // The index test keeps this call from repeating itself should the alert report back with
    // kNoneClickedIndex.
    if (auto* one = qobject_cast<XUIAlertView*>(alert); one && buttonIndex != XUIAlertView::kNoneClickedIndex)
        one->dismissWithNoneClicked();
    // The session ends whichever button closed the alert, since buttonIndex is not looked at here.
    if (alert->tag() == kSessionAlertTag) {
        // Read before User::logout(), because the name is needed to fill the login field. With no
        // user the field is given an empty name.
        const auto user = User::getLoginUser();
        if (m_unitAccess)
            m_unitAccess->clearData();
        modifyLoginName(user ? user->name() : std::string());
        User::logout();
        // The login screen is the root, so popping everything above it brings the user back there
        // with the name already filled in.
        if (m_navigationController)
            m_navigationController->popToRootViewController(true);
    }
    Log::info("index--->%d", buttonIndex);
    PushNotificationService::shared().setApplicationIconBadgeNumber(0);
}

// ---- Wait overlay and title

void AppDelegate::showIndicator(QWidget* view, const QString& msg, bool cancleBtn)
{
    // The overlay exists from the constructor on, so this and the other forwarders use it without
    // a null check.
    m_overlay->showIndicator(view, msg, cancleBtn);
}

void AppDelegate::showIndicatorEx(QWidget* view, const QString& msg, bool cancleBtn, appShowIndicatorDelegate* delegate)
{
    m_overlay->showIndicatorEx(view, msg, cancleBtn, delegate);
}

void AppDelegate::showIndicatorForLandscape(QWidget* view, const QString& msg, bool cancleBtn,
                                            appShowIndicatorDelegate* delegate)
{
    m_overlay->showIndicatorForLandscape(view, msg, cancleBtn, delegate);
}

void AppDelegate::setIndicatorText(QWidget* view, const QString& msg)
{
    m_overlay->setIndicatorText(view, msg);
}

void AppDelegate::hideIndicator(QWidget* view)
{
    m_overlay->hideIndicator(view);
}

void AppDelegate::hideIndicatorForLessTime(QWidget* view)
{
    m_overlay->hideIndicatorForLessTime(view);
}

bool AppDelegate::isHiddenIndicator(QWidget* view) const
{
    return m_overlay->isHiddenIndicator(view);
}

void AppDelegate::setNavtionTitle(const QString& title)
{
    m_overlay->setNavtionTitle(title);
}

// ---- App-wide state (business code reads it through AppState)

int AppDelegate::mRunsts() const
{
    // Nothing is cached in this class: a value changed directly in AppState shows up in the next
    // call here, and the setters write straight through.
    return AppState::shared().mRunsts();
}

void AppDelegate::setMRunsts(int state)
{
    AppState::shared().setMRunsts(state);
}

std::optional<std::string> AppDelegate::devToken() const
{
    return AppState::shared().devToken();
}

std::optional<std::string> AppDelegate::BusinessHost() const
{
    return AppState::shared().BusinessHost();
}

void AppDelegate::setBusinessHost(const std::optional<std::string>& host)
{
    AppState::shared().setBusinessHost(host);
}

int AppDelegate::BusinessPort() const
{
    return AppState::shared().BusinessPort();
}

void AppDelegate::setBusinessPort(int port)
{
    AppState::shared().setBusinessPort(port);
}

bool AppDelegate::isVirtualAiron() const
{
    return AppState::shared().isVirtualAiron();
}

void AppDelegate::setVirtualAiron(bool demo)
{
    AppState::shared().setVirtualAiron(demo);
}

bool AppDelegate::bWiFiConnected() const
{
    // Read-only from here: unlike the host, port and demo flag, this state has no setter in this
    // class.
    return AppState::shared().bWiFiConnected();
}
