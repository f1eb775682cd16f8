// norvo-air: the application. Runs the Qt event loop with the application delegate.
#include "AppDelegate.h"
#include "shell/AppLoginRoadHandOver.h"
#include "shell/FirstFrameSignal.h"
#include "shell/WaitOverlay.h"

#include "account/UserManageViewController.h"
#include "energy/AirReportViewController.h"
#include "energy/energyViewController.h"
#include "information/FeedbackViewController.h"
#include "account/loginViewController.h"

#include "kit/Fonts.h"
#include "kit/QtMainQueue.h"
#include "kit/Screen.h"
#include "kit/Window.h"

#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/MainQueue.h"

#include <QApplication>

#include <exception>


namespace {

WaitOverlay* appOverlay()
{
    return AppDelegate::appDelegate() ? AppDelegate::appDelegate()->waitOverlay() : nullptr;
}

// The screens of other features that are built so far.
AppDelegate::Parts appParts()
{
    AppDelegate::Parts parts;
    parts.makeLoginScreen = [] { return new loginViewController(appOverlay()); };
    parts.modifyNameText = [](ViewController* screen, const std::string& name) {
        if (auto* login = qobject_cast<loginViewController*>(screen))
            login->modifyNameText(QString::fromStdString(name));
    };
    parts.menuScreens.userManage = [] { return new UserManageViewController(appOverlay()); };
    parts.menuScreens.energy = [] { return new energyViewController(appOverlay()); };
    parts.menuScreens.airReport = [] { return new AirReportViewController(appOverlay()); };
    parts.menuScreens.feedback = [] { return new FeedbackViewController(appOverlay()); };
    return parts;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::jthread fontConfiguration = Fonts::loadConfigurationInBackground();
    QApplication application(argc, argv);
    QApplication::setApplicationName("norvo-air");
    QApplication::setQuitOnLastWindowClosed(true);
    Fonts::install();
    int result = 0;
    {
        // Business code reaches the main thread through the Qt event loop.
        QtMainQueue mainQueue;
        MainQueue::install(&mainQueue);
        try {
            AppDelegate delegate(appParts());
            LoginRoadHandOver::install(std::make_shared<AppLoginRoadHandOver>(&delegate));
            FirstFrameSignal::installFromEnvironment(Window::mainWindow());
            delegate.didFinishLaunchingWithOptions();
            Window::mainWindow()->setWindowTitle("Norvo Air");
            result = application.exec();
            LoginRoadHandOver::install(nullptr);
        } catch (const std::exception& exception) {
            Log::error("%s:%s", exception.what(), AppDelegate::callStackSymbols().c_str());
        }
        GlobalQueue::shutdown();
        MainQueue::install(nullptr);
    }
    return result;
}
