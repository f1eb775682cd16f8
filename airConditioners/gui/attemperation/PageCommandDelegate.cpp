/*
 * Passes the command runner's callbacks to a page's handlers and keeps the weather record for it.
 * One mutex guards handlers and weather, and it stays locked while a handler runs: detach()
 * therefore waits for a running handler, and a handler must not call back into this object on the
 * same thread.
 */
#include "PageCommandDelegate.h"

#include "util/MainQueue.h"

#include <QObject>
#include <QPointer>

std::function<void()> PageCommandDelegate::onMainThread(QObject* owner, std::function<void()> work)
{
    return [owner = QPointer<QObject>(owner), work = std::move(work)] {
        // The owner is tested inside the queued block, on the main thread, because it may be freed
        // between queuing and running.
        MainQueue::async([owner, work] {
            if (owner)
                work();
        });
    };
}

std::function<void(int failed)> PageCommandDelegate::onFailure(QObject* owner, std::function<void()> work)
{
    return [run = onMainThread(owner, std::move(work))](int failed) {
        if (failed == 1)
            run();
    };
}

void PageCommandDelegate::AirconCMDDelegateMessage(int failed, const void*)
{
    std::lock_guard lock(m_mutex);
    if (m_handlers.message)
        m_handlers.message(failed);
}

void PageCommandDelegate::discardAudioCommand()
{
    std::lock_guard lock(m_mutex);
    if (m_handlers.discardAudioCommand)
        m_handlers.discardAudioCommand();
}

void PageCommandDelegate::setCloudRunModeAlert(const std::optional<Weather>& weather)
{
    std::lock_guard lock(m_mutex);
    m_weather = weather;
}

std::optional<Weather> PageCommandDelegate::weatherForCloud() const
{
    std::lock_guard lock(m_mutex);
    return m_weather;
}

void PageCommandDelegate::setWeatherForCloud(const std::optional<Weather>& weather)
{
    std::lock_guard lock(m_mutex);
    m_weather = weather;
}

void PageCommandDelegate::detach()
{
    std::lock_guard lock(m_mutex);
    m_handlers = {};
}
