#pragma once

#include <chrono>
#include <functional>

// What the main thread offers to business code. The app installs a Qt-backed
// backend; tests install a PumpedMainQueue and pump it themselves.
class MainQueueBackend {
public:
    virtual ~MainQueueBackend() = default;
    // Runs the task on the main thread, later, in posting order.
    virtual void post(std::function<void()> task) = 0;
    // Runs the task on the main thread once the delay has passed.
    virtual void postAfter(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    virtual bool isMainThread() const = 0;
};

// The main queue as business code sees it (dispatch_get_main_queue).
class MainQueue {
public:
    // The backend is owned by the caller and must outlive every use; nullptr uninstalls.
    static void install(MainQueueBackend* backend);
    static MainQueueBackend* backend();

    // Without an installed backend, async() and after() drop the task with a warning.
    static void async(std::function<void()> task);
    // Runs the task on the main thread and returns when it has run: directly when
    // already there (or when no backend is installed), otherwise by posting and waiting.
    // An exception of the task reaches the caller; a task the backend drops unrun ends the wait.
    static void sync(const std::function<void()>& task);
    static void after(std::chrono::milliseconds delay, std::function<void()> task);
    static bool isMainThread();
};
