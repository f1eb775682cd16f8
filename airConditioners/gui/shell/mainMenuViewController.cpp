/*
 * Builds the tabs and the picture bar of the main menu, decides which tab a tap may open, and
 * carries a renewed login through to refreshed data. That login runs in a chain: the wait view
 * goes up, a worker logs in, the answer object passes the result on, a worker clears and reloads
 * the unit data, and the main thread then returns to the control tab and takes the wait view down.
 * Pushed messages become alerts whose stored payload is read again when a button is pressed. Work
 * queued for the main thread holds the menu through a QPointer, because the menu may be gone by
 * the time it runs.
 */
#include "mainMenuViewController.h"

#include "AnnouncementText.h"
#include "AppDelegate.h"
#include "InfoAlertView.h"
#include "MenuUnitAccess.h"
#include "NetworkWatch.h"
#include "TurningTab.h"
#include "WaitOverlay.h"
#include "XUIAlertView.h"
#include "securityViewController.h"
#include "settingsViewController.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/Screen.h"
#include "kit/SwipeGestureRecognizer.h"
#include "kit/ViewTransition.h"
#include "kit/Window.h"

#include "basic/AirconMng.h"
#include "network/Message.h"
#include "network/User.h"
#include "network/userLoginDelegate.h"
#include "storage/GuideMngTable.h"
#include "storage/UserTable.h"
#include "util/AppState.h"
#include "util/GlobalQueue.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "util/StringAdditions.h"

#include <QEvent>

#include <algorithm>

#include <QMetaObject>

namespace {

// These two message ids get a yes/no question. On yes, the first leads to powerOnForAirQuality and
// the second to powerOffForAirQuality, each for the mac carried in the message.
constexpr const char* kAirQualityOn = "M0001";
constexpr const char* kAirQualityOff = "M0003";
constexpr const char* kAirReportViewType = "1";
const QColor kTitleColor(45, 45, 54);
const QColor kSelectedTitleColor(0, 136, 193);
const QColor kBarFallbackColor(238, 238, 242);  // under the bar picture, or instead of it

QString localized(const char* key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}

// Calls a screen's operation when the screen has one (the screens of other features
// offer them as invokable methods).
bool callIfAnswered(QObject* screen, const char* method)
{
    // The lookup needs the full normalized signature, so "hideAttempBindView" is searched as
    // "hideAttempBindView()". Only methods without parameters can be reached this way. A null
    // screen or an unknown method gives false, and no invocation is attempted.
    if (!screen || screen->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(
                       (std::string(method) + "()").c_str())) < 0)
        return false;
    return QMetaObject::invokeMethod(screen, method);
}

ViewController* makeOr(const MenuScreens::Maker& maker, WaitOverlay* overlay, QObject* parent)
{
    ViewController* screen = maker ? maker() : nullptr;
    if (!screen)
        screen = new securityViewController(overlay);
    screen->setParent(parent);
    return screen;
}

std::string payloadText(const Notification& notification, const char* key)
{
    return notification.text(key);
}

// The account marked for automatic login, else the current user, logs in again with the
// stored password form (never logged).
void reLogin(std::weak_ptr<userLoginDelegate> answer)
{
    // With neither a marked account nor a current user, both strings stay empty and the login is
    // still requested. autoLogin is true only when the account came from the table row.
    std::string name;
    std::string password;
    bool autoLogin = false;
    if (const auto row = UserTable::getAutoLogonUserInfo()) {
        name = row->usrName();
        password = row->usrPwd();
        autoLogin = true;
    } else if (const auto user = User::getLoginUser()) {
        name = user->name();
        password = user->passwd();
    }
    User::UsrLogin(name, password, false, true, autoLogin, std::move(answer));
}

// The tab buttons' pictures when selected, in the Chinese interface and in the others.
const char* const kChinesePictures[] = {"menu_bg1_down_5.png", "menu_bg2_down_5.png", "menu_bg3_down_5.png",
                                        "menu_bg4_down_5.png", "menu_bg5_down_5.png"};
