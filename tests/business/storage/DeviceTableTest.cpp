/*
 * Checks how units are stored, listed, regrouped and removed per account in the device table, and
 * how group names and ids are read back from the same rows. Units arrive on two paths:
 * updateDataWithServerData stores a confirmed row (bindsts 1), addNewDevice an unconfirmed one
 * (bindsts 0), and many of the calls treat the two differently. Some calls are told the account,
 * while others use the one set by loginAs, so the login has to come first in those tests. Refused
 * calls are often followed by a direct query, because a false result alone would not show that the
 * rows stayed as they were.
 */
#include "StorageTest.h"

#include "storage/Device.h"
#include "storage/DeviceTable.h"
#include "storage/GroupMngTable.h"

#include "util/Settings.h"

namespace {

const std::string kAcType = "01c1200240008100c100000000000000";

// Builds a unit as the server would report it. Online state and province are filled in on purpose:
// the tests below show that neither comes back from the table.
Device serverDevice(const std::string& mac, const std::string& groupId, const std::string& groupName,
                    bool bound = true)
{
    Device device;
    device.setMac(mac);
    // The last four digits keep names apart: "AABBCCDDEE01" becomes "Unit EE01". The length test
    // is needed for the empty MAC of the refusal case, where substr(8) would throw.
    device.setName(mac.size() > 8 ? "Unit " + mac.substr(8) : "Unit");
    device.setType(kAcType);
    device.setCatalog("00000002");
    device.setGrpID(groupId);
    device.setGrpName(groupName);
    device.setCityid("101010100");
    device.setProvinceid("10101");
    device.setBBinded(bound);
    device.setIsOnline(true);
    return device;
}

// A missing list and an empty one both give an empty vector, so comparing with a non-empty list
// also proves that the query returned something.
std::vector<std::string> macsOf(const std::optional<std::vector<Device>>& devices)
{
    std::vector<std::string> macs;
    if (devices) {
        for (const auto& device : *devices)
            macs.push_back(device.mac());
    }
    return macs;
}

}  // namespace

// Every test starts from an empty device table: the demo account's shipped row is removed.
class DeviceTableTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        run("delete from device");
    }
};

TEST_F(DeviceTableTest, DemoUnits)
{
    // Set before the demo units are built, because the purifier's city is expected to follow this
    // setting.
    Settings::shared().set(Device::kDefaultCitySection, Device::kDefaultCityKey, "101280101");
    const Device purifier = Device::virtualAirPurifierDevice();
    const Device desktop = Device::virtualDesktopACDevice();
    EXPECT_EQ(purifier.mac(), "FFFFFFFFFFFE");
    EXPECT_EQ(purifier.type(), "01c12002400081084040000000000000");
    EXPECT_EQ(purifier.grpID(), "20120701180VirtualAP");
    EXPECT_EQ(purifier.grpName(), "虚拟净化器");
    EXPECT_EQ(purifier.cityid(), "101280101");
    EXPECT_TRUE(purifier.bBinded());
    EXPECT_FALSE(purifier.isOnline());
    EXPECT_TRUE(purifier.isAirPurifierType());
    EXPECT_EQ(desktop.mac(), "FFFFFFFFFFFD");
    EXPECT_EQ(desktop.name(), "VirtualDesktopAC");
    EXPECT_EQ(desktop.grpName(), "虚拟桌面净化器");
    EXPECT_EQ(desktop.catalog(), "00000033");
    EXPECT_EQ(desktop.bindUsr(), "NorvoVirtual");
    EXPECT_EQ(desktop.provinceid(), "");
    EXPECT_FALSE(desktop.isAirPurifierType());
}

TEST_F(DeviceTableTest, PurifierTypeTests)
{
    Device device;
    // The upper-case type passes through the object, while the static check below refuses the same
    // upper-case text. Callers of the static check must therefore pass lower case.
    device.setType("01C12002400081084040000000000000");
    EXPECT_TRUE(device.isAirPurifierType());
    // Extra text after the type does not matter, but the sixteen-digit text below is too short to
    // match.
    EXPECT_TRUE(Device::isAirPurifierTypeOfDev("01c12002400081084040000000000000trailing"));
    EXPECT_FALSE(Device::isAirPurifierTypeOfDev("01C12002400081084040000000000000"));
    EXPECT_FALSE(Device::isAirPurifierTypeOfDev("01c1200240008108"));
}

