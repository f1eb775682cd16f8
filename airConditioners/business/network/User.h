#pragma once

#include "httpRequestDelegate.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class FieldMap;
class RequestData;
class WebServiceReply;
class userLoginDelegate;

// An account and, through the class operations, the one current user of the process: the
// account that is logged in, with its session for the web service, its type, its rights and
// its switches. The class-level users are guarded by one lock; a reader gets a strong
// reference and keeps working with it. Every member of a user is guarded by the user's own
// lock, so worker threads may read what the main thread writes.
class User : public httpRequestDelegate, public std::enable_shared_from_this<User> {
public:
    using Rights = std::map<std::string, std::string>;

    static constexpr const char* kMasterType = "1";
    static constexpr const char* kMemberType = "2";
    static constexpr const char* kFullRights =
        "20e001,20e002,20e004,20e005,20e006,20e007,20e00a,20e00b,20e00c,20e00d,20e00e,20e00o,20e00q,spc001,vim001";

    // Results of RegistUsr.
    static constexpr int kRegisterOk = 1;
    static constexpr int kRegisterMasterInvalid = 0;
    static constexpr int kRegisterFailed = -1;

    // How the user's last login attempt ended. Only a transport failure (no connection or a
    // time-out) allows the local login: a refused password never lets anyone in.
    enum class LoginOutcome { None, Pending, Accepted, Refused, TransportFailed, OtherFailure };

    struct RelayServer {
        std::string host;
        int port = 0;
    };

    // A new user: language "CHINESE", terminal type "1", every flag off, no session.
    static std::shared_ptr<User> create();
    ~User() override;
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    // ---- The class-level users.
    static std::shared_ptr<User> getLoginUser();
    static void releaseLoginUser();
    // Drops the backup, then makes the current user the backup (it stays current).
    static void backupLoginUser();
    static void clearbackupLoginUser();
    // The current user is set aside, the backup becomes current, the backup none.
    static void restoreFromBackupLoginUser();
    // Logs the current user out on the service, then no user is current, backed up or set aside.
    static void logout();
    // The user a failed attempt set aside (until the next restore or the logout).
    static std::shared_ptr<User> setAsideUser();
    static std::shared_ptr<User> backupUser();
    // Makes the table classes of the local store see this class's current user and the
    // relay address of the application state. Done on first use of the class as well.
    static void installStorageContext();

    // ---- Passwords and input checks.
    static std::string cryptPwd(const std::string& password);
    static std::string decodePwd(const std::string& passwordForm);
    // 0 digits only (or empty), 1 special character, -1 acceptable (length 3 to 16), 2 length.
    static int isUserNamelegal(const std::string& name);
    static bool isPwdlegal(const std::string& password);
    static bool isPwdNoSpecialCharacterStr(const std::string& password);
    // A user is current and it is not the demo account (compared without regard to case).
    static bool isRealUser();

    // ---- Account web operations.
    // Starts a login: backs up and replaces the current user, remembers the delegate and sends
    // the request. The result reaches the delegate later, on the main thread.
    static void UsrLogin(const std::string& name, const std::string& password, bool needCrypt, bool remember,
                         bool autoLogin, std::weak_ptr<userLoginDelegate> delegate);
    // Sends the login request with this user as the client's delegate; returns 1.
    int LogIn(const std::string& name, const std::string& passwordForm);
    bool RequestSession();
    // Cancels the running login; the client then reports code 4.
    void cancelLogin();
    // The local login of this (current) user against the account table, allowed only after
    // its login attempt failed in transport.
    bool logininForLocation(bool autoLogon);
    // Registers this user (blocking): 1 success, 0 "ERROR_MASTER", -1 failure.
    int RegistUsr();
    // Clears the account's automatic login, then ends the session on the service (sent and
    // forgotten). With a session: whether the flag was cleared; without one: false, nothing sent.
    bool Logout();
    bool getUserDetailInfo();
    bool EditUserInfo(const FieldMap& fields);
    static bool getVerifyCodeByPhone(const std::string& phone);
    static bool bindPhone2User(const std::string& phone, const std::string& code);

    // ---- Reply parsers.
    int UserRegisterParserXML(const std::optional<std::string>& reply);
    bool userLoginParserXML(const std::optional<std::string>& reply);
    bool userGetInfoParserXML(const std::optional<std::string>& reply);
    bool userDeleteInfoParserXML(const std::optional<std::string>& reply);
    static bool successParserXML(const std::optional<std::string>& reply, const std::string& nodeType);
    // The object "netWorkError" names when a class operation parsed the reply.
    static const void* classObject();