// The fourth picture is number 5, not 4: the feedback tab is missing outside Chinese, so index 3
// is already the settings tab. The order must match kOtherTitles and the tab list of the
// constructor.
const char* const kOtherPictures[] = {"menu_bg1_down_4.png", "menu_bg2_down_4.png", "menu_bg3_down_4.png",
                                      "menu_bg5_down_4.png"};
}  // namespace

// Names the pictures setTabBar will ask for: the bar background first, then one selected picture
// per button, so six names in Chinese and five otherwise. A picture changed in setTabBar has to be
// changed here too, or the one decoded ahead is not the one shown.
QStringList mainMenuViewController::picturesOfItsBuild()
{
    const bool chinese = StringAdditions::isChineseInterface();
    QStringList pictures{chinese ? "menu_bg_5.png" : "menu_bg_4.png"};
    if (chinese)
        for (const char* picture : kChinesePictures)
            pictures << picture;
    else
        for (const char* picture : kOtherPictures)
            pictures << picture;
    return pictures;
}

// The login session's answers reach the menu through this object, which the session holds
// weakly, so an answer that arrives after the menu is gone goes nowhere.
class mainMenuViewController::LoginAnswer final : public userLoginDelegate {
public:
    explicit LoginAnswer(mainMenuViewController* menu) : m_menu(menu) {}
    void requestDataDidFinish(int result) override
    {
        if (m_menu)
            m_menu->requestDataDidFinish(result);
    }
    void requestDataError(int code, const std::string& description) override
    {
        // The menu's own requestDataError ends by restoring the backup user. With the menu gone
        // that step would be lost, so it is done here directly.
        if (m_menu)
            m_menu->requestDataError(code, description);
        else
            User::restoreFromBackupLoginUser();
    }

private:
    // The menu owns this object through a shared pointer, so a plain pointer back would dangle if
    // the session still held the object for a moment while the menu was being destroyed. The
    // QPointer turns null instead.
    QPointer<mainMenuViewController> m_menu;
};

mainMenuViewController::mainMenuViewController(QObject* parent)
    : TabBarController(parent), m_loginAnswer(std::make_shared<LoginAnswer>(this))
{
    AppDelegate* app = AppDelegate::appDelegate();
    WaitOverlay* overlay = app ? app->waitOverlay() : nullptr;
    const MenuScreens screens = app ? app->menuScreens() : MenuScreens{};

    m_tabBarView = new View(QRectF(0, 0, kBarWidth, kBarHeight));
    m_tabBarView->setObjectName("menuTabBar");
    auto& center = NotificationCenter::defaultCenter();
    // The notification may be posted from a worker, while the handler creates and changes views.
    // It therefore runs at once on the main thread and is queued there otherwise.
    center.addObserver(NetworkWatch::kSynchronData, this, [this](const Notification&) {
        MainQueue::isMainThread() ? InitDataStart() : MainQueue::async([menu = QPointer(this)] {
            if (menu)
                menu->InitDataStart();
        });
    });
    center.addObserver(AirconMng::kInitFinished, this, [this](const Notification&) {
        MainQueue::isMainThread() ? InitDataFinished() : MainQueue::async([menu = QPointer(this)] {
            if (menu)
                menu->InitDataFinished();
        });
    });

    // This has to be set before the tabs are chosen and before setTabBar runs, since both depend
    // on it. It is read once here, so the tabs and the bar of one menu agree with each other.
    m_isChineseVersion = StringAdditions::isChineseInterface();
    m_tabViewChange = makeOr(screens.control, overlay, this);
    m_tabViewChange->setObjectName(m_tabViewChange->objectName().isEmpty() ? "controlTab" : m_tabViewChange->objectName());
    ViewController* timers = makeOr(screens.weekTimers, overlay, this);
    m_settings = new settingsViewController(this);
    // The positions here are the tags that buttonClicked switches on. In Chinese they are control
    // 0, timers 1, energy 2, feedback 3 and settings 4; otherwise control 0, timers 1, information
    // 2 and settings 3. Moving a tab means changing the titles, the pictures and the rules in
    // buttonClicked as well.
    std::vector<ViewController*> tabs{m_tabViewChange, timers};
    if (m_isChineseVersion) {
        m_tabEnergy = makeOr(screens.energy, overlay, this);
        ViewController* feedback = makeOr(screens.feedback, overlay, this);
        tabs.insert(tabs.end(), {m_tabEnergy.data(), feedback, m_settings.data()});
    } else {
        ViewController* information = makeOr(screens.information, overlay, this);
        // The placeholder that stands in until the information screen exists has no such switch.
        if (information->metaObject()->indexOfMethod("setIsEnglishtVersion(bool)") >= 0)
            QMetaObject::invokeMethod(information, "setIsEnglishtVersion", Qt::DirectConnection, Q_ARG(bool, true));
        tabs.insert(tabs.end(), {information, m_settings.data()});
    }
    setViewControllers(tabs);

    setTabBar();  // loads the view

    if (app && app->navigationController())
        app->navigationController()->setNavigationBarHidden(true);
    setTabBarHidden(true);
    m_tabBarView->setHidden(false);
    placeTabBar();
    // The filter can only be installed once the view exists, after setTabBar. Resizes before this
    // point are not seen, which is why placeTabBar is called directly just above.
    view()->installEventFilter(this);
}

