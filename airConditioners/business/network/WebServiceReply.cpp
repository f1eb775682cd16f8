/*
 * Turns a service reply into a status, a code and a message, and announces failures through the
 * notification center. The shorter parse overloads end in the full one, which looks for an error
 * code under the named result element and classifies the reply by it. The readers go back to the
 * kept document, but yield nothing unless the status is Ok, so a caller may read fields without
 * checking first.
 */
#include "WebServiceReply.h"

#include "util/LocalizedStrings.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"

namespace {

// With onMainQueue the payload moves into the queued task and is posted later; otherwise the post
// is made on the calling thread, before parse returns.
void postNetworkError(const void* poster, UserInfo payload, bool onMainQueue)
{
    if (onMainQueue) {
        MainQueue::async([poster, payload = std::move(payload)]() mutable {
            NotificationCenter::defaultCenter().post(WebServiceReply::kNotificationName, poster, std::move(payload));
        });
    } else {
        NotificationCenter::defaultCenter().post(WebServiceReply::kNotificationName, poster, std::move(payload));
    }
}

}  // namespace

WebServiceReply WebServiceReply::parse(const std::optional<std::string>& reply, const std::string& resultElement,
                                       const std::string& titleKey, const void* poster,
                                       const std::string& defaultMessage)
{
    return parse(reply, resultElement, titleKey, poster, defaultMessage, Options());
}

WebServiceReply WebServiceReply::parse(const std::optional<std::string>& reply, const std::string& resultElement,
                                       const std::string& titleKey, const void* poster, const Options& options)
{
    // With the empty default, a failure that carries no error text ends with an empty message.
    return parse(reply, resultElement, titleKey, poster, std::string(), options);
}

WebServiceReply WebServiceReply::parse(const std::optional<std::string>& reply, const std::string& resultElement,
                                       const std::string& titleKey, const void* poster,
                                       const std::string& defaultMessage, const Options& options)
{
    WebServiceReply result(XmlDocument::fromReply(reply), resultElement);
    const auto codes = XmlDocument::ChangeNodeArray(result.m_document.nodesForXPath(result.path("error")));
    // The code decides validity: a reply without one under the expected element is NotValid,
    // whatever else it contains.
    if (codes.empty()) {
        result.m_status = Status::NotValid;
        result.m_message = LocalizedStrings::text(options.notValidMessageKey);
        if (!options.silent) {
            const std::string& title = options.notValidTitleKey.empty() ? titleKey : options.notValidTitleKey;
            postNetworkError(poster, {{LocalizedStrings::text(title), result.m_message}}, options.postOnMainQueue);
        }
        return result;
    }
    result.m_code = codes.front();
    if (result.m_code == kCodeOk) {
        result.m_status = Status::Ok;
        return result;
    }

    result.m_status = Status::Failed;
    const auto messages = XmlDocument::ChangeNodeArray(result.m_document.nodesForXPath(result.path("error_info")),
                                                       result.m_code);
    result.m_message = messages.empty() ? defaultMessage : messages.front();
    // The code and message are already set here, so a caller can still show them itself. This test
    // precedes the session check, so listing the void-session code in unpostedCodes suppresses
    // that notification too.
    if (options.silent || options.unpostedCodes.count(result.m_code))
        return result;

    UserInfo payload;
    // Tested first so that a void session is announced even under postOnlySessionVoid; its payload
    // holds the type alone, without title or message.
    if (result.m_code == kCodeSessionVoid) {
        payload[kErrorTypeKey] = std::string(kCodeSessionVoid);
    } else if (options.postOnlySessionVoid) {
        return result;
    } else if (options.loginPayload) {
        // Any other failure of a login is announced with this one type, whatever the actual code;
        // the message tells them apart.
        payload[kErrorTypeKey] = std::string(kCodePasswordError);
        payload[LocalizedStrings::text(kLoginFailedTitleKey)] = result.m_message;
    } else {
        payload[LocalizedStrings::text(titleKey)] = result.m_message;
    }
    postNetworkError(poster, std::move(payload), options.postOnMainQueue);
    return result;
}

std::string WebServiceReply::path(const std::string& child) const
{
    // For "weather_info" and "error" this gives "//weather_info/error"; the leading "//" finds the
    // element at any depth, so wrappers around it don't matter.
    return "//" + m_resultElement + "/" + child;
}

std::string WebServiceReply::field(const std::string& name) const
{
    const auto texts = fields(name);
    // An absent element, an empty one and a failed reply look alike here; use fields() to tell
    // whether something was found.
    return texts.empty() ? std::string() : texts.front();
}

std::vector<std::string> WebServiceReply::fields(const std::string& name) const
{
    if (!ok())
        return {};
    return XmlDocument::ChangeNodeArray(m_document.nodesForXPath(path(name)));
}

std::vector<XmlElement> WebServiceReply::records(const std::string& name) const
{
    std::vector<XmlElement> out;
    // Gathers the children of every matching result element into one list; a reply that is not Ok
    // gives no elements and thus an empty list.
    for (const auto& element : resultElements())
        for (auto& child : element.elementsForName(name))
            out.push_back(std::move(child));
    return out;
}

std::vector<XmlElement> WebServiceReply::resultElements() const
{
    if (!ok())
        return {};
    return m_document.nodesForXPath("//" + m_resultElement);
}
