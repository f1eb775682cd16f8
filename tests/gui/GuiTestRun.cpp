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

#include <cstdio>
#include <memory>

namespace {

// Far longer than a page's layout within its bounds takes on a slow machine.
constexpr int kPageWorkEndBoundMs = 120000;

}  // namespace

int runGuiTests(int argc, char** argv)
{
    // Qt looks up the runtime folder as it starts: the test's own, never an unset one.
    TestEnvironment::setUpFolders();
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
        if (!QTest::qWaitFor([] { return PageWorker::letGoForExit(); }, kPageWorkEndBoundMs))
            std::fprintf(stderr, "a page's work had not ended %d ms after the tests: Qt is taken down under it\n",
                         kPageWorkEndBoundMs);
        MainQueue::install(nullptr);
    }
    TestEnvironment::tearDown();
    app.reset();
    return checkLeaksAtEnd(result);
}