void mainMenuViewController::placeTabBar()
{
    // Under the navigation bar the view is 504 points high, so the usual place would leave the
    // bar's last two points off screen.
    const double usual = Screen::isTall() ? kTallBarY : kShortBarY;
    // A view 504 high gives 504 - 52 = 452, so the tall position 454 is lowered to 452. A view no
    // higher than the bar gives zero or less, for example before it has been laid out; the usual
    // position is then kept.
    const double lowest = view()->height() - kBarHeight;
    View::setFrameOf(m_tabBarView, QRectF(0, lowest > 0 ? std::min(usual, lowest) : usual, kBarWidth, kBarHeight));
    m_tabBarView->raise();
}

bool mainMenuViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: while the view is destroyed it still sends events here, and it is no
    // View any more then.
    if (event->type() == QEvent::Resize && m_tabBarView && isViewLoaded() && watched == view())
        placeTabBar();
    return TabBarController::eventFilter(watched, event);
}

mainMenuViewController::~mainMenuViewController()
{
    // The observers capture this object as a plain pointer, so they must be gone before it is. A
    // notification posted later would otherwise call into a destroyed menu.
    NotificationCenter::defaultCenter().removeObserversOf(this);
    // The base class deletes the view after this object is no menu any more: the events of
    // that deletion must not reach this filter.
    if (isViewLoaded())
        view()->removeEventFilter(this);
}

// Runs while the constructor is still inside setTabBar, because asking for the view there loads
// it. The tab buttons do not exist yet at this point, so nothing here may use them.
void mainMenuViewController::viewDidLoad()
{
    view()->setObjectName("mainMenu");
    NotificationCenter::defaultCenter().addObserver(
        Message::kPushMessageNotification, this, [this](const Notification& notification) {
            if (MainQueue::isMainThread()) {
                receivedPushMessage(notification);
                return;
            }
            // The notification is captured by value, since the reference handed to the observer
            // need not outlive the call.
            MainQueue::async([menu = QPointer(this), notification] {
                if (menu)
                    menu->receivedPushMessage(notification);
            });
        });
    // The write is tried only while the flag still says first use. A failure is logged and nothing
    // else changes, so the next load of a menu tries again.
    if (GuideMngTable::isFirstUse(GuideMngTable::kController)
        && !GuideMngTable::setUsed(GuideMngTable::kController, true))
        Log::info("FRIST USE insert db failed");
    navigationItem()->setHidesBackButton(true);
    auto* swipe = new SwipeGestureRecognizer([this](GestureRecognizer*) { oneFingerSwipeDown(); }, view());
    swipe->setDirection(SwipeGestureRecognizer::Down);
    view()->addGestureRecognizer(swipe);
    view()->setBackgroundColor(Qt::white);
}

