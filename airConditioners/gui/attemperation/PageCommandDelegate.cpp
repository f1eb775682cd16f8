#include "PageCommandDelegate.h"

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
