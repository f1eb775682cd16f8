#include "FreedMemory.h"

#include "util/GlobalQueue.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
std::atomic_int g_releases = 0;

void release()
{
#if defined(__GLIBC__)
    // Returns the free pages of every thread's arena, not only the top of the main heap.
    malloc_trim(0);
#endif
    ++g_releases;
}
}  // namespace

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

int FreedMemory::releasesDone()
{
    return g_releases;
}
