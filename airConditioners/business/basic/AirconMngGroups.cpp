// Group changes: deleting and renaming the current group on the server, then in the manager
// and the device table.
#include "AirconMng.h"

#include "Aircon.h"
#include "CommandText.h"
#include "Instructor.h"
#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "network/User.h"
#include "network/WebServiceReply.h"
#include "network/XmlDocument.h"
#include "storage/DeviceTable.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"

#include <algorithm>

namespace {

constexpr const char* kDelClassPath = "device/del_class";
constexpr const char* kRenameClassPath = "device/change_classname";
// Used in both the XPath query and the parseResult call, so the two look at the same reply
// element.
constexpr const char* kDelClassResult = "del_class_result";
constexpr const int kParserObject = 0;  // the object of the rename parser's notices

// Builds the command, then hands it to setPower. The methods below call it for units that report
// online with power status 1, and outside their own hold of m_groupMutex, so the lock is not kept
// during the command.
void switchOff(Aircon& unit)
{
    const auto command = unit.produceCommand("20e001", "30e001", 0);
    unit.setPower(2, command);
}

}  // namespace

// Asks the server first. If it refuses, this method leaves the table and the group lists alone; if
// it agrees, the units are relabelled and moved to the default group before their old slot is
// erased.
bool AirconMng::delCurrentAirconGroup()
{
    const auto user = User::getLoginUser();
    if (!user || user->session().empty()) {
        Log::info("you did not login yet.");
        return false;
    }
    // Both forms of the current group are needed: the id names it to the server, the index finds
    // its slot in the lists.
    const auto groupId = getCurrentGroupID();
    if (!groupId || currentGroupIndex() < 0) {
        Log::info("no valid group can be operate");
        return false;
    }
    FieldMap fields;
    fields.set("session", user->session());
    fields.set("classid", *groupId);
    const std::string address = operationAddress(kDelClassPath);
    const auto reply =
        HttpClass::RequestWithAddrAndGetResponse(address, PacketBuilder::getSOAPRequestPack("del_class", fields, address));
    const auto errors = XmlDocument::fromReply(reply).nodesForXPath(std::string("//") + kDelClassResult + "/error");
    // Success needs an error node that holds the OK code. A reply without that node counts as a
    // failure, and testing for the empty list first keeps front() from being called on it.
    if (errors.empty() || errors.front().stringValue() != WebServiceReply::kCodeOk) {
        // Without a readable error the check posts its own notice.
        const auto message = parseResult(reply, kDelClassResult);
        // A void session is posted under the fixed error-type key with its code, so listeners can
        // tell it from other failures, which use the localized title as key and the message as
        // value.
        if (!errors.empty() && message) {
            UserInfo info;
            if (*message == WebServiceReply::kCodeSessionVoid)
                info = {{WebServiceReply::kErrorTypeKey, std::string(WebServiceReply::kCodeSessionVoid)}};
            else
                info = {{LocalizedStrings::text("delGroupFailed"), *message}};
            // The lambda copies info, because the local is gone by the time the main queue runs
            // it.
            MainQueue::async([this, info] {
                NotificationCenter::defaultCenter().post(WebServiceReply::kNotificationName, this, info);
            });
        }
        return false;
    }
    DeviceTable::delGroup(*groupId, user->name());
    // Filled under the lock and used after it is released; the shared pointers keep the units
    // alive in between.
    std::vector<std::shared_ptr<Aircon>> toSwitchOff;
    bool groupsRemain = false;
    {
        std::lock_guard lock(m_groupMutex);
        const int index = m_currentGroupIndex;
        // The lock was not held during the request, so the index is read again and its range
        // checked before it is used on the lists.
        if (index < 0 || index >= static_cast<int>(m_airconArr.size()))
            return false;
        // The default group itself is emptied, never refilled from itself.
        const bool deletingDefault = m_groups[static_cast<size_t>(index)].groupID() == Aircon::kDefaultGroupId;
        // The move target is looked up by name, while the test above goes by id. A negative result
        // means that no default group exists yet.
        int home = getGroupIndexByGroupName(Aircon::kDefaultGroupName);
        if (home < 0 && !deletingDefault) {
            // m_airconArr and m_groups are parallel: slot n of one belongs to slot n of the other,
            // so both grow together. Appending leaves index valid; with three groups before, home
            // becomes 3.
            m_airconArr.emplace_back();
            m_groups.emplace_back(Aircon::kDefaultGroupId, Aircon::kDefaultGroupName);
            home = static_cast<int>(m_groups.size()) - 1;
        }
        // Copies the list but shares the units, so the labels set in the loop show up on the same
        // objects that are put into the home list.
        const UnitArray units = m_airconArr[static_cast<size_t>(index)];
        for (const auto& unit : units) {
            unit->setGroupID(std::string(Aircon::kDefaultGroupId));
            unit->setGroupName(std::string(Aircon::kDefaultGroupName));
            if (unit->isOnline() && unit->getPowerSts() == 1)
                toSwitchOff.push_back(unit);
            if (!deletingDefault && home != index)
                m_airconArr[static_cast<size_t>(home)].push_back(unit);
        }
        // The erase comes after the move because it shifts later slots: with index 0 and home 2,
        // home would be 1 afterwards. Both lists lose the same slot to stay parallel.
        m_airconArr.erase(m_airconArr.begin() + index);
        m_groups.erase(m_groups.begin() + index);
        groupsRemain = !m_groups.empty();
        // With no group left, -1 and an empty id mark that there is no current group;
        // getCurrentGroupName then returns nothing.
        if (!groupsRemain) {
            m_currentGroupIndex = -1;
            m_currentGroupID.reset();
        }
    }
    for (const auto& unit : toSwitchOff)
        switchOff(*unit);
    // The old index may now name another group or lie past the end, for example index 2 after
    // three groups became two, so the first group is selected.
    if (groupsRemain)
        SwitchAirconGroupTo(0);
    return true;
}

