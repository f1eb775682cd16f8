/*
 * Plays the part of a push service: the configured token answers registration, and payloads are
 * passed on to a delegate. Both kinds of answer are queued to the main queue, and the delegate is
 * looked up only when they run. One mutex guards the delegate, the types and the badge, and is
 * never held while the delegate is called.
 */
#include "PushNotificationService.h"

#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/Settings.h"

#include <cctype>

namespace {

// Bytes of a hexadecimal text; empty for anything else.
std::vector<unsigned char> bytesOfHex(const std::string& hex)
{
    std::vector<unsigned char> bytes;
    if (hex.size() % 2 != 0)
        return bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        // Both digits are checked first because std::stoi would throw on a non-digit or accept a
        // half-valid pair. "0aff" gives the bytes 0x0a and 0xff; one bad character discards the
        // whole text.
        if (!std::isxdigit(static_cast<unsigned char>(hex[i])) || !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
            return {};
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

}  // namespace

PushNotificationService& PushNotificationService::shared()
{
    static PushNotificationService service;
    return service;
}

void PushNotificationService::setDelegate(Delegate* delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = delegate;
}

PushNotificationService::Delegate* PushNotificationService::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegate;
}

void PushNotificationService::registerForRemoteNotificationTypes(unsigned types)
{
    {
        std::lock_guard lock(m_mutex);
        m_types = types;
    }
    const std::string configured = Settings::shared().text(kSection, kTokenKey);
    const std::vector<unsigned char> token = bytesOfHex(configured);
    // Registered with the log before the delegate can receive the token.
    if (!token.empty())
        Log::addSecret(configured);
    MainQueue::async([this, token] {
        // Looked up now, not at registration: a delegate detached meanwhile gets nothing, and one
        // set meanwhile gets the answer. The lock is already released, so the delegate may call
        // back into this service.
        Delegate* receiver = delegate();
        if (!receiver)
            return;
        if (token.empty())
            receiver->didFailToRegisterForRemoteNotificationsWithError(kNoServiceError);
        else
            receiver->didRegisterForRemoteNotificationsWithDeviceToken(token);
    });
}

unsigned PushNotificationService::registeredTypes() const
{
    std::lock_guard lock(m_mutex);
    return m_types;
}

void PushNotificationService::deliverRemoteNotification(const Payload& payload)
{
    // The payload is copied into the task, as the caller's may be gone when it runs.
    MainQueue::async([this, payload] {
        if (Delegate* receiver = delegate())
            receiver->didReceiveRemoteNotification(payload);
    });
}

int PushNotificationService::applicationIconBadgeNumber() const
{
    std::lock_guard lock(m_mutex);
    return m_badge;
}

void PushNotificationService::setApplicationIconBadgeNumber(int number)
{
    std::lock_guard lock(m_mutex);
    m_badge = number;
}

std::string PushNotificationService::descriptionOfToken(const std::vector<unsigned char>& token)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "<";
    for (std::size_t i = 0; i < token.size(); ++i) {
        // A blank goes before every fifth byte, not after the fourth, so none trails: 01 02 03 04
        // 05 gives "<01020304 05>".
        if (i > 0 && i % 4 == 0)
            text += ' ';
        text += kDigits[token[i] >> 4];
        text += kDigits[token[i] & 0x0f];
    }
    return text + ">";
}

void PushNotificationService::reset()
{
    // Tasks already queued are not cancelled; they find no delegate unless a new one is set first.
    std::lock_guard lock(m_mutex);
    m_delegate = nullptr;
    m_types = 0;
    m_badge = 0;
}
