/*
 * Checks that blocking calls are counted by name, in total and separately for the main thread: one
 * "pause" here and two on a helper thread give 3 and 1.
 */
#include "util/BlockingCalls.h"

#include <gtest/gtest.h>

#include <thread>

TEST(BlockingCalls, CountsEachCallAndThoseTheMainThreadMadeUntilReset)
{
    // The counts are static and may hold calls noted earlier in the process.
    BlockingCalls::resetForTests();
    BlockingCalls::note("pause");
    std::thread([] {
        BlockingCalls::note("pause");
        BlockingCalls::note("pause");
        BlockingCalls::note("other wait");
    }).join();
    EXPECT_EQ(BlockingCalls::made("pause"), 3);
    EXPECT_EQ(BlockingCalls::madeOnMainThread("pause"), 1);
    EXPECT_EQ(BlockingCalls::made("other wait"), 1);
    EXPECT_EQ(BlockingCalls::madeOnMainThread("other wait"), 0);
    EXPECT_EQ(BlockingCalls::made("never made"), 0);

    BlockingCalls::resetForTests();
    EXPECT_EQ(BlockingCalls::made("pause"), 0);
    EXPECT_EQ(BlockingCalls::madeOnMainThread("pause"), 0);
}
