// norvo-air: the application. Runs the Qt event loop with the application delegate.
#include "AppDelegate.h"
#include "AppParts.h"
#include "shell/AppLoginRoadHandOver.h"
#include "shell/DesktopDeviceInfoProvider.h"
#include "shell/FirstFrameSignal.h"

#include "kit/Fonts.h"
#include "kit/QtMainQueue.h"
#include "kit/Screen.h"
#include "kit/Window.h"

#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/Util.h"

#include <QApplication>

#include <exception>

int main(int argc, char** argv)
{
    const std::jthread fontConfiguration = Fonts::loadConfigurationInBackground();
    QApplication application(argc, argv);
    QApplication::setApplicationName("norvo-air");
    QApplication::setQuitOnLastWindowClosed(true);
    Fonts::install();
    // The joined Wi-Fi network's name from NetworkManager where it runs.
    Util::setDeviceInfoProvider(std::make_shared<DesktopDeviceInfoProvider>());
    int result = 0;
    {
        // Business code reaches the main thread through the Qt event loop.
        QtMainQueue mainQueue;
        MainQueue::install(&mainQueue);
        try {
            AppDelegate delegate(AppParts::make());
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
