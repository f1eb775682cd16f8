// The account road of the whole app, driven as a user drives it: the real login screen, the
// app's hand-over, the unit manager and the main menu, against the cloud stand-in, a relay
// stand-in and unit stand-ins on 127.0.0.N (run inside a network namespace).
#include "HomeRoadFixture.h"

#include "DeviceOperations.h"
#include "FamilyOperations.h"
#include "RelayStandIn.h"
#include "SleepLineOperations.h"
#include "UnitStandIn.h"

#include "shell/AppLoginRoadHandOver.h"
#include "shell/WaitOverlay.h"
#include "shell/mainMenuViewController.h"

#include "account/AirRightsViewController.h"
#include "account/AllowRightsViewController.h"
#include "account/DevInfo.h"
#include "account/UserRightsViewController.h"
#include "account/loginViewController.h"
#include "account/searchPersonViewController.h"

#include "kit/Animations.h"
#include "kit/Button.h"
#include "kit/GestureRecognizer.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationBar.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/SwipeGestureRecognizer.h"
#include "kit/TableView.h"
#include "kit/TableViewCell.h"
#include "kit/TextField.h"
#include "kit/ViewTransition.h"
#include "kit/Window.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "basic/GroupInfo.h"
#include "basic/TransmitDevice.h"
#include "network/WebServiceReply.h"
#include "storage/Device.h"
#include "storage/DeviceTable.h"
#include "util/GlobalQueue.h"

#include "attemperation/groupMng/attemperationMainViewController.h"


#include <QTimer>

#include <set>

namespace {

using cloudstandin::DeviceOperations;
using cloudstandin::FamilyOperations;
using Fields = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kMember = "daughter";
constexpr const char* kMemberPassword = "pw-daughter";
constexpr const char* kDemoPassword = "780915";  // the demo password setting's default
using homeroad::kHome;
using homeroad::text;

Fields fieldsOf(const cloudstandin::RecordedRequest& request)
{
    Fields out;
    for (const auto& field : request.fields)
        out.emplace_back(field.name, field.text);
    return out;
}

// Writes down every slide that starts over a view, as it starts.
class SlideRecorder : public QObject {
public:
    struct Slide {
        ViewTransition::Edge edge;
        std::chrono::milliseconds duration;
        bool operator==(const Slide&) const = default;
    };

    explicit SlideRecorder(QWidget* view) : m_view(view) { view->installEventFilter(this); }

    std::vector<Slide> slides;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A transition is whole once its constructor has returned: look on the next turn of the
        // event loop, which comes before its clock starts.
        if (event->type() == QEvent::ChildAdded)
            QTimer::singleShot(0, this, [this] { record(); });
        return false;
    }

private:
    void record()
    {
        ViewTransition* running = m_view ? ViewTransition::runningOver(m_view) : nullptr;
        if (!running || std::find(m_seen.begin(), m_seen.end(), running) != m_seen.end())
            return;
        m_seen.emplace_back(running);
        slides.push_back({running->edge(), running->duration()});
    }

    QPointer<QWidget> m_view;
    std::vector<QPointer<ViewTransition>> m_seen;
};

class AccountRoadEndToEndTest : public HomeRoadTest {
protected:
    void SetUp() override
    {
        HomeRoadTest::SetUp();
        accounts.addAccount(kMember, {Base64::base64Encode(kMemberPassword), "1", "", ""});
    }

