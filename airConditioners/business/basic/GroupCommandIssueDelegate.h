#pragma once

class Instructor;

// What a command thread calls to put one command on a unit's link. The unit object
// implements it; the command thread holds it weakly.
class GroupCommandIssueDelegate {
public:
    virtual ~GroupCommandIssueDelegate() = default;
    // 0 when the command was sent, anything else when it was not.
    virtual int execGroupOper(const Instructor& command) = 0;
};