TEST_F(DeviceTableTest, ServerUnitsWithoutAGroupGoToTheDefaultGroup)
{
    // Both spellings of "no group" must end in SYSGRPID. The second pass stores the same MAC again
    // and still expects a single row, so an update replaces the unit's row instead of adding
    // another.
    for (const std::string groupId : {"", "(null)"}) {
        Device device = serverDevice("AABBCCDDEE01", groupId, "");
        ASSERT_TRUE(DeviceTable::updateDataWithServerData(device, "alice"));
        EXPECT_EQ(rows("select * from device"),
                  (TableOperation::Rows{{"AABBCCDDEE01", "SYSGRPID", "My Home", "Unit EE01", kAcType, "00000002", "",
                                         "101010100", "alice", "1"}}))
            << groupId;
    }
    // An empty MAC and an empty account are each refused even though every other value is present.
    Device missingMac = serverDevice("", "g", "n");
    EXPECT_FALSE(DeviceTable::updateDataWithServerData(missingMac, "alice"));
    Device device = serverDevice("AABBCCDDEE01", "g", "n");
    EXPECT_FALSE(DeviceTable::updateDataWithServerData(device, ""));
    // Neither refused update reached the table.
    EXPECT_EQ(rows("select mac, GroupID, userid from device"), (TableOperation::Rows{{"AABBCCDDEE01", "SYSGRPID", "alice"}}));
}

TEST_F(DeviceTableTest, BoundListIncludesUnconfirmedRowsOfflineAndWithoutProvince)
{
    Device bound = serverDevice("AABBCCDDEE02", "g2", "Bedroom");
    ASSERT_TRUE(DeviceTable::updateDataWithServerData(bound, "alice"));
    // The group goes in as a name only. No row of this account uses "Kitchen" yet, so the name
    // itself becomes the group id.
    ASSERT_TRUE(DeviceTable::addNewDevice("AABBCCDDEE01", "New", kAcType, "00000002", std::string("Kitchen"), "alice",
                                          std::string("10101"), std::string("101010200")));
    // Another account's unit, there to show that alice's list stays at two.
    Device other = serverDevice("AABBCCDDEE03", "g1", "Hall");
    ASSERT_TRUE(DeviceTable::updateDataWithServerData(other, "bob"));

    const auto devices = DeviceTable::getAllBindDeviceOfUser("alice");
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 2u);
    // Ordered by group id: "Kitchen" (the new unit's id is its group name) sorts before "g2".
    const Device& added = (*devices)[0];
    EXPECT_EQ(added.mac(), "AABBCCDDEE01");
    EXPECT_EQ(added.grpID(), "Kitchen");
    EXPECT_FALSE(added.bBinded());
    // The province given to addNewDevice is not kept, while the city is.
    EXPECT_EQ(added.provinceid(), "");
    EXPECT_EQ(added.cityid(), "101010200");
    EXPECT_TRUE((*devices)[1].bBinded());
    // serverDevice marked this unit online, but a unit read from the table starts offline.
    EXPECT_FALSE((*devices)[1].isOnline());
    EXPECT_EQ((*devices)[1].bindUsr(), "alice");
    // An account without units gives no value, not an empty list, so callers must test the result
    // before using it.
    EXPECT_FALSE(DeviceTable::getAllBindDeviceOfUser("nobody"));
}

TEST_F(DeviceTableTest, AddNewDeviceTakesTheIdOfAGroupNameTheAccountAlreadyUses)
{
    Device bound = serverDevice("AABBCCDDEE02", "20240101120000", "Bedroom");
    ASSERT_TRUE(DeviceTable::updateDataWithServerData(bound, "alice"));
    // "Bedroom" already belongs to id 20240101120000 for alice, so the new unit joins that id
    // instead of opening a second group with the same name.
    ASSERT_TRUE(DeviceTable::addNewDevice("AABBCCDDEE05", "", kAcType, "", std::string("Bedroom"), "alice",
                                          std::string(""), std::string("")));
    // An empty group name is accepted and stored blank. Unlike a unit from the server, this one is
    // not moved to the default group.
    ASSERT_TRUE(DeviceTable::addNewDevice("AABBCCDDEE06", "", kAcType, "", std::string(""), "alice", std::string(""),
                                          std::string("")));
    EXPECT_EQ(rows("select mac, GroupID, GroupName, bindsts from device where bindsts = 0 order by mac"),
              (TableOperation::Rows{{"AABBCCDDEE05", "20240101120000", "Bedroom", "0"},
                                    {"AABBCCDDEE06", "", "", "0"}}));
}

