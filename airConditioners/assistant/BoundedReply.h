#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <chrono>

class QNetworkReply;
class QTimer;

// Holds a speech service's reply to its bounds: the whole exchange ends within the time bound,
// however slowly the service trickles bytes, and a reply over the size cap is aborted as soon
// as it passes it (also when its header announces more), so no more than the cap is ever held.
// The reply's bytes are taken as they arrive. Lives on the reply's thread, as the reply's child.
class BoundedReply : public QObject {
    Q_OBJECT
public:
    // Caps of the speech services' replies: texts (keyword lists, recognition results) and one
    // spoken answer as an MP3 file.
    static constexpr qint64 kTextReplyCap = 256 * 1024;
    static constexpr qint64 kSpeechFileCap = 8 * 1024 * 1024;

    enum class Outcome { Pending, Ok, Failed, TooLarge, TimedOut };

    // Watches the reply from now on.
    BoundedReply(QNetworkReply* reply, qint64 maxBytes, std::chrono::milliseconds bound);

    Outcome outcome() const { return m_outcome; }
    bool ok() const { return m_outcome == Outcome::Ok; }
    // What arrived; complete once the reply finished with Ok.
    const QByteArray& body() const { return m_body; }
    QByteArray takeBody() { return std::move(m_body); }
    // For the log.
    QString describe() const;

private:
    void take();
    void giveUp(Outcome outcome);
    void finished();

    QPointer<QNetworkReply> m_reply;
    qint64 m_maxBytes;
    QTimer* m_bound;
    QByteArray m_body;
    Outcome m_outcome = Outcome::Pending;
    QString m_error;
};
