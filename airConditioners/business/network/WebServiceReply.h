#pragma once

#include "XmlDocument.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

// The one way every web-service reply is read: find "error" in the result element, give the
// fields on "ERROR_OK", otherwise take the message and post "netWorkError".
class WebServiceReply {
public:
    enum class Status {
        Ok,        // "ERROR_OK": the fields are valid
        NotValid,  // no reply, not XML, or no "error" element
        Failed,    // any other result code
    };

    // How one operation reports its failures, where it differs from the common way.
    struct Options {
        // Post on the main queue instead of the parsing thread.
        bool postOnMainQueue = false;
        // A refused login: "ErrorType" -> "PASSWORD_ERROR" beside "loginFailedTitle" -> message.
        bool loginPayload = false;
        // Failing codes other than "ERROR_SESSION_VOID" are not posted.
        bool postOnlySessionVoid = false;
        // Failing codes that the caller reports itself (e.g. "ERROR_MASTER").
        std::set<std::string> unpostedCodes;
        // Title key for a reply that is not valid; empty: the failure title.
        std::string notValidTitleKey;
        // Message key for a reply that is not valid.
        std::string notValidMessageKey = "workBad";
        // Post nothing at all (callers that only check).
        bool silent = false;
    };

    static constexpr const char* kNotificationName = "netWorkError";
    static constexpr const char* kErrorTypeKey = "ErrorType";
    static constexpr const char* kCodeOk = "ERROR_OK";
    static constexpr const char* kCodeSessionVoid = "ERROR_SESSION_VOID";
    static constexpr const char* kCodePasswordError = "PASSWORD_ERROR";
    static constexpr const char* kLoginFailedTitleKey = "loginFailedTitle";

    // reply: the reply text, or nothing when no reply came. titleKey: the operation's
    // localised failure title. poster: the notification's object. defaultMessage: the message
    // of a failing reply without "error_info" (already localised).
    static WebServiceReply parse(const std::optional<std::string>& reply, const std::string& resultElement,
                                 const std::string& titleKey, const void* poster,
                                 const std::string& defaultMessage, const Options& options);
    static WebServiceReply parse(const std::optional<std::string>& reply, const std::string& resultElement,
                                 const std::string& titleKey, const void* poster,
                                 const std::string& defaultMessage = {});
    static WebServiceReply parse(const std::optional<std::string>& reply, const std::string& resultElement,
                                 const std::string& titleKey, const void* poster, const Options& options);

    Status status() const { return m_status; }
    bool ok() const { return m_status == Status::Ok; }
    const std::string& code() const { return m_code; }
    const std::string& message() const { return m_message; }

    // First text of "//<result>/<name>", the empty text when absent. Empty unless Ok.
    std::string field(const std::string& name) const;
    // Every text of "//<result>/<name>" in document order. Empty unless Ok.
    std::vector<std::string> fields(const std::string& name) const;
    // The result elements' child elements of that name (records such as "server"). Empty unless Ok.
    std::vector<XmlElement> records(const std::string& name) const;
    // The result elements themselves. Empty unless Ok.
    std::vector<XmlElement> resultElements() const;
    const XmlDocument& document() const { return m_document; }

private:
    WebServiceReply(XmlDocument document, std::string resultElement)
        : m_document(std::move(document)), m_resultElement(std::move(resultElement)) {}
    std::string path(const std::string& child) const;

    XmlDocument m_document;
    std::string m_resultElement;
    Status m_status = Status::NotValid;
    std::string m_code;
    std::string m_message;
};