    // Each group's id, name and the MACs of its units, as the manager holds them.
    struct HeldGroup {
        std::string id;
        std::string name;
        std::set<std::string> macs;
        bool operator==(const HeldGroup&) const = default;
    };
    std::vector<HeldGroup> heldGroups() const
    {
        std::vector<HeldGroup> held;
        const auto groups = manager()->AirconGroups();
        const auto units = manager()->airconArr();
        for (size_t i = 0; i < groups.size(); ++i) {
            HeldGroup group{groups[i].groupID(), groups[i].groupName(), {}};
            if (i < units.size())
                for (const auto& unit : units[i])
                    group.macs.insert(unit->WiFiMac());
            held.push_back(group);
        }
        return held;
    }
    static std::vector<HeldGroup> homeGroups()
    {
        return {{"G1", "Living", {kHome[0].mac, kHome[1].mac}},
                {DeviceTable::kDefaultGroupId, DeviceTable::kDefaultGroupName, {kHome[2].mac}}};
    }
};
TEST_F(AccountRoadEndToEndTest, ServerLoginLandsOnTheMenuWithTheAccountsUnitsInTheirGroups)
{
    launchApp();
    saveScreenshot(app->window(), "account_road_login_form");
    typeAndLogIn(kAccount, kPassword);
    EXPECT_TRUE(overlayShown());  // the road waits behind the overlay
    ASSERT_TRUE(waitFor([&] { return menuOnTop() != nullptr; }));
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(menuOnTop()->tabButtons().size(), 4u);
    EXPECT_FALSE(AppState::shared().isVirtualAiron());
    saveScreenshot(app->window(), "account_road_menu_after_server_login");

    const auto logins = requestsTo(cloudstandin::AccountOperations::kLoginPath);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].field("user"), kAccount);
    EXPECT_EQ(logins[0].field("pass"), Base64::base64Encode(kPassword));
    const std::string session = accounts.sessionOf(kAccount).value_or("?");
    const auto lists = requestsTo(DeviceOperations::kListPath);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].element, "get_dev");
    EXPECT_EQ(lists[0].field("session"), session);

    EXPECT_EQ(AppState::shared().mRunsts(), AppState::Started);
    EXPECT_EQ(heldGroups(), homeGroups());
    EXPECT_EQ(manager()->currentGroupIndex(), 0);  // the road focuses the first group
    EXPECT_EQ(User::getLoginUser()->session(), session);

    // The menu sees that home: once the focused unit is online the timer tab opens.
    mainMenuViewController* menu = menuOnTop();
    ASSERT_TRUE(waitFor([&] {
        const auto focused = manager()->getSelectedDevice();
        return focused && focused->isOnline();
    }, kWaitMs));
    const MenuUnitAccess::Home home = app->unitAccess()->home();
    EXPECT_EQ(home.groupCount, 2);
    EXPECT_EQ(home.airConditioners, 3);
    EXPECT_EQ(home.purifiers + home.desktopUnits, 0);
    EXPECT_TRUE(home.focusedUnitOnline);
    ASSERT_TRUE(overlayGone());
    tap(menu->tabButtons()[1]);
    EXPECT_EQ(menu->selectedIndex(), 1);
    EXPECT_TRUE(menu->tabButtons()[1]->isSelected());
}

TEST_F(AccountRoadEndToEndTest, WithTheServiceStoppedTheSameAccountLogsInLocallyWithItsStoredUnits)
{
    launchApp();
    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    ASSERT_EQ(heldGroups(), homeGroups());
    logOutThroughSettings();
    EXPECT_FALSE(manager()->hasUnits());  // every return to the form empties the manager
    EXPECT_EQ(loginScreen()->userName()->text(), QString(kAccount));

    standin.stop();
    const auto requestsBefore = standin.requestCount();
    mainMenuViewController* menu = logInToMenu(kAccount, kPassword);
    ASSERT_TRUE(menu);
    EXPECT_FALSE(overlayShown());
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(standin.requestCount(), requestsBefore);
    ASSERT_TRUE(User::getLoginUser());
    EXPECT_EQ(User::getLoginUser()->name(), kAccount);
    EXPECT_EQ(User::getLoginUser()->session(), "");  // a local login has no session
    EXPECT_EQ(AppState::shared().mRunsts(), AppState::StartedFromLocal);
    EXPECT_EQ(heldGroups(), homeGroups());
    saveScreenshot(app->window(), "account_road_menu_after_local_login");
}

// A unit list the app cannot read is told as a failure, not shown as an account without units.
TEST_F(AccountRoadEndToEndTest, AUnitListThatCannotBeReadIsToldAsAFailure)
{
    launchApp();
    standin.script(DeviceOperations::kListPath, cloudstandin::StandinReply::notXml());
    typeAndLogIn(kAccount, kPassword);
    const QString unreadable = text("workBad");
    ASSERT_TRUE(waitFor([&] {
        for (AlertView* alert : AlertView::visibleAlerts())
            if (alert->message().contains(unreadable))
                return true;
        return false;
    }, kWaitMs));
    standin.clearScripts();
}

