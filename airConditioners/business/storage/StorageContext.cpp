/*
 * Holds three replaceable callbacks in file-level globals behind one mutex. Setters swap a
 * callback in under the lock; getters copy it under the lock, release the lock, then call the
 * copy. With no callback set, a getter answers with an empty value.
 */
#include "StorageContext.h"

#include <mutex>

namespace {
std::mutex g_mutex;
StorageContext::AccountProvider g_account;
StorageContext::RelayAddressProvider g_relay;
StorageContext::UnitMacsProvider g_unitMacs;

template <typename T>
T copyUnderLock(const T& value)
{
    std::lock_guard lock(g_mutex);
    return value;
}
}  // namespace

void StorageContext::setAccountProvider(AccountProvider provider)
{
    std::lock_guard lock(g_mutex);
    g_account = std::move(provider);
}

void StorageContext::setRelayAddressProvider(RelayAddressProvider provider)
{
    std::lock_guard lock(g_mutex);
    g_relay = std::move(provider);
}

void StorageContext::setUnitMacsProvider(UnitMacsProvider provider)
{
    std::lock_guard lock(g_mutex);
    g_unitMacs = std::move(provider);
}

void StorageContext::reset()
{
    std::lock_guard lock(g_mutex);
    g_account = nullptr;
    g_relay = nullptr;
    g_unitMacs = nullptr;
}

// Providers are called outside the lock: they take locks of their own.
std::optional<StorageContext::Account> StorageContext::loginAccount()
{
    // The copy keeps the callable alive if reset or a setter runs meanwhile, so a provider may
    // still be running after reset returns.
    const auto provider = copyUnderLock(g_account);
    return provider ? provider() : std::nullopt;
}

StorageContext::RelayAddress StorageContext::relayAddress()
{
    const auto provider = copyUnderLock(g_relay);
    return provider ? provider() : RelayAddress{};
}

std::vector<std::string> StorageContext::unitMacs()
{
    const auto provider = copyUnderLock(g_unitMacs);
    return provider ? provider() : std::vector<std::string>{};
}
