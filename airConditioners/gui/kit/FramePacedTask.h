#pragma once

#include <chrono>
#include <functional>
#include <memory>

// A main-thread task asked for from any thread, as often as news comes, that runs at most once
// per frame: asks that come while a run is pending join it, and a run follows the one before
// by a frame at least. The task reads the newest state when it runs, so whatever came in
// between is shown at once and nothing piles up behind the screen, however fast news comes.
// Make and destroy it on the main thread; asks after its destruction are dropped.
class FramePacedTask {
public:
    static constexpr std::chrono::milliseconds kFrame{16};

    explicit FramePacedTask(std::function<void()> task);
    ~FramePacedTask();
    FramePacedTask(const FramePacedTask&) = delete;
    FramePacedTask& operator=(const FramePacedTask&) = delete;

    // Any thread; never waits.
    void request();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
