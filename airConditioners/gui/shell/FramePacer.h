#pragma once

#include <algorithm>

// Picks the frames of a stream to show so that over time at most a given number a second are
// shown, taking a frame that comes a little early: frames of a stream made at that very rate
// come unevenly, and none of them is to be lost for it. Each frame taken moves the time of the
// next one on by a period; after a gap the count starts afresh.
class FramePacer {
public:
    FramePacer(int maxFramesPerSecond, double earlyMs) : m_periodMs(1000.0 / maxFramesPerSecond), m_earlyMs(earlyMs) {}

    // Whether the frame coming at nowMs (on any steady clock) is to be shown.
    bool take(double nowMs)
    {
        if (m_started && nowMs < m_nextDueMs - m_earlyMs)
            return false;
        m_nextDueMs = (m_started ? std::max(m_nextDueMs, nowMs - m_earlyMs) : nowMs) + m_periodMs;
        m_started = true;
        return true;
    }

private:
    double m_periodMs;
    double m_earlyMs;
    double m_nextDueMs = 0;
    bool m_started = false;
};
