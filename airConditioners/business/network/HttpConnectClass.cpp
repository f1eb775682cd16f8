/*
 * Starts web requests for a delegate: the single form wraps its address and body in one-element
 * lists for the form taking several, which makes and starts a RequestData. The fire-and-forget
 * form goes straight to HttpClass instead.
 */
#include "HttpConnectClass.h"

#include "HttpClass.h"
#include "RequestData.h"
#include "httpRequestDelegate.h"

std::shared_ptr<RequestData> HttpConnectClass::requestDataWithAsynchronous(const std::string& address,
                                                                           const std::string& body,
                                                                           std::weak_ptr<httpRequestDelegate> delegate)
{
    return moreRequestDataWithAsynchronous({address}, {body}, std::move(delegate));
}

std::shared_ptr<RequestData> HttpConnectClass::moreRequestDataWithAsynchronous(
    const std::vector<std::string>& addresses, const std::vector<std::string>& bodies,
    std::weak_ptr<httpRequestDelegate> delegate)
{
    auto request = RequestData::init();
    // Set before the requests start, so that even an early reply finds its delegate.
    request->setDelegate(std::move(delegate));
    request->asyncQueueRequest(addresses, bodies);
    return request;
}

std::optional<std::string> HttpConnectClass::requestWithAsynchronousRequest(const std::string& address,
                                                                            const std::string& body,
                                                                            std::weak_ptr<httpRequestDelegate>)
{
    // The delegate is ignored; an empty optional means the post could not be queued, an empty text
    // that it was.
    return HttpClass::RequestWithAsynchronousRequest(address, body);
}

bool HttpConnectClass::initForGlobe() { return true; }