// The unit list as the service sends it for the home, with these names.
std::string homeListWithNames(const std::vector<std::string>& names)
{
    std::string units;
    for (size_t i = 0; i < kHome.size(); ++i)
        units += std::string("<class><id>") + kHome[i].groupId + "</id><name>" + kHome[i].groupName
                 + "</name><dev><tname>00000002</tname><mname>" + kHome[i].typeId + "</mname><name>" + names.at(i)
                 + "</name><id>" + kHome[i].mac + "</id><city>101010100</city><online>1</online></dev></class>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><get_dev_result><error>ERROR_OK</error><funid></funid>"
           "<dev_list>" + units + "</dev_list></get_dev_result>";
}

// A unit list that cannot be read (here: over the size cap) is an error the user sees and can
// answer, not an account without units: at a first login no tip offers to add units the
// account may already hold, and once units were stored they stay on screen.
TEST_F(AccountRoadEndToEndTest, AnUnreadableUnitListIsToldAndTheAccountIsNotShownEmpty)
{
    const std::string oversized =
        homeListWithNames({std::string(4 * 1024 * 1024, 'x'), kHome[1].name, kHome[2].name});
    const QString failure = QString::fromStdString(LocalizedStrings::text("getInfoFailed")).trimmed() + "\n"
                            + text("workBad");
    launchApp(true);
    standin.script(DeviceOperations::kListPath, cloudstandin::StandinReply::raw(oversized));
    mainMenuViewController* menu = logInToMenu(kAccount, kPassword);
    ASSERT_TRUE(menu);
    auto* control = qobject_cast<attemperationMainViewController*>(menu->selectedViewController());
    ASSERT_TRUE(control);
    ASSERT_TRUE(waitFor([&] { return control->currentViewType() == attemperationMainViewController::kNoUnitView; }));
    AlertView* told = alertWithMessage(failure);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->title(), text("NetErrorOutTitle"));
    drainMainQueue();
    settle();
    EXPECT_EQ(AlertView::visibleAlerts(), QList<AlertView*>{told}) << "no tip over the failure";
    ASSERT_TRUE(UserInput::waitUntilReachable(told->buttonAtIndex(0)));
    saveScreenshot(app->window(), "account_road_unreadable_list_first_login");
    press(told, 0);
    drainMainQueue();
    settle();
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(control->currentViewType(), attemperationMainViewController::kNoUnitView);

    // A login whose list reads stores the home; the next unreadable one shows it from there.
    logOutThroughSettings();
    standin.clearScripts();
    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    ASSERT_EQ(heldGroups(), homeGroups());
    logOutThroughSettings();
    standin.script(DeviceOperations::kListPath, cloudstandin::StandinReply::raw(oversized));
    menu = logInToMenu(kAccount, kPassword);
    ASSERT_TRUE(menu);
    told = alertWithMessage(failure);
    ASSERT_TRUE(told);
    EXPECT_TRUE(UserInput::waitUntilReachable(told->buttonAtIndex(0)));
    EXPECT_EQ(AppState::shared().mRunsts(), AppState::StartedFromLocal);
    EXPECT_EQ(heldGroups(), homeGroups());
    control = qobject_cast<attemperationMainViewController*>(menu->selectedViewController());
    ASSERT_TRUE(control);
    EXPECT_NE(control->currentViewType(), attemperationMainViewController::kNoUnitView);
    press(told, 0);
    standin.clearScripts();
}

