#pragma once

#include "kit/View.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class AQRecorder;
class Button;
class Label;
class QNetworkAccessManager;
class BoundedReply;
class QNetworkReply;
class QTimer;

// What the recognizer control reports, on the main thread.
class SpeechCloudRecognizerControlDelegate {
public:
    virtual ~SpeechCloudRecognizerControlDelegate() = default;
    // The result records of the service ("NAME" holds the text).
    virtual void onResults(const QList<QVariantMap>& results) = 0;
    // The recognition ended; 0, or the error code (errorDescription() says what it means).
    virtual void onEnd(int errorCode) = 0;
};

// Our client of the speech cloud service's recognition: a small listening panel that records
// from the app's microphone until its Done button, a second of quiet after speech, or five
// seconds, and posts the recording as FLAC ("audio/x-flac; rate=16000") to the service address
// with the application id as query parameter "appid". The service answers a JSON list of
// result records.
class SpeechCloudRecognizerControl : public View {
    Q_OBJECT
public:
    enum Error { NoError = 0, NoAudioInput = 1, RecordingFailed = 2, UploadFailed = 3, UnreadableReply = 4, NoService = 5 };
    static constexpr const char* kContentType = "audio/x-flac; rate=16000";

    // The init parameter is "server_url=<address>,appid=<id>".
    SpeechCloudRecognizerControl(const QPointF& origin, const QString& initParameter);
    ~SpeechCloudRecognizerControl() override;

    void setSampleRate(int rate) { m_sampleRate = rate; }
    void setEngine(const QString& name, const QString& parameter, const QString& grammarId);
    void setDelegate(SpeechCloudRecognizerControlDelegate* delegate) { m_delegate = delegate; }
    // Starts listening; false (and no end call) when a recognition already runs. Otherwise the
    // end call always follows, also when nothing can be recorded or no service is named.
    bool start();
    bool isListening() const { return m_listening; }
    static QString errorDescription(int code);
    // The result records of a recognition reply (a JSON list of objects); nothing when the
    // reply is no list.
    static std::optional<QList<QVariantMap>> readResults(const QByteArray& reply);

private:
    void onBuffer();
    // The level bar's lit share follows the last buffer's peak (0 to 1 of full scale).
    void showLevel(float peak);
    void stopListening();
    void upload();
    void onReply();
    void end(int code);

    SpeechCloudRecognizerControlDelegate* m_delegate = nullptr;
    QString m_serviceUrl;
    QString m_appId;
    int m_sampleRate = 16000;
    QString m_engine;
    bool m_listening = false;
    bool m_uploading = false;
    bool m_heardSpeech = false;
    std::size_t m_quietBytes = 0;
    std::unique_ptr<AQRecorder> m_recorder;
    QTimer* m_limit;
    Label* m_label;
    View* m_levelTrack;
    View* m_level;
    Button* m_doneButton;
    QNetworkAccessManager* m_network;
    QNetworkReply* m_reply = nullptr;
    QPointer<BoundedReply> m_bounded;
};
