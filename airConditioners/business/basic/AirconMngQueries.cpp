// Questions about the groups and the focused unit. Each one reads the groups under the group
// lock and does no input or output.
#include "AirconMng.h"

#include "Aircon.h"
#include "CommandText.h"
#include "util/Log.h"

namespace {

// The text a missing id turns into when it is formatted; it names no group.
constexpr const char* kNullText = "(null)";

// Unscoped, so that devicesWithType can compare its plain int argument with these values.
enum UnitKind { AirConditioners = 0, Purifiers = 1, DesktopUnits = 2 };

}  // namespace

// Gives nothing when no group is current, which is index -1, or when the index lies past the list.
std::optional<std::string> AirconMng::getCurrentGroupName() const
{
    std::lock_guard lock(m_groupMutex);
    if (m_currentGroupIndex < 0 || m_currentGroupIndex >= static_cast<int>(m_groups.size()))
        return std::nullopt;
    return m_groups[static_cast<size_t>(m_currentGroupIndex)].groupName();
}

// The names keep the order of m_groups, so a name's position is its group index; equal names are
// kept.
std::vector<std::string> AirconMng::getAllGroupNames() const
{
    std::lock_guard lock(m_groupMutex);
    std::vector<std::string> names;
    names.reserve(m_groups.size());
    for (const auto& group : m_groups)
        names.push_back(group.groupName());
    return names;
}

// The match is exact, including upper and lower case.
bool AirconMng::isExistGroupOfNamed(const std::string& name) const
{
    std::lock_guard lock(m_groupMutex);
    for (const auto& group : m_groups)
        if (group.groupName() == name)
            return true;
    return false;
}

bool AirconMng::isSeletedAirPurifier() const
{
    return seletedAirPurifier() != nullptr;
}

std::shared_ptr<Aircon> AirconMng::seletedAirPurifier() const
{
    std::lock_guard lock(m_groupMutex);
    // The returned pointer shares ownership, so the unit stays valid for the caller after the lock
    // is released.
    auto focused = getSelectedDevice();
    return focused && focused->isAirPurifier() ? focused : nullptr;
}

// MACs are compared without regard to case. An empty MAC, no current group and no match all give
// -1; 0 is a real position, so callers must test for a negative value.
int AirconMng::getDevIndexInCurrentGroup(const std::string& mac) const
{
    if (mac.empty())
        return -1;
    std::lock_guard lock(m_groupMutex);
    if (m_currentGroupIndex < 0 || m_currentGroupIndex >= static_cast<int>(m_airconArr.size()))
        return -1;
    const auto& units = m_airconArr[static_cast<size_t>(m_currentGroupIndex)];
    for (size_t i = 0; i < units.size(); ++i)
        if (commandtext::equalsIgnoringCase(units[i]->WiFiMac(), mac))
            return static_cast<int>(i);
    return -1;
}

// Tests the focused unit of the given group, which need not be the current one, since each group
// record stores its own selection.
bool AirconMng::isSelectedDevice(const std::string& mac, const std::string& groupId) const
{
    if (groupId.empty() || groupId == kNullText)
        return false;
    std::lock_guard lock(m_groupMutex);
    const int index = getIndexOfGroupID(groupId);
    // The index comes from the group records but is about to be used on the unit lists, so it is
    // checked against their size.
    if (index < 0 || index >= static_cast<int>(m_airconArr.size())) {
        Log::info("wrong! you want to search in grp[%s]?", groupId.c_str());
        return false;
    }
    const auto& units = m_airconArr[static_cast<size_t>(index)];
    const int focus = m_groups[static_cast<size_t>(index)].nSelected();
    // The stored selection must fall inside the list: in a group of two units, 2 is refused and 0
    // and 1 are accepted.
    if (focus < 0 || focus >= static_cast<int>(units.size())) {
        Log::info("!!ERR!! focusid bigger than aircon count of this group");
        return false;
    }
    return commandtext::equalsIgnoringCase(units[static_cast<size_t>(focus)]->WiFiMac(), mac);
}

bool AirconMng::isFirstOnlineDevice(const std::string& mac, const std::string& groupId) const
{
    if (groupId.empty() || groupId == kNullText)
        return false;
    std::lock_guard lock(m_groupMutex);
    const int index = getIndexOfGroupID(groupId);
    if (index < 0) {
        Log::info("wrong! you want to search in grp[%s]?", groupId.c_str());
        return false;
    }
    // Takes the group lock a second time on this thread, which needs a recursive mutex. The upper
    // bound of index is checked in there.
    const auto first = getFirstDeviceWhichOnLine(index);
    return first && commandtext::equalsIgnoringCase(first->WiFiMac(), mac);
}

// First means the lowest position in the group's list. A bad index and a group with no unit online
// both give nullptr.
std::shared_ptr<Aircon> AirconMng::getFirstDeviceWhichOnLine(int groupIndex) const
{
    std::lock_guard lock(m_groupMutex);
    if (groupIndex < 0 || groupIndex >= static_cast<int>(m_airconArr.size()))
        return nullptr;
    for (const auto& unit : m_airconArr[static_cast<size_t>(groupIndex)])
        if (unit->isOnline())
            return unit;
    return nullptr;
}

// Collects matching units from all groups, group by group in list order. A kind outside UnitKind
// gives an empty list.
AirconMng::UnitArray AirconMng::devicesWithType(int kind) const
{
    const auto matches = [kind](const Aircon& unit) {
        switch (kind) {
        // Air conditioners have no test of their own: they are the units that are neither
        // purifiers nor desktop units.
        case AirConditioners: return !unit.isAirPurifier() && !unit.isDesktopAC();
        case Purifiers: return unit.isAirPurifier();
        case DesktopUnits: return unit.isDesktopAC();
        default: return false;
        }
    };
    UnitArray found;
    std::lock_guard lock(m_groupMutex);
    for (const auto& group : m_airconArr)
        for (const auto& unit : group)
            if (matches(*unit))
                found.push_back(unit);
    return found;
}
