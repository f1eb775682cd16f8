#include "MediaPlayerModule.h"

#include "QueuePlayer.h"

#include "util/Log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <deque>
#include <mutex>

namespace {

using Factory = QueuePlayer* (*)();

// Where the library is looked for: the build tree's copy, beside the executable, and an
// installed copy under <prefix>/lib/norvo-air.
QStringList candidates()
{
    QStringList paths;
#ifdef AIR_MEDIA_MODULE
    paths << QStringLiteral(AIR_MEDIA_MODULE);
#endif
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (!exeDir.isEmpty())
        paths << exeDir + "/" + MediaPlayerModule::kLibraryName
              << exeDir + "/../lib/norvo-air/" + MediaPlayerModule::kLibraryName;
    return paths;
}

Factory loadFactory()
{
    for (const QString& path : candidates()) {
        if (!QFileInfo::exists(path))
            continue;
        // The library stays loaded when the QLibrary object goes: players made by it may live
        // until the end of the process.
        QLibrary library(path);
        if (auto factory = reinterpret_cast<Factory>(library.resolve(MediaPlayerModule::kFactorySymbol)))
            return factory;
        Log::warn("MediaPlayerModule: %s: %s", path.toUtf8().constData(), library.errorString().toUtf8().constData());
    }
    return nullptr;
}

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
    static std::once_flag once;
    static Factory factory = nullptr;
    std::call_once(once, [] {
        factory = loadFactory();
        if (!factory)
            Log::warn("MediaPlayerModule: %s not found; mode videos are not shown", kLibraryName);
    });
    if (factory)
        return std::unique_ptr<QueuePlayer>(factory());
    return std::make_unique<SilentQueuePlayer>();
}
