/*
 * Holds one process-wide object whose two optional texts are copied in and out under a mutex,
 * while its numbers, flags and pointer are separate atomics.
 */
#include "AppState.h"

#include "Log.h"

AppState& AppState::shared()
{
    static AppState state;
    return state;
}

std::optional<std::string> AppState::BusinessHost() const
{
    std::lock_guard lock(m_mutex);
    return m_businessHost;
}

void AppState::setBusinessHost(const std::optional<std::string>& host)
{
    std::lock_guard lock(m_mutex);
    m_businessHost = host;
}

std::optional<std::string> AppState::devToken() const
{
    std::lock_guard lock(m_mutex);
    return m_devToken;
}

void AppState::setDevToken(const std::optional<std::string>& token)
{
    // Registered with the log before the token is stored, so no other thread can read a new token
    // that the log does not know yet.
    if (token && !token->empty())
        Log::addSecret(*token);
    std::lock_guard lock(m_mutex);
    m_devToken = token;
}

void AppState::reset()
{
    {
        std::lock_guard lock(m_mutex);
        m_businessHost.reset();
        m_devToken.reset();
    }
    m_airconMng.store(nullptr);
    m_businessPort.store(0);
    m_runState.store(Idle);
    m_wifiConnected.store(false);
    m_cloudReachable.store(false);
    m_virtualAiron.store(false);
}
