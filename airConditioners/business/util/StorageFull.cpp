/*
 * Turns refusals for lack of space into a single log line and notification, using one flag shared
 * by the whole process.
 */
#include "StorageFull.h"

#include "Log.h"
#include "NotificationCenter.h"

#include <atomic>
#include <cerrno>

namespace {
std::atomic<bool> g_noticed{false};
}  // namespace

void StorageFull::noticeWriteError(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        noticeFull();
}

void StorageFull::noticeFull()
{
    // exchange sets and reads in one step, so one of several racing threads continues.
    if (g_noticed.exchange(true))
        return;
    Log::error("the data folder is full: writes are refused");
    NotificationCenter::defaultCenter().post(kNotificationName);
}

bool StorageFull::wasNoticed()
{
    return g_noticed.load();
}

void StorageFull::resetForTests()
{
    g_noticed.store(false);
}
