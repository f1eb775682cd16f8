// Group changes through the manager end to end against the cloud and unit stand-ins on
// loopback (run inside a network namespace): deleting and renaming the current group.
#include "UnitTestSupport.h"

#include "DeviceOperations.h"

#include "network/WebServiceReply.h"
#include "util/LocalizedStrings.h"
#include "util/MainQueue.h"

#include <atomic>

using namespace unittest;
using cloudstandin::DeviceOperations;
using cloudstandin::StandinReply;

namespace {

constexpr const char* kAcType = "0000000000000000C040000000041410";
constexpr const char* kMacOn = "e0b1c2d3e401";
constexpr const char* kMacOff = "e0b1c2d3e402";

}  // namespace

class ManagerGroupTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        for (const char* mac : {kMacOn, kMacOff}) {
            DeviceOperations::Unit unit;
            unit.mac = mac;
            unit.groupId = kGroupId;
            unit.groupName = kGroupName;
            devices.addUnit("unituser", unit);
        }
    }

    size_t requestsTo(const std::string& path) const
    {
        size_t n = 0;
        for (const auto& r : cloud.requests())
            n += r.operation == path ? 1 : 0;
        return n;
    }

    DeviceOperations devices{cloud, accounts};
};

TEST_F(ManagerGroupTest, DeletingAGroupMovesItsUnitsHomeAndSwitchesOffTheOnlineOneThatIsOn)
{
    auto& sim = startUnit("127.0.0.2", kMacOn, kAcType);
    auto on = lanUnit(sim);
    ASSERT_TRUE(on->Login());
    ASSERT_TRUE(pump([&] { return on->didSync(); }));
    ASSERT_EQ(on->getPowerSts(), 1);
    auto off = serverUnit(kMacOff, false);
    cloud.clearRequests();
    const size_t before = sim.receivedMessages().size();

    ASSERT_TRUE(manager->delCurrentAirconGroup());
    ASSERT_EQ(requestsTo(DeviceOperations::kDelClassPath), 1u);
    for (const auto& r : cloud.requests())
        if (r.operation == DeviceOperations::kDelClassPath) {
            EXPECT_EQ(r.element, "del_class");
            EXPECT_EQ(r.field("session"), session());
            EXPECT_EQ(r.field("classid"), kGroupId);
        }
    const auto groups = manager->AirconGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].groupID(), "SYSGRPID");
    EXPECT_EQ(groups[0].groupName(), "My Home");
    ASSERT_EQ(manager->airconArr()[0].size(), 2u);
    EXPECT_EQ(manager->currentGroupIndex(), 0);
    EXPECT_EQ(manager->getCurrentGroupID(), std::optional<std::string>("SYSGRPID"));
    for (const auto& unit : {on, off}) {
        EXPECT_EQ(unit->GroupID(), std::optional<std::string>("SYSGRPID"));
        EXPECT_EQ(unit->GroupName(), std::optional<std::string>("My Home"));
    }
    ASSERT_TRUE(sim.waitForMessages(before + 1, kWait));
    EXPECT_TRUE(pump([&] { return (sim.statusData()[17] & 1) == 0; }));
    for (const auto& unit : devices.unitsOf("unituser"))
        EXPECT_TRUE(unit.groupId.empty());
}

TEST_F(ManagerGroupTest, ARefusedDeletionLeavesTheGroupAndPostsOnTheMainQueue)
{
    serverUnit(kMacOn);
    struct Case {
        const char* name;
        StandinReply reply;
        std::string key;
        std::string value;
    };
    const std::vector<Case> cases = {
        {"session void", StandinReply::sessionVoid().inElement("del_class_result"), "ErrorType", "ERROR_SESSION_VOID"},
        {"refused", StandinReply::code("ERROR_SERVER", std::string("busy")).inElement("del_class_result"),
         LocalizedStrings::text("delGroupFailed"), "busy"},
        {"no reply", StandinReply::drop(), LocalizedStrings::text("makeFailed"), LocalizedStrings::text("workBad")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.scriptOnce(DeviceOperations::kDelClassPath, c.reply);
        Recorder recorder({WebServiceReply::kNotificationName});
        std::atomic<int> onMain{-1};
        NotificationCenter::defaultCenter().addObserver(WebServiceReply::kNotificationName, &onMain,
                                                        [&](const Notification&) { onMain.store(MainQueue::isMainThread()); });
        bool result = true;
        std::jthread worker([&] { result = manager->delCurrentAirconGroup(); });
        worker.join();
        EXPECT_FALSE(result);
        ASSERT_TRUE(pump([&] { return !recorder.named(WebServiceReply::kNotificationName).empty(); }));
        NotificationCenter::defaultCenter().removeObserversOf(&onMain);
        const auto posted = recorder.named(WebServiceReply::kNotificationName);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].text(c.key), c.value);
        if (std::string(c.name) != "no reply") {
            EXPECT_EQ(onMain.load(), 1);
        }
        ASSERT_EQ(manager->AirconGroups().size(), 1u);
        EXPECT_EQ(manager->AirconGroups()[0].groupID(), kGroupId);
        EXPECT_EQ(manager->airconArr()[0].size(), 1u);
    }
}

