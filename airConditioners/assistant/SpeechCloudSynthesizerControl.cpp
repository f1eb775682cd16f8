/*
 * Speaks one text at a time: start() makes the samples on a worker thread, synthesized() takes
 * them on the control's thread and hands them to the output, and finish() hides the view and
 * reports the end. Each start() takes a new m_generation number, and results and playback
 * callbacks carry theirs back, so a late one from an earlier text is dropped. m_active marks a
 * text whose end has not been reported; m_cancelled is shared with the worker.
 */
#include "SpeechCloudSynthesizerControl.h"

#include "AudioDevices.h"
#include "AudioOutput.h"
#include "EspeakVoice.h"

#include "kit/Label.h"
#include "util/Log.h"

#include <QMetaObject>
#include <QPointer>

namespace {
constexpr QSizeF kViewSize(160, 36);
}

SpeechCloudSynthesizerControl::SpeechCloudSynthesizerControl(const QPointF& origin, const QString& initParameter)
    : View(QRectF(origin, kViewSize))
    , m_label(new Label(QRectF(QPointF(0, 0), kViewSize), this))
{
    (void)initParameter;   // the voice is in-process: no service to reach
    setObjectName(QStringLiteral("speechCloudSynthesizerView"));
    setBackgroundColor(QColor(30, 30, 30, 200));
    m_label->setTextColor(Qt::white);
    m_label->setTextAlignment(Qt::AlignHCenter);
    m_label->setText(QStringLiteral("正在播放…"));
    setHidden(true);
    setUserInteractionEnabled(false);
}

SpeechCloudSynthesizerControl::~SpeechCloudSynthesizerControl()
{
    m_delegate = nullptr;
    // The flag is raised before the join, so the synthesis can stop early instead of being waited
    // for in full.
    if (m_cancelled)
        m_cancelled->store(true);
    joinWorker();
    if (m_active)
        AudioDevices::output().stop();
}

void SpeechCloudSynthesizerControl::setText(const QString& text, const QString& parameters)
{
    (void)parameters;
    m_text = text;
}

QString SpeechCloudSynthesizerControl::errorDescription(int code)
{
    switch (code) {
    case NoError: return QStringLiteral("no error");
    case Cancelled: return QStringLiteral("cancelled");
    case SynthesisFailed: return QStringLiteral("the speech could not be made");
    case NotPlayed: return QStringLiteral("the speech could not be played");
    default: return QStringLiteral("unknown error %1").arg(code);
    }
}

void SpeechCloudSynthesizerControl::joinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void SpeechCloudSynthesizerControl::start()
{
    // A text still being spoken is cut off without an end call: the new text's end follows.
    if (m_active) {
        // Cleared before stop(), so a playback callback that stop() brings about finds nothing
        // active and reports no end.
        m_active = false;
        if (m_cancelled)
            m_cancelled->store(true);
        AudioDevices::output().stop();
    }
    joinWorker();
    const unsigned generation = ++m_generation;
    m_active = true;
    // Each run gets its own flag; reusing a raised one would leave the new text cancelled from the
    // start.
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    if (m_showUI) {
        setHidden(false);
        raise();
    }
    QPointer<SpeechCloudSynthesizerControl> self(this);
    // Text, voice, speed and volume are copied into the worker, so later setter calls affect only
    // the next start().
    m_worker = std::jthread([self, generation, cancelled = m_cancelled, text = m_text.toStdString(),
                             voice = m_voiceName.toStdString(), speed = m_speed, volume = m_volume] {
        EspeakSynthesis::Result result = EspeakSynthesis::synthesize(text, voice, speed, volume, *cancelled);
        // The control joins this thread before it goes, so it is alive while the call is queued.
        QMetaObject::invokeMethod(self.data(), [self, generation, result = std::move(result)]() mutable {
            if (self)
                self->synthesized(generation, result.ok, std::move(result.samples));
        }, Qt::QueuedConnection);
    });
}

void SpeechCloudSynthesizerControl::synthesized(unsigned generation, bool ok, std::vector<std::int16_t> samples)
{
    // When start() runs twice quickly, the first result comes with generation 1 while m_generation
    // is 2, and is dropped. A text cancelled meanwhile still has the current number but is no
    // longer active.
    if (generation != m_generation || !m_active)
        return;
    if (!ok) {
        finish(generation, SynthesisFailed);
        return;
    }
    QPointer<SpeechCloudSynthesizerControl> self(this);
    AudioDevices::output().play(std::move(samples), EspeakSynthesis::kSampleRate, 1, [self, generation](bool played) {
        if (self)
            self->finish(generation, played ? NoError : NotPlayed);
    });
}

void SpeechCloudSynthesizerControl::cancel()
{
    if (!m_active)
        return;
    const unsigned generation = m_generation;
    if (m_cancelled)
        m_cancelled->store(true);
    // finish() comes before stop(): a playback callback then finds the text inactive, and the
    // delegate does not hear NotPlayed on top of Cancelled.
    finish(generation, Cancelled);
    AudioDevices::output().stop();
}

void SpeechCloudSynthesizerControl::finish(unsigned generation, int code)
{
    if (generation != m_generation || !m_active)
        return;
    m_active = false;
    setHidden(true);
    if (m_delegate)
        m_delegate->onEnd(code);
}
