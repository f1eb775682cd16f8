#include "AirconMngUnitAccess.h"

#include "basic/AirconMng.h"
#include "network/User.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"

MenuUnitAccess::Home AirconMngUnitAccess::home() const
{
    Home home;
    if (m_manager)
        home.groupCount = int(m_manager->AirconGroups().size());
    // The kinds of units and their online state come with the unit objects.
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
