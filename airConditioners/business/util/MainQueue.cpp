#include "MainQueue.h"

#include "Log.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace {
std::atomic<MainQueueBackend*> g_backend{nullptr};

// Shared between a sync() caller and the task it posted. The guard marks the wait as
// over when the posted task is destroyed without running (a backend dropping its queue),
// so the caller cannot wait forever.
struct SyncState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool ran = false;
    std::exception_ptr failure;

    void finish(bool didRun, std::exception_ptr error)
    {
        std::lock_guard lock(mutex);
        if (finished)
            return;
        finished = true;
        ran = didRun;
        failure = std::move(error);
        done.notify_all();
    }
};

class AbandonGuard {
public:
    explicit AbandonGuard(std::shared_ptr<SyncState> state) : m_state(std::move(state)) {}
    ~AbandonGuard() { m_state->finish(false, nullptr); }
    AbandonGuard(const AbandonGuard&) = delete;
    AbandonGuard& operator=(const AbandonGuard&) = delete;

private:
    std::shared_ptr<SyncState> m_state;
};
}  // namespace

void MainQueue::install(MainQueueBackend* backend)
{
    g_backend.store(backend);
}

MainQueueBackend* MainQueue::backend()
{
    return g_backend.load();
}

void MainQueue::async(std::function<void()> task)
{
    if (MainQueueBackend* b = g_backend.load()) {
        b->post(std::move(task));
        return;
    }
    Log::warn("MainQueue: no main queue installed, task dropped");
}

void MainQueue::sync(const std::function<void()>& task)
{
    MainQueueBackend* b = g_backend.load();
    if (!b || b->isMainThread()) {
        // Without a main queue the caller is the only thread that can run it.
        task();
        return;
    }
    auto state = std::make_shared<SyncState>();
    auto guard = std::make_shared<AbandonGuard>(state);
    b->post([state, guard, &task]() {
        try {
            task();
            state->finish(true, nullptr);
        } catch (...) {
            state->finish(true, std::current_exception());
        }
    });
    guard.reset();
    std::unique_lock lock(state->mutex);
    state->done.wait(lock, [&] { return state->finished; });
    if (!state->ran)
        Log::warn("MainQueue: main queue went away before a sync task ran");
    if (state->failure)
        std::rethrow_exception(state->failure);
}

void MainQueue::after(std::chrono::milliseconds delay, std::function<void()> task)
{
    if (MainQueueBackend* b = g_backend.load()) {
        b->postAfter(delay, std::move(task));
        return;
    }
    Log::warn("MainQueue: no main queue installed, delayed task dropped");
}

bool MainQueue::isMainThread()
{
    MainQueueBackend* b = g_backend.load();
    return b && b->isMainThread();
}
