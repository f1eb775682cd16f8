#include "GuiTestSupport.h"

#include "LeakCheckAtEnd.h"
#include "TestEnvironment.h"

#include "kit/Fonts.h"
#include "kit/QtMainQueue.h"

#include "util/MainQueue.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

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
    return checkLeaksAtEnd(result);
}
