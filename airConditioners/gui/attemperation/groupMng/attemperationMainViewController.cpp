/*
 * Chooses and shows one page for the focused unit or group (powered on, powered off, offline, add
 * group or no unit) and fits the shared navigation bar, page dots, alarm overlay and
 * running-curves button to it. An appearance leads to reloadInfo, which loads the group status;
 * reloadAirInfo and checkAirconStatus turn that status into a page type, and showViewOfTpye
 * switches the pages and brings the rest in line. m_currentViewType holds the result and steers
 * the video, the curve button and the alarm overlay. The view has to be loaded before any of this,
 * because viewDidLoad makes the pages and the status object. Notifications from units and other
 * screens may arrive on other threads, so the handlers shown in full here queue their work on the
 * main thread.
 */
#include "attemperationMainViewController.h"

#include "AirPurifierViewController.h"
#include "ControlUi.h"
#include "GroupButtonBadge.h"
#include "addGroupViewController.h"
#include "airErrorViewController.h"
#include "airGrayViewController.h"
#include "commonAirconGroup.h"
#include "noGroupViewController.h"
#include "offlineViewController.h"
#include "powerBtnViewController.h"
#include "powerOFFViewController.h"
#include "powerONViewController.h"
#include "tempViewController.h"

#include "WeektimingTab.h"
#include "airFuctionAdjustViewController.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationBar.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/Screen.h"
#include "kit/SwipeGestureRecognizer.h"
#include "kit/TabBarController.h"
#include "kit/TapGestureRecognizer.h"
#include "kit/Timer.h"
#include "kit/Window.h"
#include "shell/WaitOverlay.h"
#include "shell/WorkerHandOff.h"
#include "shell/securityViewController.h"
#include "shell/XAlertFactory.h"
#include "shell/XUIAlertView.h"
#include "shell/commonPagecontrol.h"

#include "basic/Aircon.h"
#include "basic/AirconCMDDelegate.h"
#include "basic/AirconCMDThreadFunction.h"
#include "basic/AirconMng.h"
#include "network/User.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "util/StringAdditions.h"

#include <QFontMetricsF>

#include <cmath>

namespace {
constexpr const char* kDemoUser = "NorvoVirtual";
// currentGroupTitle replaces this group name with kDemoGroupTitle when the interface is not
// Chinese; the comparison is exact, so the text has to match the name the manager gives.
constexpr const char* kDemoGroupName = "虚拟空调";
constexpr const char* kDemoGroupTitle = "Virtual AC";
// Compared as text with the focused unit's Kind(). A match hides the left bar button and keeps the
// spirit view hidden in updateNavigationBarView.
constexpr const char* kDesktopKind = "3";
constexpr double kBarSpace = -10;
// The title's width before it holds a name: it is made as wide as the name needs.
constexpr double kTitleWidth = 90;
constexpr double kTitleHeight = 35;
constexpr double kBarButtonFontSize = 12;
// A group name too long for the group button shrinks down to this, then takes two lines.
constexpr double kGroupTitleMinimumFontSize = 10;
// Space left and right of the group button's name while no alarm badge shows. With a badge,
// checkErrorDeviceCount replaces the left inset by the badge's right edge.
constexpr double kTitleInset = 3;
constexpr double kErrLabelFontSize = 15.8;
const QColor kErrShadow(129, 26, 8);

// The page code treats a null manager as no groups and no focused unit, so a new caller needs the
// same test before using the result.
AirconMng* manager()
{
    return AppState::shared().pAirconMng();
}

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// Overrides nothing, so each answer gets the base class's own handling. The screen holds it
// through a shared pointer, which gives commands a delegate whose lifetime is not tied to the
// screen's views.
class NoCommandAnswers final : public AirconCMDDelegate {};
}  // namespace

// Makes no pages: those wait for viewDidLoad. The pacer's callback captures this, so the pacer
// must not outlive the screen, which holds it in a unique_ptr.
attemperationMainViewController::attemperationMainViewController(WaitOverlay* appOverlay, MenuScreens screens,
                                                                 QObject* parent)
    : ViewController(parent),
      m_appOverlay(appOverlay),
      m_screens(std::move(screens)),
      m_commandAnswers(std::make_shared<NoCommandAnswers>()),
      m_refreshPacer(std::make_unique<FramePacedTask>([this] { runPendingRefresh(); }))
{
    setObjectName("attemperationMainViewController");
    initSpiritKeyValue();
    // Paired with deallocAirconCMDThreadFunction in the destructor; the two calls have to stay
    // balanced for each screen made.
    AirconCMDThreadFunction::initAirconCMDThreadFunction();
}

// The names repeat the literals given to Image::named and setDotPictures further down, so a
// renamed picture has to change in both places.
QStringList attemperationMainViewController::picturesOfItsBuild()
{
    return powerONViewController::picturesOfItsBuild() + powerOFFViewController::picturesOfItsBuild()
           + QStringList{"run_sleep_btn", "button_fen_bg.png", "alarm_badge", "pagectrl_dot_gray.png",
                         "pagectrl_dot_black.png", "pagectrl_add_gray.png", "pagectrl_add_black.png"};
}

attemperationMainViewController::~attemperationMainViewController()
{
    // After this no notification handler runs on another thread.
    NotificationCenter::defaultCenter().removeObserversOf(this);
    stopTimerForOperationTimeout();
    if (m_waitView)
        delete m_waitView.data();
    // The bar's item may already have freed the title view. The pointer then reads null, which
    // keeps this from deleting it a second time.
    if (m_titleHolder)
        delete m_titleHolder.data();
    // Both side buttons are made without a parent, so no parent's destructor is sure to free them.
    // The test covers a button that was never made or has already been destroyed.
    for (QPointer<Button> bar : {m_leftBtnFastset, m_rightBtnEqtab})
        if (bar)
            delete bar.data();
    AirconCMDThreadFunction::deallocAirconCMDThreadFunction();
}

powerBtnViewController* attemperationMainViewController::titleViewController() const
{
    return m_airPowerIconViewCtrl;
}

// Null until builtNoGroupPage has run. Asking here does not build the page, and the same holds for
// the add-group, offline and alarm getters.
noGroupViewController* attemperationMainViewController::noGroupPage() const
{
    return m_noGroupViewCtrl;
}

addGroupViewController* attemperationMainViewController::addGroupPage() const
{
    return m_addGroupViewCtrl;
}

offlineViewController* attemperationMainViewController::offlinePage() const
{
    return m_offLineViewCtrl;
}

airErrorViewController* attemperationMainViewController::alarmPage() const
{
    return m_allErrorViewCtrl;
}

