/*
 * Turns pushed texts into stored messages and notifications. A message reference carries only an
 * id, so the message itself is requested with the user's session, parsed from the XML reply, and
 * then stored, announced or both, depending on its fields. Surrounding temperatures need no
 * request and go out through a coalescing queue shared by the whole process. Requests block the
 * calling thread, while the announcements made here are handed to the main queue.
 */
#include "Message.h"

#include "FieldMap.h"
#include "HttpClass.h"
#include "LanguageHeader.h"
#include "MessageLog.h"
#include "OperationAddress.h"
#include "PacketBuilder.h"
#include "PushText.h"
#include "User.h"
#include "XmlDocument.h"

#include "storage/HelpMsgTble.h"
#include "util/CoalescedNotifications.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "util/StringAdditions.h"

#include <array>
#include <cstddef>
#include <utility>

namespace {

constexpr const char* kPath = "message/get_message/";
constexpr const char* kRequestElement = "get_message_info";
constexpr const char* kCodeOk = "ERROR_OK";
// Messages the service sends for air quality; honoured only in the Simplified Chinese interface.
constexpr std::array<const char*, 6> kChineseOnlyIds = {"M0001", "M0002", "M0003", "M0004", "M0005", "M0006"};
// Units whose pushed temperatures may wait for the main thread at once.
constexpr std::size_t kMaxWaitingTemperatures = 256;

// The "language" field of the message request.
std::string messageLanguage()
{
    // This field has spellings of its own for Chinese and English, unlike the "zhcn" and "enus" of
    // the header.
    return serviceLanguage("ZH", "EN");
}

void postOnMainQueue(const char* name, UserInfo payload)
{
    // Only the pointer to the name is captured, so it must outlive the queued call; the string
    // constants passed here do.
    MainQueue::async([name, payload = std::move(payload)]() mutable {
        NotificationCenter::defaultCenter().post(name, nullptr, std::move(payload));
    });
}

// A relay may push temperatures faster than the screens draw: the newest per unit is shown.
CoalescedNotifications& aroundTempNotices()
{
    static CoalescedNotifications notices(kMaxWaitingTemperatures);
    return notices;
}

void putIfPresent(UserInfo& payload, const char* key, const std::optional<std::string>& value)
{
    if (value)
        payload[key] = *value;
}

// Stores the message as an information message of the logged-in account under the id of the
// push text.
void store(const Message& message, const std::string& pushedId)
{
    const auto user = User::getLoginUser();
    if (!user)
        return;
    // The parts are joined by a comma even when one is missing: title "Filter" without content is
    // stored as "Filter,".
    const std::string text = message.title().value_or(std::string()) + "," + message.content().value_or(std::string());
    HelpMsgTble::addContent(text, message.icon().value_or(std::string()), user->name(), pushedId);
}

}  // namespace

std::optional<Message> Message::requestMessageWithId(const std::string& messageId)
{
    if (messageId.empty())
        return std::nullopt;
    const auto user = User::getLoginUser();
    if (!user)
        return std::nullopt;
    const std::string session = user->session();
    if (session.empty())
        return std::nullopt;

    const std::string address = operationAddress(kPath);
    const FieldMap fields{{"session", session}, {"language", messageLanguage()}, {"messageId", messageId}};
    return fromReply(HttpClass::RequestWithAddrAndGetResponse(
        address, PacketBuilder::getSOAPRequestPack(kRequestElement, fields, address)));
}

