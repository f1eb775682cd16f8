// The family screens driven by a household master against the stand-in: the member list,
// adding a member, giving units and granting functions, and what the member then holds.
#include "AccountScreensTest.h"

#include "AirRightsViewController.h"
#include "AllowRightsViewController.h"
#include "DevInfo.h"
#include "Member.h"
#include "UserRightsViewController.h"
#include "addPersonViewController.h"
#include "searchPersonViewController.h"

#include "kit/ImageView.h"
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
    static Device unit(const char* mac, const char* name)
    {
        Device device;
        device.setMac(mac);
        device.setName(name);
        device.setType("00000000000000008080000000041410");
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
    bool idle() { return waitFor([&] { return !overlayShown(); }); }

    QPointer<UserRightsViewController> list;
};

TEST_F(FamilyScreensTest, MasterAddsAMemberGivesAUnitAndGrantsFunctions)
{
    ASSERT_TRUE(loginAs(FamilyStandin::kMaster));
    showMemberList();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(list->useInfo().empty());

    list->add();
    settle();
    auto* search = top<searchPersonViewController>();
    ASSERT_TRUE(search);
    search->textfeild()->setText(FamilyStandin::kMember);
    tap(search->view()->findChild<Button*>("searchButton"));
    ASSERT_TRUE(waitFor([&] { return top<AirRightsViewController>() != nullptr; }));
    auto* units = top<AirRightsViewController>();
    EXPECT_EQ(units->userInfo()->usrid(), FamilyStandin::kMember);
    ASSERT_EQ(list->useInfo().size(), 1u);  // appended to the list at once
    ASSERT_EQ(units->tableview()->numberOfSections(), 2);
    EXPECT_FALSE(units->getDeviceAtIndex(0));
    saveScreenshot(Window::mainWindow(), "family_units_before");

    units->tableview()->tapRowAtIndexPath({0, 0});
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

    tap(units->view()->findChild<Button*>("detailButton0"));
    settle();
    auto* rights = top<AllowRightsViewController>();
    ASSERT_TRUE(rights);
    ASSERT_TRUE(idle());
    EXPECT_EQ(env.requestsTo(FamilyOperations::kFunctionsPath).size(), 1u);
    EXPECT_EQ(rights->allowRight()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(rights->allowRight()->numberOfRowsInSection(1), 8);
    EXPECT_EQ(rights->allowRight()->numberOfRowsInSection(2), 1);
    for (const IndexPath& row : {IndexPath{0, 0}, IndexPath{1, 1}, IndexPath{1, 0}}) {
        rights->allowRight()->tapRowAtIndexPath(row);
        ASSERT_TRUE(waitFor([&] { return rights->devInfo()->holds(rights->codeAt(row).toStdString()); }));
        ASSERT_TRUE(idle());
    }
    auto* swingTick = rights->allowRight()->cellForRowAtIndexPath({1, 1})->findChild<ImageView*>("rightTick");
    ASSERT_TRUE(swingTick);
    EXPECT_EQ(swingTick->image().name(), AllowRightsViewController::kTicked);
    settle(600);
    saveScreenshot(Window::mainWindow(), "family_function_rights");
    const auto grants = env.requestsTo(FamilyOperations::kStartPath);
    ASSERT_EQ(grants.size(), 3u);
    EXPECT_EQ(grants[1].field("funid"), "20e005,20e006");
    EXPECT_EQ(env.family.functionsOf(FamilyStandin::kMember, kUnitA),
              (std::set<std::string>{"20e002", "20e005", "20e006", "spc001"}));

    // Revoking a right flips its tick back.
    rights->allowRight()->tapRowAtIndexPath({0, 0});
    ASSERT_TRUE(waitFor([&] { return !rights->devInfo()->holds("20e002"); }));
    EXPECT_EQ(env.requestsTo(FamilyOperations::kStopPath).at(0).field("funid"), "20e002");

    // The member list, shown again, reads the member and its unit from the service.
    navigation->popToViewController(list, false);
    ASSERT_TRUE(waitFor([&] { return env.requestsTo(FamilyOperations::kListPath).size() == 2; }));
    ASSERT_TRUE(idle());
    ASSERT_EQ(list->useInfo().size(), 1u);
    auto* count = list->tableview()->cellForRowAtIndexPath({0, 0})->findChild<Label*>("unitCount");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), QString::fromUtf8("1台"));
    settle(600);
    saveScreenshot(Window::mainWindow(), "family_member_list");

    // The member's next login is a family member's, and the service holds its rights.
    EXPECT_EQ(env.family.rightsListOf(FamilyStandin::kMember), "20e005,20e006,spc001");
    ASSERT_TRUE(loginAs(FamilyStandin::kMember));
    EXPECT_EQ(User::getLoginUser()->userType(), User::kMemberType);
}

TEST_F(FamilyScreensTest, UnitsScreenTakesAUnitBackAndRefusesRightsOfAUnitNotHeld)
{
    ASSERT_TRUE(loginAs(FamilyStandin::kMaster));
    showAsRoot(new ViewController);
    auto member = Member::initWithInfo(FamilyStandin::kMember);
    ASSERT_TRUE(waitFor([] { return true; }));
    auto* units = new AirRightsViewController(&overlay);
    units->setUserInfo(member);
    navigation->pushViewController(units, false);
    settle();
    // Not a member yet: the service refuses and the tick stays off.
    units->tableview()->tapRowAtIndexPath({1, 0});
    ASSERT_TRUE(waitFor([&] { return env.requestsTo(FamilyOperations::kAssignPath).size() == 1; }));
    ASSERT_TRUE(idle());
    EXPECT_FALSE(units->getDeviceAtIndex(1));

    tap(units->view()->findChild<Button*>("detailButton1"));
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
    settle();
    tap(search->view()->findChild<Button*>("searchButton"));
    EXPECT_EQ(alertMessage(), QString::fromUtf8("必须输入用户名"));
    pressAlertButton(0);
    EXPECT_EQ(env.standin.requestCount(), 0u);

    // Opened by a family member, the list stays empty without an alert and nothing is sent.
    User::getLoginUser()->setUserType(User::kMemberType);
    auto* members = new UserRightsViewController(&overlay);
    navigation->pushViewController(members, false);
    settle();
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
    settle();
    form->textfeild()->setText("someone");
    form->OK();
    EXPECT_EQ(navigation->topViewController(), form);
    form->deleteText();
    EXPECT_TRUE(form->textfeild()->text().isEmpty());
    form->cancel();
    settle();
    EXPECT_EQ(navigation->topViewController(), list.data());
}

}  // namespace
