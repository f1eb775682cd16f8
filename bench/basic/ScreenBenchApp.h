#pragma once

#include "kit/Fonts.h"
#include "kit/QtMainQueue.h"
#include "util/Log.h"
#include "util/MainQueue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>

// What a screen benchmark runs in: the app's own main queue, fonts and logging level on a
// Qt application whose data, settings and cache live in a folder of its own (offscreen
// unless a platform is given). Made first thing in main, kept until its end.
class ScreenBenchApp {
public:
    ScreenBenchApp(int& argc, char** argv) : m_homeSet(useOwnHome(m_home)), m_application(argc, argv)
    {
        MainQueue::install(&m_mainQueue);
        Fonts::install();
        Log::setCapture([](Log::Level, const std::string&) {});  // the app's logging without a console
    }
    ~ScreenBenchApp() { MainQueue::install(nullptr); }
    ScreenBenchApp(const ScreenBenchApp&) = delete;
    ScreenBenchApp& operator=(const ScreenBenchApp&) = delete;

    // Runs the event loop until done() holds; false when it still does not after the bound.
    static bool pumpUntil(const std::function<bool()>& done, int milliseconds = kPumpBoundMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > milliseconds)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

private:
    static constexpr int kPumpBoundMs = 15000;

    static bool useOwnHome(const QTemporaryDir& home)
    {
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }

    QTemporaryDir m_home;
    bool m_homeSet;
    QApplication m_application;
    QtMainQueue m_mainQueue;
};
