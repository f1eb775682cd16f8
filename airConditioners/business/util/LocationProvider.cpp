/*
 * Keeps the process-wide location provider behind a mutex and creates the default on demand. A
 * replaced provider lives on while callers still hold it.
 */
#include "LocationProvider.h"

#include "FixedLocationProvider.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::shared_ptr<LocationProvider> g_provider;
}  // namespace

std::shared_ptr<LocationProvider> LocationProvider::shared()
{
    std::lock_guard lock(g_mutex);
    if (!g_provider)
        g_provider = std::make_shared<FixedLocationProvider>();
    return g_provider;
}

void LocationProvider::install(std::shared_ptr<LocationProvider> provider)
{
    std::lock_guard lock(g_mutex);
    g_provider = std::move(provider);
}
