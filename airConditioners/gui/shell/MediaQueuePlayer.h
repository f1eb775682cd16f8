#pragma once

#include "QueuePlayer.h"

#include <QObject>

#include <deque>

class QMediaPlayer;
class QVideoWidget;

// The queue player on Qt Multimedia: one media player that loads the front clip of the
// queue into a video widget and starts the next clip as soon as the front one is removed.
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
    QVideoWidget* m_video = nullptr;
    std::deque<Item> m_queue;
    ItemId m_nextId = 1;
    ItemId m_loaded = 0;
    bool m_playing = false;
};
