#pragma once

#include "WeektimingInfo.h"
#include "network/httpRequestDelegate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class WeektimingManagerDelegate;
class XmlDocument;

// The client of the service's week-timer operations: fetch the account's tasks, save one,
// switch one between running and stopped, delete one. One instance for the process; its
// operations and the delegate's answers run on the main thread. The readers never post
// "netWorkError": every error goes to the delegate, which shows it.
class WeektimingManager : public httpRequestDelegate, public std::enable_shared_from_this<WeektimingManager> {
public:
    using List = std::vector<WeektimingInfo::Ptr>;
    using CompletionHandler = std::function<void(const std::optional<List>&)>;

    // Request tags, also the request elements.
    static constexpr const char* kGetCommand = "get_weektiming";
    static constexpr const char* kSetCommand = "set_weektiming";
    static constexpr const char* kChangeStatusCommand = "change_weektiming_status";
    static constexpr const char* kDeleteCommand = "del_weektiming";
    // Error texts the screens treat apart.
    static constexpr const char* kErrorServer = "ERROR_SERVER";
    static constexpr const char* kErrorBindNull = "ERROR_BIND_NULL";

    static std::shared_ptr<WeektimingManager> shareManager();

    ~WeektimingManager() override;
    WeektimingManager(const WeektimingManager&) = delete;
    WeektimingManager& operator=(const WeektimingManager&) = delete;

    std::shared_ptr<WeektimingManagerDelegate> delegate() const;
    void setDelegate(std::weak_ptr<WeektimingManagerDelegate> delegate);

    // Each starts one asynchronous request and returns at once. A save needs the task's time,
    // repeat and status, a switch its status, a delete a task id: without them nothing is
    // sent and the delegate hears the failure answer ("ERROR_SERVER") on the main queue.
    void getWeektiming();
    void setWeektiming(const WeektimingInfo& task);
    void changeWeektimingStatus(const WeektimingInfo& task);
    void deleteWeektiming(const std::string& taskId);

    // ---- httpRequestDelegate.
    void httpRequestDidFinish(RequestData& request, const std::map<std::string, std::string>& data) override;
    void httpRequestError(RequestData& request, int code, const std::string& description) override;

    // What a fetch's reply says.
    struct GetAnswer {
        bool succeed = false;
        std::optional<List> list;
        std::string error;
    };
    // Reads a fetch's reply; any thread.
    static GetAnswer readGetWeektimingReply(const std::string& reply);

    // ---- Reply readers; each ends by answering the delegate. A fetch's reply that arrives
    // through the asynchronous client is read on the global queue instead (a long list takes
    // a while), and only the newest reply read answers.
    void parseGetWeektimingResult(const std::string& reply);
    void parseSetWeektimingResult(const std::string& reply);
    void parseChangeWeektimingStatusResult(const std::string& reply);
    void parseDeleteWeektimingResult(const std::string& reply);

    // The fetch for the powered-on page: a blocking request on the global queue; the handler
    // runs on the main queue only after "ERROR_OK", with the tasks or none. Without a user
    // with a session nothing is sent. While one fetch is out, a new ask waits (replacing the
    // handler of an ask already waiting, which then never runs) and is sent when it ends.
    static void fetchWeektimingCompletionHandler(CompletionHandler handler);

    // The tasks of the root element's first "tasklist"; none when it has none.
    static std::optional<List> taskListOfDocument(const XmlDocument& document);

private:
    struct Token {};

public:
    explicit WeektimingManager(Token);

private:
    // Sends the ask (or, without a session, the next waiting one); the fetch slot is taken.
    static void runFetch(CompletionHandler handler);
    void send(const char* command, const std::string& body);
    void answerFailure(const std::string& command);
    void answerGet(const GetAnswer& answer);
    void readGetReplyOffMainThread(std::string reply);
    void answerFailureLater(const std::string& command);

    mutable std::mutex m_mutex;
    std::weak_ptr<WeektimingManagerDelegate> m_delegate;
    // Main thread only: stamps the fetch replies handed to the global queue.
    std::uint64_t m_getReplies = 0;
};