    // ---- httpRequestDelegate: the login reply and failure, on the main thread.
    void httpRequestDidFinish(RequestData& request, const std::map<std::string, std::string>& data) override;
    void httpRequestError(RequestData& request, int code, const std::string& description) override;

    // ---- Rights, switches and the stored relay server.
    void setOperRights(const std::optional<std::string>& list);
    // The rights set, or nullptr before the first setOperRights. Replaced whole, never changed.
    std::shared_ptr<const Rights> getOperRights() const;
    void setRecvMsgOnOff(bool on);
    bool getRecvMsgSts();
    void setControlMode(bool single);
    bool getControlSts();
    std::optional<RelayServer> getMyServer() const;
    void RememberPassword(bool) {}
    LoginOutcome loginOutcome() const;

    // ---- Accessors (copies taken under the user's lock).
    void setCryptPwd(const std::string& text, bool crypted);
    std::string passwd() const;
    bool recvMsg() const;
    void setRecvMsg(bool value);
    bool controlSingel() const;
    void setControlSingel(bool value);
    bool bRegisted() const;
    void setBRegisted(bool value);
    std::string name() const;
    void setName(const std::string& value);
    std::string language() const;
    void setLanguage(const std::string& value);
    std::string session() const;
    void setSession(const std::string& value);
    std::string userType() const;
    void setUserType(const std::string& value);
    std::shared_ptr<RequestData> requestData() const;
    void setRequestData(std::shared_ptr<RequestData> value);
    bool remember() const;
    void setRemember(bool value);
    bool autoLogin() const;
    void setAutoLogin(bool value);
    int sex() const;
    void setSex(int value);
    int docType() const;
    void setDocType(int value);
    std::string email() const;
    void setEmail(const std::string& value);
    std::string nickname() const;
    void setNickname(const std::string& value);
    std::string province() const;
    void setProvince(const std::string& value);
    std::string city() const;
    void setCity(const std::string& value);
    std::string Address() const;
    void setAddress(const std::string& value);
    std::string zipCode() const;
    void setZipCode(const std::string& value);
    std::string phone() const;
    void setPhone(const std::string& value);
    std::string mobile() const;
    void setMobile(const std::string& value);
    std::string temiType() const;
    void setTemiType(const std::string& value);
    std::string docNum() const;
    void setDocNum(const std::string& value);
    std::string lastError() const;
    void setLastError(const std::string& value);
    std::string verifyCode() const;
    void setVerifyCode(const std::string& value);
    std::string master() const;
    void setMaster(const std::string& value);
    std::string verifyMsg() const;
    void setVerifyMsg(const std::string& value);

private:
    struct Token {};

public:
    explicit User(Token);

private:
    static void startLogin(const std::string& name, const std::string& password, bool needCrypt, bool remember,
                           bool autoLogin, std::weak_ptr<userLoginDelegate> delegate);
    void setLoginOutcome(LoginOutcome outcome);
    void takeServerRecords(const WebServiceReply& reply) const;
    template <typename T>
    T read(const T& member) const
    {
        std::lock_guard lock(m_mutex);
        return member;
    }
    template <typename T, typename V>
    void write(T& member, V&& value)
    {
        std::lock_guard lock(m_mutex);
        member = std::forward<V>(value);
    }

    mutable std::mutex m_mutex;
    bool m_recvMsg = false;
    bool m_controlSingel = false;
    bool m_bRegisted = false;
    std::string m_name;
    std::string m_language;
    std::string m_passwd;
    std::string m_session;
    std::string m_userType;
    std::shared_ptr<RequestData> m_requestData;
    std::shared_ptr<const Rights> m_operRights;
    bool m_remember = false;
    bool m_autoLogin = false;
    int m_sex = 0;
    int m_docType = 0;
    std::string m_email;
    std::string m_nickname;
    std::string m_province;
    std::string m_city;
    std::string m_address;
    std::string m_zipCode;
    std::string m_phone;
    std::string m_mobile;
    std::string m_temiType;
    std::string m_docNum;
    std::string m_lastError;
    std::string m_verifyCode;
    std::string m_master;
    std::string m_verifyMsg;
    LoginOutcome m_loginOutcome = LoginOutcome::None;
};
