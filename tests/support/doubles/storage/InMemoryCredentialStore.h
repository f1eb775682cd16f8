#pragma once

#include "storage/CredentialStore.h"

#include <atomic>
#include <map>
#include <mutex>

// A credential store held in memory, for tests and for runs without a Secret Service
// that must not keep passwords at all beyond the process.
class InMemoryCredentialStore : public CredentialStore {
public:
    Status save(const std::string& account, const std::string& secret) override;
    Lookup load(const std::string& account) override;
    Status remove(const std::string& account) override;

    // While unavailable every call answers Status::Unavailable, as a session without a
    // Secret Service does.
    void setAvailable(bool available) { m_available = available; }
    size_t size() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_secrets;
    std::atomic<bool> m_available{true};
};
