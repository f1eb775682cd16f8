/*
 * Takes one spoken request from the microphone to the recognised text. record() starts the
 * AQRecorder; a tap, the byte count, a lost microphone or the stall timer leads to stopRecord(),
 * which finishes the file and hands over to play() for the upload. The answer comes back through
 * didFinishRequest() or requestError() into showContent(), which posts kEndNotification; cancel()
 * posts it by itself. Two states steer the controls: whether the recorder is running, and
 * m_bIsSend, true from the queueing of an upload until its answer or a cancel.
 */
#include "TalmoController.h"

#include "AQRecorder.h"
#include "AssistantTimings.h"
#include "AudioDevices.h"
#include "AudioInput.h"

#include "kit/Button.h"
#include "kit/Label.h"
#include "util/Log.h"
#include "util/NotificationCenter.h"

#include <QTimer>

namespace {

constexpr QSizeF kPanelSize(231, 140);

// A four-character code, most significant byte first; unprintable bytes and backslashes as \xNN.
QString fourCharacters(std::uint32_t code)
{
    QString out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // The cast keeps the low eight bits, so each shift yields one byte: 0x61620001 comes out
        // as ab\x00\x01.
        const auto byte = static_cast<unsigned char>(code >> shift);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\')
            out += QLatin1Char(static_cast<char>(byte));
        else
            out += QString::asprintf("\\x%02x", byte);
    }
    return out;
}

}  // namespace

TalmoController::TalmoController()
    : View(QRectF(QPointF(0, 0), kPanelSize))
    , m_btnRecord(new Button(QRectF(12, 86, 64, 40), this))
    , m_btnPlay(new Button(QRectF(84, 86, 64, 40), this))
    , m_btnCancel(new Button(QRectF(156, 86, 64, 40), this))
    , m_fileDescription(new Label(QRectF(8, 8, kPanelSize.width() - 16, 30), this))
    , m_lvlMeterIn(new View(QRectF(12, 50, 0, 16), this))
    , m_input(AudioDevices::input())
    , m_recorder(std::make_unique<AQRecorder>(m_input))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("talmoPanel"));
    setBackgroundColor(QColor::fromRgbF(0.39f, 0.44f, 0.57f, 0.95f));
    m_btnRecord->setObjectName(QStringLiteral("talmoRecordButton"));
    m_btnPlay->setObjectName(QStringLiteral("talmoPlayButton"));
    m_btnCancel->setObjectName(QStringLiteral("talmoCancelButton"));
    m_fileDescription->setObjectName(QStringLiteral("talmoFileDescription"));
    m_fileDescription->setTextColor(Qt::white);
    m_fileDescription->setTextAlignment(Qt::AlignHCenter);
    m_lvlMeterIn->setObjectName(QStringLiteral("talmoLevelMeter"));
    m_lvlMeterIn->setBackgroundColor(QColor(80, 160, 255));
    for (Button* button : {m_btnRecord, m_btnPlay, m_btnCancel}) {
        button->setTitleColor(Qt::white);
        button->setBackgroundColor(QColor(40, 60, 90));
    }
    setRecordTitle(QStringLiteral("说话"));
    m_btnPlay->setTitle(QStringLiteral("识别"));
    m_btnCancel->setTitle(QLatin1String(kCancelText));
    m_btnRecord->addTarget(Control::TouchUpInside, [this](Control*) { record(); });
    m_btnPlay->addTarget(Control::TouchUpInside, [this](Control*) { play(); });
    m_btnCancel->addTarget(Control::TouchUpInside, [this](Control*) { cancel(); });
    // With a single thread, an upload queued after a cancel waits until the cancelled one has
    // returned.
    m_queue.setMaxThreadCount(1);
    // Without an input device the record control stays off until one comes.
    m_btnRecord->setEnabled(m_input.isInputAvailable());
    m_inputObserver = m_input.observeAvailability([this](bool available) { inputAvailabilityChanged(available); });
    m_recorder->setBufferObserver([this](std::size_t) {
        m_lvlMeterIn->setFrame(QRectF(12, 50, (kPanelSize.width() - 24) * m_recorder->currentLevel(), 16));
        // The request's length is counted in recorded sound, however fast the input hands it over.
        const AudioStreamDescription format = m_recorder->DataFormat();
        const double bytesPerSecond = format.sampleRate * format.bytesPerFrame;
        // 16000 Hz with 2-byte frames is 32000 bytes a second, so a limit of 5000 ms is met at
        // 160000 bytes. Without the test for zero, a format not yet set would meet the limit with
        // its first buffer.
        if (bytesPerSecond > 0
            && AQRecorder::recordedByteCount() >= bytesPerSecond * AssistantTimings::kRecordingLimitMs / 1000)
            QTimer::singleShot(0, this, [this] {
                // The stop runs from the event loop, after this observer has returned. Further
                // buffers may queue further stops before then, and the test lets only the first
                // one act.
                if (m_recorder->IsRunning())
                    stopRecord();
            });
    });
    // The microphone recorded from went (even with another one left): what was said so far is
    // uploaded, as after an interruption.
    m_recorder->setInterruptionHandler([this] {
        if (m_recorder->IsRunning())
            stopRecord();
    });
    // The recording runs its whole limit (a coarse timer may end 5 % early).
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_recorder->IsRunning())
            stopRecord();
    });
}