airGrayViewController* attemperationMainViewController::unitList() const
{
    return m_airGrayViewCtrl;
}

powerONViewController* attemperationMainViewController::powerOnPage() const
{
    return m_powerOnViewCtrl;
}

powerOFFViewController* attemperationMainViewController::powerOffPage() const
{
    return m_powerOffViewCtrl;
}

// Null when the interface is not Chinese, since the page is not built then.
AirPurifierViewController* attemperationMainViewController::purifierPage() const
{
    return m_airPurifierVC;
}

// ---------------------------------------------------------------------------------------------
// Creation

void attemperationMainViewController::viewDidLoad()
{
    view()->setObjectName("attemperationMainView");
    view()->setBackgroundColor(QColor(34, 38, 46));
    // Comes before the pages are built: it puts the state machine at kIdle and clears the wait
    // flags, so nothing that follows starts from undefined values.
    initData();
    initlizationAllSubViews();
    showIndicator();
    // reloadInfo uses this object without a null test, so it is set before observeUnits lets unit
    // reports in.
    m_groupStatuMng = commonAirconGroup::initCurrentGroupStatus(manager());
    observeUnits();
    // Made last. Handlers that can run earlier, such as the one for a chosen curve, test m_links
    // before using it.
    m_links = new MainScreenLinks(
        m_appOverlay, m_screens, [this](ViewController* screen) { pushToNextViewController(screen); },
        [this] { pageTurn2CurrentPage(); }, this);
    m_links->popupWeatherAlert();
}

void attemperationMainViewController::initData()
{
    m_isShowIndicator = false;
    stopTimerForOperationTimeout();
    m_isOnMessageResponse = false;
    m_statusMachine = kIdle;
    m_transitionPending = false;
    // Makes the first viewDidAppear take the short path, which reloads from what the manager
    // already holds and starts no web call.
    m_bSelfViewFirstShow = true;
    auto& center = NotificationCenter::defaultCenter();
    // The running-curves list and the extra-functions screen show and hide the button.
    center.addObserver(RunSleepCurveViewController::kHideSleepView, this, [this](const Notification&) {
        // The handler may run on the thread that posted the notification, where views must not be
        // touched, so it just queues the work. The QPointer reads null if the screen is destroyed
        // before the queued call runs.
        MainQueue::async([screen = QPointer(this)] {
            if (screen)
                screen->doneHideSleepView();
        });
    });
    // A curve chosen in the running-curves list: its page opens.
    center.addObserver(RunSleepCurveViewController::kSleepShowView, this, [this](const Notification& notification) {
        // The curve id and the running flag are copied out now, because the notification is a
        // reference that may be gone when the queued call runs. A status text of "1" counts as
        // running, any other as not running.
        MainQueue::async([screen = QPointer(this), id = notification.text(RunSleepCurveViewController::kSleepDataKey),
                          running = notification.text(RunSleepCurveViewController::kStatusKey) == "1"] {
            if (screen && screen->m_links)
                screen->m_links->selectSleep(id, running);
        });
    });
    center.addObserver(airFuctionAdjustViewController::kShowSleepView, this, [this](const Notification&) {
        MainQueue::async([screen = QPointer(this)] {
            if (screen)
                screen->didShowSleepView();
        });
    });
}

// The pages a logged-in user rarely sees first (no unit, add group, offline, alarm) are built
// when first shown, so that the login's turn of the event loop stays short; each takes the
// place among the pages it would have had if built with the screen.
void attemperationMainViewController::initlizationAllSubViews()
{
    // The order of the addSubview calls below is the stacking order from the bottom up. Pages
    // built later find their place relative to the power-on and power-off views, so reordering
    // these calls moves those pages too.
    View* root = view();
    const QRectF page(0, 0, ControlUi::kPageWidth, ControlUi::pageHeight());

    const double tallExtra = Screen::isTall() ? ControlUi::kTallExtra : 0;
    m_powerOnViewCtrl = new powerONViewController(this);
    m_powerOnViewCtrl->setIndicatorDelegate(this);
    m_powerOnViewCtrl->setTopCtrlEnableDelegate(this);
    powerONViewController::Links links;
    links.openExtraFunctions = [this] { OnFastsetHandlerClicked(); };
    links.switchToTab = [this](int index) {
        // Through the menu's own switch, so that its rules for the tab apply.
        if (TabBarController* menu = mainMenu())
            QMetaObject::invokeMethod(menu, "switchToTabIndex", Qt::DirectConnection, Q_ARG(int, index));
    };
    // With no main menu or no timer tab the answer is false, the same as for a unit without a
    // working timer, so the page needs no case of its own for it.
    links.isWeektimingWorking = [this](const std::string& mac) {
        const WeektimingTab* timers = weektimingTab();
        return timers && timers->isWeektimingWorkingWithMac(mac);
    };
    links.setWeektimingArray = [this](const std::optional<WeektimingTab::Tasks>& tasks) {
        if (WeektimingTab* timers = weektimingTab())
            timers->setWeektimingArray(tasks);
    };
    links.showCityPicker = [this] { showCityPicker(); };
    m_powerOnViewCtrl->setLinks(std::move(links));
    m_powerOnViewCtrl->view()->setHidden(true);
    addChildViewController(m_powerOnViewCtrl);
    root->addSubview(m_powerOnViewCtrl->view());
    {
        const QRectF frame = m_powerOnViewCtrl->view()->frame();
        m_powerOnViewCtrl->view()->setFrame(QRectF(frame.x(), frame.y(), frame.width(), frame.height() + tallExtra));
    }
    addGestruesPowerOn(m_powerOnViewCtrl->swipeGestureView());
    addGestruesPowerOn(m_powerOnViewCtrl->tempController()->swipeGestureView());

    // In any other interface language m_airPurifierVC stays null, and showViewOfTpye falls back to
    // the power-on page for a focused purifier.
    if (StringAdditions::isChineseInterface()) {
        m_airPurifierVC = new AirPurifierViewController(this);
        m_airPurifierVC->setIndicatorDelegate(this);
        m_airPurifierVC->view()->setHidden(true);
        const QRectF frame = m_airPurifierVC->view()->frame();
        // The correction differs from that of the power pages. They gain kTallExtra on a tall
        // screen and otherwise keep their height; this page gains 2 points on a tall screen and
        // otherwise loses kTallExtra less 2.
        m_airPurifierVC->view()->setFrame(
            QRectF(frame.x(), frame.y(), frame.width(), frame.height() + 2 - (Screen::isTall() ? 0 : ControlUi::kTallExtra)));
        addChildViewController(m_airPurifierVC);
        root->addSubview(m_airPurifierVC->view());
        addGestruesPowerOn(m_airPurifierVC->view());
    }

    m_powerOffViewCtrl = new powerOFFViewController(this);
    m_powerOffViewCtrl->setMainControlVC(this, [this] { powerOnAndHealth(); });
    // Unlike the power-on page, this view is not hidden here; it stays visible until the first
    // showViewOfTpye sets the visibility of all pages.
    root->addSubview(m_powerOffViewCtrl->view());
    {
        const QRectF frame = m_powerOffViewCtrl->view()->frame();
        m_powerOffViewCtrl->view()->setFrame(QRectF(frame.x(), frame.y(), frame.width(), frame.height() + tallExtra));
    }
    addGestruesOther(m_powerOffViewCtrl->view());

    m_airGrayViewCtrl = new airGrayViewController(this);
    root->addSubview(m_airGrayViewCtrl->view());
    m_airGrayViewCtrl->view()->setHidden(true);
    // Below the page, brought into sight when the list is pulled up.
    m_airGrayViewCtrl->view()->setFrame(page.translated(0, kListLift));
    m_airGrayViewCtrl->setHideDelegate(this);
    m_airGrayViewCtrl->setIndicatorDelegate(this);

    // A starting value until the first reloadInfo. As it is not kPoweredOnView, an earlier
    // viewWillAppear or return to the foreground does not start the video.
    m_currentViewType = kOfflineView;
    m_bRefrashAirConStatus = true;

    // The same shift that pagerFrame applies, so the curve button keeps its distance from the dots
    // on both screen heights: its top is 62 points above theirs and it is 44 high, which leaves 18
    // points between them.
    const double lower = Screen::isTall() ? ControlUi::kTallExtra : 0;
    m_pageController = new commonPagecontrol(pagerFrame(), root);
    m_pageController->setObjectName("pageController");
    m_pageController->setBackgroundColor(Qt::transparent);
    // Touches on the strip are not for the dots, which just show the position.
    m_pageController->setUserInteractionEnabled(false);
    resetPageControllerDotImg();

    // Beside the function strip, clear of the mode and wind buttons above.
    m_showRunSleepBtn = new Button(QRectF(266, kPagerY + lower - 62, 44, 44), root);
    m_showRunSleepBtn->setObjectName("showRunSleepBtn");
    m_showRunSleepBtn->setImage(Image::named("run_sleep_btn"));
    m_showRunSleepBtn->addTarget(Control::TouchUpInside, [this](Control*) { showRunSleep(); });
    m_showRunSleepBtn->setHidden(true);
    m_showRunSleepBtn->raise();
}

