#pragma once

#include "kit/AlertView.h"
#include "kit/AlertViewDelegate.h"

#include <map>
#include <string>

// The alert of one pushed information message: a platform alert (not bound by the
// one-alert rule) that carries the message's payload, and a process-wide registry of the
// message ids whose alerts are on screen.
class InfoAlertView : public AlertView, private AlertViewDelegate {
    Q_OBJECT
public:
    using Payload = std::map<std::string, std::string>;

    using AlertView::AlertView;
    ~InfoAlertView() override;

    const Payload& userInfo() const { return m_userInfo; }
    void setUserInfo(const Payload& userInfo) { m_userInfo = userInfo; }

    // true when an alert with the id is registered. Otherwise registers this alert under the
    // id, makes it its own delegate (any button removes the id again) and answers false.
    bool checkAndInsertMsgWithID(const std::string& messageId);
    // Whether an alert is registered under the id (tests).
    static bool isRegistered(const std::string& messageId);

private:
    void alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) override;
    void unregister();

    Payload m_userInfo;
    std::string m_registeredId;
};
