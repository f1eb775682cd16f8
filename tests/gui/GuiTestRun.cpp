#include "GuiTestRun.h"

#include "LeakCheckAtEnd.h"
#include "TestEnvironment.h"

#include "kit/Fonts.h"
#include "kit/QtMainQueue.h"

#include "util/MainQueue.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

int runGuiTests(int argc, char** argv)
{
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
