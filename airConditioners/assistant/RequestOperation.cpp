/*
 * Carries out one network job on a pool thread: uploading the recorded FLAC for recognition, or
 * fetching a text's speech into the cache directory. run picks the job from m_type; both jobs wait
 * for the reply in a local event loop and finish through report, which queues the outcome to the
 * delegate on the context object's thread. The worker, the cancel observer and the queued report
 * meet in Shared, which is reference counted because a report can be delivered after the operation
 * is gone.
 */
#include "RequestOperation.h"

#include "AQRecorder.h"
#include "AssistantPaths.h"
#include "AssistantSettings.h"
#include "AssistantTimings.h"
#include "BoundedReply.h"

#include "util/AppPaths.h"
#include "util/Log.h"
#include "util/NotificationCenter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {
// A cancelled upload is aborted at the next poll, so within about this time.
constexpr int kCancelPollMs = 20;
}

// What the worker and the main thread share: the delegate (dropped on cancel) and the flag.
struct RequestOperation::Shared {
    // Atomic because it is set by whoever cancels and read on the worker.
    std::atomic<bool> cancelled{false};
    // A plain pointer that cannot tell when its object dies; report relies on context being null
    // by then, so the two should share a lifetime, as when a synthesizer passes itself for both.
    RequestOperationDelegate* delegate = nullptr;
    QPointer<QObject> context;
};

RequestOperation::RequestOperation(const QVariantMap& dict, RequestOperationDelegate* delegate, QObject* context,
                                   int type)
    : m_dict(dict)
    , m_type(type)
    , m_shared(std::make_shared<Shared>())
{
    // The pool deletes the operation after run, so callers must not keep using its pointer once it
    // is started.
    setAutoDelete(true);
    m_shared->delegate = delegate;
    m_shared->context = context;
    // The observer holds only a weak reference: it neither prolongs the life of the shared state
    // nor touches the operation itself.
    std::weak_ptr<Shared> weak = m_shared;
    m_cancelToken = NotificationCenter::defaultCenter().addObserver(kCancelNotification, this, [weak](const Notification&) {
        if (auto shared = weak.lock())
            shared->cancelled = true;
    });
}

RequestOperation::~RequestOperation()
{
    NotificationCenter::defaultCenter().removeObserver(m_cancelToken);
}

// Sets the flag and returns at once. An upload is aborted at the next poll, while a download runs
// on and merely goes unreported.
void RequestOperation::requestCancel() { m_shared->cancelled = true; }

QString RequestOperation::speechFilePath(const QString& text)
{
    // The hash gives the same text the same file each time, and a name of 64 hex digits whatever
    // the text's length or characters, slashes included.
    const QString name = QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
    return QString::fromStdString(AppPaths::cacheDirectory()) + QStringLiteral("/") + name + QStringLiteral(".mp3");
}

QString RequestOperation::partialSpeechFilePath(const QString& text)
{
    // A separate name keeps unfinished data from being taken for a finished file, whose mere
    // existence counts as a cache hit.
    return speechFilePath(text) + QStringLiteral(".download");
}

void RequestOperation::run()
{
    // A type other than these two ends without any report.
    if (m_type == RecognitionUpload) {
        uploadAudioToWeb(QString::fromStdString(AssistantSettings::recognitionBaseAddress()) + QLatin1String(kRecognitionPath)
                         + QLatin1Char('?') + QLatin1String(kRecognitionQuery));
    } else if (m_type == SpeechDownload) {
        const QString text = m_dict.value(QLatin1String(kContentKey)).toString();
        benginSynthesizerWithUrl(QString::fromStdString(AssistantSettings::ttsBaseAddress()) + QLatin1String(kSpeechPath), text);
    }
}

void RequestOperation::report(const std::optional<QString>& text, bool error, const QString& errorText)
{
    if (m_shared->cancelled)
        return;
    std::shared_ptr<Shared> shared = m_shared;
    QObject* context = shared->context;
    if (!context)
        return;
    // The lambda keeps its own reference to the shared state, as the operation may already be
    // deleted when it runs. The flag is tested again there because a cancel can arrive while the
    // call is queued.
    QMetaObject::invokeMethod(context, [shared, text, error, errorText] {
        if (shared->cancelled || !shared->context || !shared->delegate)
            return;
        if (error)
            shared->delegate->requestError(errorText);
        else
            shared->delegate->didFinishRequest(text);
    }, Qt::QueuedConnection);
}

