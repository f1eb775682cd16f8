#include "Timer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

Timer* Timer::scheduledTimer(std::chrono::milliseconds interval, bool repeats, QObject* context, Callback callback)
{
    auto* timer = new Timer(interval, repeats, context, std::move(callback));
    timer->m_due = Clock::now() + interval;
    timer->armForTheRest();
    return timer;
}

Timer::Timer(std::chrono::milliseconds interval, bool repeats, QObject* context, Callback callback)
    : QObject(context ? context : QCoreApplication::instance()), m_timer(new QTimer(this)),
      m_interval(std::max(interval, std::chrono::milliseconds(0))), m_repeats(repeats), m_callback(std::move(callback))
{
    // Qt's default, coarse, timer moves its time to a nearby round one, up to 5 % early; a
    // precise one keeps to the millisecond, and the clock is read again when it comes (below).
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Timer::onQtTimeout);
}

void Timer::armForTheRest()
{
    // Rounded up: armed for less than what is left, the Qt timer would come back early.
    const auto rest = std::chrono::ceil<std::chrono::milliseconds>(m_due - Clock::now());
    m_timer->start(std::max(rest, std::chrono::milliseconds(0)));
}

void Timer::onQtTimeout()
{
    if (!m_valid)
        return;
    if (Clock::now() < m_due) {
        armForTheRest();
        return;
    }
    if (m_repeats) {
        // The next firing is due one interval after this one was, not after it ran; times the
        // loop was too busy to keep are skipped, not made up in a burst.
        const Clock::time_point now = Clock::now();
        m_due += m_interval;
        if (m_due <= now && m_interval.count() > 0)
            m_due += ((now - m_due) / m_interval + 1) * m_interval;
        armForTheRest();
    }
    fire();
}

void Timer::invalidate()
{
    if (!m_valid)
        return;
    m_valid = false;
    m_timer->stop();
    deleteLater();
}

void Timer::fire()
{
    if (!m_valid)
        return;
    QPointer<Timer> alive(this);
    if (m_callback)
        m_callback(this);
    if (alive && !m_repeats)
        invalidate();
}
