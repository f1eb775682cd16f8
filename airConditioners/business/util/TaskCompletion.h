#pragma once

#include <memory>

// The end of one task run on a pool's thread, waited for as one joins a thread. Copies share
// the one end; joining a copy leaves the others joinable.
class TaskCompletion {
public:
    TaskCompletion() = default;

    // A completion for a task about to be handed to a pool.
    static TaskCompletion forNewTask();

    // True until joined; false for a default-made completion.
    bool joinable() const { return m_state != nullptr; }
    // Waits for the task to end and lets go of it. On the task's own thread it does not wait,
    // as a thread cannot wait for itself.
    void join();

    // Called by the pool on the task's thread: before the task, and when it has ended.
    void began() const;
    void ended() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