TEST_F(ManagerGroupTest, RenamingTheCurrentGroupRenamesItsUnitsAndRecord)
{
    auto unit = serverUnit(kMacOn);
    cloud.clearRequests();
    ASSERT_TRUE(manager->editCurrentGroupName("Bedroom"));
    ASSERT_EQ(requestsTo(DeviceOperations::kRenameClassPath), 1u);
    for (const auto& r : cloud.requests())
        if (r.operation == DeviceOperations::kRenameClassPath) {
            EXPECT_EQ(r.element, "change_classname");
            EXPECT_EQ(r.field("session"), session());
            ASSERT_EQ(r.fields.size(), 2u);
            EXPECT_EQ(r.fields[1].name, "class");
            EXPECT_EQ(r.fields[1].child("id"), kGroupId);
            EXPECT_EQ(r.fields[1].child("name"), "Bedroom");
        }
    EXPECT_EQ(manager->AirconGroups()[0].groupName(), "Bedroom");
    EXPECT_EQ(manager->AirconGroups()[0].groupID(), kGroupId);
    EXPECT_EQ(unit->GroupName(), std::optional<std::string>("Bedroom"));
    for (const auto& u : devices.unitsOf("unituser"))
        EXPECT_EQ(u.groupName, "Bedroom");
}

TEST_F(ManagerGroupTest, RenamingTheDefaultGroupSendsAnEmptyIdAndTakesTheNewOne)
{
    Device device;
    device.setMac("e0b1c2d3e409");
    device.setType(kAcType);
    device.setIsOnline(true);
    auto unit = Aircon::initWithDeviceInfo(device);
    manager->addAircon2GroupArr(unit, std::nullopt, "My Home");
    manager->SwitchAirconGroupTo(0);
    DeviceOperations::Unit bound;
    bound.mac = "e0b1c2d3e409";
    devices.addUnit("unituser", bound);
    ASSERT_EQ(manager->getCurrentGroupID(), std::optional<std::string>("SYSGRPID"));
    cloud.clearRequests();

    ASSERT_TRUE(manager->editCurrentGroupName("Study"));
    for (const auto& r : cloud.requests()) {
        if (r.operation == DeviceOperations::kRenameClassPath) {
            ASSERT_EQ(r.fields.size(), 2u);
            EXPECT_EQ(r.fields[1].child("id"), "");
        }
    }
    const auto id = manager->getCurrentGroupID();
    ASSERT_TRUE(id);
    EXPECT_NE(*id, "SYSGRPID");
    EXPECT_FALSE(id->empty());
    EXPECT_EQ(manager->AirconGroups()[0].groupID(), *id);
    EXPECT_EQ(unit->GroupID(), id);
    EXPECT_EQ(unit->GroupName(), std::optional<std::string>("Study"));
}

TEST_F(ManagerGroupTest, ARefusedRenameChangesNothing)
{
    auto unit = serverUnit(kMacOn);
    Recorder recorder({WebServiceReply::kNotificationName});
    cloud.scriptOnce(DeviceOperations::kRenameClassPath,
                     StandinReply::code("ERROR_SERVER", std::string("taken")).inElement("change_classname_result"));
    EXPECT_FALSE(manager->editCurrentGroupName("Bedroom"));
    const auto posted = recorder.named(WebServiceReply::kNotificationName);
    ASSERT_EQ(posted.size(), 1u);  // on the calling thread
    EXPECT_EQ(posted[0].text(LocalizedStrings::text("modfyGroupFailed")), "taken");
    EXPECT_EQ(manager->AirconGroups()[0].groupName(), kGroupName);
    EXPECT_EQ(unit->GroupName(), std::optional<std::string>(kGroupName));
    EXPECT_FALSE(manager->editCurrentGroupName(""));
    EXPECT_FALSE(manager->editCurrentGroupName("(null)"));
}

