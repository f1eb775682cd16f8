/*
 * Passes request callbacks on to the screen behind a weak pointer. The pointer is read afresh in
 * each call, so a reply that arrives after the screen has gone falls through without effect.
 */
#include "SleepRequestRelay.h"

void SleepRequestRelay::httpRequestDidFinish(RequestData& request, const std::map<std::string, std::string>& data)
{
    if (httpRequestDelegate* screen = m_screen.get())
        screen->httpRequestDidFinish(request, data);
}

void SleepRequestRelay::httpRequestError(RequestData& request, int code, const std::string& description)
{
    if (httpRequestDelegate* screen = m_screen.get())
        screen->httpRequestError(request, code, description);
}

void SleepRequestRelay::setRequestDataHandle(const std::shared_ptr<RequestData>& request, int index)
{
    if (httpRequestDelegate* screen = m_screen.get())
        screen->setRequestDataHandle(request, index);
}

int SleepRequestRelay::getCurrentIndex()
{
    httpRequestDelegate* screen = m_screen.get();
    // With no screen left, -1 is the answer.
    return screen ? screen->getCurrentIndex() : -1;
}
