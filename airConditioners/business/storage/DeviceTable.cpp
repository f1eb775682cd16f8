/*
 * Keeps the accounts' units in the table "device" and reads or changes them through parameterised
 * SQL. A row's bind flag drives much of the logic: addNewDevice() stores a unit as unbound (0),
 * setDevBind() and changeUnbindDeviceToBind() turn it to 1, and updateDataWithServerData() writes
 * the flag of the device it is given. Groups exist here only as an ID and a name repeated on the
 * rows, so group calls rewrite unit rows. No database handle is kept between calls; a call that
 * reaches the table opens its own TableOperation.
 */
#include "DeviceTable.h"
#include "util/Settings.h"

#include "Device.h"
#include "StorageContext.h"
#include "TableOperation.h"

#include "util/Log.h"

namespace {

// Positions of the fields in a "select *" row, so this order must match the column order of the
// table; a column inserted in the middle would shift each later field into the wrong setter.
enum Column { kMac = 0, kGroupId, kGroupName, kName, kType, kCatalog, kProvince, kCity, kUser, kBindSts };


// Gives no value when the database cannot be opened, which callers must tell apart from a result
// without rows.
std::optional<TableOperation::Rows> query(const std::string& statement, const TableOperation::Params& params)
{
    auto operation = TableOperation::open();
    if (!operation)
        return std::nullopt;
    return operation->selectData(statement, params);
}

bool execute(const std::string& statement, const TableOperation::Params& params)
{
    auto operation = TableOperation::open();
    return operation && operation->dealData(statement, params);
}

Device deviceFromRow(const TableOperation::Row& row)
{
    Device device;
    device.setMac(row[kMac]);
    device.setGrpID(row[kGroupId]);
    device.setGrpName(row[kGroupName]);
    device.setName(row[kName]);
    device.setType(row[kType]);
    device.setCatalog(row[kCatalog]);
    device.setCityid(row[kCity]);
    device.setBindUsr(row[kUser]);
    // The province column is not handed on, so a Device read from the table has an empty province
    // whatever addNewDevice() stored there.
    device.setProvinceid(std::string());
    device.setBBinded(row[kBindSts] == "1");
    // The table columns read here hold no online state, so a loaded unit starts as offline.
    device.setIsOnline(false);
    return device;
}

// A failed query and one without rows both come back as no value, so callers cannot distinguish
// them.
std::optional<std::vector<Device>> devicesFrom(const std::optional<TableOperation::Rows>& rows)
{
    if (!rows || rows->empty())
        return std::nullopt;
    std::vector<Device> devices;
    devices.reserve(rows->size());
    for (const auto& row : *rows) {
        // kBindSts is the last position, 9, so a row needs at least ten fields before
        // deviceFromRow() may index it; a shorter row is left out.
        if (row.size() > kBindSts)
            devices.push_back(deviceFromRow(row));
    }
    return devices;
}

// "?, ?, ?" for n values.
std::string placeholders(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += i ? ", ?" : "?";
    return text;
}

}  // namespace

std::optional<std::vector<Device>> DeviceTable::getAllBindDeviceOfUser(const std::string& user)
{
    return devicesFrom(query("select * from device where userid = ? order by GroupID", {user}));
}

std::optional<std::vector<Device>> DeviceTable::getUnbindDevice()
{
    const auto account = StorageContext::loginAccount();
    if (!account)
        return std::nullopt;
    auto devices = devicesFrom(
        query("select * from device where userid = ? and bindsts = 0 order by GroupName", {account->name}));
    if (devices) {
        for (const auto& device : *devices)
            Log::debug("get from table:%s", device.type().c_str());
    }
    return devices;
}

// Group, province and city must be present but may be empty strings, while MAC, type and user must
// have text. Name and catalog are stored unchecked.
bool DeviceTable::addNewDevice(const std::string& mac, const std::string& name, const std::string& type,
                               const std::string& catalog, const std::optional<std::string>& group,
                               const std::string& user, const std::optional<std::string>& province,
                               const std::optional<std::string>& city)
{
    if (mac.empty() || type.empty() || user.empty() || !group || !province || !city) {
        Log::error("bind param incorrect, can't save device information");
        return false;
    }
    auto operation = TableOperation::open();
    if (!operation)
        return false;
    // The group's name doubles as its ID unless the user already has a unit in a group of that
    // name, whose ID is then reused. A first unit in "Bedroom" gets the ID "Bedroom"; if a row
    // already pairs "Bedroom" with ID "17", the new unit gets "17" and joins that group.
    std::string groupId = *group;
    const auto found = operation->selectData("select GroupID from device where userid = ? and GroupName = ?",
                                             {user, *group});
    if (found && !found->empty())
        groupId = found->front()[0];
    // The final 0 stores the unit as unbound, and a row with the same key is replaced whole,
    // including an earlier bind flag.
    return operation->dealData("insert or replace into device (mac, GroupID, GroupName, devname, devtype, "
                               "devcatalog, provinceid, cityid, userid, bindsts) values(?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
                               {mac, groupId, *group, name, type, catalog, *province, *city, user});
}

