#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>

// Measures how long the main thread goes without turning its event loop: a timer ticks every
// few milliseconds while the probe lives. Between two ticks it notes the time that passed
// (longestGapMs) and the processor time the main thread itself spent (longestBusyMs). The
// second is the stall the app's own work caused; it does not grow when a busy machine merely
// gives the thread no processor for a while, so tests assert on it, and keep the first, far
// more loosely, to catch the thread waiting on something.
class MainThreadStallProbe {
public:
    static constexpr int kTickMs = 5;

    MainThreadStallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceTick.restart());
            const double cpu = threadCpuMs();
            m_longestBusy = std::max(m_longestBusy, cpu - m_lastCpuMs);
            m_lastCpuMs = cpu;
            ++m_ticks;
        });
        m_sinceTick.start();
        m_lastCpuMs = threadCpuMs();
        m_timer.start(kTickMs);
    }

    // The longest time between two turns, in milliseconds, including the time since the last.
    qint64 longestGapMs() const { return std::max(m_longest, m_sinceTick.elapsed()); }
    // The most processor time the main thread spent between two turns, in milliseconds,
    // including the time since the last (the probe lives on the main thread).
    double longestBusyMs() const { return std::max(m_longestBusy, threadCpuMs() - m_lastCpuMs); }
    int ticks() const { return m_ticks; }

private:
    static double threadCpuMs()
    {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    }

    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
    double m_lastCpuMs = 0;
    double m_longestBusy = 0;
    int m_ticks = 0;
};
