#include "FreedMemory.h"

#include "util/GlobalQueue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
std::atomic_int g_releases = 0;
// Armed once by releaseOnceStartHasSettled, gone once it fired.
QPointer<QTimer> g_afterStart;
bool g_afterStartAsked = false;

void release()
{
#if defined(__GLIBC__)
    // Returns the free pages of every thread's arena, not only the top of the main heap.
    malloc_trim(0);
#endif
    ++g_releases;
}
}  // namespace

void FreedMemory::limitArenas()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, kArenas);
#endif
}

void FreedMemory::releaseWhenAtRest()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    static QTimer* quiet = nullptr;
    if (!quiet) {
        quiet = new QTimer(app);
        quiet->setSingleShot(true);
        QObject::connect(quiet, &QTimer::timeout, [] { GlobalQueue::async(release); });
    }
    quiet->start(kRestDelay);
}

void FreedMemory::releaseOnceStartHasSettled()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || g_afterStartAsked)
        return;
    g_afterStartAsked = true;
    // A single shot, not a check that comes round: nothing of this wakes the app at rest.
    g_afterStart = new QTimer(app);
    g_afterStart->setSingleShot(true);
    QObject::connect(g_afterStart, &QTimer::timeout, [] {
        g_afterStart->deleteLater();
        g_afterStart.clear();
        releaseWhenAtRest();
    });
    g_afterStart->start(kStartSettleDelay);
}

bool FreedMemory::startReleasePending()
{
    return !g_afterStart.isNull();
}

int FreedMemory::releasesDone()
{
    return g_releases;
}