// Has three outcomes: the id from the reply, an empty string when the rename succeeded but no id
// came back, and nullopt after a failure, for which a notice has been posted.
std::optional<std::string> AirconMng::parseEditGropuName(const std::optional<std::string>& reply)
{
    const auto document = XmlDocument::fromReply(reply);
    const auto errors = document.nodesForXPath("//change_classname_result/error");
    auto& center = NotificationCenter::defaultCenter();
    // No error node means that the reply could not be read as a rename result, so a general
    // failure notice is posted.
    if (errors.empty()) {
        center.post(WebServiceReply::kNotificationName, &kParserObject,
                    {{LocalizedStrings::text("makeFailed"), LocalizedStrings::text("workBad")}});
        return std::nullopt;
    }
    const std::string code = errors.front().stringValue();
    if (code == WebServiceReply::kCodeOk) {
        const auto ids = document.nodesForXPath("//change_classname_result/id");
        // An empty string still means success; editCurrentGroupName then keeps the ids it has.
        return ids.empty() ? std::string() : ids.front().stringValue();
    }
    if (code == WebServiceReply::kCodeSessionVoid) {
        center.post(WebServiceReply::kNotificationName, &kParserObject,
                    {{WebServiceReply::kErrorTypeKey, std::string(WebServiceReply::kCodeSessionVoid)}});
        return std::nullopt;
    }
    const auto texts = XmlDocument::ChangeNodeArray(document.nodesForXPath("//change_classname_result/error_info"), code);
    // The value is the first error text, or an empty string when there is none.
    center.post(WebServiceReply::kNotificationName, &kParserObject,
                {{LocalizedStrings::text("modfyGroupFailed"), texts.empty() ? std::string() : texts.front()}});
    return std::nullopt;
}

