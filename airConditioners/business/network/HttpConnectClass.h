#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class RequestData;
class httpRequestDelegate;

// Entry points of the asynchronous web client. Each call makes one RequestData and starts it.
class HttpConnectClass {
public:
    HttpConnectClass() = delete;

    // One request; its reply arrives under key "0". Keep the result only to cancel it.
    static std::shared_ptr<RequestData> requestDataWithAsynchronous(const std::string& address, const std::string& body,
                                                                    std::weak_ptr<httpRequestDelegate> delegate);
    // One request per address/body pair, all at once; each reply under its index.
    static std::shared_ptr<RequestData> moreRequestDataWithAsynchronous(const std::vector<std::string>& addresses,
                                                                        const std::vector<std::string>& bodies,
                                                                        std::weak_ptr<httpRequestDelegate> delegate);
    // Hands the request to the blocking client's fire-and-forget form; the delegate hears nothing.
    static std::optional<std::string> requestWithAsynchronousRequest(const std::string& address, const std::string& body,
                                                                     std::weak_ptr<httpRequestDelegate> delegate);
    static bool initForGlobe();
};
