#include "MediaPlayerModule.h"

#include "QueuePlayer.h"

#include "kit/FreedMemory.h"
#include "kit/MediaLibrary.h"

#include "util/GlobalQueue.h"
#include "util/MainQueue.h"

#include <QCoreApplication>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

using Factory = QueuePlayer* (*)();
using WarmUpFunction = void (*)();

// Keeps the queue and plays nothing.
class SilentQueuePlayer : public QueuePlayer {
public:
    void play() override { m_playing = true; }
    void pause() override { m_playing = false; }
    bool isPlaying() const override { return m_playing; }
    ItemId addItem(const QString& path) override
    {
        m_queue.push_back({m_nextId, path});
        return m_nextId++;
    }
    void removeItem(ItemId item) override { std::erase_if(m_queue, [item](const auto& queued) { return queued.first == item; }); }
    void removeAllItems() override { m_queue.clear(); }
    std::vector<QString> queuedPaths() const override
    {
        std::vector<QString> paths;
        for (const auto& queued : m_queue)
            paths.push_back(queued.second);
        return paths;
    }
    QWidget* videoView() override { return nullptr; }

private:
    std::deque<std::pair<ItemId, QString>> m_queue;
    ItemId m_nextId = 1;
    bool m_playing = false;
};

// The warm-up on its worker against the process's end: the media framework's exit handlers
// destroy the locks its warm-up may be holding, so the application's end waits for a warm-up at
// work, and one not begun yet never begins.
struct WarmUp {
    enum class State { None, Queued, Running, Ended, Cancelled };
    std::mutex mutex;
    std::condition_variable ended;
    State state = State::None;
};

WarmUp& warmUp()
{
    static auto* state = new WarmUp;  // read until the process's very end
    return *state;
}

void endWarmUpBeforeExit()
{
    WarmUp& state = warmUp();
    std::unique_lock lock(state.mutex);
    if (state.state == WarmUp::State::Queued)
        state.state = WarmUp::State::Cancelled;
    state.ended.wait(lock, [&] { return state.state != WarmUp::State::Running; });
}

}  // namespace

std::unique_ptr<QueuePlayer> MediaPlayerModule::makePlayer()
{
    if (const auto factory = reinterpret_cast<Factory>(MediaLibrary::resolve(kFactorySymbol)))
        return std::unique_ptr<QueuePlayer>(factory());
    return std::make_unique<SilentQueuePlayer>();
}

void MediaPlayerModule::warmUpInBackground()
{
    {
        std::lock_guard lock(warmUp().mutex);
        if (warmUp().state != WarmUp::State::None)
            return;
        warmUp().state = WarmUp::State::Queued;
    }
    // Called as the application object goes, before the process's exit handlers.
    qAddPostRoutine(endWarmUpBeforeExit);
    GlobalQueue::async([] {
        {
            std::lock_guard lock(warmUp().mutex);
            if (warmUp().state != WarmUp::State::Queued)
                return;
            warmUp().state = WarmUp::State::Running;
        }
        if (const auto start = reinterpret_cast<WarmUpFunction>(MediaLibrary::resolve(kWarmUpSymbol)))
            start();
        {
            std::lock_guard lock(warmUp().mutex);
            warmUp().state = WarmUp::State::Ended;
        }
        warmUp().ended.notify_all();
        // Reading the media framework's plugin registry frees much of what it took.
        MainQueue::async([] { FreedMemory::releaseWhenAtRest(); });
    });
}
