#pragma once

#include <functional>

// The global concurrent queue: a fixed pool of worker threads for background work.
class GlobalQueue {
public:
    static void async(std::function<void()> task);
    // Waits for queued tasks to finish and joins the workers; later async() calls start a new pool.
    static void shutdown();
};
