/*
 * Runs one speech recognition at a time behind a small panel: record, upload, read the reply,
 * report. start() opens the recorder, whose buffer callbacks drive the level bar and look for the
 * end of speech; the button, the timer, a lost microphone or enough quiet lead to stopListening(),
 * which hands over to upload(), and the network's finished signal leads to onReply(). m_listening
 * and m_uploading mark the two phases and keep a second start() out. A run closes through end(),
 * which resets both flags and tells the delegate.
 */
#include "SpeechCloudRecognizerControl.h"

#include "AQRecorder.h"
#include "AssistantPaths.h"
#include "AssistantTimings.h"
#include "AudioDevices.h"
#include "BoundedReply.h"
#include "AudioInput.h"

#include "kit/Button.h"
#include "kit/Label.h"
#include "util/Log.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {

constexpr QSizeF kPanelSize(280, 120);
constexpr double kPanelCornerRadius = 14;
// The sound's level under the prompt: a track and the lit part of it.
const QRectF kLevelTrack(58, 44, 204, 8);
const QColor kLevelColour(80, 160, 255);
// A buffer whose peak stays below this (of full scale) counts as quiet.
constexpr float kSpeechLevel = 0.02f;
// 64000 bytes stand for one second of recording; onBuffer() turns its time limits into byte counts
// with it.
constexpr std::size_t kBytesPerSecond = 16000 * 4;

QString parameterValue(const QString& initParameter, const QString& name)
{
    // The first field with the name wins. The value starts after the first equals sign, so
    // "appid=a=b" gives "a=b", but a comma ends it; a name that is not there gives an empty text.
    for (const QString& field : initParameter.split(QLatin1Char(','))) {
        const int equals = field.indexOf(QLatin1Char('='));
        if (equals > 0 && field.left(equals).trimmed() == name)
            return field.mid(equals + 1).trimmed();
    }
    return {};
}

// A microphone, drawn in white: what the panel is listening with.
class MicrophoneGlyph final : public View {
public:
    using View::View;

protected:
    void drawRect(QPainter& painter, const QRectF&) override
    {
        painter.setRenderHint(QPainter::Antialiasing);
        const double w = width();
        const double h = height();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(w * 0.3, 0, w * 0.4, h * 0.6), w * 0.2, w * 0.2);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        QPainterPath holder;
        holder.moveTo(w * 0.12, h * 0.4);
        // The curve is lowest at its middle, at 0.25 * 0.4 + 0.75 * 0.95 = 0.81 of the height,
        // which is about where the stem below starts.
        holder.cubicTo(w * 0.12, h * 0.95, w * 0.88, h * 0.95, w * 0.88, h * 0.4);
        painter.drawPath(holder);
        painter.drawLine(QPointF(w * 0.5, h * 0.82), QPointF(w * 0.5, h - 2));
        painter.drawLine(QPointF(w * 0.25, h - 2), QPointF(w * 0.75, h - 2));
    }
};

}  // namespace

SpeechCloudRecognizerControl::SpeechCloudRecognizerControl(const QPointF& origin, const QString& initParameter)
    : View(QRectF(origin, kPanelSize))
    , m_serviceUrl(parameterValue(initParameter, QStringLiteral("server_url")))
    , m_appId(parameterValue(initParameter, QStringLiteral("appid")))
    , m_limit(new QTimer(this))
    , m_label(new Label(QRectF(kLevelTrack.left(), 10, kLevelTrack.width(), 28), this))
    , m_levelTrack(new View(kLevelTrack, this))
    , m_level(new View(QRectF(kLevelTrack.topLeft(), QSizeF(0, kLevelTrack.height())), this))
    , m_doneButton(new Button(QRectF((kPanelSize.width() - 120) / 2, 66, 120, 40), this))
    , m_network(new QNetworkAccessManager(this))
{
    setObjectName(QStringLiteral("speechCloudRecognizerPanel"));
    setBackgroundColor(QColor(30, 30, 30, 230));
    setCornerRadius(kPanelCornerRadius);
    auto* microphone = new MicrophoneGlyph(QRectF(18, 10, 28, 44), this);
    microphone->setObjectName(QStringLiteral("speechCloudMicrophone"));
    m_levelTrack->setObjectName(QStringLiteral("speechCloudLevelTrack"));
    m_levelTrack->setBackgroundColor(QColor(80, 80, 80));
    m_levelTrack->setCornerRadius(kLevelTrack.height() / 2);
    m_level->setObjectName(QStringLiteral("speechCloudLevel"));
    m_level->setBackgroundColor(kLevelColour);
    m_level->setCornerRadius(kLevelTrack.height() / 2);
    m_label->setObjectName(QStringLiteral("speechCloudPrompt"));
    m_label->setTextColor(Qt::white);
    m_label->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setText(QStringLiteral("请说话…"));
    m_doneButton->setObjectName(QStringLiteral("speechCloudDoneButton"));
    m_doneButton->setTitle(QStringLiteral("说完了"));
    m_doneButton->setTitleColor(Qt::white);
    m_doneButton->setBackgroundColor(QColor(70, 130, 200));
    m_doneButton->addTarget(Control::TouchUpInside, [this](Control*) {
        if (m_listening)
            stopListening();
    });
    m_limit->setSingleShot(true);
    // The recording runs its whole limit (a coarse timer may end 5 % early).
    m_limit->setTimerType(Qt::PreciseTimer);
    connect(m_limit, &QTimer::timeout, this, [this] {
        if (m_listening)
            stopListening();
    });
    setHidden(true);
}

