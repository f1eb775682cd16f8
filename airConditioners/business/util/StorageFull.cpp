#include "StorageFull.h"

#include "Log.h"
#include "NotificationCenter.h"

#include <atomic>
#include <cerrno>

namespace {
std::atomic<bool> g_told{false};
}  // namespace

void StorageFull::noticeWriteError(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        noticeFull();
}

void StorageFull::noticeFull()
{
    if (g_told.exchange(true))
        return;
    Log::error("the data folder is full: writes are refused");
    NotificationCenter::defaultCenter().post(kNotificationName);
}

void StorageFull::resetForTests()
{
    g_told.store(false);
}
