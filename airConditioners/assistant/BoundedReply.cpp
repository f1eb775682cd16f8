/*
 * Bytes are moved from the reply into m_body as they arrive, while a timer and the size cap can
 * each end the exchange. The outcome leaves Pending once and then stays; every handler checks it
 * first, so whichever end comes first wins.
 */
#include "BoundedReply.h"

#include <QNetworkReply>
#include <QTimer>

namespace {
// What Qt may buffer of a reply before it is taken.
constexpr qint64 kReadBufferBytes = 64 * 1024;
}  // namespace

BoundedReply::BoundedReply(QNetworkReply* reply, qint64 maxBytes, std::chrono::milliseconds bound)
    : QObject(reply), m_reply(reply), m_maxBytes(maxBytes), m_bound(new QTimer(this))
{
    reply->setReadBufferSize(kReadBufferBytes);
    m_bound->setSingleShot(true);
    // A reply gets its whole time (a coarse timer may end 5 % early).
    m_bound->setTimerType(Qt::PreciseTimer);
    // Started once and not restarted by arriving data, so it bounds the whole exchange rather than
    // the gaps in it.
    connect(m_bound, &QTimer::timeout, this, [this] { giveUp(Outcome::TimedOut); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply ? m_reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        if (length.isValid() && length.toLongLong() > m_maxBytes)
            giveUp(Outcome::TooLarge);
    });
    connect(reply, &QNetworkReply::readyRead, this, &BoundedReply::take);
    connect(reply, &QNetworkReply::finished, this, &BoundedReply::finished);
    m_bound->start(bound);
    // A reply that has already finished will not signal again, so its end is handled from the
    // event loop, after the constructor has returned.
    if (reply->isFinished())
        QMetaObject::invokeMethod(this, &BoundedReply::finished, Qt::QueuedConnection);
}

void BoundedReply::take()
{
    if (!m_reply || m_outcome != Outcome::Pending)
        return;
    // With a cap of 262144 bytes and 262000 held, 144 more are taken but 145 end the reply; a body
    // of exactly the cap passes.
    const qint64 room = m_maxBytes - m_body.size();
    if (m_reply->bytesAvailable() > room) {
        giveUp(Outcome::TooLarge);
        return;
    }
    m_body += m_reply->readAll();
}

void BoundedReply::giveUp(Outcome outcome)
{
    if (m_outcome != Outcome::Pending)
        return;
    // Set before abort, which makes the reply emit finished at once; finished then sees a settled
    // outcome and does not record Failed over it.
    m_outcome = outcome;
    m_bound->stop();
    m_body.clear();
    m_body.squeeze();
    if (m_reply)
        m_reply->abort();
}

void BoundedReply::finished()
{
    if (m_outcome != Outcome::Pending || !m_reply)
        return;
    // Takes what is left in the reply's buffer; this may pass the cap, so the outcome is checked
    // again.
    take();
    if (m_outcome != Outcome::Pending)
        return;
    m_bound->stop();
    if (m_reply->error() != QNetworkReply::NoError) {
        m_error = m_reply->errorString();
        m_outcome = Outcome::Failed;
        m_body.clear();
        return;
    }
    m_outcome = Outcome::Ok;
}

QString BoundedReply::describe() const
{
    switch (m_outcome) {
    case Outcome::Pending: return QStringLiteral("still running");
    case Outcome::Ok: return QStringLiteral("answered");
    case Outcome::Failed: return m_error;
    case Outcome::TooLarge: return QStringLiteral("the reply is larger than %1 bytes").arg(m_maxBytes);
    case Outcome::TimedOut: return QStringLiteral("no whole reply within the time bound");
    }
    return {};
}
