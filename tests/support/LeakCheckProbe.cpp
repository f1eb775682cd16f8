// A test process that leaks: built only in the sanitized build, where the leak check at the end
// of the test main must find the blocks and fail the process (run by expect-leak-report.sh).
#include <gtest/gtest.h>

#include <thread>

TEST(LeakCheckProbe, LeavesBlocksNothingPointsTo)
{
    // Made on a thread that then ends, so no stack or register still holds their addresses.
    std::thread([] {
        for (int i = 0; i < 64; ++i) {
            char* block = new char[64];
            block[0] = char(i);
            asm volatile("" : : "r"(block) : "memory");
        }
    }).join();
    SUCCEED();
}