void mainMenuViewController::viewWillAppear(bool animated)
{
    TabBarController::viewWillAppear(animated);
    // Every tab shows under the navigation bar; a screen pushed over the menu may have hidden it
    // (the guide opened from the settings does).
    if (AppDelegate* app = AppDelegate::appDelegate(); app && app->navigationController())
        app->navigationController()->setNavigationBarHidden(false);
    // Raised again on each appearance so that no tab content added meanwhile covers the buttons.
    if (m_tabBarView)
        m_tabBarView->raise();
}

void mainMenuViewController::setTabBar()
{
    // The count sets the button width, 320 / 5 = 64 points or 320 / 4 = 80, so the last button
    // starts at 256 or 240. It also bounds the loop that indexes the title and picture arrays, so
    // each array needs at least this many entries.
    const int count = m_isChineseVersion ? 5 : 4;
    View* menuView = view();
    const double width = kBarWidth / count;
    // No call can come in on this system, so the status bar is never 40 points high.
    const double y = -1;
    const QString suffix = m_isChineseVersion ? "_5.png" : "_4.png";

    m_tabBarView->setBackgroundColor(Qt::transparent);
    auto* background = new ImageView(Image::named("menu_bg" + suffix), m_tabBarView);
    background->setObjectName("menuTabBarBackground");
    background->setFrame(QRectF(0, y, kBarWidth, kBarHeight));
    if (background->image().isNull())
        background->setBackgroundColor(kBarFallbackColor);
    // Nothing under the bar shows: the clip playing under it does not draw the bar again.
    background->setOpaque(background->image().isNull() || background->image().isOpaque());
    menuView->addSubview(m_tabBarView);

    static const char* const kChineseTitles[] = {"tabarLabelControl", "tabarLabelTimer", "tabarLabelInfo",
                                                 "tabarLabelMessage", "tabarLabelSettings"};
    static const char* const kOtherTitles[] = {"tabarLabelControl", "tabarLabelTimer", "tabarLabelInfo",
                                               "tabarLabelSettings"};
    m_buttons.clear();
    for (int i = 0; i < count; ++i) {
        auto* button = new Button(QRectF(i * width, y, width, kBarHeight), m_tabBarView);
        button->setObjectName(QString("menuTabButton%1").arg(i));
        // The tag equals the tab index. selectButton compares it with the chosen tag, and the same
        // number goes to setSelectedIndex.
        button->setTag(i);
        button->addTarget(Control::TouchUpInside, [this, i](Control*) { buttonClicked(i); });
        button->setTitleColor(kTitleColor, Control::Normal);
        button->setTitleColor(kSelectedTitleColor, Control::Selected);
        button->setTitleEdgeInsets(QMarginsF(0, kTitleTopInset, 0, 0));
        button->setTitleShadowColor(Qt::gray);
        button->titleLabel()->setFont(Fonts::systemFont(kTitleFontSize));
        button->titleLabel()->setTextAlignment(Qt::AlignHCenter);
        button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        button->setBackgroundImage(Image::named(m_isChineseVersion ? kChinesePictures[i] : kOtherPictures[i]),
                                   Control::Selected);
        button->setTitle(localized(m_isChineseVersion ? kChineseTitles[i] : kOtherTitles[i]));
        m_buttons.push_back(button);
    }
    // The first tab is the one shown at the start. Its button is marked by hand because
    // buttonClicked returns early for the tab that is already selected.
    m_buttons.front()->setSelected(true);
}

// Clears every other button in the same pass, so one button at most is marked. It changes only the
// look of the bar; switching the tab is left to the caller.
void mainMenuViewController::selectButton(int tag)
{
    for (Button* button : m_buttons)
        button->setSelected(button->tag() == tag);
}

// A user can be present without a session, for instance after a start from the local list, and
// such a user counts as having no cloud access.
bool mainMenuViewController::canUseCloud() const
{
    const auto user = User::getLoginUser();
    return user && !user->session().empty();
}

void mainMenuViewController::refuse(const QString& message, const QString& title)
{
    (new XUIAlertView(title, message, this, localized("sure")))->show();
}

