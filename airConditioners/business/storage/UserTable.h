#pragma once

#include <optional>
#include <string>
#include <vector>

// The table "user": one row per account that registered or logged in on this machine.
// Class operations work on the table; an instance is a copy of one row. Passwords
// cross this interface as their Base64 form and are kept in the credential store,
// never in the table.
class UserTable {
public:
    using Row = std::vector<std::string>;

    static constexpr const char* kFullRights =
        "20e001,20e002,20e004,20e005,20e006,20e007,20e00a,20e00b,20e00c,20e00d,20e00e,20e00o,20e00q,spc001,vim001";

    struct RelayServer {
        std::string host;
        int port = 0;
    };

    // Writing rows.
    static bool AddUser(const std::string& name, const std::string& password, const std::string& type,
                        bool isAutoLogin);
    static bool UpdateUserInfo(const std::string& name, const std::string& password, const std::string& type,
                               bool savePwd, bool lastLogOn, bool autoLogon);
    static bool UpdatePwd(const std::string& name, const std::string& password);
    static void setRights(const std::string& rights, const std::string& name);
    static bool updateRecvMsgSts(bool on, const std::string& name);
    static bool updateControlSts(bool single, const std::string& name);
    static bool UpdateAutoLogin(bool on, const std::string& name);
    static void updateIsRememberInDataBase(bool on, const std::string& name);
    static bool updateUserTable(const std::string& statement, const std::vector<std::string>& params);

    // Reading rows.
    static std::optional<UserTable> initWithUsrName(const std::string& name);
    static std::optional<UserTable> getAutoLogonUserInfo();
    static std::vector<Row> getAllAutoLoginUser();
    static std::vector<Row> getLastLoginUser();
    static std::vector<Row> getIsRememberUserInfo(const std::string& name);  // [name, Base64 password, isremember]
    static std::vector<std::string> getUserInfobyName(const std::string& name);  // [name, plain password, isremember]
    static bool getRecvMsgSts(const std::string& name);
    static bool getControlSts(const std::string& name);
    static std::optional<RelayServer> getServerOf(const std::string& name);
    static std::vector<std::string> getAllUsrName();
    static bool isExistInDB(const std::string& name);

    // Instance operations on this row's account.
    bool UpdateAutoLogon(bool on);
    bool UpdateLastLogin(bool on);
    bool UpdateSaveLogin(bool on);
    bool DelSelf();

    // Accessors change only this copy.
    const std::string& usrName() const { return m_usrName; }
    void setUsrName(const std::string& value) { m_usrName = value; }
    const std::string& usrPwd() const { return m_usrPwd; }
    void setUsrPwd(const std::string& value) { m_usrPwd = value; }
    bool isLastLogon() const { return m_isLastLogon; }
    void setIsLastLogon(bool value) { m_isLastLogon = value; }
    bool isSaveLogon() const { return m_isSaveLogon; }
    void setIsSaveLogon(bool value) { m_isSaveLogon = value; }
    bool isAutoLogon() const { return m_isAutoLogon; }
    void setIsAutoLogon(bool value) { m_isAutoLogon = value; }
    bool recvmsg() const { return m_recvmsg; }
    void setRecvmsg(bool value) { m_recvmsg = value; }
    const std::string& usrType() const { return m_usrType; }
    void setUsrType(const std::string& value) { m_usrType = value; }
    const std::string& rights() const { return m_rights; }
    void setRights(const std::string& value) { m_rights = value; }
    bool controlSingel() const { return m_controlSingel; }
    void setControlSingel(bool value) { m_controlSingel = value; }

private:
    static std::optional<UserTable> fromRow(const Row& row);

    std::string m_usrName;
    std::string m_usrPwd;
    bool m_isLastLogon = false;
    bool m_isSaveLogon = false;
    bool m_isAutoLogon = false;
    bool m_recvmsg = false;
    std::string m_usrType;
    std::string m_rights;
    bool m_controlSingel = false;
};