bool DeviceTable::updateDataWithServerData(Device& device, const std::string& user)
{
    if (user.empty() || device.mac().empty()) {
        Log::error("can't update db because dev mac or usrName incorrect");
        return false;
    }
    std::string groupId = device.grpID();
    std::string groupName = device.grpName();
    // The text "(null)" counts as a missing ID. The name is then replaced along with the ID, even
    // if the device carries one, so the default ID never appears with a foreign name. The device
    // passed in keeps its own group fields.
    if (groupId.empty() || groupId == "(null)") {
        groupId = kDefaultGroupId;
        groupName = kDefaultGroupName;
    }
    // This column list is ordered differently from the one in addNewDevice(), with the user before
    // the province and the catalog last; the values must follow this list.
    return execute("insert or replace into device (mac, GroupID, GroupName, devname, devtype, userid, provinceid, "
                   "cityid, bindsts, devcatalog) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {device.mac(), groupId, groupName, device.name(), device.type(), user, std::string(),
                    device.cityid(), std::string(device.bBinded() ? "1" : "0"), device.catalog()});
}

// Drops the user's bound units that are not listed, and with an empty list drops all of them.
// Unbound rows (bindsts 0) survive either way.
bool DeviceTable::delDeviceExcept(const std::vector<std::string>& macs, const std::string& user)
{
    if (user.empty()) {
        Log::error("Invalid user");
        return false;
    }
    if (macs.empty())
        return execute("delete from device where bindsts = 1 and userid = ?", {user});
    // The user takes the first slot, so the number of MACs is the size less one: two MACs give
    // three parameters and the placeholders "?, ?".
    TableOperation::Params params{user};
    for (const auto& mac : macs) {
        if (!mac.empty())
            params.emplace_back(mac);
    }
    // A list holding nothing but empty strings ends here with no deletion. Going on would produce
    // "not in ()", which SQLite accepts and finds true for each row, wiping out the user's bound
    // units.
    if (params.size() == 1)
        return false;
    // MACs compare exactly here, letter case included.
    return execute("delete from device where bindsts = 1 and userid = ? and mac not in (" +
                       placeholders(params.size() - 1) + ")",
                   params);
}

bool DeviceTable::deleteUnbindDevice(const std::string& user)
{
    if (user.empty()) {
        Log::error("you should specify a user to be update ");
        return false;
    }
    return execute("delete from device where userid = ? and bindsts = 0", {user});
}

// Binds the user's waiting units all at once; setDevBind() does it for a single MAC.
bool DeviceTable::changeUnbindDeviceToBind(const std::string& user)
{
    if (user.empty()) {
        Log::error("you should specify a user to be update ");
        return false;
    }
    return execute("update device set bindsts = 1 where userid = ? and bindsts = 0", {user});
}

// The row is found by MAC alone, whatever its letter case, so a unit stored under another user is
// moved to this one as it is bound.
bool DeviceTable::setDevBind(const std::string& user, const std::string& mac)
{
    if (user.empty() || mac.empty()) {
        Log::error("Param should not be nil");
        return false;
    }
    return execute("update device set userid = ?, bindsts = 1 where mac = ? COLLATE NOCASE", {user, mac});
}

// Only the flag changes: the row stays with its user and group, and getUnbindDevice() will list it
// when that user is logged in.
bool DeviceTable::setUnbind(const std::string& mac)
{
    if (mac.empty()) {
        Log::error("Param should not be nil");
        return false;
    }
    return execute("update device set bindsts = 0 where mac = ? COLLATE NOCASE", {mac});
}

// Asks whether the MAC is bound under any user. A query that fails also answers false.
bool DeviceTable::isBinded(const std::string& mac)
{
    if (mac.empty()) {
        Log::error("DevMac is nil, can't check ");
        return false;
    }
    const auto rows = query("select mac from device where mac = ? COLLATE NOCASE and bindsts = 1", {mac});
    return rows && !rows->empty();
}

