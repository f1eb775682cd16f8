#pragma once

#include "TaskCompletion.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

// Runs every task at once on a thread that runs no other task, as a new thread per task
// would, but hands it a thread that has finished its last task when there is one: a new
// thread waits for a processor behind everything else on a busy machine, while an idle one
// is woken at once. A thread left idle for the idle lifetime ends, so a pool at rest holds
// no thread.
class ElasticThreadPool {
public:
    explicit ElasticThreadPool(std::chrono::milliseconds idleLifetime);
    // Waits for every task handed over so far, then ends the threads.
    ~ElasticThreadPool();
    ElasticThreadPool(const ElasticThreadPool&) = delete;
    ElasticThreadPool& operator=(const ElasticThreadPool&) = delete;

    // The task's completion; one that is not joinable when the task could not be run: no
    // thread was idle and the process could make no new one (the task is dropped unrun).
    TaskCompletion run(std::function<void()> task);

    // Threads alive, busy or idle; and those of them waiting for a task.
    std::size_t threadCount() const;
    std::size_t idleThreadCount() const;

private:
    class Workers;
    std::unique_ptr<Workers> m_workers;
};
