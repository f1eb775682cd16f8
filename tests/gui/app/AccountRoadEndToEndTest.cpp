// The account road of the whole app, driven as a user drives it: the real login screen, the
// app's hand-over, the unit manager and the main menu, against the cloud stand-in, a relay
// stand-in and unit stand-ins on 127.0.0.N (run inside a network namespace).
#include "AppTestSupport.h"
#include "UserInput.h"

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
#include "storage/Device.h"
#include "storage/DeviceTable.h"
#include "util/GlobalQueue.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTimer>

#include <set>

namespace {

using cloudstandin::DeviceOperations;
using cloudstandin::FamilyOperations;
using Fields = std::vector<std::pair<std::string, std::string>>;

// A login ends behind the unit search, whose listening passes take up to 3 + 4 + 5 seconds.
constexpr int kRoadWaitMs = 40000;
constexpr const char* kTypeId = "0000000000000000C040000000041410";
constexpr const char* kMember = "daughter";
constexpr const char* kMemberPassword = "pw-daughter";
constexpr const char* kDemoPassword = "780915";  // the demo password setting's default

struct BoundUnit {
    const char* mac;
    const char* address;  // where its stand-in answers the discovery and the link
    const char* groupId;
    const char* groupName;
    const char* name;
};
// The master's home: two units in one group and one in no group.
constexpr BoundUnit kHome[] = {
    {"A0B1C2D3E401", "127.0.0.2", "G1", "Living", "Living room"},
    {"A0B1C2D3E402", "127.0.0.3", "G1", "Living", "Kitchen"},
    {"A0B1C2D3E403", "127.0.0.4", "", "", "Bedroom"},
};

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

Fields fieldsOf(const cloudstandin::RecordedRequest& request)
{
    Fields out;
    for (const auto& field : request.fields)
        out.emplace_back(field.name, field.text);
    return out;
}

QString text(const char* key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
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

class AccountRoadEndToEndTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(relay.start());
        accounts.setRelayServer("127.0.0.1", relay.port());
        const int unitPort = freeLoopbackPort();
        discoveryPort = freeLoopbackPort();
        ASSERT_GT(unitPort, 0);
        ASSERT_GT(discoveryPort, 0);
        Settings::shared().set("unit", "port", std::to_string(unitPort));
        Settings::shared().set("discovery", "port", std::to_string(discoveryPort));
        Settings::shared().set("discovery", "broadcast_address", "127.255.255.255");
        for (const BoundUnit& unit : kHome) {
            DeviceOperations::Unit bound;
            bound.mac = unit.mac;
            bound.typeId = kTypeId;
            bound.groupId = unit.groupId;
            bound.groupName = unit.groupName;
            bound.name = unit.name;
            devices.addUnit(kAccount, bound);
            family.bindUnit(kAccount, unit.mac, unit.name);

            UnitStandIn::Config config;
            config.address = unit.address;
            config.unitPort = unitPort;
            config.discoveryPort = discoveryPort;
            config.mac = unit.mac;
            config.typeId = kTypeId;
            unitStandIns.push_back(std::make_unique<UnitStandIn>(config));
            ASSERT_TRUE(unitStandIns.back()->start());
            relay.addUnit(unit.mac, unit.address, unitPort);
        }
        devices.setMemberLookup(family.memberLookup());
        accounts.addAccount(kMember, {Base64::base64Encode(kMemberPassword), "1", "", ""});
    }

    void TearDown() override
    {
        // Every road has ended by now; the workers' last answers are drained before the app goes.
        GlobalQueue::shutdown();
        LoginRoadHandOver::install(nullptr);
        AppTest::TearDown();
        TransmitDevice::CloseTransmitConnection();
        for (auto& unit : unitStandIns)
            unit->stop();
        relay.stop();
    }

    // The app as it starts for a user: the real login screen, the app's hand-over and the
    // app's own unit manager behind the menu.
    void launchApp()
    {
        GuideMngTable::setUsed(GuideMngTable::kLauncher, true);
        AppDelegate::Parts parts = realLoginScreenParts();
        app = new AppDelegate(parts);
        LoginRoadHandOver::install(std::make_shared<AppLoginRoadHandOver>(app));
        ASSERT_TRUE(app->didFinishLaunchingWithOptions());
        settle();
        ASSERT_NE(loginScreen(), nullptr);
    }

