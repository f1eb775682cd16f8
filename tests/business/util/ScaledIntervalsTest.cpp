/*
 * Checks intervals that a test can shorten or stretch by a factor, both as families of named
 * intervals and as a single IntervalScale with a floor given by the caller. A family's factor is
 * static and outlives the test that sets it, so a guard object returns both families to 1.0.
 */
#include "util/ScaledIntervals.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Two families of intervals, each on its own scale.
class FastFamily : public ScaledIntervals<FastFamily> {
public:
    static Duration wait() { return scaled(20'000); }
    static Duration tick() { return scaled(300); }
    static Duration none() { return scaled(0); }
};

// wait() has the same base value as in FastFamily, so a difference between the two can only come
// from their scales.
class SlowFamily : public ScaledIntervals<SlowFamily> {
public:
    static Duration wait() { return scaled(20'000); }
};

// Works through its destructor, so the factors are reset however the test body is left.
struct FamiliesAtRealValues {
    ~FamiliesAtRealValues()
    {
        FastFamily::setScaleForTests(1.0);
        SlowFamily::setScaleForTests(1.0);
    }
};

}  // namespace

TEST(ScaledIntervals, AFamilyScalesTogetherWithAOneMillisecondFloorAndLeavesOtherFamiliesAlone)
{
    FamiliesAtRealValues restore;
    EXPECT_EQ(FastFamily::wait(), 20s);
    EXPECT_EQ(FastFamily::scaleFactor(), 1.0);

    struct Case {
        double factor;
        std::chrono::milliseconds wait, tick;
    };
    const Case cases[] = {
        {0.01, 200ms, 3ms},
        {0.001, 20ms, 1ms},   // 0.3 ms keeps the floor
        {0.00001, 1ms, 1ms},
        {2.0, 40s, 600ms},
        {0.0, 20s, 300ms},    // no factor: the real values
        {-1.0, 20s, 300ms},
    };
    for (const Case& c : cases) {
        FastFamily::setScaleForTests(c.factor);
        EXPECT_EQ(FastFamily::wait(), c.wait) << c.factor;
        EXPECT_EQ(FastFamily::tick(), c.tick) << c.factor;
        // Zero stays zero under every factor; the one millisecond floor applies only to intervals
        // that are not zero.
        EXPECT_EQ(FastFamily::none(), 0ms) << c.factor;
        EXPECT_EQ(SlowFamily::wait(), 20s) << c.factor;
    }
    FastFamily::setScaleForTests(0.5);
    SlowFamily::setScaleForTests(0.25);
    EXPECT_EQ(FastFamily::wait(), 10s);
    EXPECT_EQ(SlowFamily::wait(), 5s);
    EXPECT_EQ(FastFamily::scaleFactor(), 0.5);
    EXPECT_EQ(SlowFamily::scaleFactor(), 0.25);
}

TEST(ScaledIntervals, AScaleWithItsOwnFloorNeverShortensAnIntervalBelowIt)
{
    IntervalScale scale;
    EXPECT_EQ(scale.scaled(3'000, 400), 3s);  // real values are never floored
    scale.set(0.01);
    EXPECT_EQ(scale.scaled(3'000, 400), 400ms);
    // 50'000 × 0.01 = 500 ms is above the floor and stays, while 3'000 × 0.01 = 30 ms is raised to
    // 400 ms.
    EXPECT_EQ(scale.scaled(50'000, 400), 500ms);
    EXPECT_EQ(scale.scaled(0, 400), 0ms);
    scale.set(1.0);
    EXPECT_EQ(scale.scaled(3'000, 400), 3s);
}
