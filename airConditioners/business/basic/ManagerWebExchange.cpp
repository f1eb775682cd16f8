/*
 * Turns an asynchronous HTTP request into a blocking call. The worker in exchange resets the
 * shared answer state, queues the start on the main thread and sleeps; a delegate callback or
 * abandon then goes through complete, which stores the result and wakes it. m_syncMutex guards the
 * flag, the answer and the request pointer, while m_exchangeMutex, held for the whole exchange,
 * keeps a second caller from resetting them during a wait.
 */
#include "ManagerWebExchange.h"

#include "network/HttpConnectClass.h"
#include "network/RequestData.h"
#include "util/Log.h"
#include "util/MainQueue.h"

std::optional<std::string> ManagerWebExchange::exchange(const std::string& address, const std::string& body)
{
    std::lock_guard one(m_exchangeMutex);
    std::shared_ptr<RequestData> previous;
    {
        std::lock_guard lock(m_syncMutex);
        // Cleared before the start is queued; clearing it afterwards could wipe out an answer that
        // had already come, and the wait below would not end.
        m_answerArrived = false;
        m_stringFromServer.reset();
        previous = std::move(m_requestData);
    }
    if (previous)
        MainQueue::async([previous] { previous->cancel(); });
    Log::info("%s send request.", __func__);
    std::weak_ptr<httpRequestDelegate> delegate = weak_from_this();
    // The asynchronous client lives on the main thread: start the request there.
    MainQueue::async([this, self = shared_from_this(), address, body, delegate] {
        // A client that fails at once answers inside the call: accept that answer too.
        m_starting = true;
        auto request = HttpConnectClass::requestDataWithAsynchronous(address, body, delegate);
        m_starting = false;
        // Locked only after the start call returns: a callback made inside that call takes the
        // same non-recursive mutex in isCurrent and complete.
        std::lock_guard lock(m_syncMutex);
        // The flag is already set when the client answered inside the call or abandon ran before
        // this task; the request is then cancelled instead of kept.
        if (!m_answerArrived)
            m_requestData = std::move(request);
        else if (request)
            request->cancel();
    });
    std::optional<std::string> answer;
    {
        std::unique_lock lock(m_syncMutex);
        m_nextStep.wait(lock, [this] { return m_answerArrived; });
        answer = m_stringFromServer;
        m_requestData.reset();
    }
    Log::info("%s got %s.", __func__, answer ? "an answer" : "no answer");
    return answer;
}

void ManagerWebExchange::abandon()
{
    std::shared_ptr<RequestData> pending;
    {
        std::lock_guard lock(m_syncMutex);
        // Once the pointer is moved out, isCurrent no longer matches this request, so a callback
        // that comes before the queued cancel is ignored.
        pending = std::move(m_requestData);
    }
    if (pending)
        MainQueue::async([pending] { pending->cancel(); });
    complete(std::nullopt);
}

bool ManagerWebExchange::isCurrent(const RequestData& request) const
{
    std::lock_guard lock(m_syncMutex);
    return m_starting || m_requestData.get() == &request;
}

void ManagerWebExchange::httpRequestDidFinish(RequestData& request, const std::map<std::string, std::string>& data)
{
    Log::info("%s start.", __func__);
    if (!isCurrent(request))
        return;  // an abandoned request
    // The answer text is the entry under key "0"; without that entry the exchange ends like a
    // failed one, while an empty text still counts as an answer.
    const auto it = data.find("0");
    complete(it != data.end() ? std::optional<std::string>(it->second) : std::nullopt);
    Log::info("%s httpRequestDidFinish unlock!!", __func__);
    Log::info("%s end.", __func__);
}

void ManagerWebExchange::httpRequestError(RequestData& request, int code, const std::string&)
{
    Log::info("%s start.", __func__);
    if (!isCurrent(request))
        return;  // an abandoned request
    Log::info("request failed with code %d", code);
    complete(std::nullopt);
    Log::info("%s httpRequestError unlock!!", __func__);
    Log::info("%s end.", __func__);
}

bool ManagerWebExchange::answerArrived() const
{
    std::lock_guard lock(m_syncMutex);
    return m_answerArrived;
}

void ManagerWebExchange::complete(std::optional<std::string> answer)
{
    std::lock_guard lock(m_syncMutex);
    m_stringFromServer = std::move(answer);
    m_answerArrived = true;
    m_nextStep.notify_all();
}