TEST_F(ManagerGroupTest, MovingTheFocusedUnitOutPutsItHomeAndTheFocusBackToTheFirstUnit)
{
    for (const char* mac : {"e0b1c2d3e403"}) {
        DeviceOperations::Unit unit;
        unit.mac = mac;
        unit.groupId = kGroupId;
        unit.groupName = kGroupName;
        devices.addUnit("unituser", unit);
    }
    serverUnit(kMacOn, false);
    auto moving = serverUnit(kMacOff, false);
    serverUnit("e0b1c2d3e403", false);
    manager->setFocusedItemWith(1, false);
    cloud.clearRequests();

    ASSERT_TRUE(manager->delAirconFromCurrentGroup(moving, kGroupName));
    EXPECT_EQ(requestsTo(DeviceOperations::kChangeClassPath), 1u);
    EXPECT_EQ(requestsTo(DeviceOperations::kRenameClassPath), 0u);
    const auto groups = manager->AirconGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].groupID(), "SYSGRPID");
    const auto arrays = manager->airconArr();
    EXPECT_EQ(arrays[0].size(), 2u);
    ASSERT_EQ(arrays[1].size(), 1u);
    EXPECT_EQ(arrays[1][0], moving);
    EXPECT_EQ(manager->getIndexOfFocusedItem(), 0);
    EXPECT_EQ(moving->GroupID(), std::optional<std::string>("SYSGRPID"));
    for (const auto& u : devices.unitsOf("unituser")) {
        if (u.mac == kMacOff) {
            EXPECT_TRUE(u.groupId.empty());
        }
    }
}

TEST_F(ManagerGroupTest, MovingTheOnlyUnitOutDeletesTheGroupOnTheServer)
{
    auto only = serverUnit(kMacOn, false);
    cloud.clearRequests();
    ASSERT_TRUE(manager->removeAirconFromCurrentGroup(0, 0, kGroupName));
    EXPECT_EQ(requestsTo(DeviceOperations::kDelClassPath), 1u);
    EXPECT_EQ(requestsTo(DeviceOperations::kChangeClassPath), 0u);
    ASSERT_EQ(manager->AirconGroups().size(), 1u);
    EXPECT_EQ(manager->AirconGroups()[0].groupID(), "SYSGRPID");
    EXPECT_EQ(only->GroupID(), std::optional<std::string>("SYSGRPID"));
}

TEST_F(ManagerGroupTest, MovingTheLastUnitIntoANewGroupMakesThatGroupCurrent)
{
    auto moving = serverUnit(kMacOn, false);
    Device device;
    device.setMac("e0b1c2d3e409");
    device.setType(kAcType);
    auto home = Aircon::initWithDeviceInfo(device);
    manager->addAircon2GroupArr(home, std::nullopt, "My Home");
    ASSERT_EQ(manager->AirconGroups().size(), 2u);
    ASSERT_EQ(manager->AirconGroups()[0].groupID(), kGroupId);
    cloud.clearRequests();

    ASSERT_TRUE(manager->addAircon2Group(moving, "Office"));
    ASSERT_EQ(requestsTo(DeviceOperations::kChangeClassPath), 1u);
    for (const auto& r : cloud.requests())
        if (r.operation == DeviceOperations::kChangeClassPath) {
            EXPECT_EQ(r.field("mac"), kMacOn);
            EXPECT_EQ(r.field("after_name"), "Office");
        }
    const auto groups = manager->AirconGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].groupName(), "Office");
    EXPECT_EQ(groups[1].groupID(), "SYSGRPID");
    ASSERT_EQ(manager->airconArr()[0].size(), 1u);
    EXPECT_EQ(manager->airconArr()[0][0], moving);
    EXPECT_EQ(manager->currentGroupIndex(), 0);
    EXPECT_EQ(manager->getCurrentGroupID(), moving->GroupID());
    EXPECT_EQ(moving->GroupName(), std::optional<std::string>("Office"));
}