std::optional<Message> Message::fromReply(const std::optional<std::string>& reply)
{
    if (!reply)
        return std::nullopt;
    // A message's texts may carry control bytes XML does not allow (pasted from elsewhere):
    // they show nothing, so they are dropped and the message kept.
    const std::size_t forbidden = XmlDocument::forbiddenControlBytes(*reply);
    if (forbidden > 0)
        Log::warn("message reply: %zu control bytes that XML does not allow were dropped", forbidden);
    // The dropping parser is used only when forbidden bytes were counted; other replies are parsed
    // as they came.
    const auto root = (forbidden > 0 ? XmlDocument::fromReplyDroppingControlBytes(reply) : XmlDocument::fromReply(reply))
                          .rootElement();
    if (!root) {
        Log::warn("message reply of %zu bytes is no XML that reads; the message is not shown", reply->size());
        return std::nullopt;
    }
    const auto errors = root->elementsForName("error");
    // A reply without an "error" element is refused just like one with another code, and only the
    // first such element counts.
    if (errors.empty() || errors.front().stringValue() != kCodeOk)
        return std::nullopt;

    // Keeps a missing element apart from one that is there; when a name occurs more than once, the
    // first is taken.
    const auto child = [&root](const char* name) -> std::optional<std::string> {
        const auto found = root->elementsForName(name);
        if (found.empty())
            return std::nullopt;
        return found.front().stringValue();
    };
    Message message;
    message.setMessageId(child("id"));
    message.setType(child("type"));
    message.setTitle(child("title"));
    message.setContent(child("content"));
    message.setIcon(child("icon"));
    message.setShow_type(child("show_type"));
    message.setViewtype(child("viewtype"));
    return message;
}

bool Message::getMessageFromPushString(const std::string& text)
{
    const PushText reference = PushText::messageReference(text);
    const std::string& pushedId = reference.messageId();
    const std::optional<std::string> mac =
        reference.hasMac() ? std::optional<std::string>(reference.mac()) : std::nullopt;

    // A failed fetch ends here with nothing stored or announced, and so does a reply that has no
    // id.
    auto message = requestMessageWithId(pushedId);
    if (!message || !message->messageId())
        return true;
    // The id from the push text is compared, not the one in the reply. Returning here, ahead of
    // the cases below, keeps these messages out of the store as well as off the screen.
    if (!StringAdditions::isChineseInterface()) {
        for (const char* id : kChineseOnlyIds)
            if (pushedId == id)
                return true;
    }
    // The unit is known only from the push text; fromReply leaves it unset.
    message->setMac(mac);

    // Absent values get no key at all, and neither does an empty mac, so observers must be ready
    // for missing keys.
    const auto payloadOf = [&message, &mac] {
        UserInfo payload;
        putIfPresent(payload, kMessageIdKey, message->messageId());
        if (mac && !mac->empty())
            payload[kMacKey] = *mac;
        putIfPresent(payload, kTitleKey, message->title());
        putIfPresent(payload, kContentKey, message->content());
        return payload;
    };
    // The cases are tried in order. With viewtype "1" the message is stored and announced, even if
    // type is "1" too; with only type "1" it is announced but not stored; otherwise it is stored
    // quietly, provided the user receives messages. An unset field never equals "1", so the
    // viewtype read below is present.
    if (message->viewtype() == kAnnounce) {
        UserInfo payload = payloadOf();
        payload[kViewtypeKey] = *message->viewtype();
        store(*message, pushedId);
        postOnMainQueue(kPushMessageNotification, std::move(payload));
    } else if (message->type() == kAnnounce) {
        postOnMainQueue(kPushMessageNotification, payloadOf());
    } else if (const auto user = User::getLoginUser(); user && user->recvMsg()) {
        store(*message, pushedId);
    }
    return true;
}

bool Message::isTimerMessage(const std::string& text)
{
    return PushText::isTimerText(text);
}

bool Message::isAroundTempMessage(const std::string& text)
{
    if (!PushText::isAroundTempText(text))
        return false;
    const PushText parsed = PushText::parse(text);
    // A text without a unit posts nothing but still returns true, since its kind was recognised.
    // The mac is also the key under which a newer temperature takes the place of a waiting one.
    if (parsed.hasMac())
        aroundTempNotices().post(kAroundTempNotification, parsed.mac(), nullptr,
                                 {{kTempKey, parsed.temperature()}, {kMacKey, parsed.mac()}});
    return true;
}

void Message::logMessage(const std::string& text)
{
    MessageLog::shared().append(text);
}
