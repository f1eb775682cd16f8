#pragma once

#include "QSRecognizer.h"
#include "QSSynthesizer.h"
#include "SpeechCloudRecognizerControl.h"
#include "SpeechCloudSynthesizerControl.h"

#include <QPointer>

// "server_url=<[speech] service_url>,appid=<[speech] appid>".
QString speechCloudInitParameter();

// The speech cloud engine's recognizer: our recognizer control, made at the first start and
// kept; the parent view covers its superview while listening.
class QSRecognizerCloud : public QSRecognizer, private SpeechCloudRecognizerControlDelegate {
    Q_OBJECT
public:
    QSRecognizerCloud(QSRecognizerDelegate* delegate, View* parentView);
    ~QSRecognizerCloud() override;

    void startSpeak() override;
    SpeechCloudRecognizerControl* control() const { return m_control; }

private:
    void onResults(const QList<QVariantMap>& results) override;
    void onEnd(int errorCode) override;

    QPointer<SpeechCloudRecognizerControl> m_control;
    QString m_resultText;
};

// The speech cloud engine's synthesizer: borrows the process's one control.
class QSSynthesizerCloud : public QSSynthesizer, private SpeechCloudSynthesizerControlDelegate {
    Q_OBJECT
public:
    static constexpr const char* kMaleVoice = "xiaoyu";
    static constexpr const char* kFemaleVoice = "xiaoyan";

    QSSynthesizerCloud(QSSynthesizerDelegate* delegate, View* parentView);
    ~QSSynthesizerCloud() override;

    void startTTSPlayWithString(const QString& text, bool isMaleVoice) override;

private:
    void onEnd(int errorCode) override;

    QPointer<SpeechCloudSynthesizerControl> m_control;
};
