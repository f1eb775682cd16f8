/*
 * Fills the Parts that AppDelegate is constructed with, tying each screen maker to a concrete
 * controller class. The makers look up the delegate's overlay when they are called, not when they
 * are made, so make() can run before a delegate exists. The order inside make() matters, because
 * later makers take copies of earlier ones. As a side effect it also installs the functions that
 * ConfigurationRun works with.
 */
#include "AppParts.h"

#include "shell/NetworkProbe.h"
#include "shell/WaitOverlay.h"

#include "attemperation/groupMng/attemperationMainViewController.h"
#include "account/UserManageViewController.h"
#include "attemperation/functions/RunSleepCurveViewController.h"
#include "attemperation/functions/airFuctionAdjustViewController.h"
#include "account/loginViewController.h"
#include "energy/AirReportViewController.h"
#include "energy/energyViewController.h"
#include "information/FeedbackViewController.h"
#include "information/informationViewController.h"
#include "information/settingsAboutOursViewController.h"
#include "sleep/attemperationNewSleepCurve.h"
#include "sleep/attemperationSleepView.h"
#include "timer/WeektimingViewController.h"
#include "setup/ConfigurationRun.h"
#include "setup/findWifiViewController.h"
#include "setup/provinceViewController.h"

#include "basic/AirconMng.h"
#include "util/AppState.h"
#include "util/Util.h"

namespace {

// Asked anew for each screen, so the answer follows the current delegate; nullptr when there is
// none.
WaitOverlay* appOverlay()
{
    return AppDelegate::appDelegate() ? AppDelegate::appDelegate()->waitOverlay() : nullptr;
}

}  // namespace

AppDelegate::Parts AppParts::make()
{
    AppDelegate::Parts parts;
    // Returns a new screen on each call and keeps no pointer to it; enterLoginView puts it at the
    // root of the navigation controller.
    parts.makeLoginScreen = [] { return new loginViewController(appOverlay()); };
    parts.modifyNameText = [](ViewController* screen, const std::string& name) {
        // The root can be the plain controller that enterLoginView falls back to. The cast then
        // gives null and the name is dropped.
        if (auto* login = qobject_cast<loginViewController*>(screen))
            login->modifyNameText(QString::fromStdString(name));
    };
    parts.menuScreens.userManage = [] { return new UserManageViewController(appOverlay()); };
    parts.menuScreens.energy = [] { return new energyViewController(appOverlay()); };
    parts.menuScreens.airReport = [] { return new AirReportViewController(appOverlay()); };
    parts.menuScreens.feedback = [] { return new FeedbackViewController(appOverlay()); };
    parts.menuScreens.information = [] { return new informationViewController(appOverlay()); };
    parts.menuScreens.aboutPage = [](const std::string& url, const std::string& title, bool isUsingHelp) {
        return settingsAboutOursViewController::page(appOverlay(), url, title, isUsingHelp);
    };
    parts.menuScreens.weekTimers = [] { return new WeektimingViewController(appOverlay()); };
    // The screen is fully set up before it is returned, so the caller can show it without knowing
    // its class.
    parts.menuScreens.oneSleepCurve = [](const std::string& curveId, const std::string& use, bool running) {
        auto* screen = new attemperationSleepView(QString::fromStdString(curveId), appOverlay());
        screen->setShowOrDowns(QString::fromStdString(use));
        screen->setExecuteSts(running);
        return screen;
    };
    parts.menuScreens.newSleepCurve = [] {
        auto* editor = new attemperationNewSleepCurve(attemperationNewSleepCurve::kAddNewSleep, appOverlay());
        editor->setSleepCurveS(attemperationNewSleepCurve::kAddNewSleep);
        return editor;
    };
    parts.menuScreens.networkList = [](int deviceType) {
        auto* screen = new findWifiViewController(appOverlay());
        screen->setChooseForZacOrPur(deviceType);
        return screen;
    };
    parts.menuScreens.cloudCityPicker = [] {
        auto* picker = new provinceViewController(appOverlay());
        picker->setCloudType(provinceViewController::kCloudType);
        return picker;
    };
    // The four functions are matched by position, so their order must stay: network name,
    // reachability, server sync, login name.
    ConfigurationRun::installEnvironment({
        [] { return Util::getSSID(); },
        [] { return NetworkProbe::isReachable(); },
        [] {
            // Looked up on each call because the delegate creates the manager after these
            // functions are installed and withdraws it at shutdown. Without a manager the sync
            // counts as failed.
            AirconMng* manager = AppState::shared().pAirconMng();
            return manager ? manager->syncWithServer() : false;
        },
        [](const std::string& name) {
            // Reached on the main thread: the form hands over there.
            if (AppDelegate* app = AppDelegate::appDelegate())
                app->modifyLoginName(name);
        },
    });
    // Copies the two curve makers, so both must be assigned above; taken earlier, the copies would
    // be empty.
    FunctionScreenMakers functionMakers;
    functionMakers.oneSleepCurve = parts.menuScreens.oneSleepCurve;
    functionMakers.newSleepCurve = parts.menuScreens.newSleepCurve;
    functionMakers.isReachable = [] { return NetworkProbe::isReachable(); };
    // Captured by value, since the local functionMakers is gone by the time a screen is asked for.
    parts.menuScreens.extraFunctions = [functionMakers] {
        auto* screen = new airFuctionAdjustViewController(appOverlay(), functionMakers);
        // Falls back to -1 without a delegate, the same value that m_airFucSelect starts with.
        screen->setSelectRow(AppDelegate::appDelegate() ? AppDelegate::appDelegate()->airFucSelect() : -1);
        screen->setPushView(true);
        return screen;
    };
    parts.menuScreens.runningCurves = [] { return new RunSleepCurveViewController(appOverlay()); };
    // Last: the control screen opens screens of the makers above.
    parts.menuScreens.control = [screens = parts.menuScreens] {
        return new attemperationMainViewController(appOverlay(), screens);
    };
    return parts;
}
