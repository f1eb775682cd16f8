#pragma once

#include "network/httpRequestDelegate.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class RequestData;

// The unit manager's one asynchronous web exchange at a time: a worker thread sends and
// waits; the answer (or its failure) arrives on the main thread and wakes it. The flag
// answerArrived is the wait's predicate, so an answer that comes before the wait is kept.
class ManagerWebExchange : public httpRequestDelegate, public std::enable_shared_from_this<ManagerWebExchange> {
public:
    ManagerWebExchange() = default;
    ManagerWebExchange(const ManagerWebExchange&) = delete;
    ManagerWebExchange& operator=(const ManagerWebExchange&) = delete;

    // Sends the body to the address and blocks until the answer or its failure arrived.
    // Never call on the main thread. Exchanges of several workers run one after the other.
    std::optional<std::string> exchange(const std::string& address, const std::string& body);
    // Completes a waiting exchange without answer and drops the pending request (clearData).
    void abandon();

    void httpRequestDidFinish(RequestData& request, const std::map<std::string, std::string>& data) override;
    void httpRequestError(RequestData& request, int code, const std::string& description) override;

    // Whether the pending exchange has completed (tests).
    bool answerArrived() const;

private:
    void complete(std::optional<std::string> answer);
    bool isCurrent(const RequestData& request) const;

    std::mutex m_exchangeMutex;            // one exchange at a time
    mutable std::mutex m_syncMutex;        // sync_mutex
    std::condition_variable m_nextStep;    // next_step_cond
    bool m_answerArrived = false;
    std::optional<std::string> m_stringFromServer;
    std::shared_ptr<RequestData> m_requestData;
    bool m_starting = false;  // main thread only: inside the client's start call
};
