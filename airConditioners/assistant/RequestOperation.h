#pragma once

#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <optional>

// What an operation reports; on the main thread, through the context object given with it.
class RequestOperationDelegate {
public:
    virtual ~RequestOperationDelegate() = default;
    // The recognised text (type 0; nothing when the service heard nothing, "" when its first
    // utterance was empty) or the text whose speech file is ready (type 1).
    virtual void didFinishRequest(const std::optional<QString>& text) = 0;
    // The request failed or its reply could not be read.
    virtual void requestError(const QString& error) = 0;
};

// One call of the alternative engine's web services, run on a worker of a thread pool: type 0
// uploads "dest.flac" to the recognition service, type 1 fetches the MP3 speech of a text into
// the caches folder (resuming a partial download) unless it is there already. The notification
// "WEB_SYNTHESIZER_CANCEL" drops the delegate and cancels a running upload; a running download
// goes on to its end and keeps its file, unreported.
class RequestOperation : public QRunnable {
public:
    enum Type { RecognitionUpload = 0, SpeechDownload = 1 };
    static constexpr const char* kContentKey = "SYNTHESIZER_CONTENT";
    static constexpr const char* kCancelNotification = "WEB_SYNTHESIZER_CANCEL";
    static constexpr const char* kRecognitionPath = "/speech-api/v1/recognize";
    static constexpr const char* kRecognitionQuery = "xjerr=1&client=chromium&lang=zh-CN";
    static constexpr const char* kSpeechPath = "/translate_tts";

    // The delegate is called through the context (a QObject living on the main thread); both
    // are dropped when the context goes.
    RequestOperation(const QVariantMap& dict, RequestOperationDelegate* delegate, QObject* context, int type);
    ~RequestOperation() override;

    void run() override;
    void requestCancel();

    // The speech file of a text and its partial download: named by the text's hex SHA-256.
    static QString speechFilePath(const QString& text);
    static QString partialSpeechFilePath(const QString& text);

    // What a recognition reply (JSON) says: unreadable (no object, or an empty one), or the
    // first hypothesis's utterance, nothing when it has none.
    struct Recognition {
        bool readable = false;
        std::optional<QString> utterance;
    };
    static Recognition readRecognitionReply(const QByteArray& reply);

private:
    struct Shared;
    void uploadAudioToWeb(const QString& url);
    void benginSynthesizerWithUrl(const QString& url, const QString& text);
    void report(const std::optional<QString>& text, bool error, const QString& errorText);

    QVariantMap m_dict;
    int m_type;
    std::shared_ptr<Shared> m_shared;
    std::uint64_t m_cancelToken = 0;
};