bool DeviceTable::setDeviceGroup(const std::string& mac, const std::string& groupId, const std::string& groupName)
{
    if (mac.empty() || groupId.empty() || groupName.empty()) {
        Log::error("devmac and groupName can't be nil");
        return false;
    }
    // The change applies to the logged-in account's own row, so without a login there is nothing
    // to match; the demo account is turned away before the database is touched.
    const auto account = StorageContext::loginAccount();
    if (!account || account->name == Settings::shared().demoAccountName())
        return false;
    return execute("update device set GroupID = ?, GroupName = ? where userid = ? and mac = ? COLLATE NOCASE",
                   {groupId, groupName, account->name, mac});
}

std::optional<std::vector<DeviceTable::GroupEntry>> DeviceTable::getAllGroupsOfUser(const std::string& user)
{
    if (user.empty()) {
        Log::error("user name can't be nil");
        return std::nullopt;
    }
    // Grouping by ID yields one entry per group however many units it has. If rows with the same
    // ID carry different names, SQLite supplies the name from one of them.
    const auto rows = query("select GroupID, GroupName from device where userid = ? and GroupID is not null and "
                            "GroupID <> '' group by GroupID order by GroupID",
                            {user});
    // A failed query gives an empty list, whereas a query that finds no groups gives no value.
    if (!rows)
        return std::vector<GroupEntry>{};
    if (rows->empty()) {
        Log::info("did not find matched Groups for user of %s", user.c_str());
        return std::nullopt;
    }
    std::vector<GroupEntry> groups;
    for (const auto& row : *rows)
        groups.push_back({row[0], row[1]});
    return groups;
}

// No row is deleted: the group's units move to the default group, and the old group disappears
// because no row of this user names it any longer.
bool DeviceTable::delGroup(const std::string& groupId, const std::string& user)
{
    if (user.empty()) {
        Log::error("user name can't be nil");
        return false;
    }
    if (groupId.empty()) {
        Log::error("you should specify group id");
        return false;
    }
    return execute("update device set GroupID = ?, GroupName = ? where userid = ? and GroupID = ?",
                   {std::string(kDefaultGroupId), std::string(kDefaultGroupName), user, groupId});
}

bool DeviceTable::changeGroupName(const std::string& oldGroupId, const std::string& newGroupId,
                                  const std::string& newName, const std::string& user)
{
    if (user.empty()) {
        Log::error("user name can't be nil");
        return false;
    }
    if (oldGroupId.empty() || newName.empty()) {
        Log::error("you should specify group id and new group name");
        return false;
    }
    // Without a usable new ID, again counting "(null)" as none, only the name changes and the
    // units stay under the old ID. Otherwise both are rewritten in one statement, so no unit is
    // left with a mixed pair.
    if (newGroupId.empty() || newGroupId == "(null)")
        return execute("update device set GroupName = ? where userid = ? and GroupID = ?",
                       {newName, user, oldGroupId});
    return execute("update device set GroupID = ?, GroupName = ? where userid = ? and GroupID = ?",
                   {newGroupId, newName, user, oldGroupId});
}

bool DeviceTable::delDevice(const std::string& mac, const std::string& user)
{
    if (mac.empty() || user.empty()) {
        Log::error("can't del device, param invalid");
        return false;
    }
    return execute("delete from device where mac = ? COLLATE NOCASE and userid = ?", {mac, user});
}

// The login is only a condition for renaming; the row itself is matched by MAC without regard to
// case.
bool DeviceTable::renameDevice(const std::string& mac, const std::string& newName)
{
    if (mac.empty() || newName.empty())
        return false;
    const auto account = StorageContext::loginAccount();
    if (!account || account->name == Settings::shared().demoAccountName())
        return false;
    return execute("update device set devname = ? where mac = ? COLLATE NOCASE", {newName, mac});
}

// Maps the MACs of the user's bound units to their group names, not to group IDs. No value means a
// failed query, no bound unit or an empty user.
std::optional<std::map<std::string, std::string>> DeviceTable::getAllDevGroupIDofUsr(const std::string& user)
{
    if (user.empty()) {
        Log::error("user name can't be nil");
        return std::nullopt;
    }
    const auto rows = query("select mac, GroupName from device where userid = ? and bindsts = 1", {user});
    if (!rows || rows->empty()) {
        Log::info("did not find matched GroupID for user of %s", user.c_str());
        return std::nullopt;
    }
    std::map<std::string, std::string> groups;
    // Keys keep the spelling stored in the table, and the map compares them exactly, so a lookup
    // must use the same letter case.
    for (const auto& row : *rows)
        groups[row[0]] = row[1];
    return groups;
}