    NavigationController* navigation() const { return app->navigationController(); }
    AirconMng* manager() const { return AppState::shared().pAirconMng(); }
    loginViewController* loginScreen() const
    {
        return qobject_cast<loginViewController*>(navigation()->viewControllers().front());
    }
    bool loginOnTop() const
    {
        return navigation()->viewControllers().size() == 1 && navigation()->topViewController() == loginScreen();
    }
    mainMenuViewController* menuOnTop() const
    {
        return qobject_cast<mainMenuViewController*>(navigation()->topViewController());
    }
    bool overlayShown() const { return !app->isHiddenIndicator(navigation()->view()); }
    template <typename T>
    T* top() const
    {
        return qobject_cast<T*>(navigation()->topViewController());
    }
    // Every touch and key goes through the window, as a user's does.
    static void tap(QWidget* widget)
    {
        ASSERT_TRUE(widget);
        UserInput::tap(widget);
    }
    // A tap into the field, then the keys, as the user types them (what it held is replaced).
    static void type(TextField* field, const QString& value)
    {
        tap(field);
        UserInput::keyClick(Qt::Key_A, Qt::ControlModifier);
        UserInput::keyClick(Qt::Key_Backspace);
        UserInput::typeText(value);
    }
    // Waits until no wait overlay is in sight any more: a hidden one stays for a moment.
    bool overlayGone() const
    {
        return waitFor([&] {
            for (const QWidget* dark : app->window()->findChildren<QWidget*>("waitOverlay"))
                if (dark->isVisible())
                    return false;
            return true;
        }, kWaitMs);
    }
    // A user's tap on a row of a list, once nothing lies over it.
    void tapRow(TableView* table, const IndexPath& row)
    {
        ASSERT_TRUE(overlayGone());
        TableViewCell* cell = table->cellForRowAtIndexPath(row);
        ASSERT_TRUE(cell);
        ASSERT_TRUE(UserInput::isReachable(cell));
        UserInput::tap(cell);
    }
    void typeAndLogIn(const QString& name, const QString& password)
    {
        loginViewController* login = loginScreen();
        type(login->userName(), name);
        type(login->userPwd(), password);
        tap(login->view()->findChild<Button*>("loginButton"));
    }
    static bool waitFor(const std::function<bool()>& done, int milliseconds = kRoadWaitMs)
    {
        return QTest::qWaitFor(done, milliseconds);
    }
    mainMenuViewController* logInToMenu(const QString& name, const QString& password)
    {
        typeAndLogIn(name, password);
        EXPECT_TRUE(waitFor([&] { return menuOnTop() != nullptr; }));
        EXPECT_TRUE(overlayGone());
        return menuOnTop();
    }
    // The settings tab's logout, confirmed in its alert, back to the login screen.
    void logOutThroughSettings()
    {
        mainMenuViewController* menu = menuOnTop();
        ASSERT_TRUE(menu);
        tap(menu->tabButtons().back());
        tap(app->window()->findChild<Button*>("settingsLogoutButton"));
        ASSERT_TRUE(onlyAlert());
        press(onlyAlert(), 1);
        ASSERT_TRUE(waitFor([&] { return loginOnTop(); }, kWaitMs));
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
    std::vector<cloudstandin::RecordedRequest> requestsTo(const std::string& path) const
    {
        std::vector<cloudstandin::RecordedRequest> out;
        for (const auto& request : standin.requests())
            if (request.operation == path)
                out.push_back(request);
        return out;
    }

    DeviceOperations devices{standin, accounts};
    FamilyOperations family{standin, accounts};
    cloudstandin::SleepLineOperations sleepLines{standin, accounts};  // asked on every group switch
    RelayStandIn relay;
    std::vector<std::unique_ptr<UnitStandIn>> unitStandIns;
    int discoveryPort = 0;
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

TEST_F(AccountRoadEndToEndTest, WrongPasswordShowsTheServicesRefusalOnScreen)
{
    launchApp();
    typeAndLogIn(kAccount, "not-the-password");
    ASSERT_TRUE(waitFor([] { return onlyAlert() != nullptr; }, kWaitMs));
    AlertView* alert = onlyAlert();
    EXPECT_EQ(alert->tag(), AppDelegate::kFailureAlertTag);
    // The shell's failure alert: the localised title followed by the service's own words.
    EXPECT_EQ(alert->message(), text("loginFailedTitle") + "user name or password is wrong");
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
    ASSERT_TRUE(standin.waitForRequests(2, std::chrono::seconds(5)));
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
    // same phone.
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
    EXPECT_EQ(onlyAlert()->message(), text("controlFailed") + text("youNoHaveOper"));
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

}  // namespace
