#include "GuiTestSupport.h"

#include "TestEnvironment.h"

#include "kit/Fonts.h"
#include "kit/QtMainQueue.h"

#include "util/MainQueue.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv)
{
    // No display is needed: the offscreen platform draws into memory.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto app = std::make_unique<QApplication>(argc, argv);
    Fonts::install();
    ::testing::InitGoogleTest(&argc, argv);
    TestEnvironment::setUp();
    int result = 0;
    {
        // The Qt event loop is the main queue of GUI tests.
        QtMainQueue mainQueue;
        MainQueue::install(&mainQueue);
        result = RUN_ALL_TESTS();
        MainQueue::install(nullptr);
    }
    TestEnvironment::tearDown();
    app.reset();
#if defined(__SANITIZE_ADDRESS__)
    // Leaks are looked for here, while every library is still loaded: LeakSanitizer's own
    // look at exit, after Qt has unloaded its plugins, sometimes crashes reading their
    // threads' storage.
    __lsan_do_leak_check();
#endif
    return result;
}
