#pragma once

#include "QueuePlayer.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <map>
#include <memory>

class QWidget;

// Plays a run mode's video without a gap: the mode's opening clip once, then its numbered
// loop clips one after another, starting again at 1 after the last. Clips are resource files
// "<prefix>.mp4" and "<prefix>_<n>.mp4"; the queue always holds the clip playing and the
// next two. The owner puts layer() into its view and starts and pauses player().
class XAVPlayerController : public QObject {
    Q_OBJECT
public:
    // The file of a clip (name without type, type), or an empty text when there is none.
    using ClipLocator = std::function<QString(const QString& name, const QString& type)>;
    static constexpr const char* kClipType = "mp4";

    // Without a player the Qt Multimedia one is made (its library is loaded then); without a
    // locator the app's videos folder is searched.
    explicit XAVPlayerController(const QRectF& frame, std::unique_ptr<QueuePlayer> player = nullptr,
                                 ClipLocator locator = {}, QObject* parent = nullptr);
    ~XAVPlayerController() override;

    QueuePlayer* player() const { return m_player.get(); }
    QWidget* layer() const;
    QString resourceName() const { return m_resourceName; }
    int counter() const { return m_counter; }

    void setResourcePrefix(const QString& prefix);
    // The file of a resource clip, or an empty text when it is missing.
    QString playerItemForResource(const QString& name, const QString& type) const;
    // The next loop clip of the prefix (see the class comment).
    QString playerItemNextForResource(const QString& prefix, const QString& type);
    void addItem(const QString& path);
    void removeItem(QueuePlayer::ItemId item);
    void onPlayerItemDidPlayToEndTime(QueuePlayer::ItemId item);

private:
    std::unique_ptr<QueuePlayer> m_player;
    ClipLocator m_locator;
    QPointer<QWidget> m_layer;
    QString m_resourceName;
    int m_counter = 0;
    std::map<QueuePlayer::ItemId, QString> m_observed;  // queued items this controller watches
};
