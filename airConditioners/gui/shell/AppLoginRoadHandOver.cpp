#include "AppLoginRoadHandOver.h"

#include "AppDelegate.h"
#include "MenuUnitAccess.h"
#include "mainMenuViewController.h"

#include "attemperation/groupMng/attemperationMainViewController.h"

#include "kit/ImageLoader.h"
#include "kit/NavigationController.h"
#include "kit/ViewTransition.h"

#include "basic/AirconMng.h"
#include "storage/Device.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"

void AppLoginRoadHandOver::startLocalSearch()
{
    if (AirconMng* manager = AppState::shared().pAirconMng())
        manager->startLocalSearch();
}

void AppLoginRoadHandOver::setCancelSearchAir(bool cancel)
{
    m_cancelSearchAir = cancel;
    if (AirconMng* manager = AppState::shared().pAirconMng())
        manager->setCancelSearchAir(cancel);
}

void AppLoginRoadHandOver::initData()
{
    if (cancelSearchAir())
        return;
    if (m_app && m_app->unitAccess())
        m_app->unitAccess()->initData();
}

void AppLoginRoadHandOver::initForVirtualAircon()
{
    if (AirconMng* manager = AppState::shared().pAirconMng())
        manager->initForVirtualAircon();
    else
        MainQueue::async([] { NotificationCenter::defaultCenter().post(AirconMng::kInitFinished, nullptr); });
}

bool AppLoginRoadHandOver::hasUnits() const
{
    AirconMng* manager = AppState::shared().pAirconMng();
    return manager && manager->hasUnits();
}

void AppLoginRoadHandOver::SwitchAirconGroupTo(int index)
{
    if (m_app && m_app->unitAccess())
        m_app->unitAccess()->SwitchAirconGroupTo(index);
}

std::vector<Device> AppLoginRoadHandOver::rmtDev() const
{
    AirconMng* manager = AppState::shared().pAirconMng();
    return manager ? manager->rmtDev() : std::vector<Device>{};
}

void AppLoginRoadHandOver::showMainMenu(bool fromTop)
{
    if (!m_app)
        return;
    if (!fromTop) {
        m_app->showMainMenu(true);
        return;
    }
    // The demo's menu comes down from the top in a slide over the whole navigation view,
    // instead of the navigation controller's own.
    if (NavigationController* navigation = m_app->navigationController())
        ViewTransition::push(navigation->view(), ViewTransition::Edge::Top, ViewTransition::kDemoSlide);
    m_app->showMainMenu(false);
}

void AppLoginRoadHandOver::prepareMainMenu()
{
    // The menu and its control tab are built on the turn that shows the menu, which also takes
    // the pictures of the slide: their pictures are decoded and the slide's canvases made on
    // workers while the login goes to the cloud.
    ImageLoader::preloadInBackground(mainMenuViewController::picturesOfItsBuild()
                                     + attemperationMainViewController::picturesOfItsBuild());
    if (NavigationController* navigation = m_app ? m_app->navigationController() : nullptr)
        navigation->prepareSlide();
}

ViewController* AppLoginRoadHandOver::makeHelpPage(const std::string& url, const std::string& title)
{
    if (!m_app || !m_app->menuScreens().aboutPage)
        return nullptr;
    return m_app->menuScreens().aboutPage(url, title, true);
}