SpeechCloudRecognizerControl::~SpeechCloudRecognizerControl()
{
    m_delegate = nullptr;
    // abort() emits finished at once, so onReply() still runs here; the delegate was cleared first
    // so that it hears nothing from a control that is going away.
    if (m_reply)
        m_reply->abort();
    m_recorder.reset();
}

void SpeechCloudRecognizerControl::setEngine(const QString& name, const QString& parameter, const QString& grammarId)
{
    (void)parameter;
    (void)grammarId;
    m_engine = name;
}

QString SpeechCloudRecognizerControl::errorDescription(int code)
{
    switch (code) {
    case NoError: return QStringLiteral("no error");
    case NoAudioInput: return QStringLiteral("no audio input");
    case RecordingFailed: return QStringLiteral("the recording failed");
    case UploadFailed: return QStringLiteral("the service could not be reached");
    case UnreadableReply: return QStringLiteral("the service's reply could not be read");
    case NoService: return QStringLiteral("no speech service address is set");
    default: return QStringLiteral("unknown error %1").arg(code);
    }
}

bool SpeechCloudRecognizerControl::start()
{
    if (m_listening || m_uploading)
        return false;
    // A request that cannot start still ends, so that whoever waits for it goes on.
    if (m_serviceUrl.isEmpty()) {
        // The end call is put off to the event loop, so the delegate hears it after start() has
        // returned true.
        QTimer::singleShot(0, this, [this] { end(NoService); });
        return true;
    }
    AudioInput& input = AudioDevices::input();
    if (!input.isInputAvailable()) {
        QTimer::singleShot(0, this, [this] { end(NoAudioInput); });
        return true;
    }
    m_recorder = std::make_unique<AQRecorder>(input);
    m_heardSpeech = false;
    m_quietBytes = 0;
    if (!m_recorder->BeginRecording("recordedFile.caf")) {
        QTimer::singleShot(0, this, [this] { end(RecordingFailed); });
        return true;
    }
    m_recorder->setBufferObserver([this](std::size_t) { onBuffer(); });
    // The microphone recorded from went: what was said so far is recognised, without waiting
    // for the stall limit.
    m_recorder->setInterruptionHandler([this] {
        if (m_listening)
            stopListening();
    });
    // Set only once the recorder runs; the buffer, button, timer and interruption paths do nothing
    // while it is false.
    m_listening = true;
    showLevel(0);
    m_label->setText(QStringLiteral("请说话…"));
    m_doneButton->setEnabled(true);
    setHidden(false);
    raise();
    // The byte count in onBuffer() ends a recording only if buffers arrive; this timer also ends
    // one whose microphone delivers nothing.
    m_limit->start(AssistantTimings::recordingStallLimit());
    return true;
}

