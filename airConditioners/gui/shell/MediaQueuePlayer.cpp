#include "MediaQueuePlayer.h"

#include "VideoFrameView.h"

#include <QMediaPlayer>
#include <QUrl>

MediaQueuePlayer::MediaQueuePlayer(QObject* parent) : QObject(parent), m_player(new QMediaPlayer(this))
{
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia && m_loaded != 0)
            itemDidPlayToEnd(m_loaded);
    });
}

MediaQueuePlayer::~MediaQueuePlayer()
{
    m_player->stop();
    delete m_video;
}

QWidget* MediaQueuePlayer::videoView()
{
    if (!m_video) {
        m_video = new VideoFrameView();
        m_player->setVideoSink(m_video->videoSink());
        // Its frames stop when the view goes before the player.
        connect(m_video, &QObject::destroyed, m_player, [player = m_player] { player->setVideoSink(nullptr); });
    }
    return m_video;
}

void MediaQueuePlayer::play()
{
    m_playing = true;
    loadFront();
    if (m_loaded != 0)
        m_player->play();
}

void MediaQueuePlayer::pause()
{
    m_playing = false;
    m_player->pause();
}

QueuePlayer::ItemId MediaQueuePlayer::addItem(const QString& path)
{
    const ItemId id = m_nextId++;
    m_queue.push_back({id, path});
    if (m_queue.size() == 1)
        loadFront();
    return id;
}

void MediaQueuePlayer::removeItem(ItemId item)
{
    std::erase_if(m_queue, [item](const Item& queued) { return queued.id == item; });
    loadFront();
}

void MediaQueuePlayer::removeAllItems()
{
    m_queue.clear();
    m_loaded = 0;
    m_player->stop();
    m_player->setSource(QUrl());
}

std::vector<QString> MediaQueuePlayer::queuedPaths() const
{
    std::vector<QString> paths;
    for (const Item& item : m_queue)
        paths.push_back(item.path);
    return paths;
}

void MediaQueuePlayer::loadFront()
{
    if (m_queue.empty()) {
        m_loaded = 0;
        return;
    }
    if (m_queue.front().id == m_loaded)
        return;
    m_loaded = m_queue.front().id;
    m_player->setSource(QUrl::fromLocalFile(m_queue.front().path));
    if (m_playing)
        m_player->play();
}
