#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cloudstandin {

class AccountOperations;
class CloudStandin;

// The week-timer operations of the stand-in ("weektiming/..."), with each account's tasks
// kept in memory. Sessions are checked against the account operations.
//
// Refusals: an unknown session gives "ERROR_SESSION_VOID"; a task without units
// "ERROR_BIND_NULL"; an unknown task id "ERROR_SERVER"; missing or bad fields "ERROR_PARAM".
class WeekTimingOperations {
public:
    struct Task {
        std::string taskid;
        std::string mac;
        std::string time;
        std::string command;
        std::string repeat;
        std::optional<std::string> period;
        std::string dt;
        std::string status;
        std::optional<std::string> type;  // none: the element is left out of the list
    };

    static constexpr const char* kGetPath = "weektiming/get_weektiming";
    static constexpr const char* kSetPath = "weektiming/set_weektiming";
    static constexpr const char* kChangeStatusPath = "weektiming/change_weektiming_status";
    static constexpr const char* kDeletePath = "weektiming/del_weektiming";

    // Registers the operations; the destructor removes them. The account operations must
    // outlive this object.
    WeekTimingOperations(CloudStandin& standin, const AccountOperations& accounts);
    ~WeekTimingOperations();
    WeekTimingOperations(const WeekTimingOperations&) = delete;
    WeekTimingOperations& operator=(const WeekTimingOperations&) = delete;

    void addTask(const std::string& user, Task task);
    std::vector<Task> tasks(const std::string& user) const;

private:
    struct State;
    CloudStandin& m_standin;
    std::shared_ptr<State> m_state;  // shared with the handlers, which may still be running
};

}  // namespace cloudstandin
