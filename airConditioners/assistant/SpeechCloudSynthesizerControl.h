#pragma once

#include "kit/View.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class Label;

class SpeechCloudSynthesizerControlDelegate {
public:
    virtual ~SpeechCloudSynthesizerControlDelegate() = default;
    // Speaking ended; 0, or the error code (errorDescription() says what it means).
    virtual void onEnd(int errorCode) = 0;
};

// Our client of the speech cloud service's synthesis: espeak-ng in-process with its Mandarin
// voice, played through the app's loudspeaker. The voice names, speed and volume map onto
// espeak-ng through EspeakSynthesis's one table. Synthesis runs on a worker thread of the
// control's own; the end call comes on the main thread.
class SpeechCloudSynthesizerControl : public View {
    Q_OBJECT
public:
    enum Error { NoError = 0, Cancelled = 1, SynthesisFailed = 2, NotPlayed = 3 };

    SpeechCloudSynthesizerControl(const QPointF& origin, const QString& initParameter);
    ~SpeechCloudSynthesizerControl() override;

    void setShowUI(bool show) { m_showUI = show; }
    void setSpeed(int speed) { m_speed = speed; }
    void setVolume(int volume) { m_volume = volume; }
    void setVoiceName(const QString& name) { m_voiceName = name; }
    QString voiceName() const { return m_voiceName; }
    void setText(const QString& text, const QString& parameters);
    void setDelegate(SpeechCloudSynthesizerControlDelegate* delegate) { m_delegate = delegate; }
    // Speaks the text set last; a text still being spoken is cut off first.
    void start();
    // Cuts off what is being spoken (its end call comes with Cancelled).
    void cancel();
    void resume() {}
    bool isSpeaking() const { return m_generation != 0 && m_active; }
    static QString errorDescription(int code);

private:
    void synthesized(unsigned generation, bool ok, std::vector<std::int16_t> samples);
    void finish(unsigned generation, int code);
    void joinWorker();

    SpeechCloudSynthesizerControlDelegate* m_delegate = nullptr;
    bool m_showUI = false;
    int m_speed = 5;
    int m_volume = 100;
    QString m_voiceName = QStringLiteral("xiaoyu");
    QString m_text;
    bool m_active = false;
    unsigned m_generation = 0;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    std::jthread m_worker;
    Label* m_label;
};