// Renames on the server, then in the units and the group record under the lock, and last in the
// device table. A failure on the server side returns before the local names are touched.
bool AirconMng::editCurrentGroupName(const std::string& name)
{
    const auto user = User::getLoginUser();
    if (!user || user->session().empty()) {
        Log::info("can't edit group name because you did not login yet");
        return false;
    }
    if (AirconGroups().empty()) {
        Log::info("no groupname can be edit,there must be something wrong.");
        return false;
    }
    // Besides an empty name this refuses the text that a missing string turns into when it is
    // formatted.
    if (name.empty() || name == "(null)") {
        Log::info("param invalid");
        return false;
    }
    const auto oldId = getCurrentGroupID();
    if (!oldId) {
        Log::info("no group name?? there must be something wrong.");
        return false;
    }
    FieldMap group;
    // The default group is sent with an empty id. If the reply brings an id, the units, the record
    // and m_currentGroupID take it over below.
    group.set("id", *oldId == Aircon::kDefaultGroupId ? std::string() : *oldId);
    group.set("name", name);
    FieldMap fields;
    fields.set("session", user->session());
    fields.set("class", std::move(group));
    const std::string address = operationAddress(kRenameClassPath);
    const auto reply = HttpClass::RequestWithAddrAndGetResponse(
        address, PacketBuilder::getSOAPRequestPack("change_classname", fields, address));
    // An empty reply ends here, before the parser, so the parser's failure notice is not posted
    // for it.
    if (!reply || reply->empty())
        return false;
    const auto newId = parseEditGropuName(reply);
    if (!newId)
        return false;
    {
        std::lock_guard lock(m_groupMutex);
        const int index = m_currentGroupIndex;
        // The index is read after the request and checked again, since the groups could change
        // while the lock was free.
        if (index < 0 || index >= static_cast<int>(m_airconArr.size()))
            return false;
        for (const auto& unit : m_airconArr[static_cast<size_t>(index)]) {
            Log::info("[%s] change grpname from %s to %s", unit->WiFiMac().c_str(),
                      unit->GroupName().value_or("").c_str(), name.c_str());
            unit->setGroupName(name);
            // An empty id means that the reply named none, so the unit keeps its own.
            if (!newId->empty())
                unit->setGroupID(*newId);
        }
        auto& record = m_groups[static_cast<size_t>(index)];
        record.setGroupName(name);
        if (!newId->empty()) {
            record.setGroupID(*newId);
            // The current id is stored apart from the record and must change with it, or
            // getCurrentGroupID would go on giving the old one.
            m_currentGroupID = *newId;
        }
    }
    // Runs after the lock is released. The old id is the one read before the request; the new one
    // is empty if the reply gave none.
    DeviceTable::changeGroupName(*oldId, *newId, name, user->name());
    return true;
}

// Renames the group with this id or adds a record for it. It touches m_groups alone, so after an
// insertion the caller must put a unit list at the same index of m_airconArr. addAircon2Group
// calls it with the lock held, which needs a recursive mutex.
void AirconMng::updateGroupInfoOf(const std::string& groupId, const std::string& name)
{
    std::lock_guard lock(m_groupMutex);
    for (auto& group : m_groups)
        if (group.groupID() == groupId) {
            if (group.groupName() != name)
                group.setGroupName(name);
            return;
        }
    // New groups go in front of the default group: adding B to A, Default gives A, B, Default.
    // Without a default group the search yields end() and the record is appended.
    const auto home = std::find_if(m_groups.begin(), m_groups.end(),
                                   [](const GroupInfo& g) { return g.groupID() == Aircon::kDefaultGroupId; });
    m_groups.insert(home, GroupInfo(groupId, name));
}

