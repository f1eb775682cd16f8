#pragma once

#include "QueuePlayer.h"

#include <QObject>

#include <QPointer>

#include <deque>

class QMediaPlayer;
class VideoFrameView;

// The queue player on Qt Multimedia: one media player that loads the front clip of the
// queue and starts the next clip as soon as the front one is removed. Its frames are painted
// into a plain widget (VideoFrameView), never into a native video surface: the clip lies under
// the screen's own controls, which must keep getting the window system's clicks.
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
    QMediaPlayer* mediaPlayer() const { return m_player; }

private:
    struct Item {
        ItemId id;
        QString path;
    };
    void loadFront();

    QMediaPlayer* m_player;
    // The view goes with the screen it is shown on, which may be freed before the player.
    QPointer<VideoFrameView> m_video;
    std::deque<Item> m_queue;
    ItemId m_nextId = 1;
    ItemId m_loaded = 0;
    bool m_playing = false;
};