// While the service keeps sending a unit list that cannot be read, every minute's check finds
// the cloud again after a start from the stored units, and the menu logs in and builds the home
// again. The failure is told once, at the login: no alert comes back with the rebuilds. After
// each rebuild the focused unit keeps the LAN link it made and hears its unit.
TEST_F(AccountRoadEndToEndTest, AnUnreadableListIsToldOnceAndTheRebuildsKeepTheFocusedUnitsLink)
{
    const std::string oversized =
        homeListWithNames({std::string(4 * 1024 * 1024, 'x'), kHome[1].name, kHome[2].name});
    const QString failure = QString::fromStdString(LocalizedStrings::text("getInfoFailed")).trimmed() + "\n"
                            + text("workBad");
    launchApp(true);
    // A first login stores the home; at the next one the list cannot be read.
    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    logOutThroughSettings();
    standin.script(DeviceOperations::kListPath, cloudstandin::StandinReply::raw(oversized));
    mainMenuViewController* menu = logInToMenu(kAccount, kPassword);
    ASSERT_TRUE(menu);
    AlertView* told = alertWithMessage(failure);
    ASSERT_TRUE(told);
    ASSERT_TRUE(UserInput::waitUntilReachable(told->buttonAtIndex(0)));
    press(told, 0);
    ASSERT_EQ(AppState::shared().mRunsts(), AppState::StartedFromLocal);

    NotificationRecorder failures({WebServiceReply::kNotificationName});
    for (const char* check : {"the first minute's check", "the next one"}) {
        SCOPED_TRACE(check);
        const size_t listsBefore = requestsTo(DeviceOperations::kListPath).size();
        source->cloudBecomes(true);  // the check's new cloud monitor finds the service
        ASSERT_TRUE(waitFor([&] {
            return requestsTo(DeviceOperations::kListPath).size() > listsBefore
                   && AppState::shared().mRunsts() == AppState::StartedFromLocal && menu->waitView() == nullptr;
        }));
        ASSERT_TRUE(overlayGone());
        drainMainQueue();
        settle();
        EXPECT_EQ(failures.count(WebServiceReply::kNotificationName), 0);
        EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
        EXPECT_EQ(heldGroups(), homeGroups());

        const auto focused = manager()->getSelectedDevice();
        ASSERT_TRUE(focused);
        UnitStandIn* unit = nullptr;
        for (size_t i = 0; i < kHome.size(); ++i)
            if (kHome[i].mac == focused->WiFiMac())
                unit = unitStandIns[i].get();
        ASSERT_TRUE(unit);
        ASSERT_TRUE(waitFor([&] { return focused->isLocalMachine() && focused->didSync(); }));
        // The unit reports; the focused unit hears it on its own link, or has lost that link.
        NotificationRecorder heard({Aircon::kStatusChanged, Aircon::kStatusNoChanged});
        const uint32_t sn = 7000 + static_cast<uint32_t>(listsBefore);
        const auto reportHeard = [&] {
            for (const Notification& n : heard.seen())
                if (n.text(Aircon::kDevMacKey) == focused->WiFiMac() && n.integer(Aircon::kCommandSnKey) == sn)
                    return true;
            return false;
        };
        ASSERT_TRUE(unit->sendStatusReport(sn));
        ASSERT_TRUE(waitFor([&] { return reportHeard() || !focused->isLocalMachine(); }));
        EXPECT_TRUE(reportHeard()) << "the focused unit's link was closed";
        EXPECT_TRUE(focused->isLocalMachine());
        EXPECT_TRUE(focused->isOnline());
    }
    standin.clearScripts();
}

// A control byte in one unit's name costs neither the list nor the name: the byte is dropped.
TEST_F(AccountRoadEndToEndTest, AControlByteInAUnitsNameIsDroppedAndTheHomeShown)
{
    launchApp(true);
    standin.script(DeviceOperations::kListPath,
                   cloudstandin::StandinReply::raw(homeListWithNames({"Living\x01 room", kHome[1].name, kHome[2].name})));
    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    drainMainQueue();
    settle();
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(AppState::shared().mRunsts(), AppState::Started);
    EXPECT_EQ(heldGroups(), homeGroups());
    std::string shownName;
    for (const auto& group : manager()->airconArr())
        for (const auto& unit : group)
            if (unit->WiFiMac() == kHome[0].mac)
                shownName = unit->nickname();
    EXPECT_EQ(shownName, "Living room");
    standin.clearScripts();
}

