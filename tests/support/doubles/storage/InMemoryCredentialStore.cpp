/*
 * Keeps secrets in a mutex-guarded map keyed by account. Saving, loading and removing first check
 * an atomic availability flag without the lock, so while unavailable they leave the map untouched;
 * stored secrets reappear once it is switched back.
 */
#include "InMemoryCredentialStore.h"

CredentialStore::Status InMemoryCredentialStore::save(const std::string& account, const std::string& secret)
{
    if (!m_available)
        return Status::Unavailable;
    std::lock_guard lock(m_mutex);
    // Saving to an existing account replaces its secret.
    m_secrets[account] = secret;
    return Status::Ok;
}

CredentialStore::Lookup InMemoryCredentialStore::load(const std::string& account)
{
    if (!m_available)
        return {Status::Unavailable, {}};
    std::lock_guard lock(m_mutex);
    const auto found = m_secrets.find(account);
    if (found == m_secrets.end())
        return {Status::NotFound, {}};
    return {Status::Ok, found->second};
}

CredentialStore::Status InMemoryCredentialStore::remove(const std::string& account)
{
    if (!m_available)
        return Status::Unavailable;
    std::lock_guard lock(m_mutex);
    return m_secrets.erase(account) ? Status::Ok : Status::NotFound;
}

size_t InMemoryCredentialStore::size() const
{
    // Counts entries even while the store is unavailable.
    std::lock_guard lock(m_mutex);
    return m_secrets.size();
}
