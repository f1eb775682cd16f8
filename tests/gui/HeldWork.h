#pragma once

#include "kit/WorkThreads.h"

#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

// Posts an event to the main thread and waits until it is handled (however long a held main
// thread keeps it waiting: longer than a work's gate holds it); true when the condition still
// held then, i.e. the screen answered while what the condition names was under way.
inline bool postedEventHandledWhile(std::function<bool()> during)
{
    struct Seen {
        bool handled = false;
        bool during = false;
    };
    auto seen = std::make_shared<Seen>();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [seen, during = std::move(during)] {
            seen->handled = true;
            seen->during = during();
        },
        Qt::QueuedConnection);
    const bool handled = QTest::qWaitFor([&] { return seen->handled; }, WorkThreads::kGateBoundSeconds * 1000 + 10000);
    return handled && seen->during;
}

// Holds a work that must never run on the main thread at its gate (kit/WorkThreads.h) while
// the test looks at the screen, and lets it go on at release() or when the holder goes. The
// screen answers while the work is under way when an event posted to the main thread is
// handled while a run of the work still waits at the gate: a run held on the main thread
// would keep the event waiting until the gate's own bound let it go.
class HeldWork {
public:
    explicit HeldWork(std::string work) : m_work(std::move(work)) { WorkThreads::closeGateForTests(m_work); }
    ~HeldWork() { release(); }
    HeldWork(const HeldWork&) = delete;
    HeldWork& operator=(const HeldWork&) = delete;

    // Waits until a run of the work waits at the gate.
    bool waitUntilHeld(int milliseconds = 15000) const
    {
        return QTest::qWaitFor([&] { return WorkThreads::held(m_work) > 0; }, milliseconds);
    }
    // Posts an event to the main thread and waits until it is handled; true when a run of the
    // work was still held when it was.
    bool screenAnswersWhileHeld() const
    {
        return postedEventHandledWhile([work = m_work] { return WorkThreads::held(work) > 0; });
    }
    void release() { WorkThreads::openGateForTests(m_work); }

private:
    std::string m_work;
};