// Builds the page on the first call and hands back the same one afterwards. The new page is hidden
// and put at the bottom, so building it never covers the page on show; showViewOfTpye makes it
// visible.
noGroupViewController* attemperationMainViewController::builtNoGroupPage()
{
    if (m_noGroupViewCtrl)
        return m_noGroupViewCtrl;
    m_noGroupViewCtrl = new noGroupViewController(this);
    m_noGroupViewCtrl->setDelegate(this);
    m_noGroupViewCtrl->setPushDelegate(this);
    m_noGroupViewCtrl->setNetworkListMaker([this](int deviceKind) -> ViewController* {
        if (m_screens.networkList)
            if (ViewController* list = m_screens.networkList(deviceKind))
                return list;
        // Reached both when no list maker was supplied and when the maker returned null, so the
        // page gets a screen to push in either case.
        return new securityViewController(m_appOverlay);
    });
    View* page = m_noGroupViewCtrl->view();
    view()->addSubview(page);
    page->setHidden(true);
    page->lower();
    return m_noGroupViewCtrl;
}

addGroupViewController* attemperationMainViewController::builtAddGroupPage()
{
    if (m_addGroupViewCtrl)
        return m_addGroupViewCtrl;
    m_addGroupViewCtrl = new addGroupViewController(this);
    View* page = m_addGroupViewCtrl->view();
    view()->addSubview(page);
    page->setHidden(true);
    // Qt can stack a widget only among siblings, so the page must already be a subview of the same
    // root when this runs.
    page->stackUnder(m_powerOnViewCtrl->view());
    m_addGroupViewCtrl->setDelegate(this);
    addGestruesOther(page);
    return m_addGroupViewCtrl;
}

offlineViewController* attemperationMainViewController::builtOfflinePage()
{
    if (m_offLineViewCtrl)
        return m_offLineViewCtrl;
    m_offLineViewCtrl = new offlineViewController(this);
    View* page = m_offLineViewCtrl->view();
    view()->addSubview(page);
    page->setHidden(true);
    page->setFrame(QRectF(0, 0, ControlUi::kPageWidth, ControlUi::pageHeight()));
    // The page goes directly above the power-off view, so an alarm page built earlier stays above
    // it and the stacking does not depend on which of the two was needed first.
    stackRightAbove(page, m_powerOffViewCtrl->view());
    addGestruesOther(page);
    return m_offLineViewCtrl;
}

airErrorViewController* attemperationMainViewController::builtAlarmPage()
{
    if (m_allErrorViewCtrl)
        return m_allErrorViewCtrl;
    m_allErrorViewCtrl = new airErrorViewController(this);
    View* page = m_allErrorViewCtrl->view();
    view()->addSubview(page);
    page->setHidden(true);
    // The offline page may not exist yet. The power-off view then serves as the mark, and an
    // offline page built later slips in between the two.
    stackRightAbove(page, m_offLineViewCtrl ? static_cast<QWidget*>(m_offLineViewCtrl->view()) : m_powerOffViewCtrl->view());
    addLandScapeGestrues(page);
    return m_allErrorViewCtrl;
}

// Reads the stacking from the order of the root's children and puts the page under the next widget
// after the given one. With children on, off, list, page and below = off, the search starts at
// index 2, finds list, and the order becomes on, off, page, list. Children that are not widgets,
// and the page itself, are skipped. If nothing follows, or below is not a child (indexOf gives -1,
// so i starts at 0), the page goes to the top.
void attemperationMainViewController::stackRightAbove(QWidget* page, QWidget* below)
{
    const QObjectList siblings = view()->children();
    for (qsizetype i = siblings.indexOf(below) + 1; i > 0 && i < siblings.size(); ++i) {
        auto* next = qobject_cast<QWidget*>(siblings[i]);
        if (next && next != page) {
            page->stackUnder(next);
            return;
        }
    }
    page->raise();
}

