// The family screens driven by a household master against the stand-in: the member list,
// adding a member, giving units and granting functions, and what the member then holds.
#include "AccountScreensTest.h"
#include "UserInput.h"

#include "AirRightsViewController.h"
#include "AllowRightsViewController.h"
#include "DevInfo.h"
#include "Member.h"
#include "UserRightsViewController.h"
#include "addPersonViewController.h"
#include "searchPersonViewController.h"

#include "kit/ImageView.h"
#include "kit/NavigationBar.h"
#include "kit/Label.h"
#include "kit/TableView.h"
#include "kit/TableViewCell.h"
#include "kit/TextField.h"

#include "util/LocalizedStrings.h"

namespace {

using cloudstandin::FamilyOperations;

constexpr const char* kUnitA = "A0B1C2D3E4F5";
constexpr const char* kUnitB = "0A1B2C3D4E5F";

class FamilyScreensTest : public AccountScreensTest {
protected:
    void SetUp() override
    {
        AccountScreensTest::SetUp();
        env.family.bindUnit(FamilyStandin::kMaster, kUnitA, "Living room");
        env.family.bindUnit(FamilyStandin::kMaster, kUnitB, "Bedroom");
        handOver->units = {unit(kUnitA, "Living room"), unit(kUnitB, "Bedroom")};
    }
    static Device unit(const char* mac, const char* name, const char* type = "00000000000000008080000000041410")
    {
        Device device;
        device.setMac(mac);
        device.setName(name);
        device.setType(type);
        return device;
    }
    UserRightsViewController* showMemberList()
    {
        showAsRoot(new ViewController);
        list = new UserRightsViewController(&overlay);
        navigation->pushViewController(list, false);
        settle();
        return list;
    }
    template <typename T>
    T* top() const { return qobject_cast<T*>(navigation->topViewController()); }
    // The screen's work is done and its overlay out of sight, so it takes touches again.
    bool idle() { return waitFor([&] { return !overlayShown(); }) && overlayGone(); }
    // A user's tap on a row of a list.
    static void tapRow(TableView* table, const IndexPath& row)
    {
        TableViewCell* cell = table->cellForRowAtIndexPath(row);
        ASSERT_TRUE(cell);
        ASSERT_TRUE(UserInput::isReachable(cell));
        UserInput::tap(cell);
    }
    // Pushes the units screen of a member over an empty root.
    AirRightsViewController* showUnitsOf(const std::shared_ptr<Member>& member)
    {
        showAsRoot(new ViewController);
        auto* units = new AirRightsViewController(&overlay);
        units->setUserInfo(member);
        navigation->pushViewController(units, false);
        return units;
    }

