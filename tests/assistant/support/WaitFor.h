#pragma once

#include <QtTest/QTest>
#include <gtest/gtest.h>

// Waits, running the event loop, until the condition holds, and fails the test when it does
// not within the bound. (QtTest's own QTRY macros report to QtTest's log, not to gtest.)
constexpr int kWaitBoundMs = 20000;
#define WAIT_UNTIL(condition) \
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(condition); }, kWaitBoundMs)) << "waited for: " #condition