void attemperationMainViewController::observeUnits()
{
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(Aircon::kStatusNoChanged, this, [this](const Notification& n) { OnAirConditionStsNoChange(n); });
    // A status change, a new trouble and a cleared trouble share one handler, so all three lead to
    // the same kind of refresh.
    for (const char* name : {Aircon::kStatusChanged, Aircon::kReportTrouble, Aircon::kTroubleClean})
        center.addObserver(name, this, [this](const Notification& n) { OnAirConditionStsChange(n); });
    center.addObserver(Aircon::kNoAirconOnLine, this, [this](const Notification& n) { OnAirConditionNoOnine(n); });
    center.addObserver(AirconCMDThreadFunction::kCloudMode, this, [this](const Notification&) { OnAirConditionForCloudMode(); });
    center.addObserver(AirconMng::kCancelCurve, this, [this](const Notification& n) { OnAirConditionForCancelSleepCurve(n); });
    center.addObserver(AppState::kEnterForeground, this, [this](const Notification&) {
        MainQueue::async([screen = QPointer(this)] {
            if (screen)
                screen->replayVideo();
        });
    });
}

// ---------------------------------------------------------------------------------------------
// Appearance

void attemperationMainViewController::viewWillAppear(bool)
{
    // The overlay is raised again only if it exists and is hidden, so a wait already on show is
    // not begun a second time.
    if (m_waitView && m_waitView->isHidden())
        showIndicator();
    // Must precede initNavigationBar: installBarItems returns at once while this flag is false,
    // and the bar would stay without this screen's items.
    m_bMainViewShow = true;
    initNavigationBar();
    // The buttons stay off until the page is known. The reload after the screen has appeared goes
    // through updateNavigationBarView, which enables those that suit the page.
    setNavigationBarButtonEnable(false);
    if (m_currentViewType == kPoweredOnView)
        setVideoPause(false);
}

void attemperationMainViewController::viewDidAppear(bool)
{
    // The first showing, and any showing of the no-unit page, reloads without the web call that
    // refreshAfterAppearance makes.
    if (m_bSelfViewFirstShow || m_currentViewType == kNoUnitView) {
        m_bSelfViewFirstShow = false;
        reloadInfo();
        setPageCtrlStatus();
        AirconMng* units = manager();
        // On the add-group and offline pages, and for a virtual unit, there is no unit state to
        // wait for. Otherwise the overlay is taken down here only when the manager has already
        // synced; it may have to stay up until the state arrives.
        if (m_currentViewType == kAddGroupView || m_currentViewType == kOfflineView
            || AppState::shared().isVirtualAiron() || (units && units->didSync()))
            hideIndicator();
        m_showUpdateAlertView = true;
        return;
    }
    refreshAfterAppearance(true);
    m_showUpdateAlertView = true;
}

void attemperationMainViewController::refreshAfterAppearance(bool fetchExtraInfo)
{
    AirconMng* units = manager();
    // Without a manager there is nothing to fetch, so the page is refreshed at once from what is
    // known and the overlay goes.
    if (!fetchExtraInfo || !units) {
        reloadInfo();
        setPageCtrlStatus();
        hideIndicator();
        return;
    }
    // The units' cloud and sleep-curve state is a web call: it runs on a worker behind the wait
    // overlay, and the page is refreshed on the main thread after it. A wait begun since (the
    // user cancelled this one and gave a command) is the command's: its answer ends it.
    WorkerHandOff::run(
        this, [units] { units->getExtraInfoOfDevices(2); },
        [this, stamp = m_waitStamp.load()] {
            // The stamp was copied when the fetch started. If it was 4 then and is 5 now while a
            // command is waiting, the page and the overlay are left to that command. If no command
            // is waiting, the refresh goes ahead even when the stamps differ.
            if (m_waitAirconResponse && m_waitStamp.load() != stamp) {
                Log::info("the state fetched on appearing comes after a newer wait began; the wait goes on.");
                return;
            }
            reloadInfo();
            setPageCtrlStatus();
            hideIndicator();
        });
}

void attemperationMainViewController::viewWillDisappear(bool)
{
    m_bMainViewShow = false;
    if (m_currentViewType == kPoweredOnView)
        setVideoPause(true);
    // The bar belongs to the menu, which the other tabs share: this screen's buttons go with it.
    NavigationController* navigation = navigationController();
    ViewController* visible = navigation ? navigation->visibleViewController() : nullptr;
    if (!visible)
        return;
    NavigationItem* item = visible->navigationItem();
    // An item is cleared only if it still holds this screen's button, so items another tab has set
    // in the meantime survive.
    if (m_leftBtnFastset && item->leftBarButtonView() == m_leftBtnFastset)
        item->setLeftBarButtonItems({});
    if (m_rightBtnEqtab && item->rightBarButtonView() == m_rightBtnEqtab)
        item->setRightBarButtonItems({});
}

void attemperationMainViewController::replayVideo()
{
    if (m_currentViewType == kPoweredOnView)
        setVideoPause(false);
}

void attemperationMainViewController::setVideoPause(bool pause)
{
    if (m_powerOnViewCtrl)
        m_powerOnViewCtrl->setVideoPause(pause);
}

// ---------------------------------------------------------------------------------------------
// Navigation bar

QString attemperationMainViewController::currentGroupTitle(bool forBar) const
{
    AirconMng* units = manager();
    const auto groups = units ? units->airconArr() : std::vector<AirconMng::UnitArray>{};
    if (groups.empty())
        return ControlUi::text(forBar ? "My Home" : "myFamily");
    // units is not null here: a null manager gives an empty group list, which has already returned
    // above. A current group without a name becomes an empty text.
    std::string name = units->getCurrentGroupName().value_or("");
    // When the current group has no name, the bar's text falls back to the group name of the first
    // unit in the first group, provided that group has units.
    if (forBar && name.empty() && !groups.front().empty())
        name = groups.front().front()->GroupName().value_or("");
    const bool chinese = StringAdditions::isChineseInterface();
    // The demo account is recognised in two ways: with forBar by the login name, ignoring case,
    // and without it by the group's own name. In a Chinese interface neither replaces the name.
    if (forBar) {
        const auto user = User::getLoginUser();
        if (user && equalsIgnoringCase(user->name(), kDemoUser) && !chinese)
            name = kDemoGroupTitle;
    } else if (name == kDemoGroupName && !chinese) {
        name = kDemoGroupTitle;
    }
    return QString::fromStdString(StringAdditions::changeLabelSystemGroupName(name));
}

