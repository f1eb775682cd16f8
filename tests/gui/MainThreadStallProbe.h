#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// Measures how long the main thread goes without turning its event loop: a timer ticks every
// few milliseconds while the probe lives, and the longest gap between two ticks is the longest
// stall the user would have felt.
class MainThreadStallProbe {
public:
    static constexpr int kTickMs = 5;

    MainThreadStallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceTick.restart());
            ++m_ticks;
        });
        m_sinceTick.start();
        m_timer.start(kTickMs);
    }

    // The longest gap so far, in milliseconds, including the time since the last tick.
    qint64 longestGapMs() const { return std::max(m_longest, m_sinceTick.elapsed()); }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
    int m_ticks = 0;
};
