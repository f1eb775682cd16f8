#include "GuiTestRun.h"

#include "LeakCheckAtEnd.h"
#include "TestEnvironment.h"

#include "kit/Fonts.h"
#include "kit/PageWorker.h"
#include "kit/QtMainQueue.h"

#include "util/MainQueue.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Far longer than a page's layout within its bounds takes on a slow machine.
constexpr int kPageWorkEndBoundMs = 120000;

}  // namespace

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
        // A page's work that a test let go ends before Qt is taken down under it, and a thread
        // keeping a page still shown stays parked (as in the app, which would rather end at once).
        QTest::qWaitFor([] { return PageWorker::letGoForExit(); }, kPageWorkEndBoundMs);
        MainQueue::install(nullptr);
    }
    TestEnvironment::tearDown();
    app.reset();
    return checkLeaksAtEnd(result);
}
