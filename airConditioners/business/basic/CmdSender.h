#pragma once

#include "Instructor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

class GroupCommandIssueDelegate;
struct _attr_st;
struct _dev_st;

// A unit's command thread: it keeps only the newest command and hands it to its delegate
// (the unit object) at most twice, once when the first send succeeds. When nothing else is in
// hand the issuing thread makes the first send itself, if the unit can make it without
// waiting. The thread is made when a command is left for it and ends after idling: a quiet
// unit holds none, and a process out of threads leaves the command unsent rather than ending.
// The class operations build command texts that state the unit's whole current setting.
class CmdSender {
public:
    CmdSender();
    ~CmdSender();
    CmdSender(const CmdSender&) = delete;
    CmdSender& operator=(const CmdSender&) = delete;

    void setDelegate(std::weak_ptr<GroupCommandIssueDelegate> delegate);
    void StartCommandProcess();
    // Makes a copy of the command the current one (an unsent older one is dropped) and sends
    // it at once through the delegate's sendAtOnce when nothing is pending or being sent, else
    // wakes the thread; the unit's own status queries, keep-alives and alarm stops wait behind
    // a command still to be sent instead. Any thread; never waits on the link.
    void issueCommand(const Instructor& command);
    bool isWaitingFor(int32_t sn) const;
    // Nothing is left to send: the current command has no sends left and none waits behind it.
    bool idle() const;
    // Stops the thread; joins it unless called on the thread itself.
    void StopAndRelease();

    std::optional<Instructor> m_cmd() const;
    int32_t waitSN() const;
    void setWaitSN(int32_t sn);
    // Whether commands are taken (started and not stopped); the thread itself comes and goes.
    bool thread() const;

    // ---- Command texts.
    static bool canSet(const _attr_st& entry);
    static bool isAccessCommand(const std::string& code);
    // "code:value," for every settable attribute of the record, at most 511 characters.
    static std::string getOrigAttrString(const _dev_st* dev);
    // One attribute set on top of the record's settable attributes (record may be null):
    // nothing for a missing code or "(null)". A serial number of 0 or less picks one.
    static std::optional<Instructor> getNewCommand(const _dev_st* dev, const std::optional<std::string>& code,
                                                   const std::optional<std::string>& value, int32_t sn);
    static Instructor getNewCommand(const _dev_st* dev, const AttributeValues& commands, int32_t sn);
    static bool setCommandIntoAttr(std::string& text, const std::string& code, const std::string& value);

private:
    struct State;
    static void CommandProcess(std::stop_token stop, std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};