// Each tab has its own conditions, tested in order, and the first that fails decides the outcome:
// some refuse with an alert, others do nothing. Returning from the switch leaves both the marked
// button and the shown tab as they were, while a break goes on to the change of tab. Tab 0 has no
// conditions, so the menu can always return to control.
void mainMenuViewController::buttonClicked(int tag)
{
    if (tag == selectedIndex())
        return;
    AppDelegate* app = AppDelegate::appDelegate();
    const MenuUnitAccess::Home home = app && app->unitAccess() ? app->unitAccess()->home() : MenuUnitAccess::Home{};
    const int count = int(m_buttons.size());
    if (tag < 0 || tag >= count) {
        Log::info(" Invalid tag rece!");
        return;
    }
    switch (tag) {
    case 0:
        break;
    case 1:
        if (home.groupCount == 0)
            return;
        // In Chinese the timers need an air conditioner or a purifier. A home with two desktop
        // units alone gets the not-supported alert, while a home with none of the three kinds gets
        // no reaction.
        if (m_isChineseVersion && home.airConditioners == 0 && home.purifiers == 0) {
            if (home.desktopUnits > 0)
                refuse(QString::fromUtf8(kNotSupportedText));
            return;
        }
        // The demo user is turned away before the online state and the session are looked at, so
        // the demo shows the demo message and not the connection one.
        if (!User::isRealUser()) {
            refuse(localized("VirtualAirconNotSupportMessage"));
            return;
        }
        if (!home.focusedUnitOnline)
            return;
        if (!canUseCloud()) {
            refuse(localized("cannotConnect"));
            return;
        }
        break;
    case 2:
        if (home.groupCount == 0)
            return;
        // Energy asks for an air conditioner; a purifier alone is enough for the timers but not
        // here. The other interfaces show the information screen at this index and need only one
        // group.
        if (m_isChineseVersion && home.airConditioners == 0) {
            if (home.purifiers > 0 || home.desktopUnits > 0)
                refuse(QString::fromUtf8(kNotSupportedText));
            return;
        }
        break;
    case 3:
        // Index 3 is feedback in Chinese and settings elsewhere. The settings tab has no
        // conditions and goes straight on to the selection.
        if (m_isChineseVersion) {
            if (!User::isRealUser()) {
                refuse(localized("VirtualAirconNotSupportMessage"));
                return;
            }
            if (!canUseCloud()) {
                refuse(localized("cannotConnect"));
                return;
            }
            // Feedback is pushed anew; the selected tab stays.
            const MenuScreens screens = app ? app->menuScreens() : MenuScreens{};
            // Created without a parent because the navigation controller that takes it over may be
            // absent. It gets its owner just before the push.
            ViewController* feedback = makeOr(screens.feedback, app ? app->waitOverlay() : nullptr, nullptr);
            if (app && app->navigationController()) {
                feedback->setParent(app->navigationController());
                app->navigationController()->pushViewController(feedback, false);
            }
            setDevicePortrait();
            return;
        }
        break;
    default:
        break;
    }
    selectButton(tag);
    // Index 2 is left out because it is the energy tab, the one tab that may be shown in
    // landscape.
    if (tag == 0 || tag == 1 || tag == 4)
        setDevicePortrait();
    setSelectedIndex(tag);
    if (m_tabBarView)
        m_tabBarView->raise();
    // The control tab stays alive behind the others, so leaving it has to tell it to hide that
    // view. Control screens without the method are passed over.
    if (tag != 0)
        callIfAnswered(m_tabViewChange, "hideAttempBindView");
}

void mainMenuViewController::switchToTabIndex(int index)
{
    if (index != selectedIndex())
        buttonClicked(index);
}

void mainMenuViewController::setDevicePortrait()
{
    // Leaving the energy tab turns the interface back upright.
    Window* window = Window::mainWindow();
    if (window && ViewController::isLandscape(window->interfaceOrientation()))
        window->turnTo(Orientation::Portrait);
}

// Without an energy tab, as in the interfaces other than Chinese, m_tabEnergy is null and portrait
// is the only answer. With it selected, both landscape directions are accepted too.
bool mainMenuViewController::shouldAutorotateToInterfaceOrientation(Orientation orientation) const
{
    if (orientation == Orientation::Portrait)
        return true;
    return m_tabEnergy && selectedViewController() == m_tabEnergy && orientation != Orientation::PortraitUpsideDown;
}

