#pragma once

#include "network/httpRequestDelegate.h"

#include <QObject>
#include <QPointer>

// Passes the asynchronous client's reports on to a screen while the screen exists. The client
// holds its delegate weakly and the screen is a Qt object, so the screen owns one of these and
// hands it to its requests; a report that comes after the screen is gone goes nowhere.
class ScreenRequestDelegate final : public httpRequestDelegate {
public:
    ScreenRequestDelegate(QObject* owner, httpRequestDelegate* screen) : m_owner(owner), m_screen(screen) {}

    void httpRequestDidFinish(RequestData& request, const std::map<std::string, std::string>& data) override
    {
        if (m_owner)
            m_screen->httpRequestDidFinish(request, data);
    }
    void httpRequestError(RequestData& request, int code, const std::string& description) override
    {
        if (m_owner)
            m_screen->httpRequestError(request, code, description);
    }
    void setRequestDataHandle(const std::shared_ptr<RequestData>& request, int index) override
    {
        if (m_owner)
            m_screen->setRequestDataHandle(request, index);
    }
    int getCurrentIndex() override { return m_owner ? m_screen->getCurrentIndex() : -1; }

private:
    QPointer<QObject> m_owner;
    httpRequestDelegate* m_screen;
};
