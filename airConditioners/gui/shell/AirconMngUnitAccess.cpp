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
    // Stands in for the unit manager's start-up (relay link, bound list, search, groups),
    // which is not there yet: it ends as a start-up with an empty bound list ends.
    Log::info("%s: the unit manager's start-up is not available yet; the home stays empty.", __func__);
    const auto user = User::getLoginUser();
    const bool fromServer = user && !user->session().empty();
    MainQueue::async([] { NotificationCenter::defaultCenter().post("InitFinished", nullptr); });
    AppState::shared().setMRunsts(fromServer ? AppState::Started : AppState::StartedFromLocal);
}

bool AirconMngUnitAccess::powerOnForAirQuality(const std::string&)
{
    return false;
}

bool AirconMngUnitAccess::powerOffForAirQuality(const std::string&)
{
    return false;
}
