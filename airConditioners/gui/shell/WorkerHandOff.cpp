/*
 * Chains two queues: the global queue runs the work and then posts the answer to the main queue,
 * where the owner's guard is tested.
 */
#include "WorkerHandOff.h"

#include "util/GlobalQueue.h"
#include "util/MainQueue.h"

#include <QObject>
#include <QPointer>

void WorkerHandOff::run(QObject* owner, std::function<void()> work, std::function<void()> done)
{
    QPointer<QObject> guard(owner);
    GlobalQueue::async([guard, work = std::move(work), done = std::move(done)] {
        if (work)
            work();
        MainQueue::async([guard, done] {
            if (guard && done)
                done();
        });
    });
}