void SpeechCloudRecognizerControl::onBuffer()
{
    if (!m_listening)
        return;
    const float level = m_recorder->currentLevel();
    showLevel(level);
    // A loud buffer restarts the quiet count, so pauses between words do not add up. Quiet before
    // the first speech is not counted, which leaves the user time to begin.
    if (level >= kSpeechLevel) {
        m_heardSpeech = true;
        m_quietBytes = 0;
    } else if (m_heardSpeech) {
        m_quietBytes += m_recorder->lastBufferBytes();
    }
    // For a quiet limit of 1000 ms this is 64000 * 1000 / 1000 = 64000 bytes. Multiplying before
    // dividing keeps limits that are not whole seconds from being rounded down to one.
    const std::size_t quietLimit = kBytesPerSecond * AssistantTimings::kSilenceAfterSpeechMs / 1000;
    if ((m_heardSpeech && m_quietBytes >= quietLimit) || AQRecorder::recordedByteCount() >= kBytesPerSecond * AssistantTimings::kRecordingLimitMs / 1000)
        QTimer::singleShot(0, this, [this] {
            // More buffers may arrive before this call runs and queue further ones; the first
            // stops the recording and the others find m_listening false. Stopping later also keeps
            // FinishRecording() out of the recorder's own buffer callback.
            if (m_listening)
                stopListening();
        });
}

void SpeechCloudRecognizerControl::showLevel(float peak)
{
    // Speech peaks at a tenth to a half of full scale: the square root spreads it over the track.
    const double shown = std::clamp(std::sqrt(double(std::max(0.0f, peak))), 0.0, 1.0);
    // A peak of 0.25 gives a root of 0.5, so 102 of the track's 204 points are lit.
    m_level->setFrame(QRectF(kLevelTrack.topLeft(), QSizeF(kLevelTrack.width() * shown, kLevelTrack.height())));
}

void SpeechCloudRecognizerControl::stopListening()
{
    // Cleared before FinishRecording(), so that a buffer or interruption reported while the
    // recorder closes cannot stop it a second time.
    m_listening = false;
    showLevel(0);
    m_limit->stop();
    const bool recorded = m_recorder->FinishRecording();
    if (!recorded) {
        end(RecordingFailed);
        return;
    }
    upload();
}

void SpeechCloudRecognizerControl::upload()
{
    QFile flac(QString::fromStdString(AssistantPaths::temporaryPath(AQRecorder::kFlacFileName)));
    if (!flac.open(QIODevice::ReadOnly)) {
        end(RecordingFailed);
        return;
    }
    QUrl url(m_serviceUrl);
    // Built from the address, so query items already in server_url are kept and appid is added to
    // them.
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("appid"), m_appId);
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(kContentType));
    m_uploading = true;
    m_label->setText(QStringLiteral("识别中…"));
    m_doneButton->setEnabled(false);
    m_reply = m_network->post(request, flac.readAll());
    // Bounded in all and in size: a service that trickles or floods ends like one that fails.
    m_bounded = new BoundedReply(m_reply, BoundedReply::kTextReplyCap, AssistantTimings::recognitionUploadTimeout());
    connect(m_reply, &QNetworkReply::finished, this, &SpeechCloudRecognizerControl::onReply);
}

void SpeechCloudRecognizerControl::onReply()
{
    // m_reply is cleared before anything is reported, so the destructor finds no finished reply to
    // abort. deleteLater() is needed because the reply is still emitting the signal that led here.
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    m_uploading = false;
    reply->deleteLater();
    if (!m_bounded || !m_bounded->ok()) {
        Log::warn("speech recognition upload failed: %s",
                  m_bounded ? m_bounded->describe().toUtf8().constData() : "no reply");
        end(UploadFailed);
        return;
    }
    const auto results = readResults(m_bounded->takeBody());
    if (!results) {
        end(UnreadableReply);
        return;
    }
    if (m_delegate)
        m_delegate->onResults(*results);
    end(NoError);
}

std::optional<QList<QVariantMap>> SpeechCloudRecognizerControl::readResults(const QByteArray& reply)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    if (!document.isArray())
        return std::nullopt;
    QList<QVariantMap> results;
    // Entries that are not objects are skipped without failing the reply: a list of one object and
    // the number 5 gives one record. An empty list gives empty results, which differs from the
    // nothing returned for a non-list.
    for (const auto& record : document.array())
        if (record.isObject())
            results << record.toObject().toVariantMap();
    return results;
}

void SpeechCloudRecognizerControl::end(int code)
{
    // The state is reset and the panel hidden before the delegate is called, so onEnd() may call
    // start() again at once.
    m_listening = false;
    m_uploading = false;
    m_limit->stop();
    setHidden(true);
    if (m_delegate)
        m_delegate->onEnd(code);
}