// Runs on each appearance. The title and the left button are made again only if they are gone,
// while the group button is remade each time so that its width suits the current name.
void attemperationMainViewController::initNavigationBar()
{
    NavigationController* navigation = navigationController();
    if (navigation)
        navigation->setNavigationBarHidden(false);

    if (!m_titleHolder) {
        // The bar's item owns the title view and frees it when another tab sets its own title;
        // then both are made again here.
        if (m_airPowerIconViewCtrl)
            delete m_airPowerIconViewCtrl.data();
        m_airPowerIconViewCtrl = new powerBtnViewController(this);
        m_titleHolder = new View(QRectF(0, 0, kTitleWidth, kTitleHeight));
        m_titleHolder->setObjectName("powerTitleHolder");
        m_titleHolder->addSubview(m_airPowerIconViewCtrl->view());
        m_airPowerIconViewCtrl->view()->setFrame(QRectF(0, (kTitleHeight - powerBtnViewController::kHeight) / 2,
                                                        kTitleWidth, powerBtnViewController::kHeight));
        // The holder's width changes with the name in fitTitleToName, so the title and the button
        // over it are set to stretch along with it.
        m_airPowerIconViewCtrl->view()->setAutoresizingMask(View::FlexibleWidth);
        m_airPowerIconViewCtrl->setPowerTitle(currentGroupTitle(false), powerBtnViewController::kPoweredOn);
        // A transparent button over the whole title takes the taps. It is a child of the holder,
        // so it is freed along with it and has to be made in the same step.
        m_airPowerCtrlBtn = new Button(QRectF(0, 0, kTitleWidth, kTitleHeight), m_titleHolder);
        m_airPowerCtrlBtn->setAutoresizingMask(View::FlexibleWidth);
        m_airPowerCtrlBtn->setObjectName("powerCtrlButton");
        m_airPowerCtrlBtn->setBackgroundColor(Qt::transparent);
        m_airPowerCtrlBtn->addTarget(Control::TouchUpInside, [this](Control*) { OnPowerBtnClicked(); });
    }
    if (!m_leftBtnFastset) {
        m_leftBtnFastset = new Button(QRectF(0, 0, 60, 30));
        m_leftBtnFastset->setObjectName("fastsetButton");
        m_leftBtnFastset->setBackgroundImage(Image::named("button_fen_bg.png"));
        m_leftBtnFastset->addTarget(Control::TouchUpInside, [this](Control*) { OnFastsetHandlerClicked(); });
        m_leftBtnFastset->setTitle(ControlUi::text("addFuction"));
        m_leftBtnFastset->titleLabel()->setFont(Fonts::systemFont(kBarButtonFontSize));
        m_leftBtnFastset->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        m_leftBtnFastset->setTitleColor(Qt::black);
    }
    makeGroupButton();
    installBarItems();
    // Comes after installBarItems because the holder needs the bar as its parent for the bar to
    // lay it out again.
    fitTitleToName();
}

void attemperationMainViewController::makeGroupButton()
{
    // The old button lives on until control returns to the event loop, because the bar may still
    // hold it at this point. installBarItems then sees that the bar's right view is not the new
    // button and swaps it.
    if (m_rightBtnEqtab)
        m_rightBtnEqtab->deleteLater();
    const QString title = currentGroupTitle(true);
    const QFont font = Fonts::systemFont(kBarButtonFontSize);
    m_rightBtnEqtab = new Button(QRectF(0, 0, groupButtonWidth(title), 30));
    m_rightBtnEqtab->setObjectName("groupButton");
    m_rightBtnEqtab->setBackgroundImage(Image::named("button_fen_bg.png").stretchable(20, 20));
    m_rightBtnEqtab->addTarget(Control::TouchUpInside, [this](Control*) { OnEqtabHandlerClicked(); });
    m_rightBtnEqtab->setTitle(title);
    m_rightBtnEqtab->titleLabel()->setFont(font);
    m_rightBtnEqtab->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    m_rightBtnEqtab->setTitleColor(Qt::black);
    m_rightBtnEqtab->setTitleEdgeInsets(QMarginsF(kTitleInset, 0, kTitleInset, 0));
    // The badge, its image view and its label hang on this button, so all three pointers are set
    // anew whenever the button is remade.
    m_alarmBadge = new GroupButtonBadge(Image::named("alarm_badge"), m_rightBtnEqtab);
    m_errImgv = m_alarmBadge->view();
    m_errLb = new Label(QRectF(QPointF(0, 0), GroupButtonBadge::kFrame.size()), m_errImgv);
    m_errLb->setObjectName("errLb");
    m_errLb->setFont(Fonts::boldSystemFont(kErrLabelFontSize));
    m_errLb->setTextColor(Qt::white);
    m_errLb->setShadowColor(kErrShadow);
    m_errLb->setShadowOffset({0, -1});
    m_errLb->setTextAlignment(Qt::AlignHCenter);
    m_errLb->setAdjustsFontSizeToFitWidth(true);
    checkErrorDeviceCount();
    // checkErrorDeviceCount returns before fitting the name when there is no manager or no current
    // group, so the fit is made here in any case.
    fitGroupButton();
}

double attemperationMainViewController::groupButtonWidth(const QString& title)
{
    // From the name's width at the button's font: a short name gets 60 points, a long one 80,
    // any other its width and 6.
    const double textWidth = QFontMetricsF(Fonts::systemFont(kBarButtonFontSize)).horizontalAdvance(title);
    // The limits meet without a jump: a name 54 points wide gives 54 + 6 = 60, one of 74 gives 80,
    // and one of 65 gives 71. Changing one of these numbers means changing its partner.
    if (textWidth < 54)
        return 60;
    if (textWidth > 74)
        return 80;
    return textWidth + 6;
}

void attemperationMainViewController::fitGroupButton()
{
    if (!m_rightBtnEqtab)
        return;
    // A name longer than the widest button, or beside the alarm badge, shrinks only so far
    // as it reads, then takes two lines.
    Label* title = m_rightBtnEqtab->titleLabel();
    // The layout comes first because the room measured below is the title's width under the
    // button's current frame and insets.
    m_rightBtnEqtab->layoutSubviews();
    title->setMinimumFontSize(kGroupTitleMinimumFontSize);
    // The largest whole size at which the line fits, its letters' ink too (a last letter may
    // reach past its advance).
    const double room = title->bounds().width();
    // Tries 12, 11 and 10 points and stops at the first that fits on one line; if none does, the
    // name takes two lines at 10.
    for (double size = kBarButtonFontSize; size >= kGroupTitleMinimumFontSize; size -= 1) {
        const QFont font = Fonts::systemFont(size);
        const QFontMetricsF metrics(font);
        const QRectF ink = metrics.tightBoundingRect(title->text());
        // The width runs from the leftmost to the rightmost of advance and ink, rounded up. With
        // an advance of 50 and ink from -1 to 51.2, it is 51.2 + 1 = 52.2, so 53 points are
        // needed.
        if (std::ceil(std::max(metrics.horizontalAdvance(title->text()), ink.right()) - std::min(0.0, ink.left())) <= room) {
            title->setFont(font);
            title->setNumberOfLines(1);
            return;
        }
    }
    title->setFont(Fonts::systemFont(kGroupTitleMinimumFontSize));
    title->setNumberOfLines(2);
}

