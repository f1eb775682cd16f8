/*
 * Keeps a queue player supplied with clips: setResourcePrefix() fills the queue, and each clip
 * that ends is taken out and replaced by the next one. m_counter holds the number of the last loop
 * clip queued, and m_observed decides which end-of-clip calls still count. Playback is left paused
 * after a prefix change.
 */
#include "XAVPlayerController.h"

#include "MediaPlayerModule.h"

#include "kit/ImageLoader.h"
#include "kit/View.h"

namespace {
constexpr const char* kVideosFolder = "videos";
}

XAVPlayerController::XAVPlayerController(const QRectF& frame, std::unique_ptr<QueuePlayer> player, ClipLocator locator,
                                         QObject* parent)
    : QObject(parent), m_player(std::move(player)), m_locator(std::move(locator))
{
    if (!m_player)
        m_player = MediaPlayerModule::makePlayer();
    if (!m_locator)
        m_locator = [](const QString& name, const QString& type) {
            return ImageLoader::pathForResource(kVideosFolder, name + "." + type);
        };
    m_player->setItemDidPlayToEnd([this](QueuePlayer::ItemId item) { onPlayerItemDidPlayToEndTime(item); });
    m_layer = m_player->videoView();
    if (m_layer) {
        m_layer->setObjectName("modeVideoLayer");
        View::setFrameOf(m_layer, frame);
    }
}

XAVPlayerController::~XAVPlayerController()
{
    // The callback captures this, so it is taken off before the members go.
    m_player->setItemDidPlayToEnd(nullptr);
    m_observed.clear();
}

QWidget* XAVPlayerController::layer() const
{
    return m_layer;
}

void XAVPlayerController::setResourcePrefix(const QString& prefix)
{
    m_player->pause();
    m_player->removeAllItems();
    m_observed.clear();
    m_resourceName = prefix;
    m_counter = 0;
    if (prefix.isNull())
        return;
    const QString opening = playerItemForResource(prefix, kClipType);
    if (opening.isEmpty())
        return;
    addItem(opening);
    addItem(playerItemNextForResource(prefix, kClipType));
    addItem(playerItemNextForResource(prefix, kClipType));
}

QString XAVPlayerController::playerItemForResource(const QString& name, const QString& type) const
{
    return m_locator(name, type);
}

// With files cool, cool_1 and cool_2, the first fill leaves the counter at 2; the next call tries
// cool_3, finds none and returns cool_1 with the counter at 1. With no numbered clips at all, the
// opening clip itself repeats.
QString XAVPlayerController::playerItemNextForResource(const QString& prefix, const QString& type)
{
    m_counter += 1;
    QString clip = playerItemForResource(QString("%1_%2").arg(prefix).arg(m_counter), type);
    if (!clip.isEmpty())
        return clip;
    m_counter = 1;
    clip = playerItemForResource(QString("%1_1").arg(prefix), type);
    if (!clip.isEmpty())
        return clip;
    return playerItemForResource(prefix, type);
}

void XAVPlayerController::addItem(const QString& path)
{
    if (path.isEmpty())
        return;
    const QueuePlayer::ItemId id = m_player->addItem(path);
    m_observed[id] = path;
}

void XAVPlayerController::removeItem(QueuePlayer::ItemId item)
{
    m_observed.erase(item);
    m_player->removeItem(item);
}

void XAVPlayerController::onPlayerItemDidPlayToEndTime(QueuePlayer::ItemId item)
{
    // An end reported for an item queued under an earlier prefix must not add a clip to the new
    // queue.
    if (!m_observed.count(item))
        return;  // not one of ours any more
    removeItem(item);
    addItem(playerItemNextForResource(m_resourceName, kClipType));
}
