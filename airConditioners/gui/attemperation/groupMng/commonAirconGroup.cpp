/*
 * Works out two status values: whether the user has any group, and whether the manager's selected
 * unit is offline, switched on or switched off. loadData settles the first and goes on to the
 * second only when there are groups; without groups the unit status becomes kNoUnit.
 */
#include "commonAirconGroup.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"

commonAirconGroup::commonAirconGroup(AirconMng* manager) : m_manager(manager) {}

std::unique_ptr<commonAirconGroup> commonAirconGroup::initCurrentGroupStatus(AirconMng* manager)
{
    return std::make_unique<commonAirconGroup>(manager);
}

void commonAirconGroup::loadData()
{
    checkUserGroupStatus();
    if (m_userGStatus == kHasGroups && m_manager)
        checkAirconStatus(m_manager->currentGroupIndex());
    else
        m_currentAiconStatus = kNoUnit;
}

void commonAirconGroup::checkUserGroupStatus()
{
    m_userGStatus = m_manager && !m_manager->airconArr().empty() ? kHasGroups : kNoGroup;
}

void commonAirconGroup::checkAirconStatus(int groupIndex)
{
    m_currentAiconStatus = checkAirconIsOnline(groupIndex) ? checkAirPowerMode() : kOffline;
}

// The answer comes from the manager's selected unit. groupIndex only decides which units fill the
// list, so an index out of range leaves the list empty without making the unit count as offline.
bool commonAirconGroup::checkAirconIsOnline(int groupIndex)
{
    m_airconOfCurentGAry.clear();
    m_currentAiconStatus = kOffline;
    if (!m_manager)
        return false;
    const auto groups = m_manager->airconArr();
    // Compared as unsigned, so -1 is outside too.
    if (static_cast<unsigned>(groupIndex) < groups.size())
        m_airconOfCurentGAry = groups[static_cast<size_t>(groupIndex)];
    const auto focused = m_manager->getSelectedDevice();
    return focused && focused->isOnline();
}

int commonAirconGroup::checkAirPowerMode() const
{
    return m_manager && m_manager->getPowerSts() == 1 ? kPoweredOn : kPoweredOff;
}
