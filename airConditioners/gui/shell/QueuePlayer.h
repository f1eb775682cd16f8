#pragma once

#include <QString>

#include <functional>
#include <vector>

class QWidget;

// A player of queued clips, the mode videos' queue player. It plays the front item; when
// that item has played to its end it tells its observer and waits: only removing the item
// moves on to the next one. Tests put in a fake; the app uses MediaQueuePlayer.
class QueuePlayer {
public:
    using ItemId = int;

    virtual ~QueuePlayer() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    // Appends a clip file at the end of the queue.
    virtual ItemId addItem(const QString& path) = 0;
    virtual void removeItem(ItemId item) = 0;
    virtual void removeAllItems() = 0;
    // The queued items' files, front first.
    virtual std::vector<QString> queuedPaths() const = 0;
    // Where the picture shows (the player layer); may be nullptr for a player without picture.
    virtual QWidget* videoView() = 0;
    // Called with the item that played to its end.
    void setItemDidPlayToEnd(std::function<void(ItemId)> observer) { m_didPlayToEnd = std::move(observer); }

protected:
    void itemDidPlayToEnd(ItemId item)
    {
        if (m_didPlayToEnd)
            m_didPlayToEnd(item);
    }

private:
    std::function<void(ItemId)> m_didPlayToEnd;
};
