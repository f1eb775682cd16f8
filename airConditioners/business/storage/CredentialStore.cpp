/*
 * Keeps one process-wide credential store behind a mutex, created on first use; callers share
 * ownership, so a store replaced by install() lives until its last user lets go.
 */
#include "CredentialStore.h"

#include "SecretServiceCredentialStore.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::shared_ptr<CredentialStore> g_store;
}

std::shared_ptr<CredentialStore> CredentialStore::shared()
{
    std::lock_guard lock(g_mutex);
    if (!g_store)
        g_store = std::make_shared<SecretServiceCredentialStore>();
    return g_store;
}

void CredentialStore::install(std::shared_ptr<CredentialStore> store)
{
    std::lock_guard lock(g_mutex);
    g_store = std::move(store);
}
