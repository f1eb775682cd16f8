// Group changes through the manager end to end against the cloud and unit stand-ins on
// loopback (run inside a network namespace): deleting and renaming the current group.
#include "UnitTestSupport.h"

#include "DeviceOperations.h"

#include "network/WebServiceReply.h"
#include "storage/DeviceTable.h"
#include "util/LocalizedStrings.h"
#include "util/MainQueue.h"

#include <algorithm>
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

    DeviceOperations devices{standin, accounts};
};

TEST_F(ManagerGroupTest, DeletingAGroupMovesItsUnitsHomeAndSwitchesOffTheOnlineOneThatIsOn)
{
    auto& sim = startUnit("127.0.0.2", kMacOn, kAcType);
    auto on = lanUnit(sim);
    ASSERT_TRUE(on->Login());
    ASSERT_TRUE(pump([&] { return on->didSync(); }));
    // The unit has to be on beforehand, or the switching off checked at the end would prove
    // nothing.
    ASSERT_EQ(on->getPowerSts(), 1);
    // The second unit is known from the server only and is offline, so it can be moved but gets no
    // command.
    auto off = serverUnit(kMacOff, false);
    standin.clearRequests();
    const size_t before = sim.receivedMessages().size();

    ASSERT_TRUE(manager->delCurrentAirconGroup());
    ASSERT_EQ(requestsTo(DeviceOperations::kDelClassPath).size(), 1u);
    // The fields are checked here; that there is exactly one such request was settled above, so
    // the loop cannot pass by finding none.
    for (const auto& r : standin.requests())
        if (r.operation == DeviceOperations::kDelClassPath) {
            EXPECT_EQ(r.element, "del_class");
            EXPECT_EQ(r.field("session"), session());
            EXPECT_EQ(r.field("classid"), kGroupId);
        }
    // The deleted group was the only one, so the default group with the id SYSGRPID takes its
    // place and becomes current at index 0.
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
    // Deleting the group also sends a command to the online unit, which clears its power bit.
    ASSERT_TRUE(sim.waitForMessages(before + 1, kWait));
    EXPECT_TRUE(pump([&] { return (sim.statusData()[17] & 1) == 0; }));
    // The server keeps no id for the default group: an empty group id there matches SYSGRPID in
    // the manager.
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
    // Each failure is posted differently. A void session goes under the error type key, a refusal
    // carries the server's own text under the deletion title, and a lost reply gives two general
    // texts.
    const std::vector<Case> cases = {
        {"session void", StandinReply::sessionVoid().inElement("del_class_result"), WebServiceReply::kErrorTypeKey, WebServiceReply::kCodeSessionVoid},
        {"refused", StandinReply::code("ERROR_SERVER", std::string("busy")).inElement("del_class_result"),
         LocalizedStrings::text("delGroupFailed"), "busy"},
        {"no reply", StandinReply::drop(), LocalizedStrings::text("makeFailed"), LocalizedStrings::text("workBad")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For every request of the case: a request lost on a reused connection is sent once more.
        standin.script(DeviceOperations::kDelClassPath, c.reply);
        Recorder recorder({WebServiceReply::kNotificationName});
        // Starts at -1 so that a notification that never came can be told from one on the wrong
        // thread, which would give 0.
        std::atomic<int> onMain{-1};
        NotificationCenter::defaultCenter().addObserver(WebServiceReply::kNotificationName, &onMain,
                                                        [&](const Notification&) { onMain.store(MainQueue::isMainThread()); });
        bool result = true;
        // Deletion runs on a worker thread, so seeing the notice on the main thread proves that it
        // was queued there.
        std::jthread worker([&] { result = manager->delCurrentAirconGroup(); });
        worker.join();
        EXPECT_FALSE(result);
        ASSERT_TRUE(pump([&] { return !recorder.named(WebServiceReply::kNotificationName).empty(); }));
        NotificationCenter::defaultCenter().removeObserversOf(&onMain);
        const auto posted = recorder.named(WebServiceReply::kNotificationName);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].text(c.key), c.value);
        // The thread is checked for the two cases in which the server did answer.
        if (std::string(c.name) != "no reply") {
            EXPECT_EQ(onMain.load(), 1);
        }
        // The group must survive each failure, also because the next case deletes it again with
        // the same manager.
        ASSERT_EQ(manager->AirconGroups().size(), 1u);
        EXPECT_EQ(manager->AirconGroups()[0].groupID(), kGroupId);
        EXPECT_EQ(manager->airconArr()[0].size(), 1u);
    }
}

