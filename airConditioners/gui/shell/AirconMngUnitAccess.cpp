/*
 * Gives the menu a summary of the manager's units and passes group switching and data calls on to
 * it. Without a manager the forwarded calls do nothing and home() returns a default Home.
 */
#include "AirconMngUnitAccess.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "network/User.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"

MenuUnitAccess::Home AirconMngUnitAccess::home() const
{
    Home home;
    if (!m_manager)
        return home;
    home.groupCount = int(m_manager->AirconGroups().size());
    for (const auto& group : m_manager->airconArr()) {
        for (const auto& unit : group) {
            // The tests form one chain, so each unit is counted exactly once; one that is neither
            // purifier nor desktop unit counts as an air conditioner.
            if (unit->isAirPurifier())
                ++home.purifiers;
            else if (unit->isDesktopAC())
                ++home.desktopUnits;
            else
                ++home.airConditioners;
        }
    }
    const auto focused = m_manager->getSelectedDevice();
    // With no unit selected this is false, and isOnline() is not called.
    home.focusedUnitOnline = focused && focused->isOnline();
    return home;
}

void AirconMngUnitAccess::SwitchAirconGroupTo(int index)
{
    if (m_manager)
        m_manager->SwitchAirconGroupTo(index);
}

void AirconMngUnitAccess::clearData()
{
    if (m_manager)
        m_manager->clearData();
}

void AirconMngUnitAccess::initData()
{
    if (m_manager)
        m_manager->initData();
}

bool AirconMngUnitAccess::powerOnForAirQuality(const std::string&)
{
    return false;
}

bool AirconMngUnitAccess::powerOffForAirQuality(const std::string&)
{
    return false;
}
