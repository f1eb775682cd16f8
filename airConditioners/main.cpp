// norvo-air: the application. Runs the Qt event loop with the application delegate.
#include "AppDelegate.h"
#include "AppParts.h"
#include "shell/AppLoginRoadHandOver.h"
#include "setup/NetworkManagerDeviceInfoProvider.h"

#include "kit/Fonts.h"
#include "kit/FreedMemory.h"
#include "kit/PageJudge.h"
#include "kit/PageWorker.h"
#include "kit/QtMainQueue.h"
#include "kit/Screen.h"
#include "kit/Window.h"

#include "util/AppPaths.h"
#include "util/DataFolderLock.h"
#include "util/GlobalQueue.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/Util.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// What the app exits with when another one already runs on its data folder.
constexpr int kExitDataFolderInUse = 3;

// Tells the user why this window does not open: on standard error always, and in a dialog
// where there is a screen to show it on.
void refuseSecondInstance()
{
    const std::string message = LocalizedStrings::text("anotherInstanceRunning");
    Log::error("another norvo-air runs on %s; this one does not start", AppPaths::dataDirectory().c_str());
    std::fprintf(stderr, "norvo-air: %s\n", message.c_str());
    const QString platform = QGuiApplication::platformName();
    if (platform != "offscreen" && platform != "minimal")
        QMessageBox::critical(nullptr, "Norvo Air", QString::fromStdString(message));
}

}  // namespace

int main(int argc, char** argv)
{
    FreedMemory::limitArenas();
    const std::jthread fontConfiguration = Fonts::loadConfigurationInBackground();
    QApplication application(argc, argv);
    QApplication::setApplicationName("norvo-air");
    QApplication::setQuitOnLastWindowClosed(true);
    Fonts::install();
    // One app per data folder: a second one would write the same database and settings.
    const DataFolderLock dataFolder(AppPaths::dataDirectory());
    if (dataFolder.status() == DataFolderLock::Status::InUse) {
        refuseSecondInstance();
        return kExitDataFolderInUse;
    }
    if (!dataFolder.held())
        Log::warn("the data folder %s cannot be locked; going on without", AppPaths::dataDirectory().c_str());
    int result = 0;
    {
        // Business code reaches the main thread through the Qt event loop.
        QtMainQueue mainQueue;
        MainQueue::install(&mainQueue);
        // The joined network's name as the desktop knows it (NetworkManager, else the driver).
        Util::setDeviceInfoProvider(std::make_shared<NetworkManagerDeviceInfoProvider>());
        try {
            AppDelegate delegate(AppParts::make());
            LoginRoadHandOver::install(std::make_shared<AppLoginRoadHandOver>(&delegate));
            delegate.didFinishLaunchingWithOptions();
            Window::mainWindow()->setWindowTitle("Norvo Air");
            // Outside pages are judged by a reader process; one waits ready for the first page.
            PageJudge::shared().keepSpareReader(true);
            result = application.exec();
            LoginRoadHandOver::install(nullptr);
        } catch (const std::exception& exception) {
            Log::error("%s:%s", exception.what(), AppDelegate::callStackSymbols().c_str());
        }
        GlobalQueue::shutdown();
        MainQueue::install(nullptr);
    }
    // A page's layout still at work when the window closed is let go, never waited for: taking Qt
    // down (its fonts among the rest) under it could crash the thread, so the process ends here.
    if (!PageWorker::letGoForExit()) {
        Log::info("a page's layout is still at work: the app ends without its last clean-up");
        Log::flush();
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