// Takes one unit out of its group and puts it into the default group. The delete and rename steps
// act on the current group whatever groupIndex says, so the two have to agree.
bool AirconMng::removeAirconFromCurrentGroup(int groupIndex, int unitIndex, const std::string& name)
{
    if (unitIndex < 0)
        return false;
    const auto units = getAirconByIndex(groupIndex);
    if (!units || units->empty()) {
        Log::info("no aircon in group?? it can't be here!!");
        return false;
    }
    // Taking out the last unit deletes the whole group instead of leaving an empty one; the
    // deletion also relabels the unit and switches it off if needed.
    if (units->size() == 1) {
        if (!delCurrentAirconGroup())
            return false;
        SwitchAirconGroupTo(0);
        return true;
    }
    if (unitIndex >= static_cast<int>(units->size()))
        return false;
    // A changed name is saved first, and if that fails the unit stays in the group. An unchanged
    // name skips the request.
    if (name != units->front()->GroupName().value_or("") && !editCurrentGroupName(name))
        return false;
    const auto unit = (*units)[static_cast<size_t>(unitIndex)];
    // The lists are changed only after this call succeeds.
    if (!unit->removeFromGroup())
        return false;
    if (unit->isOnline() && unit->getPowerSts() == 1)
        switchOff(*unit);
    std::lock_guard lock(m_groupMutex);
    int home = getGroupIndexByGroupName(Aircon::kDefaultGroupName);
    if (home < 0) {
        m_airconArr.emplace_back();
        m_groups.emplace_back(Aircon::kDefaultGroupId, Aircon::kDefaultGroupName);
        home = static_cast<int>(m_groups.size()) - 1;
        Log::info("groupinfos:%d", home);
    }
    if (home == groupIndex || groupIndex < 0 || groupIndex >= static_cast<int>(m_airconArr.size()))
        return true;  // already in the default group: nothing to move
    auto& from = m_airconArr[static_cast<size_t>(groupIndex)];
    // Searches for the object instead of trusting unitIndex, because the lists were not locked
    // since it was checked. A unit that has already left counts as done.
    const auto at = std::find(from.begin(), from.end(), unit);
    if (at == from.end())
        return true;
    // Taken before the erase, which invalidates the iterator.
    const int removed = static_cast<int>(at - from.begin());
    m_airconArr[static_cast<size_t>(home)].push_back(unit);
    from.erase(at);
    const int focus = getIndexOfFocusedItem();
    // Keeps the focus on the same unit: with focus 2, removing position 0 moves it to 1, removing
    // 2 resets it to 0, and removing 3 changes nothing. Other groups leave the current focus
    // alone.
    if (groupIndex == m_currentGroupIndex) {
        if (removed == focus)
            setFocusedItemWith(0, false);
        else if (removed < focus)
            setFocusedItemWith(focus - 1, false);
    }
    return true;
}

// Turns a unit into a group index, through its group name, and a position, through its MAC, then
// leaves the work to removeAirconFromCurrentGroup. Matching by MAC also accepts another object for
// the same unit.
bool AirconMng::delAirconFromCurrentGroup(const std::shared_ptr<Aircon>& unit, const std::string& name)
{
    if (!unit)
        return false;
    const int groupIndex = getGroupIndexByGroupName(unit->GroupName().value_or(""));
    const auto units = getAirconByIndex(groupIndex);
    if (groupIndex < 0 || !units) {
        Log::info("are you sure you can call remove from group ?");
        return false;
    }
    const std::string mac = unit->WiFiMac();
    for (size_t i = 0; i < units->size(); ++i)
        if (commandtext::equalsIgnoringCase((*units)[i]->WiFiMac(), mac))
            return removeAirconFromCurrentGroup(groupIndex, static_cast<int>(i), name);
    Log::info("did not found aircon in current group");
    return false;
}