TalmoController::~TalmoController()
{
    m_input.stopObservingAvailability(m_inputObserver);
    m_timer->stop();
    // An operation holds this object as its delegate, so the destructor must not end while one
    // runs: the cancel is posted first, clear() drops uploads not yet started, and waitForDone()
    // blocks until a running one has returned.
    NotificationCenter::defaultCenter().post(RequestOperation::kCancelNotification);
    m_queue.clear();
    m_queue.waitForDone();
}

bool TalmoController::isRecording() const { return m_recorder->IsRunning(); }

void TalmoController::setRecordTitle(const QString& title)
{
    m_btnRecord->setTitle(title, Control::Normal);
    m_btnRecord->setTitle(title, Control::Highlighted);
}

void TalmoController::record()
{
    if (m_bIsSend)
        return;
    if (m_recorder->IsRunning()) {
        stopRecord();
        return;
    }
    if (!m_input.isInputAvailable()) {
        // Nothing can be recorded: the request ends as one in which nothing was said.
        showContent(std::nullopt);
        return;
    }
    m_btnPlay->setEnabled(true);
    setRecordTitle(QStringLiteral("说完了"));
    // On failure the request still ends with a notification, so an observer is not left waiting.
    if (!m_recorder->BeginRecording(kRecordingName)) {
        setRecordTitle(QStringLiteral("说话"));
        showContent(std::nullopt);
        return;
    }
    setFileDescriptionForFormat();
    // Only ends an input that stops handing over sound; the length is counted as sound comes.
    m_timer->start(AssistantTimings::recordingStallLimit());
}

void TalmoController::inputAvailabilityChanged(bool available)
{
    m_btnRecord->setEnabled(available);
}

void TalmoController::setFileDescriptionForFormat()
{
    const AudioStreamDescription format = m_recorder->DataFormat();
    m_fileDescription->setText(QStringLiteral("(%1 ch. %2 @ %3 Hz)")
                                   .arg(format.channelsPerFrame)
                                   .arg(fourCharacters(format.formatId))
                                   .arg(format.sampleRate));
}

void TalmoController::stopRecord()
{
    // Read before doneWithStop(), which ends the recording; without one, the call only resets the
    // controls.
    const bool recorded = m_recorder->IsRunning();
    doneWithStop();
    if (!recorded)
        return;
    if (!m_lastFinishOk) {
        showContent(std::nullopt);
        return;
    }
    // The recording has been finished by now, so play() goes on to the upload instead of calling
    // back here.
    play();
}

void TalmoController::doneWithStop()
{
    m_timer->stop();
    m_lvlMeterIn->setFrame(QRectF(12, 50, 0, 16));
    // m_lastFinishOk keeps its old value when nothing was recording, so it is meaningful only
    // right after a recording was finished.
    if (m_recorder->IsRunning())
        m_lastFinishOk = m_recorder->FinishRecording();
    m_btnPlay->setEnabled(true);
    setRecordTitle(QStringLiteral("说话"));
}

void TalmoController::play()
{
    if (m_bIsSend)
        return;
    // The file must be finished before it is uploaded; stopRecord() does that and then calls
    // play() again.
    if (m_recorder->IsRunning()) {
        stopRecord();
        return;
    }
    m_queue.start(new RequestOperation({}, this, this, RequestOperation::RecognitionUpload));
    // Until showContent() or cancel() clears this, record() and play() return at once.
    m_bIsSend = true;
    setRecordTitle(QStringLiteral("识别..."));
    m_btnPlay->setEnabled(false);
}

void TalmoController::didFinishRequest(const std::optional<QString>& text) { showContent(text); }

void TalmoController::requestError(const QString& error)
{
    // A failure ends like an empty answer: observers get no text and cannot tell the two apart.
    Log::warn("recognition upload failed: %s", error.toUtf8().constData());
    showContent(std::nullopt);
}

void TalmoController::showContent(const std::optional<QString>& text)
{
    // Cleared before the notification goes out, so an observer may start the next request from it.
    m_bIsSend = false;
    setRecordTitle(QStringLiteral("说话"));
    m_btnPlay->setEnabled(true);
    // The key is left out for a missing or empty text, so observers must test for it.
    UserInfo info;
    if (text && !text->isEmpty())
        info[kResultKey] = text->toStdString();
    NotificationCenter::defaultCenter().post(kEndNotification, this, info);
}

void TalmoController::cancel()
{
    // doneWithStop() rather than stopRecord(), which would upload what was recorded.
    doneWithStop();
    NotificationCenter::defaultCenter().post(RequestOperation::kCancelNotification);
    // A cancelled upload reports nothing: the mark is cleared here, so the next request can start.
    m_bIsSend = false;
    setRecordTitle(QStringLiteral("说话"));
    NotificationCenter::defaultCenter().post(kEndNotification, this, {{kResultKey, std::string(kCancelText)}});
}