void mainMenuViewController::willAnimateRotationToInterfaceOrientation(Orientation orientation)
{
    auto* energy = dynamic_cast<TurningTab*>(m_tabEnergy.data());
    if (!energy || selectedViewController() != m_tabEnergy)
        return;
    AppDelegate* app = AppDelegate::appDelegate();
    NavigationController* navigation = app ? app->navigationController() : nullptr;
    Window* window = Window::mainWindow();
    if (isLandscape(orientation)) {
        // A navigation controller can only have come from the app delegate, so a non-null one also
        // proves that app is set.
        if (navigation)
            app->hideIndicator(navigation->view());
        energy->setContentView(energy->landscapeContainerView());
        window->setStatusBarHidden(true);
        if (navigation)
            navigation->setNavigationBarHidden(true);
        setTabBarHidden(true);
        m_tabBarView->setHidden(true);
        energy->rotationHdView();
        energy->interfaceOrientationChange2Landscape();
        return;
    }
    // Undoes the landscape steps except for the system tab bar, which stays hidden because the
    // picture bar stands in for it. The bar is placed anew since the view has changed its size.
    energy->setContentView(energy->portraitView());
    window->setStatusBarHidden(false);
    if (navigation)
        navigation->setNavigationBarHidden(false);
    m_tabBarView->setHidden(false);
    placeTabBar();
    energy->interfaceOrientationChange2Portrait();
}

// Reached from the unit manager's notification and at the end of initLoginData. It must run on the
// main thread, as it changes the navigation stack and views.
void mainMenuViewController::InitDataFinished()
{
    AppDelegate* app = AppDelegate::appDelegate();
    NavigationController* navigation = app ? app->navigationController() : nullptr;
    if (navigation)
        app->hideIndicator(navigation->view());

    // The stack is searched because other screens may lie over the menu. When found, the menu
    // switches to tab 0 before the pop, so the control tab is already in place when the upper
    // screens leave.
    mainMenuViewController* menu = nullptr;
    if (navigation) {
        for (ViewController* screen : navigation->viewControllers()) {
            if ((menu = qobject_cast<mainMenuViewController*>(screen)))
                break;
        }
    }
    if (menu) {
        menu->switchToTabIndex(0);
        navigation->popToViewController(menu, true);
    }
    hiddenSYNAlert();

    MenuUnitAccess* units = app ? app->unitAccess() : nullptr;
    if (units && units->home().groupCount > 0)
        units->SwitchAirconGroupTo(0);
    const bool controllerFirstUse = GuideMngTable::isFirstUse(GuideMngTable::kController);
    Log::info("------是否第一次－－－－－%d", controllerFirstUse ? 1 : 0);
    if (controllerFirstUse)
        callIfAnswered(m_tabViewChange, "reloadInfo");
    callIfAnswered(m_tabViewChange, "setPageCtrlStatus");

    // Covers the case where no menu is on the navigation stack. The tab is changed directly here,
    // without the rules of buttonClicked.
    if (!menu && selectedIndex() != 0) {
        selectButton(0);
        setDevicePortrait();
        if (navigation && navigation->viewControllers().size() > 1)
            navigation->popToViewController(navigation->viewControllers()[1], true);
        setSelectedIndex(0);
    }
}

void mainMenuViewController::InitDataStart()
{
    AppDelegate* app = AppDelegate::appDelegate();
    // A second start while the first is still running replaces the old wait view, so there is one
    // at most and hiddenSYNAlert has a single one to remove.
    if (m_waitView)
        delete m_waitView.data();
    m_waitView = new View(QRectF(0, 0, 320, 480));
    m_waitView->setObjectName("resynchronisationWaitView");
    m_waitView->setBackgroundColor(Qt::transparent);
    if (app)
        app->showIndicatorEx(m_waitView, localized("logintoinitData"), false, nullptr);
    Window* window = app && app->window() ? app->window() : Window::mainWindow();
    window->addSubview(m_waitView);
    m_waitView->raise();
    m_waitView->setHidden(false);
    // The table read blocks, so the login starts on a worker; it answers on the main thread.
    GlobalQueue::async([answer = std::weak_ptr<userLoginDelegate>(m_loginAnswer)] { reLogin(answer); });
}

