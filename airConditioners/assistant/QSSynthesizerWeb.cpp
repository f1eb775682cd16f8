/*
 * Speaks a text by queuing its download and then playing the resulting file. The operation answers
 * through didFinishRequest, which starts playback, or requestError; the end of playback or a
 * failed download leads to end, which tells the delegate.
 */
#include "QSSynthesizerWeb.h"

#include "AudioDevices.h"
#include "AudioOutput.h"

#include "util/Log.h"

#include <QPointer>

QSSynthesizerWeb::QSSynthesizerWeb(QSSynthesizerDelegate* delegate, View* parentView)
    : QSSynthesizer(delegate, parentView)
{
    // One worker keeps the texts in order and prevents two downloads of the same text from writing
    // one partial file together.
    m_queue.setMaxThreadCount(1);
}

QSSynthesizerWeb::~QSSynthesizerWeb()
{
    // Drops operations still waiting, then blocks until the running one is done, since it holds a
    // pointer to this object as its delegate.
    m_queue.clear();
    m_queue.waitForDone();
    ++m_playGeneration;
}

void QSSynthesizerWeb::startTTSPlayWithString(const QString& text, bool isMaleVoice)
{
    (void)isMaleVoice;   // the service has one voice
    m_queue.start(new RequestOperation({{QLatin1String(RequestOperation::kContentKey), text}}, this, this,
                                       RequestOperation::SpeechDownload));
}

void QSSynthesizerWeb::didFinishRequest(const std::optional<QString>& text)
{
    if (!text)
        return;
    begingPlayWithUrlString(RequestOperation::speechFilePath(*text), true);
}

void QSSynthesizerWeb::begingPlayWithUrlString(const QString& path, bool isPlay)
{
    if (!isPlay)
        return;
    // Marks the newest play. If play 2 starts during play 1, the counter moves to 2, so play 1's
    // callback still carries 1 and returns without reporting an end.
    const unsigned generation = ++m_playGeneration;
    QPointer<QSSynthesizerWeb> self(this);
    AudioDevices::output().playFile(path.toStdString(), [self, generation](bool played) {
        if (!self || generation != self->m_playGeneration)
            return;
        if (!played)
            Log::warn("audio play failed");
        self->end();
    });
}

void QSSynthesizerWeb::requestError(const QString& error)
{
    Log::warn("speech download failed: %s", error.toUtf8().constData());
    end();
}

void QSSynthesizerWeb::end()
{
    if (delegate())
        delegate()->onSynthesizerEnd(this);
}
