#include "MediaPlayerModule.h"

#include "QueuePlayer.h"

#include "kit/FreedMemory.h"
#include "kit/MediaLibrary.h"

#include "util/GlobalQueue.h"
#include "util/MainQueue.h"

#include <atomic>
#include <deque>

namespace {

using Factory = QueuePlayer* (*)();
using WarmUp = void (*)();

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

}  // namespace

std::unique_ptr<QueuePlayer> MediaPlayerModule::makePlayer()
{
    if (const auto factory = reinterpret_cast<Factory>(MediaLibrary::resolve(kFactorySymbol)))
        return std::unique_ptr<QueuePlayer>(factory());
    return std::make_unique<SilentQueuePlayer>();
}

void MediaPlayerModule::warmUpInBackground()
{
    static std::atomic_bool started = false;
    if (started.exchange(true))
        return;
    GlobalQueue::async([] {
        if (const auto warmUp = reinterpret_cast<WarmUp>(MediaLibrary::resolve(kWarmUpSymbol)))
            warmUp();
        // Reading the media framework's plugin registry frees much of what it took.
        MainQueue::async([] { FreedMemory::releaseWhenAtRest(); });
    });
}