// In every language the refusal reads in that language alone: its title and its message, with
// no word of the service's English.
TEST_F(AccountRoadEndToEndTest, AWrongPasswordIsRefusedInTheInterfacesLanguageAlone)
{
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        setLanguage(language);
        launchApp();
        typeAndLogIn(kAccount, "not-the-password");
        ASSERT_TRUE(waitFor([] { return onlyAlert() != nullptr; }, kWaitMs));
        AlertView* alert = onlyAlert();
        EXPECT_EQ(alert->title(), text("loginRefusedTitle"));
        EXPECT_NE(alert->title(), text("NetErrorOutTitle"));
        EXPECT_EQ(alert->message(), text("PASSWORD_ERROR"));
        EXPECT_FALSE(alert->message().contains("user name or password is wrong"));
        saveScreenshot(app->window(), QString("account_road_wrong_password_%1").arg(QString::fromStdString(language)));
        press(alert, 0);
        ASSERT_TRUE(waitFor([] { return AlertView::visibleAlerts().isEmpty(); }, kWaitMs));
        closeApp();
    }
    setLanguage("en");
}

TEST_F(AccountRoadEndToEndTest, WrongPasswordShowsTheServicesRefusalOnScreen)
{
    launchApp();
    typeAndLogIn(kAccount, "not-the-password");
    ASSERT_TRUE(waitFor([] { return onlyAlert() != nullptr; }, kWaitMs));
    AlertView* alert = onlyAlert();
    EXPECT_EQ(alert->tag(), AppDelegate::kFailureAlertTag);
    // A refused login has its own title, not a network failure's, and the refusal in the
    // interface's language in place of the service's English words.
    EXPECT_EQ(alert->title(), text("loginRefusedTitle"));
    EXPECT_EQ(alert->message(), text("PASSWORD_ERROR"));
    EXPECT_FALSE(overlayShown());
    saveScreenshot(app->window(), "account_road_wrong_password");

    const auto logins = requestsTo(cloudstandin::AccountOperations::kLoginPath);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].field("pass"), Base64::base64Encode("not-the-password"));
    press(alert, 0);
    ASSERT_TRUE(waitFor([] { return AlertView::visibleAlerts().isEmpty(); }, kWaitMs));
    EXPECT_TRUE(loginOnTop());
    EXPECT_EQ(User::getLoginUser(), nullptr);
    EXPECT_TRUE(requestsTo(DeviceOperations::kListPath).empty());
    EXPECT_FALSE(manager()->hasUnits());
}

TEST_F(AccountRoadEndToEndTest, UpwardSwipeGivesTheThreeDemoUnitsAndADownwardSwipeInTheMenuLeavesDemoMode)
{
    // The demo aircon is the demo account's unit in the shipped database; the Chinese
    // interface adds the demo purifier and the demo desktop unit.
    setLanguage("zh-Hans");
    accounts.addAccount(Settings::shared().demoAccountName(), {Base64::base64Encode(kDemoPassword), "1", "", ""});
    launchApp();

    UserInput::drag({160, 450}, {160, 150});  // up the login screen
    EXPECT_TRUE(overlayShown());
    ASSERT_TRUE(waitFor([&] { return menuOnTop() != nullptr; }, kWaitMs));
    ASSERT_TRUE(overlayGone());
    mainMenuViewController* menu = menuOnTop();
    EXPECT_EQ(menu->tabButtons().size(), 5u);
    EXPECT_FALSE(overlayShown());
    EXPECT_TRUE(AppState::shared().isVirtualAiron());
    std::multiset<std::string> demoUnits;
    for (const auto& group : manager()->airconArr())
        for (const auto& unit : group) {
            EXPECT_TRUE(unit->isVirtualDevice());
            EXPECT_TRUE(unit->isOnline());
            demoUnits.insert(unit->nickname());
        }
    EXPECT_EQ(demoUnits, (std::multiset<std::string>{"VirtualAirconditioner", Device::virtualAirPurifierDevice().name(),
                                                     Device::virtualDesktopACDevice().name()}));
    const auto groups = manager()->AirconGroups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[1].groupID(), GroupInfo::virtualAirPurifierGroup().groupID());
    EXPECT_EQ(groups[2].groupID(), GroupInfo::virtualDACGroup().groupID());
    const std::string demoSession = User::getLoginUser() ? User::getLoginUser()->session() : "?";
    const auto logins = requestsTo(cloudstandin::AccountOperations::kLoginPath);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].field("user"), Settings::shared().demoAccountName());
    EXPECT_EQ(logins[0].field("pass"), Base64::base64Encode(kDemoPassword));
    EXPECT_TRUE(requestsTo(DeviceOperations::kListPath).empty());  // the demo needs no unit list
    saveScreenshot(app->window(), "account_road_demo_menu");

    UserInput::drag({160, 150}, {160, 450});  // down the menu's control tab
    ASSERT_TRUE(waitFor([&] { return loginOnTop(); }, kWaitMs));
    EXPECT_FALSE(AppState::shared().isVirtualAiron());
    EXPECT_EQ(User::getLoginUser(), nullptr);
    EXPECT_FALSE(manager()->hasUnits());
    ASSERT_TRUE(standin.waitForRequests(2, std::chrono::seconds(30)));
    EXPECT_EQ(standin.requests().back().operation, cloudstandin::AccountOperations::kLogoutPath);
    EXPECT_EQ(standin.requests().back().field("session"), demoSession);
    saveScreenshot(app->window(), "account_road_after_demo_exit");
}