void attemperationMainViewController::installBarItems()
{
    // Only while the screen is on screen: the bar is the menu's, and another tab may be showing
    // its own items when a refresh of this screen comes in.
    if (!m_bMainViewShow)
        return;
    NavigationController* navigation = navigationController();
    ViewController* visible = navigation ? navigation->visibleViewController() : nullptr;
    if (!visible)
        return;
    NavigationItem* item = visible->navigationItem();
    // Each part is set only where the bar holds a different view, so a refresh that changes
    // nothing leaves the bar's items alone.
    if (item->titleView() != m_titleHolder)
        item->setTitleView(m_titleHolder);
    if (item->leftBarButtonView() != m_leftBtnFastset)
        item->setLeftBarButtonItems({BarButtonItem::fixedSpace(kBarSpace), BarButtonItem::withCustomView(m_leftBtnFastset)});
    if (item->rightBarButtonView() != m_rightBtnEqtab)
        item->setRightBarButtonItems({BarButtonItem::fixedSpace(kBarSpace), BarButtonItem::withCustomView(m_rightBtnEqtab)});
}

void attemperationMainViewController::updateNavigationBarView(int viewType)
{
    // The title may have been freed with the bar's item. It is rebuilt only while the screen is
    // showing; otherwise the next viewWillAppear does that.
    if (!m_titleHolder || !m_rightBtnEqtab || !m_leftBtnFastset) {
        if (!m_bMainViewShow)
            return;
        initNavigationBar();
    }
    // A page turn shows another group's name: the button takes the width it is made with for
    // that name, as when the bar is set up, so a longer name is not squeezed into a width made
    // for a shorter one.
    const QString groupTitle = currentGroupTitle(false);
    m_rightBtnEqtab->setTitle(groupTitle);
    const QRectF groupFrame = m_rightBtnEqtab->frame();
    m_rightBtnEqtab->setFrame(QRectF(groupFrame.topLeft(), QSizeF(groupButtonWidth(groupTitle), groupFrame.height())));
    fitGroupButton();
    AirconMng* units = manager();
    const auto focused = units ? units->getSelectedDevice() : nullptr;
    // With no focused unit, or a unit without a kind, this is false and the left button stays
    // visible.
    const bool desktop = focused && focused->Kind().value_or("") == kDesktopKind;
    m_leftBtnFastset->setHidden(desktop);
    const bool purifier = units && units->isSeletedAirPurifier();
    // Everything starts disabled with the offline look, and each case switches on what its page
    // allows. Add group and no unit enable nothing, offline leaves just the group button, and
    // extra functions need a powered-on unit.
    bool power = false;
    bool fastset = false;
    bool group = false;
    int look = powerBtnViewController::kOffline;
    QString title = currentGroupTitle(false);
    switch (viewType) {
    case kPoweredOnView:
        power = fastset = group = true;
        look = powerBtnViewController::kPoweredOn;
        break;
    case kPoweredOffView:
        power = group = true;
        look = powerBtnViewController::kPoweredOff;
        break;
    case kAddGroupView:
        title = ControlUi::text("newGroup");
        break;
    case kNoUnitView:
        break;
    case kOfflineView:
        group = true;
        break;
    default:
        // For an unknown page type the enabled states and the title stay as they were; the group
        // button's name and the left button's visibility have already been updated by then.
        return;
    }
    m_airPowerCtrlBtn->setEnabled(power);
    m_leftBtnFastset->setEnabled(fastset);
    m_rightBtnEqtab->setEnabled(group);
    m_airPowerIconViewCtrl->setPowerTitle(title, look);
    m_airPowerIconViewCtrl->setTitleEnabled(power);
    if ((viewType == kPoweredOnView || viewType == kPoweredOffView) && !purifier && !desktop)
        showSpiritView();
    else
        hideSpiritView();
    installBarItems();
    fitTitleToName();
}

void attemperationMainViewController::fitTitleToName()
{
    if (!m_titleHolder || !m_airPowerIconViewCtrl)
        return;
    // As wide as the name needs: the bar centres the title, or, where it would run into the
    // side buttons, moves it between them and narrows it to the room there, and the name then
    // fits that room as every title of the bar does.
    const QRectF frame = m_titleHolder->frame();
    m_titleHolder->setFrame(QRectF(frame.x(), frame.y(), m_airPowerIconViewCtrl->naturalWidth(), frame.height()));
    // The parent is the bar only while the title is installed. Otherwise the new width is just
    // stored in the frame, and no layout takes place here.
    if (auto* bar = qobject_cast<NavigationBar*>(m_titleHolder->parentWidget()))
        bar->layoutSubviews();
}

void attemperationMainViewController::setNavigationBarButtonEnable(bool enable)
{
    // Each button is tested because the bar may have freed the title view, and the power button
    // with it, when another tab set its own title.
    for (QPointer<Button> button : {m_airPowerCtrlBtn, m_leftBtnFastset, m_rightBtnEqtab})
        if (button)
            button->setEnabled(enable);
    if (m_airPowerIconViewCtrl)
        m_airPowerIconViewCtrl->setTitleEnabled(enable);
}

void attemperationMainViewController::setTopCtrlEnable(bool enable)
{
    if (m_spiritView)
        m_spiritView->speakBtnView()->setUserInteractionEnabled(enable);
    if (m_showRunSleepBtn)
        m_showRunSleepBtn->setEnabled(enable);
}

// ---------------------------------------------------------------------------------------------
// Screen choice

void attemperationMainViewController::reloadInfo()
{
    // Asking for the view makes sure it is loaded, and with it that viewDidLoad has set
    // m_groupStatuMng, which the next line uses untested.
    view();
    m_groupStatuMng->loadData();
    reloadAirInfo();
}

// Works on the status already loaded and does not load it again; reloadInfo is the way in when the
// data may be stale.
void attemperationMainViewController::reloadAirInfo()
{
    if (m_groupStatuMng->getUserGroupStatus() == commonAirconGroup::kNoGroup)
        showViewOfTpye(kNoUnitView);
    else
        checkAirconStatus();
}

