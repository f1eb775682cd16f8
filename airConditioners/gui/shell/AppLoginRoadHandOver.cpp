#include "AppLoginRoadHandOver.h"

#include "AppDelegate.h"
#include "MenuUnitAccess.h"

#include "storage/Device.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"

void AppLoginRoadHandOver::startLocalSearch()
{
    // The home-network search comes with the unit manager's start-up.
    Log::info("%s: the unit search is not available yet.", __func__);
}

void AppLoginRoadHandOver::initData()
{
    if (m_cancelSearchAir)
        return;
    if (m_app && m_app->unitAccess())
        m_app->unitAccess()->initData();
}

void AppLoginRoadHandOver::initForVirtualAircon()
{
    // The demo units come with the unit objects; the road goes on to an empty menu.
    Log::info("%s: the demo units are not available yet.", __func__);
    MainQueue::async([] { NotificationCenter::defaultCenter().post("InitFinished", nullptr); });
}

bool AppLoginRoadHandOver::hasUnits() const
{
    return m_app && m_app->unitAccess() && m_app->unitAccess()->home().groupCount > 0;
}

void AppLoginRoadHandOver::SwitchAirconGroupTo(int index)
{
    if (m_app && m_app->unitAccess())
        m_app->unitAccess()->SwitchAirconGroupTo(index);
}

std::vector<Device> AppLoginRoadHandOver::rmtDev() const
{
    return {};  // the bound list arrives with the unit manager's start-up
}

void AppLoginRoadHandOver::showMainMenu(bool)
{
    if (m_app)
        m_app->showMainMenu(false);
}

ViewController* AppLoginRoadHandOver::makeHelpPage(const std::string& url, const std::string& title)
{
    if (!m_app || !m_app->menuScreens().aboutPage)
        return nullptr;
    return m_app->menuScreens().aboutPage(url, title, true);
}