TEST_F(AccountRoadEndToEndTest, TheMenuSlidesInAfterALoginAndTheDemoComesFromTheTopAndLeavesByTheBottom)
{
    accounts.addAccount(Settings::shared().demoAccountName(), {Base64::base64Encode(kDemoPassword), "1", "", ""});
    launchApp();
    Animations::setEnabled(true);
    SlideRecorder recorder(navigation()->view());
    auto slideEnded = [&] { return ViewTransition::runningOver(navigation()->view()) == nullptr; };
    using Slide = SlideRecorder::Slide;
    using Edge = ViewTransition::Edge;

    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    ASSERT_TRUE(waitFor(slideEnded, kWaitMs));
    ASSERT_FALSE(recorder.slides.empty());
    EXPECT_EQ(recorder.slides.front(), (Slide{Edge::Right, ViewTransition::kNavigationSlide}));
    logOutThroughSettings();
    ASSERT_TRUE(waitFor(slideEnded, kWaitMs));

    recorder.slides.clear();
    UserInput::drag({160, 450}, {160, 150});  // up the login screen
    ASSERT_TRUE(waitFor([&] { return menuOnTop() != nullptr && slideEnded(); }, kWaitMs));
    EXPECT_EQ(recorder.slides, std::vector<Slide>{(Slide{Edge::Top, ViewTransition::kDemoSlide})});
    EXPECT_TRUE(AppState::shared().isVirtualAiron());

    ASSERT_TRUE(overlayGone());
    UserInput::drag({160, 150}, {160, 450});  // down the menu's control tab
    ASSERT_TRUE(waitFor([&] { return loginOnTop() && slideEnded(); }, kWaitMs));
    ASSERT_EQ(recorder.slides.size(), 2u);
    EXPECT_EQ(recorder.slides.back(), (Slide{Edge::Bottom, ViewTransition::kDemoSlide}));
    EXPECT_FALSE(AppState::shared().isVirtualAiron());
}