// Uses the same login as InitDataStart but without a wait view or a worker, so the table read
// blocks the calling thread.
void mainMenuViewController::autoLoginGetData()
{
    reLogin(m_loginAnswer);
}

void mainMenuViewController::requestDataDidFinish(int result)
{
    // Only 1 counts as success. The wait view then stays up while the data is reloaded, and
    // InitDataFinished removes it; any other result removes it here and leaves the unit data
    // untouched.
    if (result != 1) {
        hiddenSYNAlert();
        return;
    }
    initLoginData();
}

void mainMenuViewController::initLoginData()
{
    AppDelegate* app = AppDelegate::appDelegate();
    MenuUnitAccess* units = app ? app->unitAccess() : nullptr;
    // Old data is cleared before the new is read, both on a worker, so the interface keeps
    // running. Without unit access the block still reports back, because otherwise the wait view
    // would never leave.
    GlobalQueue::async([units, menu = QPointer(this)] {
        if (units) {
            units->clearData();
            units->initData();
        }
        MainQueue::async([menu] {
            if (menu)
                menu->InitDataFinished();
        });
    });
}

// Codes 1 and 2 have alerts of their own; any other code is only logged. In every case the wait
// view goes and the backup user is put back, so a failed attempt does not leave its user as the
// current one.
void mainMenuViewController::requestDataError(int code, const std::string& description)
{
    Log::info("%s %d %s", __func__, code, description.c_str());
    hiddenSYNAlert();
    if (code == 1)
        (new XUIAlertView(localized("NONetWorkTitle"), localized("NONetWorkMessage"), this, localized("sure")))->show();
    else if (code == 2)
        (new XUIAlertView(localized("ConnectTimeOutTitle"), localized("ConnectTimeOutMessage"), this, localized("sure")))->show();
    User::restoreFromBackupLoginUser();
}

void mainMenuViewController::hiddenSYNAlert()
{
    if (!MainQueue::isMainThread()) {
        MainQueue::async([menu = QPointer(this)] {
            if (menu)
                menu->hiddenSYNAlert();
        });
        return;
    }
    if (!m_waitView)
        return;
    if (AppDelegate* app = AppDelegate::appDelegate())
        app->hideIndicator(m_waitView);
    // The overlay leaves after its pause; the carrier goes with it.
    QPointer<View> carrier = m_waitView;
    // Cleared at once, not after the pause, so an InitDataStart within those 600 ms makes a new
    // wait view and the delayed block removes just the old one. The block does not refer to the
    // menu and so completes even without it.
    m_waitView = nullptr;
    MainQueue::after(std::chrono::milliseconds(600), [carrier] {
        if (carrier) {
            carrier->removeFromSuperview();
            carrier->deleteLater();
        }
    });
}

void mainMenuViewController::receivedPushMessage(const Notification& notification)
{
    const std::string messageId = payloadText(notification, Message::kMessageIdKey);
    const std::string mac = payloadText(notification, Message::kMacKey);
    // The service's words, as they may stand in the app's alert.
    const QString title = AnnouncementText::title(payloadText(notification, Message::kTitleKey));
    const QString content = AnnouncementText::text(payloadText(notification, Message::kContentKey));
    InfoAlertView::Payload payload;
    // The payload keeps the texts as they were received; only the title and content shown in the
    // alert go through AnnouncementText. The click handler reads the id and the mac from here.
    for (const char* key : {Message::kMessageIdKey, Message::kMacKey, Message::kTitleKey, Message::kContentKey,
                            Message::kViewtypeKey})
        payload[key] = payloadText(notification, key);

    // Tested before the view type, so an M0001 message whose view type is "1" is still asked as a
    // question. Without a mac there is no unit to switch, and the message is dropped.
    if (messageId == kAirQualityOn || messageId == kAirQualityOff) {
        if (mac.empty())
            return;
        auto* alert = new InfoAlertView(title, content, this, localized("noText"), {localized("yesText")});
        alert->setUserInfo(payload);
        alert->show();
        return;
    }
    if (payloadText(notification, Message::kViewtypeKey) == kAirReportViewType) {
        auto* alert = new InfoAlertView(title, content, this, localized("ok"));
        alert->setTag(kAirReportAlertTag);
        alert->setUserInfo(payload);
        alert->show();
        return;
    }
    // An ordinary message has no delegate, as its button leads nowhere. One with an id is shown
    // only if checkAndInsertMsgWithID answers false; one without an id cannot be checked and is
    // shown each time.
    auto* alert = new InfoAlertView(title, content, nullptr, localized("ok"));
    alert->setUserInfo(payload);
    if (messageId.empty() || !alert->checkAndInsertMsgWithID(messageId))
        alert->show();
    else
        alert->deleteLater();
}