void attemperationMainViewController::checkAirconStatus()
{
    switch (m_groupStatuMng->getAirconStatus()) {
    case commonAirconGroup::kOffline:
        showViewOfTpye(kOfflineView);
        break;
    case commonAirconGroup::kPoweredOn:
        showViewOfTpye(kPoweredOnView);
        break;
    case commonAirconGroup::kPoweredOff:
        showViewOfTpye(kPoweredOffView);
        break;
    // Any other status leaves the page on show as it is.
    default:
        break;
    }
}

// The order of the steps matters. The type is stored first because the curve button and the alarm
// overlay are decided from it, a missing page is built before the visibility is set, and the alarm
// overlay comes after the bar because it overrides some of the bar's states.
void attemperationMainViewController::showViewOfTpye(int viewType)
{
    view();
    m_currentViewType = viewType;
    AirconMng* units = manager();
    if (m_airPurifierVC)
        m_airPurifierVC->view()->setHidden(true);
    const bool purifier = units && units->isSeletedAirPurifier();
    auto show = [](ViewController* page, bool shown) {
        if (page)
            page->view()->setHidden(!shown);
    };
    m_bRefrashAirConStatus = viewType == kPoweredOnView || viewType == kPoweredOffView || viewType == kOfflineView;
    // The page has to exist before the show calls below: they skip a null page without notice, and
    // nothing would appear in its place.
    if (viewType == kAddGroupView)
        builtAddGroupPage();
    else if (viewType == kNoUnitView)
        builtNoGroupPage();
    else if (viewType == kOfflineView)
        builtOfflinePage();
    // The power-on page gives way only if the purifier page exists. A focused purifier without one
    // is shown on the power-on page, and the update further down follows the same rule.
    show(m_powerOnViewCtrl, viewType == kPoweredOnView && !(purifier && m_airPurifierVC));
    show(m_airPurifierVC, viewType == kPoweredOnView && purifier);
    show(m_powerOffViewCtrl, viewType == kPoweredOffView);
    show(m_addGroupViewCtrl, viewType == kAddGroupView);
    show(m_noGroupViewCtrl, viewType == kNoUnitView);
    show(m_offLineViewCtrl, viewType == kOfflineView);
    const auto focused = units ? units->getSelectedDevice() : nullptr;
    // With no focused unit the pages take the air conditioner's form.
    const int deviceType = focused ? focused->getDeviceType() : powerOFFViewController::AirConditioner;
    if (viewType == kPoweredOnView) {
        if (purifier && m_airPurifierVC) {
            m_airPurifierVC->updateViewStatus();
        } else {
            m_powerOnViewCtrl->setSwitchGroupSts(m_statusMachine == kGroupSwitch);
            m_powerOnViewCtrl->reconstructViewForACType(deviceType == powerOFFViewController::Desktop
                                                            ? powerONViewController::DesktopLayout
                                                            : powerONViewController::AirConditionerLayout);
            m_powerOnViewCtrl->updateViewStatus();
        }
    }
    if (viewType == kPoweredOffView) {
        m_powerOffViewCtrl->pMButton()->setHidden(!StringAdditions::isChineseInterface() || purifier);
        m_powerOffViewCtrl->updatePowerOffView(deviceType);
    }
    if (viewType == kAddGroupView) {
        // This page was not added as a child controller, so its appearance callbacks are run by
        // hand each time it is shown.
        m_addGroupViewCtrl->beginAppearanceTransition(true, false);
        m_addGroupViewCtrl->endAppearanceTransition();
    }
    if (viewType == kNoUnitView) {
        // A unit list that could not be read leaves the account unknown, not empty: the
        // failure's alert says so, and no tip asks the user to add units it may already hold.
        if (units && units->boundListUnreadable())
            hideIndicator();
        else
            m_noGroupViewCtrl->showView();
    }
    setVideoPause(viewType != kPoweredOnView);
    updateNavigationBarView(viewType);
    // Despite its name this decides whether the curve button shows or hides. It comes before
    // showAllAirErrorView, which hides the button again when the unit has an alarm.
    didHideSleepView();
    // After the bar update, which may only now have made the group button and its badge.
    checkErrorDeviceCount();
    showAllAirErrorView();
    // showAllAirErrorView may have raised the alarm overlay to the top, so the dots and then the
    // unit list are raised over it, in that order.
    if (m_pageController)
        m_pageController->raise();
    if (m_airGrayViewCtrl)
        m_airGrayViewCtrl->view()->raise();
}

void attemperationMainViewController::setPageCtrlStatus()
{
    view();
    AirconMng* units = manager();
    const int groups = units ? int(units->airconArr().size()) : 0;
    m_currentPageIndex = units ? units->currentGroupIndex() : -1;
    // Compared as unsigned, so -1 counts as past the end.
    if (static_cast<unsigned>(m_currentPageIndex) >= static_cast<unsigned>(groups)) {
        if (units)
            units->SwitchAirconGroupTo(0);
        m_currentPageIndex = 0;
    }
    // One page more than there are groups: the last stands for adding a group. Three groups give
    // four pages, with 0 to 2 for the groups and 3 for the addition; with no groups the single
    // page 0 is the adding one.
    m_pageController->setNumberOfPages(groups + 1);
    m_pageController->setCurrentPage(m_currentPageIndex);
    resetPageControllerDotImg();
}

QRectF attemperationMainViewController::pagerFrame()
{
    return QRectF(0, kPagerY + (Screen::isTall() ? ControlUi::kTallExtra : 0), ControlUi::kPageWidth, kPagerHeight);
}

// Hands over the whole list of pictures, so it must run after the page count and the current page
// are set. With 3 pages and page 1 current, the list is black dot, gray dot, black plus picture:
// gray marks the current page, and the last place has the add picture.
void attemperationMainViewController::resetPageControllerDotImg()
{
    if (!m_pageController)
        return;
    const int pages = m_pageController->numberOfPages();
    QStringList pictures;
    for (int i = 0; i < pages; ++i) {
        const bool current = i == m_pageController->currentPage();
        if (i == pages - 1)
            pictures << (current ? "pagectrl_add_gray.png" : "pagectrl_add_black.png");
        else
            pictures << (current ? "pagectrl_dot_gray.png" : "pagectrl_dot_black.png");
    }
    m_pageController->setDotPictures(pictures);
}

