#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

// Stands in for a platform push-notification service, which the desktop does not offer.
// Registration answers with the token of the settings ([push] token, hexadecimal), or fails
// when none is set; a payload can be delivered to the delegate's receive path; the icon's
// badge number is kept here. Answers reach the delegate on the main queue.
class PushNotificationService {
public:
    enum Type : unsigned { Badge = 1u << 0, Sound = 1u << 1, Alert = 1u << 2 };
    // Top-level keys of a remote notification ("mac", "code"; "aps" as its text).
    using Payload = std::map<std::string, std::string>;

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<unsigned char>& token) = 0;
        virtual void didFailToRegisterForRemoteNotificationsWithError(const std::string& error) = 0;
        virtual void didReceiveRemoteNotification(const Payload& payload) = 0;
    };

    static constexpr const char* kSection = "push";
    static constexpr const char* kTokenKey = "token";
    static constexpr const char* kNoServiceError = "no push-notification service on this system";

    static PushNotificationService& shared();

    // The delegate is not owned; nullptr detaches it (pending answers are then dropped).
    void setDelegate(Delegate* delegate);
    void registerForRemoteNotificationTypes(unsigned types);
    unsigned registeredTypes() const;
    // Hands the payload to the delegate's receive path, on the main queue.
    void deliverRemoteNotification(const Payload& payload);

    int applicationIconBadgeNumber() const;
    void setApplicationIconBadgeNumber(int number);

    // The platform's description of a token: "<" groups of eight hexadecimal digits separated
    // by blanks ">".
    static std::string descriptionOfToken(const std::vector<unsigned char>& token);

    // Back to a fresh start (tests).
    void reset();

    PushNotificationService() = default;
    PushNotificationService(const PushNotificationService&) = delete;
    PushNotificationService& operator=(const PushNotificationService&) = delete;

private:
    Delegate* delegate() const;

    mutable std::mutex m_mutex;
    Delegate* m_delegate = nullptr;
    unsigned m_types = 0;
    int m_badge = 0;
};
