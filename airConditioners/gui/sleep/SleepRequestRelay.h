#pragma once

#include "kit/WeakDelegate.h"
#include "network/httpRequestDelegate.h"

// The web client holds its delegate as a shared object; a screen is not one. The screen keeps
// this relay and hands it to the asynchronous operations: replies reach the screen while it
// lives and are dropped once it is gone.
class SleepRequestRelay : public httpRequestDelegate {
public:
    explicit SleepRequestRelay(httpRequestDelegate* screen) : m_screen(screen) {}

    void httpRequestDidFinish(RequestData& request, const std::map<std::string, std::string>& data) override;
    void httpRequestError(RequestData& request, int code, const std::string& description) override;
    void setRequestDataHandle(const std::shared_ptr<RequestData>& request, int index) override;
    int getCurrentIndex() override;

private:
    WeakDelegate<httpRequestDelegate> m_screen;
};
