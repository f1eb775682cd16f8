#pragma once

#include <optional>
#include <string>

// One message the cloud pushed by reference and this app fetched by its id, and the class
// operations that handle pushed texts: message references, timer and surrounding-temperature
// texts, and the log of every pushed text.
class Message {
public:
    // An announced message: kMessageIdKey, kMacKey (the unit it concerns, when any), kTitleKey,
    // kContentKey and, for a page of its own, kViewtypeKey.
    static constexpr const char* kPushMessageNotification = "NOTIFY_PUSHMESSAGE";
    static constexpr const char* kMessageIdKey = "messageId";
    static constexpr const char* kTitleKey = "title";
    static constexpr const char* kContentKey = "content";
    static constexpr const char* kViewtypeKey = "viewtype";
    // A surrounding temperature: kMacKey and kTempKey. The unit manager posts it too.
    static constexpr const char* kAroundTempNotification = "NOTIFY_AROUND_TEMP";
    static constexpr const char* kTempKey = "temp";
    static constexpr const char* kMacKey = "mac";
    // "type" and "viewtype" value that asks for an announcement.
    static constexpr const char* kAnnounce = "1";

    // Fetches the message (blocking, on a worker thread); nothing without a logged-in user
    // with a session, without a reply or when the service did not answer "ERROR_OK".
    static std::optional<Message> requestMessageWithId(const std::string& messageId);
    // The message a reply of the service carries, or nothing for a reply without ERROR_OK.
    static std::optional<Message> fromReply(const std::optional<std::string>& reply);
    // Handles a message reference: fetches it, then stores it as an information message of the
    // account, announces it ("NOTIFY_PUSHMESSAGE" on the main queue), or both. Always true, so
    // the relay link never treats the text as unhandled.
    static bool getMessageFromPushString(const std::string& text);
    static bool isTimerMessage(const std::string& text);
    // true for a surrounding-temperature text; posts "NOTIFY_AROUND_TEMP" on the main queue
    // when it names a temperature and a unit.
    static bool isAroundTempMessage(const std::string& text);
    // Queues the text for the end of "MessageLog.txt" and returns at once.
    static void logMessage(const std::string& text);

    const std::optional<std::string>& messageId() const { return m_messageId; }
    void setMessageId(const std::optional<std::string>& value) { m_messageId = value; }
    const std::optional<std::string>& type() const { return m_type; }
    void setType(const std::optional<std::string>& value) { m_type = value; }
    const std::optional<std::string>& viewtype() const { return m_viewtype; }
    void setViewtype(const std::optional<std::string>& value) { m_viewtype = value; }
    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(const std::optional<std::string>& value) { m_title = value; }
    const std::optional<std::string>& content() const { return m_content; }
    void setContent(const std::optional<std::string>& value) { m_content = value; }
    const std::optional<std::string>& icon() const { return m_icon; }
    void setIcon(const std::optional<std::string>& value) { m_icon = value; }
    const std::optional<std::string>& show_type() const { return m_showType; }
    void setShow_type(const std::optional<std::string>& value) { m_showType = value; }
    const std::optional<std::string>& mac() const { return m_mac; }
    void setMac(const std::optional<std::string>& value) { m_mac = value; }
    const std::optional<std::string>& html() const { return m_content; }

private:
    std::optional<std::string> m_messageId;
    std::optional<std::string> m_type;
    std::optional<std::string> m_viewtype;
    std::optional<std::string> m_title;
    std::optional<std::string> m_content;
    std::optional<std::string> m_icon;
    std::optional<std::string> m_showType;
    std::optional<std::string> m_mac;
};
