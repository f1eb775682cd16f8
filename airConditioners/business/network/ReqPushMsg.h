/*
 * Carries the two texts of such a request as a plain value, with no checks on either.
 */
#pragma once

#include <string>

// A pushed request of another account to join this household.
class ReqPushMsg {
public:
    ReqPushMsg() = default;
    // Takes the message first and the user second, the reverse of the members' order; swapped
    // arguments would still compile.
    ReqPushMsg(std::string verifyMsg, std::string frmUsr)
        : m_frmUsr(std::move(frmUsr)), m_verifyMsg(std::move(verifyMsg)) {}

    const std::string& frmUsr() const { return m_frmUsr; }
    void setFrmUsr(const std::string& value) { m_frmUsr = value; }
    const std::string& verifyMsg() const { return m_verifyMsg; }
    void setVerifyMsg(const std::string& value) { m_verifyMsg = value; }

private:
    std::string m_frmUsr;
    std::string m_verifyMsg;
};