TEST_F(AccountRoadEndToEndTest, MasterGrantsAMemberOneUnitAndTheMembersLoginCarriesExactlyThoseRights)
{
    launchApp();
    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    const std::string session = User::getLoginUser()->session();

    // The family screens over the menu, as the master opens them.
    auto* list = new UserRightsViewController(app->waitOverlay());
    navigation()->pushViewController(list, false);
    ASSERT_TRUE(waitFor([&] { return !overlayShown(); }, kWaitMs));
    ASSERT_TRUE(overlayGone());
    EXPECT_TRUE(list->useInfo().empty());
    tap(app->window()->findChild<Button*>("addButton"));
    ASSERT_TRUE(waitFor([&] { return top<searchPersonViewController>() != nullptr; }, kWaitMs));
    auto* search = top<searchPersonViewController>();
    type(search->textfeild(), kMember);
    tap(search->view()->findChild<Button*>("searchButton"));
    ASSERT_TRUE(waitFor([&] { return top<AirRightsViewController>() != nullptr; }, kWaitMs));
    auto* units = top<AirRightsViewController>();

    // The unit rows are the master's units as the manager listed them.
    const BoundUnit& given = kHome[1];
    int row = -1;
    ASSERT_EQ(units->tableview()->numberOfSections(), int(std::size(kHome)));
    for (int section = 0; section < units->tableview()->numberOfSections(); ++section) {
        auto* name = units->tableview()->cellForRowAtIndexPath({section, 0})->findChild<Label*>("unitName");
        if (name && name->text() == given.name)
            row = section;
    }
    ASSERT_GE(row, 0);
    tapRow(units->tableview(), {row, 0});
    ASSERT_TRUE(waitFor([&] { return units->getDeviceAtIndex(row) != nullptr && !overlayShown(); }, kWaitMs));
    QWidget* tick = units->tableview()->cellForRowAtIndexPath({row, 0})->findChild<QWidget*>("unitTick");
    ASSERT_TRUE(tick);
    EXPECT_FALSE(View::isHiddenView(tick));
    ASSERT_TRUE(overlayGone());
    saveScreenshot(app->window(), "account_road_family_unit_given");

    tap(units->tableview()->cellForRowAtIndexPath({row, 0})->findChild<Button*>(QString("detailButton%1").arg(row)));
    ASSERT_TRUE(waitFor([&] { return top<AllowRightsViewController>() != nullptr; }, kWaitMs));
    auto* rights = top<AllowRightsViewController>();
    ASSERT_TRUE(waitFor([&] { return !overlayShown(); }, kWaitMs));
    const IndexPath granted[] = {{0, 1}, {1, 1}, {1, 0}};  // mode, the swing pair, sleep curves
    for (const IndexPath& path : granted) {
        tapRow(rights->allowRight(), path);
        // Each tap waits behind the overlay until the service answered.
        ASSERT_TRUE(waitFor([&] { return rights->devInfo()->holds(rights->codeAt(path).toStdString()) && !overlayShown(); },
                            kWaitMs))
            << rights->codeAt(path).toStdString();
        auto* tick = rights->allowRight()->cellForRowAtIndexPath(path)->findChild<ImageView*>("rightTick");
        ASSERT_TRUE(tick);
        EXPECT_EQ(tick->image().name(), AllowRightsViewController::kTicked);
    }
    ASSERT_TRUE(overlayGone());
    saveScreenshot(app->window(), "account_road_family_rights");

    // Exactly what reached the service, element for element.
    const auto adds = requestsTo(FamilyOperations::kAddPath);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].element, "add_familyuser");
    EXPECT_EQ(fieldsOf(adds[0]), (Fields{{"session", session}, {"userid", kMember}}));
    const auto assigns = requestsTo(FamilyOperations::kAssignPath);
    ASSERT_EQ(assigns.size(), 1u);
    EXPECT_EQ(assigns[0].element, "assign_equipment_info");
    EXPECT_EQ(fieldsOf(assigns[0]), (Fields{{"session", session}, {"mac", given.mac}, {"userid", kMember}}));
    const auto reads = requestsTo(FamilyOperations::kFunctionsPath);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].element, "get_main_fun_info");
    EXPECT_EQ(fieldsOf(reads[0]), (Fields{{"userid", kMember}, {"mac", given.mac}, {"session", session}}));
    const auto grants = requestsTo(FamilyOperations::kStartPath);
    ASSERT_EQ(grants.size(), 3u);
    const char* const codes[] = {"20e007", "20e005,20e006", "spc001"};
    for (size_t i = 0; i < grants.size(); ++i) {
        EXPECT_EQ(grants[i].element, "start_main_fun_info");
        EXPECT_EQ(fieldsOf(grants[i]),
                  (Fields{{"userid", kMember}, {"mac", given.mac}, {"funid", codes[i]}, {"session", session}}));
    }
    EXPECT_TRUE(requestsTo(FamilyOperations::kStopPath).empty());

    // The master leaves the family screens by their back buttons; the member logs in on the
    // same machine.
    while (navigation()->viewControllers().size() > 2) {
        auto* back = navigation()->navigationBar()->findChild<Button*>("backButton");
        ASSERT_TRUE(back);
        tap(back);
    }
    ASSERT_TRUE(menuOnTop());
    logOutThroughSettings();
    standin.clearRequests();
    ASSERT_TRUE(logInToMenu(kMember, kMemberPassword));
    const auto member = User::getLoginUser();
    ASSERT_TRUE(member);
    EXPECT_EQ(member->name(), kMember);
    EXPECT_EQ(member->userType(), User::kMemberType);
    ASSERT_TRUE(member->getOperRights());
    std::set<std::string> held;
    for (const auto& [code, on] : *member->getOperRights())
        held.insert(code);
    EXPECT_EQ(held, (std::set<std::string>{"20e005", "20e006", "20e007", "spc001"}));
    // The manager lets the member use a granted function and refuses any other on screen.
    EXPECT_TRUE(manager()->haveOperRightOf("20e007"));
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    EXPECT_FALSE(manager()->haveOperRightOf("20e002"));
    ASSERT_TRUE(waitFor([] { return onlyAlert() != nullptr; }, kWaitMs));
    EXPECT_EQ(onlyAlert()->message(), text("controlFailed") + "\n" + text("youNoHaveOper"));
    press(onlyAlert(), 0);
    const auto lists = requestsTo(DeviceOperations::kListPath);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].field("session"), member->session());
    std::set<std::string> macs;
    for (const auto& group : manager()->airconArr())
        for (const auto& unit : group)
            macs.insert(unit->WiFiMac());
    EXPECT_EQ(macs, std::set<std::string>{given.mac});
    ASSERT_EQ(manager()->rmtDev().size(), 1u);
    EXPECT_EQ(manager()->rmtDev()[0].mac(), given.mac);
    saveScreenshot(app->window(), "account_road_member_menu");
}