TEST_F(ManagerGroupTest, RenamingTheCurrentGroupRenamesItsUnitsAndRecord)
{
    auto unit = serverUnit(kMacOn);
    standin.clearRequests();
    ASSERT_TRUE(manager->editCurrentGroupName("Bedroom"));
    ASSERT_EQ(requestsTo(DeviceOperations::kRenameClassPath).size(), 1u);
    for (const auto& r : standin.requests())
        if (r.operation == DeviceOperations::kRenameClassPath) {
            EXPECT_EQ(r.element, "change_classname");
            EXPECT_EQ(r.field("session"), session());
            // The request holds the session and one nested class element. The id and the new name
            // are children of that element, so they cannot be read as plain fields.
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
    // Without a group id the unit lands in the default group, which is then made the current one.
    manager->addAircon2GroupArr(unit, std::nullopt, "My Home");
    manager->SwitchAirconGroupTo(0);
    DeviceOperations::Unit bound;
    bound.mac = "e0b1c2d3e409";
    devices.addUnit("unituser", bound);
    ASSERT_EQ(manager->getCurrentGroupID(), std::optional<std::string>("SYSGRPID"));
    standin.clearRequests();

    ASSERT_TRUE(manager->editCurrentGroupName("Study"));
    for (const auto& r : standin.requests()) {
        if (r.operation == DeviceOperations::kRenameClassPath) {
            ASSERT_EQ(r.fields.size(), 2u);
            // SYSGRPID is the manager's own name for the default group and must not reach the
            // server; an empty id is sent in its place.
            EXPECT_EQ(r.fields[1].child("id"), "");
        }
    }
    // The rename turns the default group into an ordinary one with a new id. The manager has to
    // take that id over in the current group, in the group list and in the unit, or later requests
    // would name a group that does not exist.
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
    // Refuses the next rename only. The two calls at the end fail because of their names: an empty
    // name and the text "(null)" are both turned down.
    standin.scriptOnce(DeviceOperations::kRenameClassPath,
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
    // The fixture binds two units; a third is needed so that the group still has two after one has
    // left.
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
    // The unit in the middle gets the focus and is then the one that moves, so the focus has to go
    // somewhere else: back to index 0.
    manager->setFocusedItemWith(1, false);
    standin.clearRequests();

    ASSERT_TRUE(manager->delAirconFromCurrentGroup(moving, kGroupName));
    // Moving home takes one change request and no rename, although a default group has to appear
    // in the manager.
    EXPECT_EQ(requestsTo(DeviceOperations::kChangeClassPath).size(), 1u);
    EXPECT_EQ(requestsTo(DeviceOperations::kRenameClassPath).size(), 0u);
    const auto groups = manager->AirconGroups();
    // The default group did not exist before and is added behind the current one, so the indexes
    // already in use stay valid.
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
    // The manager holds one unit in this group, although the server has two. It goes by its own
    // list: taking out the last unit would leave an empty group, so it deletes the group instead
    // of moving the unit.
    auto only = serverUnit(kMacOn, false);
    standin.clearRequests();
    ASSERT_TRUE(manager->removeAirconFromCurrentGroup(0, 0, kGroupName));
    EXPECT_EQ(requestsTo(DeviceOperations::kDelClassPath).size(), 1u);
    EXPECT_EQ(requestsTo(DeviceOperations::kChangeClassPath).size(), 0u);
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
    // A second unit in the default group gives the manager two groups, so the test can see that
    // the default one keeps its place.
    auto home = Aircon::initWithDeviceInfo(device);
    manager->addAircon2GroupArr(home, std::nullopt, "My Home");
    ASSERT_EQ(manager->AirconGroups().size(), 2u);
    ASSERT_EQ(manager->AirconGroups()[0].groupID(), kGroupId);
    standin.clearRequests();

    ASSERT_TRUE(manager->addAircon2Group(moving, "Office"));
    ASSERT_EQ(requestsTo(DeviceOperations::kChangeClassPath).size(), 1u);
    for (const auto& r : standin.requests())
        if (r.operation == DeviceOperations::kChangeClassPath) {
            EXPECT_EQ(r.field("mac"), kMacOn);
            EXPECT_EQ(r.field("after_name"), "Office");
        }
    const auto groups = manager->AirconGroups();
    // Still two groups: the old one lost its only unit and is gone, and the new one stands at its
    // index 0.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].groupName(), "Office");
    EXPECT_EQ(groups[1].groupID(), "SYSGRPID");
    ASSERT_EQ(manager->airconArr()[0].size(), 1u);
    EXPECT_EQ(manager->airconArr()[0][0], moving);
    EXPECT_EQ(manager->currentGroupIndex(), 0);
    // The id of the new group is not known in advance, so the manager's current id is compared
    // with the one the unit took over.
    EXPECT_EQ(manager->getCurrentGroupID(), moving->GroupID());
    EXPECT_EQ(moving->GroupName(), std::optional<std::string>("Office"));
}

// After every group change the manager's groups, the units' own group fields, the stored
// rows of the device table and the server's list name the same group for every unit.
TEST_F(ManagerGroupTest, TheStoredRowsFollowEveryGroupChange)
{
    constexpr const char* kThird = "e0b1c2d3e403";
    constexpr const char* kHomeUnit = "e0b1c2d3e409";
    DeviceOperations::Unit third;
    third.mac = kThird;
    third.groupId = kGroupId;
    third.groupName = kGroupName;
    devices.addUnit("unituser", third);
    DeviceOperations::Unit home;
    home.mac = kHomeUnit;
    devices.addUnit("unituser", home);
    // The rows are written from the server's own list, so all sides start from the same data. The
    // home unit's group id is empty in that list, yet the first check already expects SYSGRPID in
    // its row.
    for (const auto& bound : devices.unitsOf("unituser")) {
        Device row;
        row.setMac(bound.mac);
        row.setType(kAcType);
        row.setGrpID(bound.groupId);
        row.setGrpName(bound.groupName);
        row.setBBinded(true);
        ASSERT_TRUE(DeviceTable::updateDataWithServerData(row, "unituser"));
    }
    // Three units share the named group. One leaves and one joins another group later, so the
    // first one keeps the group from becoming empty.
    serverUnit(kMacOn, false);
    auto leaving = serverUnit(kMacOff, false);
    auto joining = serverUnit(kThird, false);
    Device homeDevice;
    homeDevice.setMac(kHomeUnit);
    homeDevice.setType(kAcType);
    manager->addAircon2GroupArr(Aircon::initWithDeviceInfo(homeDevice), std::nullopt, "My Home");

    // Compares the four places after each change. A failed ASSERT inside leaves only this lambda,
    // so the test goes on with the next step; the trace tells which step failed.
    const auto inStep = [&](const std::string& step) {
        SCOPED_TRACE(step);
        const auto rows = DeviceTable::getAllBindDeviceOfUser("unituser");
        ASSERT_TRUE(rows);
        const auto server = devices.unitsOf("unituser");
        const auto groups = manager->AirconGroups();
        const auto arrays = manager->airconArr();
        ASSERT_EQ(groups.size(), arrays.size());
        size_t placed = 0;
        for (size_t g = 0; g < groups.size(); ++g) {
            // A group must not stay behind without units.
            EXPECT_FALSE(arrays[g].empty()) << groups[g].groupName();
            for (const auto& unit : arrays[g]) {
                ++placed;
                SCOPED_TRACE(unit->WiFiMac());
                EXPECT_EQ(unit->GroupID(), std::optional<std::string>(groups[g].groupID()));
                EXPECT_EQ(unit->GroupName(), std::optional<std::string>(groups[g].groupName()));
                // Rows and server entries are looked up by MAC, because their order need not match
                // the order in the manager.
                const auto row = std::find_if(rows->begin(), rows->end(), [&](const Device& d) { return d.mac() == unit->WiFiMac(); });
                ASSERT_NE(row, rows->end());
                EXPECT_EQ(row->grpID(), groups[g].groupID());
                EXPECT_EQ(row->grpName(), groups[g].groupName());
                const auto bound = std::find_if(server.begin(), server.end(),
                                                [&](const DeviceOperations::Unit& u) { return u.mac == unit->WiFiMac(); });
                ASSERT_NE(bound, server.end());
                // The server's empty id is translated to SYSGRPID before the comparison.
                EXPECT_EQ(bound->groupId.empty() ? std::string("SYSGRPID") : bound->groupId, groups[g].groupID());
            }
        }
        // Four units in the groups and four rows mean that none was lost or stored twice on the
        // way.
        EXPECT_EQ(placed, 4u);
        EXPECT_EQ(rows->size(), 4u);
    };
    inStep("start");

    ASSERT_TRUE(manager->editCurrentGroupName("Bedroom"));
    inStep("group renamed");

    ASSERT_TRUE(manager->delAirconFromCurrentGroup(leaving, "Bedroom"));
    inStep("unit moved out");

    // The unit moves from Bedroom straight into a group that does not exist yet. Bedroom keeps one
    // unit, but Office becomes the current group.
    ASSERT_TRUE(manager->addAircon2Group(joining, "Office"));
    EXPECT_EQ(manager->getCurrentGroupName(), std::optional<std::string>("Office"));
    inStep("unit moved into a new group");

    // The earlier steps have added groups, so the position of the default group is looked up
    // instead of assumed.
    const int defaultGroup = manager->getIndexOfGroupID("SYSGRPID");
    ASSERT_GE(defaultGroup, 0);
    ASSERT_TRUE(manager->SwitchAirconGroupTo(defaultGroup));
    // By now the default group holds the home unit and the one that left Bedroom. Both must take
    // over the new id, and no group called My Home remains.
    ASSERT_TRUE(manager->editCurrentGroupName("Study"));
    const auto studyId = manager->getCurrentGroupID();
    ASSERT_TRUE(studyId);
    EXPECT_NE(*studyId, "SYSGRPID");
    EXPECT_FALSE(manager->isExistGroupOfNamed("My Home"));
    inStep("default group renamed");

    // The renamed group is the current one, so this deletes Study. Its two units go home again,
    // which brings the default group back, and the lookup of the old id gives -1.
    ASSERT_TRUE(manager->delCurrentAirconGroup());
    EXPECT_EQ(manager->getIndexOfGroupID(*studyId), -1);
    EXPECT_TRUE(manager->isExistGroupOfNamed("My Home"));
    inStep("group deleted");
}
