#include "shell/FramePacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
constexpr int kCap = 15;
constexpr double kEarlyMs = 1000.0 / kCap / 4;

struct Stream {
    const char* name;
    double framesPerSecond;
    double jitterMs;  // frames come alternately this much early and late
    int framesShownInTenSeconds;
};

// Which frames of the stream over ten seconds are shown, by their time.
std::vector<double> shownFrames(const Stream& stream)
{
    FramePacer pacer(kCap, kEarlyMs);
    std::vector<double> shown;
    const int frames = int(std::lround(10 * stream.framesPerSecond));
    for (int i = 0; i < frames; ++i) {
        const double at = 1000.0 * i / stream.framesPerSecond + (i % 2 ? stream.jitterMs : -stream.jitterMs);
        if (pacer.take(at))
            shown.push_back(at);
    }
    return shown;
}

TEST(FramePacerTest, ShowsEveryFrameOfAStreamAtTheCapAndTheCapsWorthOfFasterOnes)
{
    for (const Stream& stream : {Stream{"at the cap, even", 15, 0, 150}, Stream{"at the cap, uneven", 15, 12, 150},
                                 Stream{"twice the cap", 30, 3, 150}, Stream{"25 a second", 25, 3, 150},
                                 Stream{"under the cap", 10, 12, 100}}) {
        SCOPED_TRACE(stream.name);
        EXPECT_EQ(int(shownFrames(stream).size()), stream.framesShownInTenSeconds);
    }
}

TEST(FramePacerTest, NeverShowsMoreThanTheCapInAnySecond)
{
    for (const double rate : {16.0, 18.0, 20.0, 24.0, 40.0, 60.0, 120.0}) {
        SCOPED_TRACE(rate);
        const std::vector<double> shown = shownFrames({"", rate, 2, 0});
        ASSERT_FALSE(shown.empty());
        // Over the whole stream, and over any second of it (one frame's slack for its edges).
        EXPECT_LE(int(shown.size()), 10 * kCap + 1);
        for (size_t first = 0; first < shown.size(); ++first) {
            size_t last = first;
            while (last + 1 < shown.size() && shown[last + 1] < shown[first] + 1000)
                ++last;
            EXPECT_LE(int(last - first + 1), kCap + 1) << "from " << shown[first] << " ms";
        }
    }
}

TEST(FramePacerTest, AFrameAfterAPauseIsShownAtOnce)
{
    FramePacer pacer(kCap, kEarlyMs);
    EXPECT_TRUE(pacer.take(0));
    EXPECT_FALSE(pacer.take(20));
    // Paused for a while: the first frame after is shown, and the count goes on from it.
    EXPECT_TRUE(pacer.take(5000));
    EXPECT_FALSE(pacer.take(5030));
    EXPECT_TRUE(pacer.take(5000 + 1000.0 / kCap - 5));
}
}  // namespace
