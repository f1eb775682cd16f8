#include "QtMainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

// Lives on the main thread; queued calls to it run there in posting order.
class QtMainQueue::Receiver : public QObject {};

QtMainQueue::QtMainQueue() : m_receiver(new Receiver)
{
    m_receiver->moveToThread(QCoreApplication::instance()->thread());
}

QtMainQueue::~QtMainQueue()
{
    delete m_receiver;
}

void QtMainQueue::post(std::function<void()> task)
{
    QMetaObject::invokeMethod(m_receiver, std::move(task), Qt::QueuedConnection);
}

void QtMainQueue::postAfter(std::chrono::milliseconds delay, std::function<void()> task)
{
    Receiver* receiver = m_receiver;
    // The timer must start on the main thread, whichever thread asks. Precise: from two
    // seconds up Qt's one-shot timers are coarse, and may end up to 5 % before the delay.
    QMetaObject::invokeMethod(
        receiver,
        [receiver, delay, task = std::move(task)] { QTimer::singleShot(delay, Qt::PreciseTimer, receiver, task); },
        Qt::QueuedConnection);
}

bool QtMainQueue::isMainThread() const
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}
