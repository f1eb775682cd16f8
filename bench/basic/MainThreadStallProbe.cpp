/*
 * Each tick closes one interval and folds its wall time and processor time into two running
 * maxima, and while the probe runs the getters also count the interval still open. Control has to
 * stay on the measured thread, since the processor clock read here belongs to whichever thread
 * calls.
 */
#include "MainThreadStallProbe.h"

#include <algorithm>
#include <ctime>

MainThreadStallProbe::MainThreadStallProbe(QObject* parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(int(kTick.count()));
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    start();
}

void MainThreadStallProbe::start()
{
    m_sinceTick.start();
    m_lastCpuMs = threadCpuMs();
    m_longestGapMs = 0;
    m_longestBusyMs = 0;
    m_ticks = 0;
    m_running = true;
    m_timer.start();
}

void MainThreadStallProbe::stop()
{
    if (!m_running)
        return;
    // Closes the open interval first, because the getters ignore open time once m_running is
    // false.
    tick();
    m_timer.stop();
    m_running = false;
}

void MainThreadStallProbe::tick()
{
    m_longestGapMs = std::max(m_longestGapMs, m_sinceTick.restart());
    const double cpu = threadCpuMs();
    m_longestBusyMs = std::max(m_longestBusyMs, cpu - m_lastCpuMs);
    m_lastCpuMs = cpu;
    ++m_ticks;
}

qint64 MainThreadStallProbe::longestGapMs() const
{
    return m_running ? std::max(m_longestGapMs, m_sinceTick.elapsed()) : m_longestGapMs;
}

std::chrono::milliseconds MainThreadStallProbe::longestStall() const
{
    // A longest gap of 12 ms gives 7, and one of 4 ms gives 0, not -1.
    return std::chrono::milliseconds(std::max<qint64>(0, longestGapMs() - kTick.count()));
}

double MainThreadStallProbe::longestBusyMs() const
{
    return m_running ? std::max(m_longestBusyMs, threadCpuMs() - m_lastCpuMs) : m_longestBusyMs;
}

double MainThreadStallProbe::threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}