// An account with more units than the binding limit: bound elsewhere, they are no failure;
// units waiting to be bound past the limit are, told with what failed above why.
class CrowdedHomeRoadTest : public AccountRoadEndToEndTest {
protected:
    static constexpr int kUnits = 17;

    std::vector<BoundUnit> home() const override
    {
        static const std::vector<std::string> macs = texts("A0B1C2D3E5%02d");
        static const std::vector<std::string> addresses = texts("127.0.1.%d");
        static const std::vector<std::string> names = texts("Room %d");
        std::vector<BoundUnit> units;
        for (int i = 0; i < kUnits; ++i)
            units.push_back({macs[size_t(i)].c_str(), addresses[size_t(i)].c_str(), "G1", "Living", names[size_t(i)].c_str(),
                             homeroad::kTypeId, homeroad::kAirConditionerCatalogue, false});
        return units;
    }

private:
    static std::vector<std::string> texts(const char* format)
    {
        std::vector<std::string> out;
        for (int i = 1; i <= kUnits; ++i) {
            char text[32];
            std::snprintf(text, sizeof text, format, i);
            out.emplace_back(text);
        }
        return out;
    }
};

TEST_F(CrowdedHomeRoadTest, SeventeenBoundUnitsAreNoBindingFailureAndPendingOnesPastTheLimitAreTold)
{
    const QString limit = text("bindUpMost");
    launchApp(true);
    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    drainMainQueue();
    settle();
    EXPECT_EQ(manager()->rmtDev().size(), size_t(kUnits));
    for (AlertView* alert : AlertView::visibleAlerts())
        EXPECT_FALSE(alert->message().contains(limit)) << alert->message().toStdString();
    EXPECT_TRUE(requestsTo(DeviceOperations::kBindPath).empty());

    // A unit set up on this phone waits to be bound: it would be the eighteenth.
    logOutThroughSettings();
    ASSERT_TRUE(DeviceTable::addNewDevice("A0B1C2D3E5FF", "Study", homeroad::kTypeId, "00000002",
                                          std::string(DeviceTable::kDefaultGroupId), kAccount, std::string(""),
                                          std::string("101010100")));
    typeAndLogIn(kAccount, kPassword);
    AlertView* told = alertWithMessage(text("dindFailed") + "\n" + limit);
    ASSERT_TRUE(told);
    ASSERT_TRUE(waitFor([&] { return menuOnTop() != nullptr; }));
    EXPECT_TRUE(UserInput::waitUntilReachable(told->buttonAtIndex(0)));
    EXPECT_TRUE(requestsTo(DeviceOperations::kBindPath).empty());
    EXPECT_TRUE(DeviceTable::getUnbindDevice().value_or(std::vector<Device>{}).empty());
    press(told, 0);
}

}  // namespace
