#pragma once

class Instructor;

// What a command thread calls to put one command on a unit's link. The unit object
// implements it; the command thread holds it weakly.
class GroupCommandIssueDelegate {
public:
    // How a send on the issuing thread ended.
    enum class ImmediateSend {
        sent,        // the whole message is on the socket
        handedOver,  // nothing was written: the command thread sends it
        partlySent,  // the start is on the socket: the command thread writes the rest
    };

    virtual ~GroupCommandIssueDelegate() = default;
    // 0 when the command was sent, anything else when it was not.
    virtual int execGroupOper(const Instructor& command) = 0;
    // Sends the command on the issuing thread when that never waits: no lock busy, room on the
    // socket. Called only while no other send to the unit is in progress.
    virtual ImmediateSend sendAtOnce(const Instructor&) { return ImmediateSend::handedOver; }
    // Writes what a partly sent command left (on the command thread): 0 when it is out.
    virtual int finishPartlySent() { return 0; }
};
