#include "MediaQueuePlayer.h"

#include "VideoFrameView.h"

#include <QEvent>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoSink>

#include <algorithm>

MediaQueuePlayer::MediaQueuePlayer(QObject* parent) : QObject(parent) {}

// The players go with their parent, unstopped (see dropClipsNotQueued).
MediaQueuePlayer::~MediaQueuePlayer()
{
    delete m_video;
}

QWidget* MediaQueuePlayer::videoView()
{
    if (!m_video) {
        m_video = new VideoFrameView();
        m_video->installEventFilter(this);
        watchWindow();
    }
    return m_video;
}

QMediaPlayer* MediaQueuePlayer::mediaPlayer() const
{
    return m_current;
}

bool MediaQueuePlayer::isRunning() const
{
    return m_current && m_current->playbackState() == QMediaPlayer::PlayingState;
}

void MediaQueuePlayer::play()
{
    m_playing = true;
    loadFront();
    applyRunning();
}

void MediaQueuePlayer::pause()
{
    m_playing = false;
    applyRunning();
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
    if (m_current)
        m_current->pause();
    m_current = nullptr;
    // A new queue usually follows at once, often of the same clips: their players are kept
    // until then, and those of clips no longer queued go afterwards.
    if (!m_pruneQueued) {
        m_pruneQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_pruneQueued = false;
            dropClipsNotQueued();
        }, Qt::QueuedConnection);
    }
}

std::vector<QString> MediaQueuePlayer::queuedPaths() const
{
    std::vector<QString> paths;
    for (const Item& item : m_queue)
        paths.push_back(item.path);
    return paths;
}

MediaQueuePlayer::Clip& MediaQueuePlayer::clipFor(const QString& path)
{
    for (Clip& clip : m_clips)
        if (clip.path == path)
            return clip;
    auto* player = new QMediaPlayer(this);
    ++m_playersMade;
    auto* sink = new QVideoSink(player);
    player->setVideoSink(sink);
    connect(sink, &QVideoSink::videoFrameChanged, this,
            [this, player](const QVideoFrame& frame) { frameArrived(player, frame); });
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this, player](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia && player == m_current && m_loaded != 0)
            itemDidPlayToEnd(m_loaded);
    });
    player->setSource(QUrl::fromLocalFile(path));
    m_clips.push_back({path, player});
    if (m_video)
        m_video->setProperty(VideoFrameView::kPlayersMadeProperty, m_playersMade);
    return m_clips.back();
}

void MediaQueuePlayer::dropClipsNotQueued()
{
    std::erase_if(m_clips, [this](const Clip& clip) {
        const bool queued = std::any_of(m_queue.begin(), m_queue.end(), [&](const Item& item) { return item.path == clip.path; });
        if (queued || clip.player == m_current)
            return false;
        // No stop first: a stop waits on this thread until the pipeline has paused, up to a
        // few hundred milliseconds for a clip that was playing or is still pausing. Deleting
        // the player takes its pipeline down without waiting for that.
        clip.player->deleteLater();
        return true;
    });
}

void MediaQueuePlayer::frameArrived(const QMediaPlayer* from, const QVideoFrame& frame)
{
    // A clip being rewound or left behind may still hand over a frame; only the front one shows.
    if (from == m_current && m_video)
        m_video->showFrame(frame);
}

void MediaQueuePlayer::loadFront()
{
    if (m_queue.empty()) {
        m_loaded = 0;
        return;
    }
    // A clip nobody plays yet gets no player: the media framework starts with the first play.
    if (m_queue.front().id == m_loaded || !m_playing)
        return;
    // Making a media player builds its decoding pipeline on this thread: a clip without one gets
    // it on a later turn of the event loop, not on the turn that asked to play (a screen being
    // built, its first refresh). By then the queue may have moved on or play stopped: the late
    // load is for this clip only, and is dropped otherwise.
    const ItemId front = m_queue.front().id;
    const QString& path = m_queue.front().path;
    if (std::none_of(m_clips.begin(), m_clips.end(), [&](const Clip& clip) { return clip.path == path; })) {
        if (m_playerAwaited == front)
            return;
        m_playerAwaited = front;
        // The clip before it has ended or was left: it stays still meanwhile.
        if (m_current)
            m_current->pause();
        m_current = nullptr;
        QMetaObject::invokeMethod(this, [this, front] {
            if (m_playerAwaited != front)
                return;
            m_playerAwaited = 0;
            if (!m_queue.empty() && m_queue.front().id == front && m_playing)
                loadClip();
        }, Qt::QueuedConnection);
        return;
    }
    loadClip();
}

void MediaQueuePlayer::loadClip()
{
    m_playerAwaited = 0;
    m_loaded = m_queue.front().id;
    QMediaPlayer* previous = m_current;
    m_current = clipFor(m_queue.front().path).player;
    if (previous && previous != m_current)
        previous->pause();
    // A clip that comes round again starts from its beginning on the pipeline it already has.
    if (m_current->position() != 0)
        m_current->setPosition(0);
    dropClipsNotQueued();
    applyRunning();
}

bool MediaQueuePlayer::isSeen() const
{
    // Without a view (a player nobody shows) there is nothing to judge by.
    if (!m_video)
        return true;
    if (!m_video->isVisible())
        return false;
    // A minimised window's widgets still count as visible.
    return !m_video->window()->isMinimized();
}

void MediaQueuePlayer::watchWindow()
{
    QWidget* window = m_video ? m_video->window() : nullptr;
    if (window == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = window != m_video ? window : nullptr;
    if (m_watchedWindow)
        m_watchedWindow->installEventFilter(this);
}

bool MediaQueuePlayer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        if (watched == m_video)
            watchWindow();
        applyRunning();
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        applyRunning();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void MediaQueuePlayer::applyRunning()
{
    if (!m_current)
        return;
    const bool run = m_playing && isSeen();
    if (m_video)
        m_video->setProperty(VideoFrameView::kRunningProperty, run);
    if (run && m_current->playbackState() != QMediaPlayer::PlayingState)
        m_current->play();
    else if (!run && m_current->playbackState() == QMediaPlayer::PlayingState)
        m_current->pause();
}