void mainMenuViewController::alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex)
{
    // The plain alerts from refuse and requestDataError arrive here too, because the menu is their
    // delegate. They need nothing but closing, and a report with kNoneClickedIndex is not answered
    // with another dismissal.
    if (auto* one = qobject_cast<XUIAlertView*>(alert)) {
        if (buttonIndex != XUIAlertView::kNoneClickedIndex)
            one->dismissWithNoneClicked();
        return;
    }
    auto* message = qobject_cast<InfoAlertView*>(alert);
    if (!message)
        return;
    AppDelegate* app = AppDelegate::appDelegate();
    if (message->tag() == kAirReportAlertTag) {
        NavigationController* navigation = navigationController();
        if (!navigation && app)
            navigation = app->navigationController();
        if (!navigation)
            return;
        ViewController* top = navigation->topViewController();
        // The name is set on the report screen just before it is pushed, so a second report alert
        // answered while that screen is on top does not push another.
        if (top && top->objectName() == "airReport")
            return;
        const MenuScreens screens = app ? app->menuScreens() : MenuScreens{};
        ViewController* report = makeOr(screens.airReport, app ? app->waitOverlay() : nullptr, navigation);
        report->setObjectName("airReport");
        navigation->pushViewController(report, true);
        return;
    }
    // Index 1 is the yes button, the first after the cancel button. Any other index leaves the
    // unit as it is.
    if (buttonIndex != 1 || !app || !app->unitAccess())
        return;
    const auto& info = message->userInfo();
    const auto id = info.find(Message::kMessageIdKey);
    const auto mac = info.find(Message::kMacKey);
    if (id == info.end() || mac == info.end())
        return;
    if (id->second == kAirQualityOn)
        app->unitAccess()->powerOnForAirQuality(mac->second);
    else if (id->second == kAirQualityOff)
        app->unitAccess()->powerOffForAirQuality(mac->second);
}

void mainMenuViewController::oneFingerSwipeDown()
{
    AppDelegate* app = AppDelegate::appDelegate();
    // Only the control tab in demo mode reacts; for a real user the swipe has no effect.
    if (selectedIndex() != 0 || !AppState::shared().isVirtualAiron())
        return;
    // A control screen reports its unit list through this property; without one it is hidden.
    const QVariant listHidden = m_tabViewChange ? m_tabViewChange->property("isHideAirGrayView") : QVariant();
    // Reading an unknown property gives an invalid QVariant, which counts as hidden. The swipe is
    // ignored only when the screen explicitly reports its unit list as showing.
    if (listHidden.isValid() && !listHidden.toBool())
        return;
    User::logout();
    if (app && app->unitAccess())
        app->unitAccess()->clearData();
    if (app && app->navigationController()) {
        // The login screen comes up from the bottom in a slide of its own.
        NavigationController* navigation = app->navigationController();
        ViewTransition::push(navigation->view(), ViewTransition::Edge::Bottom, ViewTransition::kDemoSlide);
        navigation->popToRootViewController(false);
    }
    // The demo flag falls after the logout, the clearing and the return to the root. Once it is
    // down, the test at the top stops any further swipe from logging out again.
    AppState::shared().setVirtualAiron(false);
}
