#pragma once

#include "util/MainQueue.h"

// The main queue on the Qt event loop: tasks run on the QApplication's thread in posting
// order. Make it on the main thread after the QApplication, install it with
// MainQueue::install, and keep it alive while the event loop runs.
class QtMainQueue final : public MainQueueBackend {
public:
    QtMainQueue();
    ~QtMainQueue() override;
    QtMainQueue(const QtMainQueue&) = delete;
    QtMainQueue& operator=(const QtMainQueue&) = delete;

    void post(std::function<void()> task) override;
    void postAfter(std::chrono::milliseconds delay, std::function<void()> task) override;
    bool isMainThread() const override;

private:
    class Receiver;
    Receiver* m_receiver;
};
