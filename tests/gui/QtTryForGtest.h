#pragma once

// Qt's QTRY_* macros report a failure to QtTest's own result log and return, which GoogleTest
// never sees: a condition that never came would end the test early, as a pass. Every GUI test
// gets these forms instead (the build includes this header first): they wait the same way, on
// the event loop, and fail the test through GoogleTest when the bound passes.
#include <QTest>
#include <gtest/gtest.h>

// The bound only matters when the condition never comes: generous, for a busy two-core machine.
inline constexpr int kQtTryBoundMs = 20'000;

#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY
#undef QTRY_COMPARE_WITH_TIMEOUT
#undef QTRY_COMPARE

#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                              \
    ASSERT_TRUE(QTest::qWaitFor([&]() { return bool(expr); }, int(timeout)))                 \
        << "within " << int(timeout) << " ms: " #expr
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, kQtTryBoundMs)
#define QTRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                 \
    do {                                                                                     \
        static_cast<void>(QTest::qWaitFor([&]() { return (actual) == (expected); }, int(timeout))); \
        ASSERT_EQ(actual, expected) << "within " << int(timeout) << " ms";                   \
    } while (false)
#define QTRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, kQtTryBoundMs)
