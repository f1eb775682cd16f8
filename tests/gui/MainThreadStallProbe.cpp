/*
 * Records the longest gap between timer ticks on the event loop and reports how far it exceeds the
 * tick interval.
 */
#include "MainThreadStallProbe.h"

#include <algorithm>

MainThreadStallProbe::MainThreadStallProbe(QObject* parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(int(kTick.count()));
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
}

void MainThreadStallProbe::start()
{
    m_clock.start();
    m_lastTickMs = 0;
    m_longestGapMs = 0;
    m_running = true;
    m_timer.start();
}

void MainThreadStallProbe::stop()
{
    if (!m_running)
        return;
    // Counts the gap still open, which longestStall() no longer adds once m_running is false.
    tick();
    m_timer.stop();
    m_running = false;
}

void MainThreadStallProbe::tick()
{
    const qint64 now = m_clock.elapsed();
    m_longestGapMs = std::max(m_longestGapMs, now - m_lastTickMs);
    m_lastTickMs = now;
}

std::chrono::milliseconds MainThreadStallProbe::longestStall() const
{
    qint64 gap = m_longestGapMs;
    if (m_running)
        gap = std::max(gap, m_clock.elapsed() - m_lastTickMs);
    // One interval between ticks is normal: were kTick 10 ms, a 60 ms gap would give 50, an 8 ms
    // gap 0.
    return std::chrono::milliseconds(std::max<qint64>(0, gap - kTick.count()));
}
