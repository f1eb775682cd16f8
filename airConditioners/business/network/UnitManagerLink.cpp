/*
 * Keeps the installed link in one atomic pointer that threads may exchange without locking.
 */
#include "UnitManagerLink.h"

#include <atomic>

namespace {

std::atomic<UnitManagerLink*> g_link{nullptr};

}  // namespace

void UnitManagerLink::install(UnitManagerLink* link)
{
    g_link.store(link);
}

UnitManagerLink* UnitManagerLink::installed()
{
    return g_link.load();
}
