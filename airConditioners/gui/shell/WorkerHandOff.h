#pragma once

#include <functional>

class QObject;

// The one way a screen runs blocking work (a web call, a wait for the unit manager): the work
// on a worker thread of the global queue, then the answer on the main thread, which is
// dropped when the owner (the screen) is gone by then. The screen keeps its own wait view
// over itself meanwhile, so the user cannot act twice.
class WorkerHandOff {
public:
    WorkerHandOff() = delete;

    static void run(QObject* owner, std::function<void()> work, std::function<void()> done);
};