namespace {

// Runs the reply to its end on this worker's own event loop, aborting it once cancelled.
void waitForReply(QNetworkReply* reply, const std::atomic<bool>& cancelled)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancelled)
            reply->abort();
    });
    // An abort also emits finished, so a cancelled wait leaves the loop the same way as a
    // completed one.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    poll.start(kCancelPollMs);
    // A reply that has already finished will not signal again, and entering the loop then would
    // wait for ever.
    if (!reply->isFinished())
        loop.exec();
}

}  // namespace

void RequestOperation::uploadAudioToWeb(const QString& url)
{
    QFile flac(QString::fromStdString(AssistantPaths::temporaryPath(AQRecorder::kFlacFileName)));
    if (!flac.open(QIODevice::ReadOnly)) {
        report(std::nullopt, true, QStringLiteral("no recording"));
        return;
    }
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("audio/x-flac; rate=16000"));
    // Declared after the manager and so destroyed before it; the manager, as the reply's parent,
    // would otherwise delete it first and the pointer a second time.
    std::unique_ptr<QNetworkReply> reply(network.post(request, flac.readAll()));
    auto* bounded = new BoundedReply(reply.get(), BoundedReply::kTextReplyCap, AssistantTimings::speechTransferTimeout());
    waitForReply(reply.get(), m_shared->cancelled);
    if (!bounded->ok()) {
        report(std::nullopt, true, bounded->describe());
        return;
    }
    const Recognition recognition = readRecognitionReply(bounded->takeBody());
    // An unreadable reply is an error with no text, whereas a readable one without hypotheses
    // counts as success with nothing heard.
    if (!recognition.readable) {
        report(std::nullopt, true, QString());
        return;
    }
    // An empty first utterance is reported as heard-nothing too, so the panel never waits.
    report(recognition.utterance, false, {});
}

// Only the first hypothesis is used. {"hypotheses":[{"utterance":"开机"}]} gives 开机,
// {"hypotheses":[]} is readable but has no utterance, and {} or anything that is not a JSON object
// is unreadable.
RequestOperation::Recognition RequestOperation::readRecognitionReply(const QByteArray& reply)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    if (!document.isObject() || document.object().isEmpty())
        return {};
    const QJsonArray hypotheses = document.object().value(QStringLiteral("hypotheses")).toArray();
    if (hypotheses.isEmpty())
        return {true, std::nullopt};
    return {true, hypotheses.first().toObject().value(QStringLiteral("utterance")).toString()};
}

void RequestOperation::benginSynthesizerWithUrl(const QString& url, const QString& text)
{
    const QString target = speechFilePath(text);
    // A text fetched before is reported straight away, without touching the network.
    if (QFile::exists(target)) {
        report(text, false, {});
        return;
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QString partialPath = partialSpeechFilePath(text);
    QFile partial(partialPath);
    // The size of the partial file is the offset to resume from: with 1000 bytes on disk the
    // request asks for "bytes=1000-", which begins at the first byte still lacking.
    const qint64 have = partial.exists() ? partial.size() : 0;

    QUrl address(url);
    // The text is encoded before it joins the query, so a character such as & stays inside q:
    // "a&b" is sent as "a%26b".
    address.setQuery(QStringLiteral("tl=zh-TW&q=") + QString::fromLatin1(QUrl::toPercentEncoding(text)),
                     QUrl::StrictMode);
    QNetworkAccessManager network;
    QNetworkRequest request(address);
    request.setRawHeader("User-Agent", "Mozilla/5.0");
    if (have > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(have) + "-");
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    auto* bounded = new BoundedReply(reply.get(), BoundedReply::kSpeechFileCap, AssistantTimings::speechTransferTimeout());
    // A cancel drops the report but lets a started download finish: the file serves the next
    // time the text is spoken.
    const std::atomic<bool> runToTheEnd{false};
    waitForReply(reply.get(), runToTheEnd);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A transfer can complete and still carry an error page, so the status is checked too before
    // anything is written to the cache.
    if (!bounded->ok() || (status != 200 && status != 206)) {
        report(std::nullopt, true, bounded->describe());
        return;
    }
    // A 206 continues the partial file; a 200 starts it again.
    if (!partial.open(status == 206 ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)
        || partial.write(bounded->takeBody()) < 0 || !partial.flush()) {
        report(std::nullopt, true, QStringLiteral("cannot write the speech file"));
        return;
    }
    partial.close();
    // The final name appears only after the data is written and the file closed, so a file found
    // under it is complete.
    if (!QFile::rename(partialPath, target)) {
        report(std::nullopt, true, QStringLiteral("cannot keep the speech file"));
        return;
    }
    // Reports the text rather than a path; the receiver works out the same path again with
    // speechFilePath.
    report(text, false, {});
}
