#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cloudstandin {

class AccountOperations;
class CloudStandin;

// The sleep-curve operations of the stand-in: the "sleepline/..." operations and
// "device/get_active_info", with the system curves, each account's own curves and the curve
// running on each unit kept in memory. A unit runs one curve at a time; every account asking
// about the unit sees it, whoever started it, and any of them may stop it. Sessions are
// checked against the account operations.
//
// Refusals: an unknown session gives "ERROR_SESSION_VOID"; an unknown curve, or a
// cancellation that stops nothing, "ERROR_LINE_NULL"; a request that names no unit
// "ERROR_BIND_NULL"; an own curve name used twice "ERROR_SLEEPLINE_REPEAT"; missing fields
// "ERROR_PARAM".
class SleepLineOperations {
public:
    struct Curve {
        std::string id;
        std::string name;
        std::string week;
        std::string data;
    };

    static constexpr const char* kListPath = "sleepline/get_info";
    static constexpr const char* kAddPath = "sleepline/add_sleep";
    static constexpr const char* kUpdatePath = "sleepline/update_sleep";
    static constexpr const char* kDeletePath = "sleepline/del_sleep";
    static constexpr const char* kSelectPath = "sleepline/sleep_select";
    static constexpr const char* kExecPath = "sleepline/sleep_exec_by_mac";
    static constexpr const char* kUnexecPath = "sleepline/sleep_unexec_by_mac";
    static constexpr const char* kActiveInfoPath = "device/get_active_info";

    // Registers the operations; the destructor removes them. The account operations must
    // outlive this object.
    SleepLineOperations(CloudStandin& standin, const AccountOperations& accounts);
    ~SleepLineOperations();
    SleepLineOperations(const SleepLineOperations&) = delete;
    SleepLineOperations& operator=(const SleepLineOperations&) = delete;

    void addSystemCurve(Curve curve);
    void addCurve(const std::string& user, Curve curve);
    std::vector<Curve> curves(const std::string& user) const;
    // The curves the account started that still run (MAC -> curve id).
    std::map<std::string, std::string> running(const std::string& user) const;
    // The account's curve runs on the unit from now on, in place of what ran there.
    void setRunning(const std::string& user, const std::string& mac, const std::string& curveId);

private:
    struct State;
    CloudStandin& m_standin;
    std::shared_ptr<State> m_state;  // shared with the handlers, which may still be running
};

}  // namespace cloudstandin