// Finds the unit's present slot, joins it to the named group, then updates both lists and the
// selection. The old slot is settled before addToGroup, so it does not depend on what that call
// does to the unit.
bool AirconMng::addAircon2Group(const std::shared_ptr<Aircon>& unit, const std::string& name)
{
    if (!unit || name.empty())
        return false;
    const std::string oldId = unit->GroupID().value_or("");
    Log::info("addAircon2Group:oldGrp:%s-->%s", oldId.c_str(), unit->GroupName().value_or("").c_str());
    int oldIndex = -1;
    {
        std::lock_guard lock(m_groupMutex);
        if (!oldId.empty()) {
            if (getIndexOfGroupID(oldId) >= 0) {
                for (size_t i = 0; i < m_airconArr.size(); ++i)
                    if (!m_airconArr[i].empty() && m_airconArr[i].front()->GroupID().value_or("") == oldId) {
                        oldIndex = static_cast<int>(i);
                        break;
                    }
            } else {
                Log::info("No such group [%s]? there must be something wrong", oldId.c_str());
            }
        } else {
            // A unit without a group id is looked for in the last list, which is where the default
            // group stays when new groups are inserted before it. With no lists the index is -1.
            oldIndex = static_cast<int>(m_airconArr.size()) - 1;
        }
    }
    const auto oldUnits = getAirconByIndex(oldIndex);
    const bool found = oldUnits && std::any_of(oldUnits->begin(), oldUnits->end(), [&](const auto& u) {
                           return commandtext::equalsIgnoringCase(u->WiFiMac(), unit->WiFiMac());
                       });
    if (!found) {
        Log::info("no such aircon? maybe you specify a invalid aricon");
        return false;
    }
    const auto newId = unit->addToGroup(name);
    if (!newId)
        return false;
    if (unit->isOnline() && unit->getPowerSts() == 1)
        switchOff(*unit);
    // newIndex stays -1 when the unit joins an existing group, and removedIndex stays -1 when the
    // old group survives.
    int newIndex = -1;
    int removedIndex = -1;
    int current = -1;
    bool groupsRemain = false;
    {
        std::lock_guard lock(m_groupMutex);
        current = m_currentGroupIndex;
        const int existing = getIndexOfGroupID(*newId);
        if (existing < 0) {
            Log::info("before:AirconGroup count:%d", static_cast<int>(m_groups.size()));
            updateGroupInfoOf(*newId, name);
            Log::info("after AirconGroup count:%d", static_cast<int>(m_groups.size()));
            newIndex = getIndexOfGroupID(*newId);
            // Goes in at the index where updateGroupInfoOf put the record, so the two lists stay
            // parallel.
            m_airconArr.insert(m_airconArr.begin() + newIndex, UnitArray{unit});
            // The insertion pushed the old slot back: with Default alone at 0, the new group takes
            // 0 and oldIndex becomes 1.
            if (newIndex <= oldIndex)
                ++oldIndex;
        } else {
            // The unit is now listed twice until it leaves its old list. If both are the same
            // group, the search below finds the earlier entry and the new one stays.
            m_airconArr[static_cast<size_t>(existing)].push_back(unit);
            updateGroupInfoOf(*newId, name);
        }
        auto& old = m_airconArr[static_cast<size_t>(oldIndex)];
        const auto at = std::find(old.begin(), old.end(), unit);
        // The unit was alone, so its old group goes too, from both lists at once.
        if (old.size() == 1 && at != old.end()) {
            Log::info("before delete arr:[%d]", static_cast<int>(m_airconArr.size()));
            m_airconArr.erase(m_airconArr.begin() + oldIndex);
            m_groups.erase(m_groups.begin() + oldIndex);
            removedIndex = oldIndex;
            Log::info("after delete arr:[%d]", static_cast<int>(m_airconArr.size()));
        } else if (at != old.end()) {
            const int position = static_cast<int>(at - old.begin());
            old.erase(at);
            auto& record = m_groups[static_cast<size_t>(oldIndex)];
            // The stored selection follows its unit: selection 3 with position 1 removed becomes
            // 2, and removing the selected unit resets it to 0.
            if (record.nSelected() == position)
                record.setNSelected(0);
            else if (record.nSelected() > position)
                record.setNSelected(record.nSelected() - 1);
        }
        groupsRemain = !m_groups.empty();
        if (!groupsRemain) {
            Log::info("\n\naddairocn2group,switch currentGroupIdx to -1!!\n\n");
            m_currentGroupIndex = -1;
        }
    }
    if (!groupsRemain)
        return true;
    // The new group's index after a removal before it.
    if (newIndex >= 0) {
        // With A, Default and a unit alone in A, group B goes in at 1; removing A at 0 then leaves
        // B at 0.
        if (removedIndex >= 0 && removedIndex < newIndex)
            --newIndex;
        SwitchAirconGroupTo(newIndex);
    } else if (removedIndex >= 0 && removedIndex < current) {
        // Joining an existing group changes the selection only if a removal disturbed it. With
        // current 2 and slot 0 removed, the same group is now at 1.
        SwitchAirconGroupTo(current - 1);
    } else if (removedIndex >= 0 && removedIndex == current) {
        SwitchAirconGroupTo(0);
    }
    return true;
}