TEST_F(DeviceTableTest, AddNewDeviceNeedsItsParameters)
{
    // The last three fields are optional because the call tells a missing value from an empty one:
    // std::nullopt is refused, while "" is accepted for each of them in the test above.
    struct Case {
        std::string mac, type, user;
        std::optional<std::string> group, province, city;
    };
    const std::vector<Case> cases = {
        {"", kAcType, "alice", "g", "p", "c"},
        {"AABBCCDDEE01", "", "alice", "g", "p", "c"},
        {"AABBCCDDEE01", kAcType, "", "g", "p", "c"},
        {"AABBCCDDEE01", kAcType, "alice", std::nullopt, "p", "c"},
        {"AABBCCDDEE01", kAcType, "alice", "g", std::nullopt, "c"},
        {"AABBCCDDEE01", kAcType, "alice", "g", "p", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(DeviceTable::addNewDevice(c.mac, "n", c.type, "cat", c.group, c.user, c.province, c.city));
    EXPECT_TRUE(rows("select * from device").empty());
}

TEST_F(DeviceTableTest, DelDeviceExceptKeepsListedAndUnconfirmedRows)
{
    for (const std::string mac : {"AABBCCDDEE01", "AABBCCDDEE02", "AABBCCDDEE03"}) {
        Device device = serverDevice(mac, "g", "n");
        ASSERT_TRUE(DeviceTable::updateDataWithServerData(device, "alice"));
    }
    Device bobs = serverDevice("AABBCCDDEE09", "g", "n");
    ASSERT_TRUE(DeviceTable::updateDataWithServerData(bobs, "bob"));
    // An unconfirmed unit that the list below does not name; it must survive, because the server
    // cannot yet know of it.
    ASSERT_TRUE(DeviceTable::addNewDevice("AABBCCDDEE04", "n", kAcType, "c", std::string("g"), "alice",
                                          std::string(""), std::string("")));

    // MACs compare exactly: the lower-case entry does not keep its unit.
    ASSERT_TRUE(DeviceTable::delDeviceExcept({"AABBCCDDEE01", "aabbccddee02", ""}, "alice"));
    EXPECT_EQ(macsOf(DeviceTable::getAllBindDeviceOfUser("alice")),
              (std::vector<std::string>{"AABBCCDDEE01", "AABBCCDDEE04"}));

    // A list holding nothing but empty MACs is refused, so blank entries cannot wipe the account's
    // units. The truly empty list below is valid and means "keep none".
    EXPECT_FALSE(DeviceTable::delDeviceExcept({"", ""}, "alice"));
    EXPECT_EQ(macsOf(DeviceTable::getAllBindDeviceOfUser("alice")).size(), 2u);

    // Removes the last confirmed unit of alice. Her unconfirmed unit and bob's confirmed one stay.
    ASSERT_TRUE(DeviceTable::delDeviceExcept({}, "alice"));
    EXPECT_EQ(macsOf(DeviceTable::getAllBindDeviceOfUser("alice")), (std::vector<std::string>{"AABBCCDDEE04"}));
    EXPECT_EQ(macsOf(DeviceTable::getAllBindDeviceOfUser("bob")), (std::vector<std::string>{"AABBCCDDEE09"}));

    EXPECT_FALSE(DeviceTable::delDeviceExcept({}, ""));
    EXPECT_EQ(macsOf(DeviceTable::getAllBindDeviceOfUser("alice")), (std::vector<std::string>{"AABBCCDDEE04"}));
    EXPECT_EQ(macsOf(DeviceTable::getAllBindDeviceOfUser("bob")), (std::vector<std::string>{"AABBCCDDEE09"}));
}

TEST_F(DeviceTableTest, UnconfirmedRowsAreListedConfirmedAndDropped)
{
    EXPECT_FALSE(DeviceTable::getUnbindDevice());   // nobody logged in
    loginAs("alice");
    ASSERT_TRUE(DeviceTable::addNewDevice("AABBCCDDEE01", "n", kAcType, "c", std::string("Zeta"), "alice",
                                          std::string(""), std::string("")));
    ASSERT_TRUE(DeviceTable::addNewDevice("AABBCCDDEE02", "n", kAcType, "c", std::string("Alpha"), "alice",
                                          std::string(""), std::string("")));
    // Sorted by group, not by insertion: unit 02 in "Alpha" comes before unit 01 in "Zeta",
    // although 01 was added first.
    EXPECT_EQ(macsOf(DeviceTable::getUnbindDevice()), (std::vector<std::string>{"AABBCCDDEE02", "AABBCCDDEE01"}));

    ASSERT_TRUE(DeviceTable::changeUnbindDeviceToBind("alice"));
    // With both rows confirmed there is nothing to list, and that is reported as no value.
    EXPECT_FALSE(DeviceTable::getUnbindDevice());
    EXPECT_TRUE(DeviceTable::isBinded("aabbccddee01"));

    // Puts unit 02 back to unconfirmed, so that deleteUnbindDevice has one row to drop and one
    // confirmed row to spare.
    ASSERT_TRUE(DeviceTable::setUnbind("aabbccddee02"));
    EXPECT_FALSE(DeviceTable::isBinded("AABBCCDDEE02"));
    ASSERT_TRUE(DeviceTable::deleteUnbindDevice("alice"));
    EXPECT_EQ(macsOf(DeviceTable::getAllBindDeviceOfUser("alice")), (std::vector<std::string>{"AABBCCDDEE01"}));

    EXPECT_FALSE(DeviceTable::deleteUnbindDevice(""));
    EXPECT_FALSE(DeviceTable::changeUnbindDeviceToBind(""));
    EXPECT_FALSE(DeviceTable::setUnbind(""));
    EXPECT_FALSE(DeviceTable::isBinded(""));
    // The refusals changed nothing.
    EXPECT_EQ(rows("select mac, userid, bindsts from device"), (TableOperation::Rows{{"AABBCCDDEE01", "alice", "1"}}));
}

TEST_F(DeviceTableTest, SetDevBindTakesTheUnitForTheAccount)
{
    ASSERT_TRUE(DeviceTable::addNewDevice("AABBCCDDEE01", "n", kAcType, "c", std::string("g"), "bob",
                                          std::string(""), std::string("")));
    // Changes the owner and confirms the unit in one call. The row was stored for bob and the MAC
    // is passed in lower case, yet the same single row must now read alice and 1.
    ASSERT_TRUE(DeviceTable::setDevBind("alice", "aabbccddee01"));
    EXPECT_EQ(rows("select userid, bindsts from device"), (TableOperation::Rows{{"alice", "1"}}));
    EXPECT_FALSE(DeviceTable::setDevBind("", "AABBCCDDEE01"));
    EXPECT_EQ(rows("select userid, bindsts from device"), (TableOperation::Rows{{"alice", "1"}}));
}

TEST_F(DeviceTableTest, RenameAndGroupMoveFindTheMacInAnyCaseAndRefuseTheDemoAccount)
{
    Device device = serverDevice("AABBCCDDEE01", "g1", "Hall");
    ASSERT_TRUE(DeviceTable::updateDataWithServerData(device, "alice"));
    // Neither call takes an account, so both depend on the login and refuse without one.
    EXPECT_FALSE(DeviceTable::renameDevice("aabbccddee01", "Renamed"));   // nobody logged in
    EXPECT_FALSE(DeviceTable::setDeviceGroup("aabbccddee01", "g2", "Bedroom"));

    // The demo account is refused even though it is logged in. The names used here are valid ones,
    // so the refusal can come from the account alone.
    loginAs("NorvoVirtual");
    EXPECT_FALSE(DeviceTable::renameDevice("aabbccddee01", "Renamed"));
    EXPECT_FALSE(DeviceTable::setDeviceGroup("aabbccddee01", "g2", "Bedroom"));
    EXPECT_EQ(rows("select devname, GroupID from device"), (TableOperation::Rows{{"Unit EE01", "g1"}}));

    loginAs("alice");
    // An empty name is refused for a normal account too, as is the empty group id further down.
    EXPECT_FALSE(DeviceTable::renameDevice("aabbccddee01", ""));
    EXPECT_TRUE(DeviceTable::renameDevice("aabbccddee01", "Renamed"));
    EXPECT_TRUE(DeviceTable::setDeviceGroup("aabbccddee01", "g2", "Bedroom"));
    EXPECT_FALSE(DeviceTable::setDeviceGroup("aabbccddee01", "", "Bedroom"));
    EXPECT_EQ(rows("select devname, GroupID, GroupName from device"),
              (TableOperation::Rows{{"Renamed", "g2", "Bedroom"}}));
}

TEST_F(DeviceTableTest, DelDeviceFindsTheMacInAnyCaseForItsAccountOnly)
{
    Device device = serverDevice("AABBCCDDEE01", "g1", "Hall");
    ASSERT_TRUE(DeviceTable::updateDataWithServerData(device, "alice"));
    // True does not mean that a row was removed: no row matches bob, so the call succeeds and the
    // unit of alice stays.
    EXPECT_TRUE(DeviceTable::delDevice("aabbccddee01", "bob"));
    EXPECT_EQ(rows("select count(*) from device"), (TableOperation::Rows{{"1"}}));
    ASSERT_TRUE(DeviceTable::updateDataWithServerData(device, "alice"));
    EXPECT_FALSE(DeviceTable::delDevice("", "alice"));
    EXPECT_EQ(rows("select count(*) from device"), (TableOperation::Rows{{"1"}}));
    EXPECT_TRUE(DeviceTable::delDevice("aabbccddee01", "alice"));
    EXPECT_EQ(rows("select count(*) from device"), (TableOperation::Rows{{"0"}}));
}

TEST_F(DeviceTableTest, GroupsOfAnAccount)
{
    // No units and no account name give the same answer, no value.
    EXPECT_FALSE(DeviceTable::getAllGroupsOfUser("alice"));
    EXPECT_FALSE(DeviceTable::getAllGroupsOfUser(""));

    Device a = serverDevice("AABBCCDDEE01", "g2", "Bedroom");
    Device b = serverDevice("AABBCCDDEE02", "g1", "Hall");
    Device c = serverDevice("AABBCCDDEE03", "g2", "Bedroom");
    // Pointers let the loop reach the three units themselves; a braced list of Device would hold
    // const copies.
    for (Device* device : {&a, &b, &c})
        ASSERT_TRUE(DeviceTable::updateDataWithServerData(*device, "alice"));
    ASSERT_TRUE(DeviceTable::addNewDevice("AABBCCDDEE04", "n", kAcType, "c", std::string(""), "alice",
                                          std::string(""), std::string("")));
    // Written with plain SQL because addNewDevice refuses a missing group. It gives a confirmed
    // row whose GroupID is NULL, next to the blank one above.
    run("insert into device (mac, GroupID, userid, bindsts) values ('AABBCCDDEE05', NULL, 'alice', 1)");

    const auto groups = DeviceTable::getAllGroupsOfUser("alice");
    ASSERT_TRUE(groups);
    // Five rows shrink to two groups: the two "g2" units count once, and the rows with a blank or
    // NULL group are left out. g1 comes first although g2 was stored first.
    ASSERT_EQ(groups->size(), 2u);
    EXPECT_EQ((*groups)[0].groupId, "g1");
    EXPECT_EQ((*groups)[0].groupName, "Hall");
    EXPECT_EQ((*groups)[1].groupId, "g2");
    EXPECT_EQ((*groups)[1].groupName, "Bedroom");

    const auto byMac = DeviceTable::getAllDevGroupIDofUsr("alice");
    ASSERT_TRUE(byMac);
    // Despite the method's name, the value for each MAC is the group's name, not its id.
    EXPECT_EQ(byMac->at("AABBCCDDEE01"), "Bedroom");
    EXPECT_EQ(byMac->count("AABBCCDDEE04"), 0u);   // unconfirmed
    EXPECT_FALSE(DeviceTable::getAllDevGroupIDofUsr("bob"));
}

TEST_F(DeviceTableTest, DeletingAGroupReturnsItsUnitsToTheDefaultGroup)
{
    Device a = serverDevice("AABBCCDDEE01", "g2", "Bedroom");
    Device b = serverDevice("AABBCCDDEE02", "g1", "Hall");
    ASSERT_TRUE(DeviceTable::updateDataWithServerData(a, "alice"));
    ASSERT_TRUE(DeviceTable::updateDataWithServerData(b, "alice"));
    // Deleting a group deletes no units: the row of g2 takes the default id and name, and the row
    // of g1 is untouched.
    ASSERT_TRUE(DeviceTable::delGroup("g2", "alice"));
    EXPECT_EQ(rows("select mac, GroupID, GroupName from device order by mac"),
              (TableOperation::Rows{{"AABBCCDDEE01", "SYSGRPID", "My Home"}, {"AABBCCDDEE02", "g1", "Hall"}}));
    EXPECT_FALSE(DeviceTable::delGroup("", "alice"));
    EXPECT_FALSE(DeviceTable::delGroup("g1", ""));
    // Neither refusal moved a unit.
    EXPECT_EQ(rows("select mac, GroupID, GroupName from device order by mac"),
              (TableOperation::Rows{{"AABBCCDDEE01", "SYSGRPID", "My Home"}, {"AABBCCDDEE02", "g1", "Hall"}}));
}

TEST_F(DeviceTableTest, ChangeGroupNameWithAndWithoutANewId)
{
    Device a = serverDevice("AABBCCDDEE01", "g1", "Hall");
    ASSERT_TRUE(DeviceTable::updateDataWithServerData(a, "alice"));
    struct Case {
        std::string oldId, newId, newName;
        bool result;
        std::string groupId, groupName;
    };
    // The cases share one row and run in order, each starting from what the one before left:
    // g1/Hall, g1/Lobby, g1/Entrance, g9/Study. An empty or "(null)" new id keeps the old id and
    // changes the name alone. The last two are refused, so they expect g9/Study again; reordering
    // the list would break the expectations.
    const std::vector<Case> cases = {
        {"g1", "", "Lobby", true, "g1", "Lobby"},
        {"g1", "(null)", "Entrance", true, "g1", "Entrance"},
        {"g1", "g9", "Study", true, "g9", "Study"},
        {"", "g9", "Study", false, "g9", "Study"},
        {"g9", "g1", "", false, "g9", "Study"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceTable::changeGroupName(c.oldId, c.newId, c.newName, "alice"), c.result) << c.newName;
        EXPECT_EQ(rows("select GroupID, GroupName from device"), (TableOperation::Rows{{c.groupId, c.groupName}}));
    }
    // Every value but the account is usable here, so the account is what gets it refused.
    EXPECT_FALSE(DeviceTable::changeGroupName("g9", "g1", "x", ""));
    EXPECT_EQ(rows("select GroupID, GroupName from device"), (TableOperation::Rows{{"g9", "Study"}}));
}

TEST_F(DeviceTableTest, GroupMngTableReadsNamesAndIds)
{
    // Nobody is logged in and the table is empty, so neither lookup has anything to return.
    EXPECT_FALSE(GroupMngTable::getAllGroupNames());
    EXPECT_FALSE(GroupMngTable::getGroupIDByNameOfUser("Hall", "alice"));

    Device a = serverDevice("AABBCCDDEE01", "g1", "Hall");
    Device b = serverDevice("AABBCCDDEE02", "g1", "Hall");
    Device c = serverDevice("AABBCCDDEE03", "g2", "Bedroom");
    for (Device* device : {&a, &b, &c})
        ASSERT_TRUE(DeviceTable::updateDataWithServerData(*device, "alice"));
    // A unit with a blank group, which must not add a blank name or id to the results below.
    ASSERT_TRUE(DeviceTable::addNewDevice("AABBCCDDEE04", "n", kAcType, "c", std::string(""), "alice",
                                          std::string(""), std::string("")));

    // getAllGroupNames takes no account and answers for the one logged in; the other lookups are
    // told the account.
    loginAs("alice");
    auto names = GroupMngTable::getAllGroupNames();
    ASSERT_TRUE(names);
    // Sorted here so that the check does not depend on the order of the names. Two units in "Hall"
    // still give the name once.
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names, (std::vector<std::string>{"Bedroom", "Hall"}));
    EXPECT_EQ(GroupMngTable::getGroupIDByNameOfUser("Bedroom", "alice"), "g2");
    // The name exists, but for alice only; ids are looked up within one account.
    EXPECT_FALSE(GroupMngTable::getGroupIDByNameOfUser("Bedroom", "bob"));
    EXPECT_FALSE(GroupMngTable::getGroupIDByNameOfUser("", "alice"));

    const auto groups = GroupMngTable::getAllGroupsOfUser("alice");
    ASSERT_TRUE(groups);
    EXPECT_EQ(*groups, (std::map<std::string, std::string>{{"g1", "Hall"}, {"g2", "Bedroom"}}));
    EXPECT_FALSE(GroupMngTable::getAllGroupsOfUser("bob"));
    EXPECT_FALSE(GroupMngTable::getAllGroupsOfUser(""));

    // The rows are unchanged, but bob owns none of them, so switching the login alone empties the
    // answer.
    loginAs("bob");
    EXPECT_FALSE(GroupMngTable::getAllGroupNames());
}
