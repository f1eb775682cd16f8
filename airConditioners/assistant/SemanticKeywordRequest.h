#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The voice-semantics service's "tty_asr" request and its reply, written and read by hand in
// the service's exact line layout.
struct KeywordRequestParams {
    std::optional<QString> developerId;
    std::optional<QString> communicationPassword;
    std::optional<QString> businessType;
    std::optional<QString> deviceType;

    // Every parameter present (an empty text counts as present).
    bool isComplete() const { return developerId && communicationPassword && businessType && deviceType; }
};

class SemanticKeywordRequest {
public:
    static constexpr const char* kProtocolVersion = "1.0.5";
    static constexpr const char* kPath = "/norvotesk/semanticrecognization";
    static constexpr const char* kTimeFormat = "yyyy-MM-dd HH:mm:ss";

    SemanticKeywordRequest() = delete;

    // SHA-256 (hex) of the MAC text, the password's MD5 (hex), the developer id and the time text.
    static QString passValue(const QString& mac, const QString& password, const QString& developerId,
                             const QString& timeText);
    // The request body: the declaration line, "<tty_asr>", one line per element, "</tty_asr>",
    // each ending with a line feed; values escaped as XML text.
    static QByteArray body(const KeywordRequestParams& params, const QString& mac, const QDateTime& localTime,
                           const QString& recognizedText);
    // The endpoint: http://<[semantics] host>:<[semantics] port>/norvotesk/semanticrecognization.
    static QString endpoint();

    struct Reply {
        QString error;
        QString errorInfo;
        QStringList keywords;   // asr_result/device/asr_text of the root, in document order
    };
    // Nothing when the bytes are not an XML document with a root element.
    static std::optional<Reply> parseReply(const QByteArray& bytes);
};