void attemperationMainViewController::checkErrorDeviceCount()
{
    AirconMng* units = manager();
    // Without a current group there is nothing to count, and before the bar is set up there is no
    // badge. In both cases the button stays as it is.
    if (!units || units->currentGroupIndex() == -1 || !m_alarmBadge)
        return;
    const std::string total = units->getAlarmSummerOfCurrentGroup();
    // The count comes as text and is compared as text, so exactly "0" means no alarm. The label is
    // written only for a count that is shown.
    m_alarmBadge->setShown(total != "0");
    if (total != "0")
        m_errLb->setText(QString::fromStdString(total));
    // The badge lies over the button's corner: the name starts past it.
    const double badgeInside = GroupButtonBadge::kFrame.right();
    if (m_rightBtnEqtab) {
        m_rightBtnEqtab->setTitleEdgeInsets(QMarginsF(total == "0" ? kTitleInset : badgeInside, 0, kTitleInset, 0));
        fitGroupButton();
    }
}

void attemperationMainViewController::showAllAirErrorView()
{
    AirconMng* units = manager();
    const auto focused = units ? units->getSelectedDevice() : nullptr;
    // The overlay belongs to the two power pages and to a focused unit with at least one alarm. In
    // any other case it is hidden if it was ever built, and it is not built just to be hidden.
    if ((m_currentViewType != kPoweredOnView && m_currentViewType != kPoweredOffView) || !focused
        || focused->alarmNum() <= 0) {
        if (m_allErrorViewCtrl)
            m_allErrorViewCtrl->view()->setHidden(true);
        return;
    }
    View* overlay = builtAlarmPage()->view();
    overlay->setHidden(false);
    overlay->raise();
    // These settings replace those updateNavigationBarView has just made: extra functions are off
    // during an alarm, even for a powered-on unit, while the group button stays usable so that the
    // user can move to another group.
    if (m_airPowerCtrlBtn)
        m_airPowerCtrlBtn->setEnabled(m_groupStatuMng->getAirconStatus() != commonAirconGroup::kOffline);
    if (m_leftBtnFastset)
        m_leftBtnFastset->setEnabled(false);
    if (m_rightBtnEqtab)
        m_rightBtnEqtab->setEnabled(true);
    if (m_showRunSleepBtn)
        m_showRunSleepBtn->setHidden(true);
}

void attemperationMainViewController::OnAllAirConErrorClicked()
{
    // An alert already on show is closed first, without counting as a pressed button, so that the
    // alarm alert does not come on top of it.
    if (XUIAlertView* shown = XUIAlertView::getAlertOnshow())
        shown->dismissWithNoneClicked();
    if (XUIAlertView* alert = XAlertFactory::GetAlertByTag(kAlarmAlertTag, this))
        alert->show();
}

void attemperationMainViewController::didHideSleepView()
{
    AirconMng* units = manager();
    const int current = units ? units->currentGroupIndex() : -1;
    // The button shows only when all of this holds: there is a manager with a current group and a
    // selected curve, the unit is not virtual, the power state is not 2, and the page is powered
    // on or offline. didShowSleepView then still refuses purifiers and desktop units.
    if (!units || units->getPowerSts() == 2 || current < 0 || !units->bHaveSelectedCurve()
        || AppState::shared().isVirtualAiron()
        || (m_currentViewType != kPoweredOnView && m_currentViewType != kOfflineView)) {
        doneHideSleepView();
        return;
    }
    didShowSleepView();
}

void attemperationMainViewController::doneHideSleepView()
{
    if (m_showRunSleepBtn)
        m_showRunSleepBtn->setHidden(true);
}

void attemperationMainViewController::didShowSleepView()
{
    AirconMng* units = manager();
    const auto focused = units ? units->getSelectedDevice() : nullptr;
    // For a purifier or a desktop unit the button keeps its present state. With no focused unit
    // the test passes and the button is shown.
    if (!m_showRunSleepBtn || (focused && (focused->isAirPurifier() || focused->isDesktopAC())))
        return;
    m_showRunSleepBtn->setHidden(false);
    m_showRunSleepBtn->raise();
}

// ---------------------------------------------------------------------------------------------
// Screens opened from here

void attemperationMainViewController::pushToNextViewController(ViewController* screen)
{
    NavigationController* navigation = navigationController();
    if (!screen)
        return;
    // This method takes over the screen it is given. With no navigation controller to own it, the
    // screen is deleted later instead of being left without an owner.
    if (!navigation) {
        screen->deleteLater();
        return;
    }
    // The parent is set before the push, so the navigation controller owns the screen from then on
    // and this screen must not delete it.
    screen->setParent(navigation);
    navigation->pushViewController(screen, true);
}

void attemperationMainViewController::addNewGroupView()
{
    // Nobody logged in: there is no account to make a group for.
    if (!User::getLoginUser())
        return;
    // A demo login gets a message in place of the editor, because the group would belong to no
    // real account.
    if (!User::isRealUser()) {
        XUIAlertView::showAlert(QString(), ControlUi::text("VirtualAirconNotSupportMessage"), this, ControlUi::text("sure"));
        return;
    }
    ViewController* editor = m_screens.newGroupEditor ? m_screens.newGroupEditor() : nullptr;
    // The other screen is pushed both when no editor maker was supplied and when the maker
    // returned null.
    pushToNextViewController(editor ? editor : new securityViewController(m_appOverlay));
}

void attemperationMainViewController::showCityPicker()
{
    ViewController* picker = m_screens.cloudCityPicker ? m_screens.cloudCityPicker() : nullptr;
    pushToNextViewController(picker ? picker : new securityViewController(m_appOverlay));
}

void attemperationMainViewController::showRunSleep()
{
    if (m_links)
        m_links->showRunSleep();
}

TabBarController* attemperationMainViewController::mainMenu() const
{
    // The menu sits above this library; it is known by its class name.
    TabBarController* tabs = tabBarController();
    // inherits compares the name as text, so renaming the menu class would still compile but make
    // this return null, and the tab switch and the week timers would stop answering.
    return tabs && tabs->inherits("mainMenuViewController") ? tabs : nullptr;
}

WeektimingTab* attemperationMainViewController::weektimingTab() const
{
    // Only the main menu's tabs count, and of those the first week-timer list.
    TabBarController* menu = mainMenu();
    if (!menu)
        return nullptr;
    // The cast asks each tab whether it also offers the timer interface. The pointer returned
    // still belongs to the menu, so callers fetch it again each time instead of keeping it.
    for (ViewController* tab : menu->viewControllers())
        if (auto* timers = dynamic_cast<WeektimingTab*>(tab))
            return timers;
    return nullptr;
}

void attemperationMainViewController::OnFastsetHandlerClicked()
{
    if (m_links)
        m_links->OnFastsetHandlerClicked();
}

void attemperationMainViewController::OnEqtabHandlerClicked()
{
    if (m_links)
        m_links->OnEqtabHandlerClicked();
}

void attemperationMainViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
}
