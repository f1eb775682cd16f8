#include "Timer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

Timer* Timer::scheduledTimer(std::chrono::milliseconds interval, bool repeats, QObject* context, Callback callback)
{
    auto* timer = new Timer(interval, repeats, context, std::move(callback));
    timer->m_timer->start();
    return timer;
}

Timer::Timer(std::chrono::milliseconds interval, bool repeats, QObject* context, Callback callback)
    : QObject(context ? context : QCoreApplication::instance()), m_timer(new QTimer(this)), m_interval(interval),
      m_repeats(repeats), m_callback(std::move(callback))
{
    m_timer->setInterval(interval);
    m_timer->setSingleShot(!repeats);
    connect(m_timer, &QTimer::timeout, this, &Timer::fire);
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