    QPointer<UserRightsViewController> list;
};

TEST_F(FamilyScreensTest, MasterAddsAMemberGivesAUnitAndGrantsFunctions)
{
    ASSERT_TRUE(loginAs(FamilyStandin::kMaster));
    showMemberList();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(list->useInfo().empty());

    tapBarButton("addButton");
    auto* search = top<searchPersonViewController>();
    ASSERT_TRUE(search);
    typeInto(search->textfeild(), FamilyStandin::kMember);
    tap(search->view()->findChild<Button*>("searchButton"));
    ASSERT_TRUE(waitFor([&] { return top<AirRightsViewController>() != nullptr; }));
    auto* units = top<AirRightsViewController>();
    EXPECT_EQ(units->userInfo()->usrid(), FamilyStandin::kMember);
    ASSERT_EQ(list->useInfo().size(), 1u);  // appended to the list at once
    ASSERT_EQ(units->tableview()->numberOfSections(), 2);
    EXPECT_FALSE(units->getDeviceAtIndex(0));
    saveScreenshot(Window::mainWindow(), "family_units_before");

    tapRow(units->tableview(), {0, 0});
    ASSERT_TRUE(waitFor([&] { return units->getDeviceAtIndex(0) != nullptr; }));
    ASSERT_TRUE(idle());
    auto* tick = units->tableview()->cellForRowAtIndexPath({0, 0})->findChild<QWidget*>("unitTick");
    ASSERT_TRUE(tick);
    EXPECT_FALSE(View::isHiddenView(tick));
    const auto assign = env.requestsTo(FamilyOperations::kAssignPath);
    ASSERT_EQ(assign.size(), 1u);
    EXPECT_EQ(assign[0].field("mac"), kUnitA);
    EXPECT_EQ(assign[0].field("userid"), FamilyStandin::kMember);
    EXPECT_EQ(assign[0].field("session"), User::getLoginUser()->session());

    ASSERT_TRUE(overlayGone());
    tap(units->tableview()->cellForRowAtIndexPath({0, 0})->findChild<Button*>("detailButton0"));
    auto* rights = top<AllowRightsViewController>();
    ASSERT_TRUE(rights);
    ASSERT_TRUE(idle());
    EXPECT_EQ(env.requestsTo(FamilyOperations::kFunctionsPath).size(), 1u);
    EXPECT_EQ(rights->allowRight()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(rights->allowRight()->numberOfRowsInSection(1), 8);
    EXPECT_EQ(rights->allowRight()->numberOfRowsInSection(2), 1);
    for (const IndexPath& row : {IndexPath{0, 0}, IndexPath{1, 1}, IndexPath{1, 0}}) {
        ASSERT_TRUE(overlayGone());
        tapRow(rights->allowRight(), row);
        ASSERT_TRUE(waitFor([&] { return rights->devInfo()->holds(rights->codeAt(row).toStdString()); }));
        ASSERT_TRUE(idle());
    }
    auto* swingTick = rights->allowRight()->cellForRowAtIndexPath({1, 1})->findChild<ImageView*>("rightTick");
    ASSERT_TRUE(swingTick);
    EXPECT_EQ(swingTick->image().name(), AllowRightsViewController::kTicked);
    ASSERT_TRUE(overlayGone());
    saveScreenshot(Window::mainWindow(), "family_function_rights");
    const auto grants = env.requestsTo(FamilyOperations::kStartPath);
    ASSERT_EQ(grants.size(), 3u);
    EXPECT_EQ(grants[1].field("funid"), "20e005,20e006");
    EXPECT_EQ(env.family.functionsOf(FamilyStandin::kMember, kUnitA),
              (std::set<std::string>{"20e002", "20e005", "20e006", "spc001"}));

    // Revoking a right flips its tick back.
    tapRow(rights->allowRight(), {0, 0});
    ASSERT_TRUE(waitFor([&] { return !rights->devInfo()->holds("20e002"); }));
    EXPECT_EQ(env.requestsTo(FamilyOperations::kStopPath).at(0).field("funid"), "20e002");

    // Back to the member list (through the units and the add-member screens), which reads the
    // member and its unit from the service again.
    ASSERT_TRUE(overlayGone());
    for (int screen = 0; screen < 3; ++screen)
        tapBarButton("backButton");
    ASSERT_EQ(navigation->topViewController(), list.data());
    ASSERT_TRUE(waitFor([&] { return env.requestsTo(FamilyOperations::kListPath).size() == 2; }));
    ASSERT_TRUE(idle());
    ASSERT_EQ(list->useInfo().size(), 1u);
    auto* count = list->tableview()->cellForRowAtIndexPath({0, 0})->findChild<Label*>("unitCount");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), QString::fromUtf8("1台"));
    ASSERT_TRUE(overlayGone());
    saveScreenshot(Window::mainWindow(), "family_member_list");

    // The member's next login is a family member's, and the service holds its rights.
    EXPECT_EQ(env.family.rightsListOf(FamilyStandin::kMember), "20e005,20e006,spc001");
    ASSERT_TRUE(loginAs(FamilyStandin::kMember));
    EXPECT_EQ(User::getLoginUser()->userType(), User::kMemberType);
}

TEST_F(FamilyScreensTest, UnitsScreenTakesAUnitBackAndRefusesRightsOfAUnitNotHeld)
{
    ASSERT_TRUE(loginAs(FamilyStandin::kMaster));
    auto* units = showUnitsOf(Member::initWithInfo(FamilyStandin::kMember));
    // Not a member yet: the service refuses and the tick stays off.
    tapRow(units->tableview(), {1, 0});
    ASSERT_TRUE(waitFor([&] { return env.requestsTo(FamilyOperations::kAssignPath).size() == 1; }));
    ASSERT_TRUE(idle());
    EXPECT_FALSE(units->getDeviceAtIndex(1));

    ASSERT_TRUE(overlayGone());
    tap(units->tableview()->cellForRowAtIndexPath({1, 0})->findChild<Button*>("detailButton1"));
    EXPECT_EQ(alertMessage(), QString::fromStdString(LocalizedStrings::text("assignFuncRightErr")));
    pressAlertButton(0);
    EXPECT_EQ(navigation->topViewController(), units);
}

TEST_F(FamilyScreensTest, EmptyNameSendsNothingAndAMemberAccountSeesAnEmptyList)
{
    ASSERT_TRUE(loginAs(FamilyStandin::kMaster));
    env.standin.clearRequests();
    showAsRoot(new ViewController);
    auto* search = new searchPersonViewController(&overlay);
    navigation->pushViewController(search, false);
    tap(search->view()->findChild<Button*>("searchButton"));
    EXPECT_EQ(alertMessage(), QString::fromUtf8("必须输入用户名"));
    pressAlertButton(0);
    EXPECT_EQ(env.standin.requestCount(), 0u);

    // Opened by a family member, the list stays empty without an alert and nothing is sent.
    User::getLoginUser()->setUserType(User::kMemberType);
    auto* members = new UserRightsViewController(&overlay);
    navigation->pushViewController(members, false);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(members->useInfo().empty());
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(env.standin.requestCount(), 0u);
}

