#pragma once

#include <map>
#include <memory>
#include <string>

class RequestData;

// Receives the reports of the asynchronous web client, always on the main thread. The client
// holds its delegate weakly: a delegate that is gone hears nothing.
class httpRequestDelegate {
public:
    virtual ~httpRequestDelegate() = default;

    // One request has a reply: one entry, the request's key ("0", "1", ... or "SUCCESS")
    // mapped to the reply text.
    virtual void httpRequestDidFinish(RequestData& request, const std::map<std::string, std::string>& data) = 0;
    // One request failed: 1 connection failure, 2 time-out, 4 cancelled, 5 no request can be
    // made for the address; the description starts with "ERROR:".
    virtual void httpRequestError(RequestData& request, int code, const std::string& description) {}
    // A caller that starts a request on this delegate's behalf hands it over for cancelling.
    virtual void setRequestDataHandle(const std::shared_ptr<RequestData>& request, int index) {}
    // The index such a caller passes back; -1 when the delegate keeps none.
    virtual int getCurrentIndex() { return -1; }
};
