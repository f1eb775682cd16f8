#pragma once

#include "QueuePlayer.h"

#include <QObject>

#include <QPointer>

#include <deque>
#include <memory>
#include <vector>

class QMediaPlayer;
class QVideoFrame;
class VideoFrameView;

// The queue player on Qt Multimedia. Each clip file in the queue gets a media player of its own,
// made on the event loop's next turn after the clip first comes to the front to be played, and kept
// while the file stays queued: a loop of clips that come round again rewinds their players instead
// of building a decoding pipeline per turn. Frames are painted into a plain widget
// (VideoFrameView), never into a native video surface: the clip lies under the screen's own
// controls, which must keep getting the window system's clicks. Nobody sees a clip whose view is
// hidden or whose window is hidden or minimised, so it is paused then and goes on when it can be
// seen again.
class MediaQueuePlayer : public QObject, public QueuePlayer {
    Q_OBJECT
public:
    explicit MediaQueuePlayer(QObject* parent = nullptr);
    ~MediaQueuePlayer() override;

    void play() override;
    void pause() override;
    bool isPlaying() const override { return m_playing; }
    ItemId addItem(const QString& path) override;
    void removeItem(ItemId item) override;
    void removeAllItems() override;
    std::vector<QString> queuedPaths() const override;
    QWidget* videoView() override;
    // The player of the clip at the front; nullptr when none is loaded.
    QMediaPlayer* mediaPlayer() const;
    // Whether the front clip's frames are running now (playing and seen).
    bool isRunning() const;
    // Media players made so far, over the player's life.
    int playersMade() const { return m_playersMade; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        ItemId id;
        QString path;
    };
    struct Clip {
        QString path;
        QMediaPlayer* player;
    };
    void loadFront();
    // Makes the front clip the current one, with its player.
    void loadClip();
    Clip& clipFor(const QString& path);
    void dropClipsNotQueued();
    void frameArrived(const QMediaPlayer* from, const QVideoFrame& frame);
    bool isSeen() const;
    void watchWindow();
    // Plays or pauses the front clip's player as the queue's state and the view's sight ask.
    void applyRunning();

    // The view goes with the screen it is shown on, which may be freed before the player.
    QPointer<VideoFrameView> m_video;
    QPointer<QWidget> m_watchedWindow;
    std::vector<Clip> m_clips;
    QMediaPlayer* m_current = nullptr;
    std::deque<Item> m_queue;
    ItemId m_nextId = 1;
    ItemId m_loaded = 0;
    // The clip whose player is to be made on a later turn; 0 for none.
    ItemId m_playerAwaited = 0;
    bool m_playing = false;
    bool m_pruneQueued = false;
    int m_playersMade = 0;
};