TEST_F(FamilyScreensTest, MemberWithoutUnitsCountsZeroAndTheNameFormOnlyEndsEditing)
{
    setLanguage("zh-Hans");
    ASSERT_TRUE(loginAs(FamilyStandin::kMaster));
    showMemberList();
    ASSERT_TRUE(idle());
    list->addMember(Member::initWithInfo("grandpa"));
    auto* count = list->tableview()->cellForRowAtIndexPath({0, 0})->findChild<Label*>("unitCount");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), QString::fromUtf8("0台"));
    saveScreenshot(Window::mainWindow(), "family_member_list_zh");

    auto* form = new addPersonViewController(&overlay);
    navigation->pushViewController(form, false);
    typeInto(form->textfeild(), "someone");
    EXPECT_FALSE(form->img()->isHidden());  // the delete picture while editing
    tapBarButton("okButton");
    EXPECT_EQ(navigation->topViewController(), form);
    EXPECT_FALSE(form->textfeild()->isFirstResponder());
    EXPECT_EQ(form->textfeild()->text(), "someone");
    // The delete picture shows only while the name is edited; then it empties the field.
    EXPECT_TRUE(form->img()->isHidden());
    tap(form->textfeild());
    tap(form->view()->findChild<Control*>("img_control"));
    EXPECT_TRUE(form->textfeild()->text().isEmpty());
    tapBarButton("cancelButton");
    EXPECT_EQ(navigation->topViewController(), list.data());
}

// Each kind of unit has its own picture in its row: the wall and the standing air
// conditioner, the purifier and the desktop unit.
TEST_F(FamilyScreensTest, EachKindOfUnitShowsItsOwnPicture)
{
    struct Case {
        const char* name;
        const char* type;
        const char* picture;
    };
    const Case cases[] = {
        {"Wall unit", "00000000000000008080000000041410", "icon_condition_verty.png"},
        {"Standing unit", "0000000000000000C040000000041410", "icon_condition_hang.png"},
        {"Purifier", "01c12002400081084040000000000000", "icon_purifier.png"},
        {"Desktop unit", "01c1200240008100c100000000000000", "icon_desktop.png"},
    };
    handOver->units.clear();
    for (const Case& c : cases)
        handOver->units.push_back(unit("A0B1C2D3E4F5", c.name, c.type));
    ASSERT_TRUE(loginAs(FamilyStandin::kMaster));
    auto* units = showUnitsOf(Member::initWithInfo(FamilyStandin::kMember));
    QImage shown[std::size(cases)];
    for (int section = 0; section < int(std::size(cases)); ++section) {
        SCOPED_TRACE(cases[section].name);
        auto* picture = units->tableview()->cellForRowAtIndexPath({section, 0})->findChild<ImageView*>("unitKind");
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->image().name(), cases[section].picture);
        ASSERT_FALSE(picture->image().isNull());
        EXPECT_TRUE(picture->isVisible());
        shown[section] = picture->grab().toImage();
        for (int other = 0; other < section; ++other)
            EXPECT_NE(shown[section], shown[other]) << "looks like the picture of the " << cases[other].name;
    }
    saveScreenshot(Window::mainWindow(), "family_units_kinds");
}

// The function rights fit the area under the navigation bar: a finger scrolls the list to its
// last row, which then stands whole in the window and takes a tap.
TEST_F(FamilyScreensTest, TheRightsListFitsTheScreenAndScrollsToItsLastRow)
{
    ASSERT_TRUE(loginAs(FamilyStandin::kMaster));
    auto* units = showUnitsOf(Member::initWithInfo(FamilyStandin::kMember));
    (void)units;
    auto* rights = new AllowRightsViewController(&overlay);
    rights->setUserInfo(Member::initWithInfo(FamilyStandin::kMember));
    rights->setDevInfo(DevInfo::initWithValue(kUnitA, "Living room"));
    navigation->pushViewController(rights, false);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(overlayGone());
    TableView* table = rights->allowRight();
    const QRectF list = UserInput::frameInWindow(table);
    EXPECT_EQ(list.top(), UserInput::frameInWindow(navigation->navigationBar()).bottom());
    EXPECT_LE(list.bottom(), Window::mainWindow()->height());

    const IndexPath last{2, 0};
    const QPointF from = UserInput::pointIn(table, {150, list.height() - 60});
    for (int i = 0; i < 20 && !UserInput::frameInWindow(table->cellForRowAtIndexPath(last)).intersected(list).isValid(); ++i)
        UserInput::drag(from, from - QPointF(0, 200));
    UserInput::drag(from, from - QPointF(0, 200));  // once more, to the very end
    const QRectF row = UserInput::frameInWindow(table->cellForRowAtIndexPath(last));
    EXPECT_TRUE(list.contains(row)) << "row " << row.top() << ".." << row.bottom() << ", list ends at " << list.bottom();
    EXPECT_LE(row.bottom(), Window::mainWindow()->height());
    // Nothing lies over it (the row itself takes no touches: its right cannot be changed).
    EXPECT_TRUE(table->isAncestorOf(UserInput::widgetAt(row.center())));
    saveScreenshot(Window::mainWindow(), "family_rights_last_row");
}

}  // namespace
