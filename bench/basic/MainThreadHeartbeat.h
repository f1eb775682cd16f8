#pragma once

// The main thread's longest stall over a stretch of a benchmark: a timer on the main thread
// that should fire every few milliseconds notes the longest time between two of its ticks.
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

class MainThreadHeartbeat {
public:
    static constexpr int kTickMs = 2;

    MainThreadHeartbeat()
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestNs = std::max(m_longestNs, now - m_lastNs);
            m_lastNs = now;
        });
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.start(kTickMs);
    }
    // The longest time the main thread gave no turn to the timer, in milliseconds.
    double longestMs() const { return double(std::max(m_longestNs, m_clock.nsecsElapsed() - m_lastNs)) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};
