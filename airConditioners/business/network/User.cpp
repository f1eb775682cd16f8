/*
 * Carries an account through login, registration, logout and account edits, and keeps the
 * process-wide slots for the current, backup and set-aside users. An operation packs its fields
 * with PacketBuilder, sends them, and has WebServiceReply check the answer before user fields or
 * UserTable change. Login is asynchronous: startLogin() puts a new user in the current slot, and
 * httpRequestDidFinish() or httpRequestError() later settles that attempt. The slots share one
 * mutex, which is not held during requests, table calls or delegate calls. Local login is open
 * only to an attempt that failed in transport.
 */
#include "User.h"

#include "FieldMap.h"
#include "HttpClass.h"
#include "HttpConnectClass.h"
#include "LanguageHeader.h"
#include "LoginNameHistory.h"
#include "PacketBuilder.h"
#include "OperationAddress.h"
#include "RequestData.h"
#include "UnitManagerLink.h"
#include "WebServiceReply.h"
#include "userLoginDelegate.h"

#include "storage/StorageContext.h"
#include "storage/UserTable.h"
#include "util/AppState.h"
#include "util/Base64.h"
#include "util/DeviceInfoProvider.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/RegularExpressions.h"
#include "util/Settings.h"
#include "util/Util.h"

#include <strings.h>

#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// Operation paths, request elements and result elements.
constexpr const char* kRegisterPath = "userauth/register";
// A path names the operation's address; the element name inside the request is passed separately
// and can differ, as with "userauth/logout" and "logout_account".
constexpr const char* kLoginPath = "userauth/login";
constexpr const char* kLogoutPath = "userauth/logout";
constexpr const char* kGetInfoPath = "userauth/get_info";
constexpr const char* kChangeInfoPath = "userauth/change_info";
constexpr const char* kTelBindPath = "tel/tel_bind";
constexpr const char* kTelOkPath = "tel/tel_ok";

// The result element expected in a reply, which successParserXML() also uses as the key for
// choosing a failure title.
constexpr const char* kRegisterResult = "register_result";
constexpr const char* kLoginResult = "login_result";
constexpr const char* kGetInfoResult = "get_info_result";
constexpr const char* kChangeInfoResult = "change_info_result";
constexpr const char* kTelBindResult = "tel_bind_result";
constexpr const char* kTelOkResult = "tel_ok_result";
constexpr const char* kDeleteResult = "del_account_result";

// Registration's special case: UserRegisterParserXML() turns this code into kRegisterMasterInvalid
// instead of the general failure.
constexpr const char* kCodeMaster = "ERROR_MASTER";
constexpr const char* kDefaultLanguage = "CHINESE";
constexpr const char* kDefaultTerminalType = "1";
constexpr const char* kLoginVersion = "NEW";
constexpr const char* kRequestType = "1";
// Key under which the login answer's body is looked up in the map given to httpRequestDidFinish().
constexpr const char* kReplyEntry = "0";
constexpr int kRegisterType = 1;

// Failure titles and texts (string-table keys).
constexpr const char* kWorkBad = "workBad";
constexpr const char* kMakeFailed = "makeFailed";
constexpr const char* kCheckNameAndPassword = "checkNameAndPasswordRight";

char g_classObject;  // stands for the class as the poster of "netWorkError"

// The mutex guards all four other members. It is not recursive, so code holding it must not call
// getLoginUser() or another class-level method that locks it. The delegate is held weakly, so a
// pending login does not keep its owner alive.
struct ClassState {
    std::mutex mutex;
    std::shared_ptr<User> current;
    std::shared_ptr<User> backup;
    std::shared_ptr<User> setAside;
    std::weak_ptr<userLoginDelegate> loginDelegate;
};

// The user a failed attempt set aside before now; the caller drops it after unlocking, since
// ending a user may end its request, which must not happen under the lock.
std::shared_ptr<User> restoreLocked(ClassState& state)
{
    // Example: with B as the failed attempt in current, A in backup and C set aside earlier, A
    // becomes current, B is set aside, backup is empty and C is returned. With no backup, current
    // ends up null. The caller must already hold the mutex.
    auto previous = std::exchange(state.setAside, std::move(state.current));
    state.current = std::exchange(state.backup, nullptr);
    return previous;
}

// The first use also wires up the storage providers, exactly once even if several threads arrive
// together. The account provider comes back here through getLoginUser(), so it must not be run
// while it is being installed.
ClassState& classState()
{
    static ClassState state;
    static std::once_flag wired;
    std::call_once(wired, [] { User::installStorageContext(); });
    return state;
}

// Compares through C strings, so anything after an embedded null character is ignored.
bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The "language" field of the login request.
std::string loginLanguage()
{
    return serviceLanguage("zh_CN", "en_US");
}

// The login and logout requests both carry this token; with none known, the field is sent as an
// empty string.
std::string pushToken()
{
    const auto token = AppState::shared().devToken();
    if (token)
        Log::addSecret(*token);
    return token.value_or(std::string());
}

std::string phoneMac()
{
    // A running manager's answer is final: if it has no address, the result is empty and Util is
    // not asked. Util is the source only when no link is installed or no manager runs.
    if (auto* link = UnitManagerLink::installed(); link && link->hasManager())
        return link->localMac().value_or(std::string());
    return Util::getLocalMACAddress().value_or(std::string());
}

// Holds the calling thread until the exchange ends, so call it without the class mutex held.
// Registration, account data and phone binding use it, while login and logout send asynchronously.
// The result is passed unopened to a parser, which also deals with a missing reply.
std::optional<std::string> postBlocking(const std::string& path, const std::string& element, const FieldMap& fields)
{
    // The same address goes into the packet and to the transport, so it is worked out once.
    const std::string address = operationAddress(path);
    return HttpClass::RequestWithAddrAndGetResponse(address, PacketBuilder::getSOAPRequestPack(element, fields, address));
}

// Options shared by the parsers: the caller chooses the title for a reply that is not valid, while
// the text is always the kWorkBad one.
WebServiceReply::Options notValidAs(const std::string& titleKey)
{
    WebServiceReply::Options options;
    options.notValidTitleKey = titleKey;
    options.notValidMessageKey = kWorkBad;
    return options;
}

// Leaves an empty value out of the request altogether, rather than sending an empty element.
void addIfPresent(FieldMap& fields, const char* key, const std::string& value)
{
    if (!value.empty())
        fields.set(key, value);
}

}  // namespace

// ---- Creation and the class-level users.

User::User(Token)
    : m_language(kDefaultLanguage)
    , m_temiType(kDefaultTerminalType)
{
}

User::~User() = default;

// Users must be made here so that a shared_ptr owns them: shared_from_this() in the login
// callbacks and in registration depends on it, as does weak_from_this() in LogIn().
std::shared_ptr<User> User::create()
{
    return std::make_shared<User>(Token{});
}

// Returns a shared pointer, so the user stays alive for the caller even if another thread empties
// the slot right afterwards.
std::shared_ptr<User> User::getLoginUser()
{
    auto& state = classState();
    std::lock_guard lock(state.mutex);
    return state.current;
}

// Each mutator keeps the users it drops in a local declared before the lock, so that they end
// after the lock is released.
void User::releaseLoginUser()
{
    auto& state = classState();
    std::shared_ptr<User> released;
    std::lock_guard lock(state.mutex);
    // Only the current slot is emptied; a backup or set-aside user stays where it is.
    released = std::exchange(state.current, nullptr);
}

void User::backupLoginUser()
{
    auto& state = classState();
    std::shared_ptr<User> released;
    std::lock_guard lock(state.mutex);
    // The current user is copied, not moved, so both slots then hold the same user. With no
    // current user, this empties the backup.
    released = std::exchange(state.backup, state.current);
}

void User::clearbackupLoginUser()
{
    auto& state = classState();
    std::shared_ptr<User> released;
    std::lock_guard lock(state.mutex);
    released = std::exchange(state.backup, nullptr);
}

// Undoes a login attempt: the attempted user moves to the set-aside slot, where setAsideUser() can
// still reach it, and the backup becomes current.
void User::restoreFromBackupLoginUser()
{
    auto& state = classState();
    std::shared_ptr<User> released;
    std::lock_guard lock(state.mutex);
    released = restoreLocked(state);
}

std::shared_ptr<User> User::setAsideUser()
{
    auto& state = classState();
    std::lock_guard lock(state.mutex);
    return state.setAside;
}

std::shared_ptr<User> User::backupUser()
{
    auto& state = classState();
    std::lock_guard lock(state.mutex);
    return state.backup;
}

void User::logout()
{
    // Runs before the mutex is taken, because Logout() touches the user table and sends a request.
    // The slots are emptied whatever it returns.
    if (auto user = getLoginUser())
        user->Logout();
    auto& state = classState();
    std::shared_ptr<User> current, backup, setAside;  // released outside the lock
    std::lock_guard lock(state.mutex);
    // All three slots are emptied under one lock, so no other thread can see a half-cleared state
    // or bring the old user back from the backup.
    current = std::move(state.current);
    backup = std::move(state.backup);
    setAside = std::move(state.setAside);
}

void User::installStorageContext()
{
    // The provider looks up the current user each time it is asked, so storage follows logins and
    // logouts without being told. It takes the class mutex, so nothing that may ask for the
    // account can be called while that mutex is held.
    StorageContext::setAccountProvider([]() -> std::optional<StorageContext::Account> {
        const auto user = getLoginUser();
        if (!user)
            return std::nullopt;
        return StorageContext::Account{user->name(), user->session(), user->userType()};
    });
    // Reads the address afresh on each call, so a host and port set by takeServerRecords() are
    // picked up without installing the provider again.
    StorageContext::setRelayAddressProvider([] {
        const auto& state = AppState::shared();
        return StorageContext::RelayAddress{state.BusinessHost(), state.BusinessPort()};
    });
}

// ---- Passwords and input checks.

std::string User::cryptPwd(const std::string& password)
{
    // Both the plain password and its Base64 form are registered with Log. For example, "abc123"
    // becomes "YWJjMTIz", and decodePwd() turns that back.
    Log::addSecret(password);
    std::string form = Base64::base64Encode(password);
    Log::addSecret(form);
    return form;
}

// Reverses cryptPwd(). It expects the stored form, not a plain password.
std::string User::decodePwd(const std::string& passwordForm)
{
    const auto bytes = Base64::base64Decode(passwordForm);
    std::string password(bytes.begin(), bytes.end());
    Log::addSecret(password);
    return password;
}

// Returns -1 for an acceptable name; any other value tells which check failed first: 0 for the
// all-number test, 1 for the special-character test, 2 for the length. Callers must compare with
// -1, since 0 is a rejection. The order matters: "12" gives 0, not 2, although it is also too
// short.
int User::isUserNamelegal(const std::string& name)
{
    static constexpr std::size_t kMinLength = 3, kMaxLength = 16;
    if (RegularExpressions::isAllNumCharacterInString(name))
        return 0;
    if (!RegularExpressions::isNoSpecialCharacterInString(name))
        return 1;
    // The maximum is passed before the minimum, here and in isPwdlegal(); swapping them would
    // still compile.
    if (RegularExpressions::isLengthOfString(name, kMaxLength, kMinLength))
        return -1;
    return 2;
}

bool User::isPwdlegal(const std::string& password)
{
    static constexpr std::size_t kMinLength = 6, kMaxLength = 80;
    return RegularExpressions::isLengthOfString(password, kMaxLength, kMinLength);
}

bool User::isPwdNoSpecialCharacterStr(const std::string& password)
{
    return RegularExpressions::isNoSpecialCharacterInString(password);
}

// False both with nobody logged in and for the demo account, whose name is matched without regard
// to case.
bool User::isRealUser()
{
    const auto user = getLoginUser();
    return user && !equalsIgnoringCase(user->name(), Settings::shared().demoAccountName());
}

// ---- Login.

void User::UsrLogin(const std::string& name, const std::string& password, bool needCrypt, bool remember,
                    bool autoLogin, std::weak_ptr<userLoginDelegate> delegate)
{
    startLogin(name, password, needCrypt, remember, autoLogin, std::move(delegate));
}

void User::startLogin(const std::string& name, const std::string& password, bool needCrypt, bool remember,
                      bool autoLogin, std::weak_ptr<userLoginDelegate> delegate)
{
    Log::info("%s start.", __func__);
    // The attempt gets a user object of its own, so the previous user's fields stay intact and can
    // be brought back after a refusal.
    auto user = create();
    user->setRemember(remember);
    user->setAutoLogin(autoLogin);
    user->setName(name);
    // The flag is turned round: needCrypt means the text is still plain, while setCryptPwd() asks
    // whether it is already in stored form.
    user->setCryptPwd(password, !needCrypt);
    // These two look up the saved switches by account name, so they must come after setName().
    user->getRecvMsgSts();
    user->getControlSts();
    // Set before the request goes out, so that a fast answer is not overwritten with Pending.
    user->setLoginOutcome(LoginOutcome::Pending);

    std::shared_ptr<User> released;
    {
        auto& state = classState();
        std::lock_guard lock(state.mutex);
        // The inner exchange puts the new user in current and yields the old one, which becomes
        // the backup. Example: with A current and Z as backup, starting B leaves B current, A as
        // backup and Z in released.
        released = std::exchange(state.backup, std::exchange(state.current, user));
        state.loginDelegate = std::move(delegate);
    }
    released.reset();
    // Sent only after the slots are filled and the mutex is free: the callbacks compare this user
    // with current, and would drop the answer if the user were not there yet.
    user->LogIn(name, user->passwd());
}

// Sends the login request and returns at once. The 1 only says that the request was handed over;
// the outcome arrives in httpRequestDidFinish() or httpRequestError(). passwordForm must be in the
// stored form, as passwd() gives it.
int User::LogIn(const std::string& name, const std::string& passwordForm)
{
    Log::addSecret(passwordForm);
    FieldMap fields;
    fields.set("user", name);
    fields.set("pass", passwordForm);
    fields.set("mac", phoneMac());
    fields.set("language", loginLanguage());
    fields.set("type", kRequestType);
    fields.set("token", pushToken());
    fields.set("version", kLoginVersion);
    fields.set("phoneBrand", Util::correspondVersion());
    fields.set("phoneOS", Util::deviceInfoProvider()->systemVersion());
    const std::string address = operationAddress(kLoginPath);
    const std::string body = PacketBuilder::getSOAPRequestPack("login", fields, address);
    // The request gets only a weak reference to this user, while the user holds the request, so
    // the two do not keep each other alive through this call.
    setRequestData(HttpConnectClass::requestDataWithAsynchronous(address, body, weak_from_this()));
    return 1;
}

// Logs in again with the stored name and password form to get a new session, leaving the class
// slots alone until the answer comes. True means sent, not accepted. If the service refuses and
// there is no backup, restoreLocked() leaves no current user.
bool User::RequestSession()
{
    LogIn(name(), passwd());
    return true;
}

void User::cancelLogin()
{
    // The local pointer keeps the request alive through cancel(), even if a new LogIn() replaces
    // the stored one meanwhile.
    if (auto request = requestData())
        request->cancel();
}

void User::httpRequestDidFinish(RequestData&, const std::map<std::string, std::string>& data)
{
    const auto entry = data.find(kReplyEntry);
    if (entry == data.end())
        return;
    // Keeps this user alive to the end of the callback, even if its slot is emptied on the way,
    // and serves for the comparison with current.
    auto self = shared_from_this();
    const bool accepted = userLoginParserXML(entry->second);
    // Recorded on this user even if the attempt has been replaced, and before the delegate is
    // told, so the delegate can already read it.
    setLoginOutcome(accepted ? LoginOutcome::Accepted : LoginOutcome::Refused);

    std::shared_ptr<userLoginDelegate> delegate;
    std::shared_ptr<User> released;
    bool isCurrent = false;
    {
        auto& state = classState();
        std::lock_guard lock(state.mutex);
        // The comparison, the delegate lookup and the slot change share one lock, so a login
        // started at the same moment falls wholly before or wholly after them.
        isCurrent = state.current == self;
        delegate = state.loginDelegate.lock();
        if (isCurrent && accepted)
            released = std::exchange(state.backup, nullptr);
        else if (isCurrent)  // a refusal never falls back to the local login: the user before the attempt returns
            released = restoreLocked(state);
    }
    released.reset();
    if (!accepted)
        AppState::shared().changeMRunsts(AppState::Resynchronising, AppState::LocalList);
    if (!isCurrent) {
        // A later login replaced this attempt; its delegate waits for that one's answer.
        Log::info("%s: the answer to a replaced login attempt is dropped", __func__);
        return;
    }
    // Only an accepted attempt that was still current reaches the user table and the name history,
    // so a replaced one leaves no saved account behind.
    if (accepted) {
        UserTable::UpdateUserInfo(name(), passwd(), userType(), remember(), true, autoLogin());
        saveLoginNameToHistory(name());
    }
    // Called without the mutex, because the delegate may call class-level methods that lock it. It
    // receives 1 for accepted and 0 for refused; a delegate that has ended is skipped.
    if (delegate)
        delegate->requestDataDidFinish(accepted ? 1 : 0);
}

void User::httpRequestError(RequestData&, int code, const std::string& description)
{
    Log::info("%s: login failed with code %d (%s)", __func__, code, description.c_str());
    // Only these two codes count as the service being out of reach, which is what
    // logininForLocation() requires. Any other code gives OtherFailure and rules the local login
    // out.
    const bool transport = code == RequestData::kConnectionFailure || code == RequestData::kTimedOut;
    setLoginOutcome(transport ? LoginOutcome::TransportFailed : LoginOutcome::OtherFailure);
    AppState::shared().changeMRunsts(AppState::Resynchronising, AppState::LocalList);

    std::shared_ptr<userLoginDelegate> delegate;
    {
        auto& state = classState();
        std::lock_guard lock(state.mutex);
        // Unlike a refusal, a failure leaves the slots as they are: the attempt stays current and
        // the backup is kept, so the delegate can go on to logininForLocation(), which needs this
        // user to be current.
        if (state.current != shared_from_this()) {
            Log::info("%s: the failure of a replaced login attempt is dropped", __func__);
            return;
        }
        delegate = state.loginDelegate.lock();
    }
    if (delegate)
        delegate->requestDataError(code, description);
}

bool User::userLoginParserXML(const std::optional<std::string>& reply)
{
    WebServiceReply::Options options = notValidAs(WebServiceReply::kLoginFailedTitleKey);
    options.loginPayload = true;
    const auto parsed = WebServiceReply::parse(reply, kLoginResult, WebServiceReply::kLoginFailedTitleKey, this,
                                               LocalizedStrings::text(kCheckNameAndPassword), options);
    // On failure no field of the user has been changed yet; session, places and type are taken
    // only from a reply that passed.
    if (!parsed.ok())
        return false;
    const std::string session = parsed.field("session");
    Log::addSecret(session);
    setSession(session);
    setProvince(parsed.field("province"));
    setCity(parsed.field("city"));
    // Any type other than kMasterType, a missing one included, is taken as kMemberType, so an
    // unexpected value never gives master rights.
    setUserType(parsed.field("usertype") == kMasterType ? kMasterType : kMemberType);
    takeServerRecords(parsed);
    return true;
}

// Each record overwrites the one before it, so with several the last one stays in AppState. With
// none, the earlier address stays. A port that does not start with a number becomes 0.
void User::takeServerRecords(const WebServiceReply& reply) const
{
    for (const auto& server : reply.records("server")) {
        AppState::shared().setBusinessHost(server.childText("ip"));
        AppState::shared().setBusinessPort(std::atoi(server.childText("port").c_str()));
    }
}

// Completes a login from the user table when the service could not be reached. This user must be
// the current one and its last outcome TransportFailed; otherwise false is returned and the slots
// are untouched.
bool User::logininForLocation(bool autoLogon)
{
    auto self = shared_from_this();
    if (getLoginUser() != self) {
        Log::warn("%s: this user is not the current user", __func__);
        return false;
    }
    if (loginOutcome() != LoginOutcome::TransportFailed) {
        // Only an unreachable service may be bridged with the stored password; a refused
        // password must never be accepted locally.
        Log::warn("%s: allowed only after the service could not be reached", __func__);
        return false;
    }
    const std::string form = passwd();
    auto row = UserTable::initWithUsrName(name());
    // The stored forms are compared directly, so nothing is decoded. An empty form never matches,
    // even against a row with an empty password.
    if (row && !form.empty() && row->usrPwd() == form) {
        setSession(std::string());
        // Must come before setOperRights(), which reads the user type to decide whether the given
        // list or the full rights apply.
        setUserType(row->usrType());
        if (!row->rights().empty())
            setOperRights(row->rights());
        row->UpdateAutoLogon(autoLogon);
        // The local login stands, so the user from before the attempt is no longer needed.
        clearbackupLoginUser();
        return true;
    }
    // No matching row or password: the attempt is set aside and the earlier user returns, as after
    // a refusal by the service.
    restoreFromBackupLoginUser();
    return false;
}

// ---- Registration.

int User::RegistUsr()
{
    // Registers the account from the fields set on this user, blocking until the service answers.
    // Name, password form and user type are sent as they are, so they must be set beforehand;
    // empty optional fields and a sex of 0 are left out.
    Log::info("%s start.", __func__);
    FieldMap fields;
    fields.set("user", name());
    fields.set("pass", passwd());
    addIfPresent(fields, "nickname", nickname());
    if (const int s = sex(); s != 0)
        fields.set("sex", std::to_string(s));
    addIfPresent(fields, "province", province());
    addIfPresent(fields, "city", city());
    addIfPresent(fields, "email", email());
    addIfPresent(fields, "address", Address());
    addIfPresent(fields, "zip", zipCode());
    addIfPresent(fields, "phone", phone());
    addIfPresent(fields, "mobile", mobile());
    const std::string code = verifyCode();
    // The flag follows from the verification code: with one, the request says CHECK and carries
    // the code; without one, it says UNCHECK and has no code element.
    fields.set("flag", code.empty() ? "UNCHECK" : "CHECK");
    if (!code.empty())
        fields.set("code", code);
    const std::string type = userType();
    fields.set("usertype", type);
    // Only a member names a master account and sends it a message.
    if (type == kMemberType) {
        fields.set("masteruser", master());
        fields.set("checkmessage", verifyMsg());
    }
    fields.set("type", kRegisterType);
    // The document type is sent only together with a number.
    if (const std::string number = docNum(); !number.empty()) {
        fields.set("document_type", std::to_string(docType()));
        fields.set("document_number", number);
    }
    fields.set("language", kDefaultLanguage);

    const int result = UserRegisterParserXML(postBlocking(kRegisterPath, "register", fields));
    // Only kRegisterFailed stops here. kRegisterMasterInvalid goes on like kRegisterOk: the
    // account is saved and becomes current, although no session was taken from the reply.
    if (result == kRegisterFailed)
        return result;
    saveLoginNameToHistory(name());
    UserTable::AddUser(name(), passwd(), type, true);
    // The table and history are written before the lock is taken. The new user replaces the
    // current one without making it the backup.
    auto& state = classState();
    std::shared_ptr<User> released;
    std::lock_guard lock(state.mutex);
    released = std::exchange(state.current, shared_from_this());
    return result;
}

int User::UserRegisterParserXML(const std::optional<std::string>& reply)
{
    WebServiceReply::Options options = notValidAs("userRegisterFailedstr");
    options.unpostedCodes = {kCodeMaster};
    const auto parsed = WebServiceReply::parse(reply, kRegisterResult, "userRegisterFailedstr", this, options);
    if (parsed.ok()) {
        const std::string session = parsed.field("session");
        Log::addSecret(session);
        setSession(session);
        takeServerRecords(parsed);
        return kRegisterOk;
    }
    // The code is looked at only when the status is Failed; any other kind of bad reply counts as
    // a plain registration failure.
    if (parsed.status() == WebServiceReply::Status::Failed && parsed.code() == kCodeMaster)
        return kRegisterMasterInvalid;
    return kRegisterFailed;
}

// ---- Logout.

bool User::Logout()
{
    Log::info("%s start.", __func__);
    bool cleared = false;
    // Automatic login is switched off first, so this happens even for a user without a session,
    // such as one logged in locally.
    if (auto row = UserTable::initWithUsrName(name()))
        cleared = row->UpdateAutoLogon(false);
    const std::string currentSession = session();
    // Without a session there is nothing to end at the service: no request is sent and the run
    // state stays as it is.
    if (currentSession.empty())
        return false;
    AppState::shared().setMRunsts(AppState::Idle);
    FieldMap fields{{"session", currentSession}, {"token", pushToken()}};
    const std::string address = operationAddress(kLogoutPath);
    // The answer is not waited for. The return value therefore tells whether the table row was
    // updated, not whether the service ended the session.
    HttpClass::RequestWithAsynchronousRequest(address, PacketBuilder::getSOAPRequestPack("logout_account", fields, address));
    return cleared;
}

// ---- Account data and phone binding.

bool User::getUserDetailInfo()
{
    const std::string currentSession = session();
    if (currentSession.empty())
        return false;
    return userGetInfoParserXML(postBlocking(kGetInfoPath, "get_info", FieldMap{{"session", currentSession}}));
}

bool User::userGetInfoParserXML(const std::optional<std::string>& reply)
{
    WebServiceReply::Options options = notValidAs("cannotGetUserInfo");
    options.postOnlySessionVoid = true;
    const auto parsed = WebServiceReply::parse(reply, kGetInfoResult, "cannotGetUserInfo", this, options);
    if (!parsed.ok())
        return false;
    // Both fields are overwritten after a good reply, so a value the service left blank replaces
    // the one held here.
    setEmail(parsed.field("email"));
    setMobile(parsed.field("mobile"));
    return true;
}

bool User::userDeleteInfoParserXML(const std::optional<std::string>& reply)
{
    return WebServiceReply::parse(reply, kDeleteResult, "delUserFailed", this, notValidAs(kMakeFailed)).ok();
}

// Sends the given changes and, only once the service has accepted them, repeats the password,
// mobile number and e-mail address locally. A failure therefore leaves this user and the table as
// they were. Other fields are sent but not copied back.
bool User::EditUserInfo(const FieldMap& fields)
{
    const std::string currentSession = session();
    if (currentSession.empty())
        return false;
    // Works on a copy, because the session is added to the request and the caller's fields are
    // read again afterwards.
    FieldMap request = fields;
    request.set("session", currentSession);
    if (const auto* newPass = request.find("new_pass"))
        Log::addSecret(newPass->text());
    if (!successParserXML(postBlocking(kChangeInfoPath, "change_info", request), kChangeInfoResult))
        return false;
    if (const auto* newPass = fields.find("new_pass")) {
        // new_pass must already be in the stored form: it is kept without a further cryptPwd(), so
        // a plain password here would no longer match at the next login.
        setCryptPwd(newPass->text(), true);
        UserTable::UpdatePwd(name(), newPass->text());
    }
    if (const auto* value = fields.find("mobile"))
        setMobile(value->text());
    if (const auto* value = fields.find("email"))
        setEmail(value->text());
    return true;
}

// Asks the service to start binding a phone number; bindPhone2User() finishes it with the code.
// This step sends no session, so it works without a logged-in user.
bool User::getVerifyCodeByPhone(const std::string& phone)
{
    if (phone.empty())
        return false;
    return successParserXML(postBlocking(kTelBindPath, "tel_bind", FieldMap{{"tel", phone}}), kTelBindResult);
}

bool User::bindPhone2User(const std::string& phone, const std::string& code)
{
    if (phone.empty() || code.empty())
        return false;
    // The number is bound to the current user's account, so both a current user and a session are
    // needed.
    const auto user = getLoginUser();
    if (!user)
        return false;
    const std::string currentSession = user->session();
    if (currentSession.empty())
        return false;
    return successParserXML(
        postBlocking(kTelOkPath, "tel_ok", FieldMap{{"session", currentSession}, {"tel", phone}, {"code", code}}),
        kTelOkResult);
}

// Checks a reply whose only interest is success or failure. The element name picks the failure
// title, and an unlisted one gets the kMakeFailed title. Failures are reported with the class as
// poster, not a particular user.
bool User::successParserXML(const std::optional<std::string>& reply, const std::string& nodeType)
{
    static const std::map<std::string, std::string> kTitles = {
        {kRegisterResult, "userRegisterFailedstr"},   {kLoginResult, WebServiceReply::kLoginFailedTitleKey},
        {kGetInfoResult, "cannotGetUserInfo"},        {kTelBindResult, "getPhoneInfoFailed"},
        {kChangeInfoResult, "modfyUserInfoFailed"},   {kTelOkResult, "phoneInfoCheckFailed"},
        {kDeleteResult, "delUserControlFailed"},
    };
    const auto found = kTitles.find(nodeType);
    const std::string title = found != kTitles.end() ? found->second : std::string(kMakeFailed);
    return WebServiceReply::parse(reply, nodeType, title, classObject(), notValidAs(kMakeFailed)).ok();
}

// Only the address matters: it is one fixed value that differs from every User object's address.
const void* User::classObject() { return &g_classObject; }

// ---- Rights, switches, relay server.

void User::setOperRights(const std::optional<std::string>& list)
{
    const std::string accountName = name();
    std::optional<std::string> chosen = list;
    // For a master account the given list is ignored and the full rights are used, except for the
    // demo account, which is matched here by its exact name. This holds even when no list is
    // given.
    if (userType() == kMasterType && accountName != Settings::shared().demoAccountName())
        chosen = std::string(kFullRights);
    // No list for anyone else leaves both the table and the rights in memory unchanged; an empty
    // list, by contrast, is stored.
    if (!chosen)
        return;
    UserTable::setRights(*chosen, accountName);
    auto rights = std::make_shared<Rights>();
    std::istringstream entries(*chosen);
    std::string code;
    // "a,b" gives the entries a and b, and "a,,b" also an empty one. For "a,b," getline stops
    // after b, which is why the last empty entry is added separately below.
    while (std::getline(entries, code, ','))
        (*rights)[code] = "1";
    if (chosen->empty() || chosen->back() == ',')
        (*rights)[std::string()] = "1";  // the empty entry after a trailing (or lone) separator
    // A finished new map replaces the old one, so a caller still holding the result of
    // getOperRights() keeps a consistent, unchanging set.
    write(m_operRights, std::shared_ptr<const Rights>(std::move(rights)));
}

std::shared_ptr<const User::Rights> User::getOperRights() const { return read(m_operRights); }

// Changes the switch in memory and in the table row for this name; getRecvMsgSts() reads the table
// back and refreshes the copy in memory.
void User::setRecvMsgOnOff(bool on)
{
    setRecvMsg(on);
    UserTable::updateRecvMsgSts(on, name());
}

bool User::getRecvMsgSts()
{
    const bool on = UserTable::getRecvMsgSts(name());
    setRecvMsg(on);
    return on;
}

// Saved under the account name in the same way, with getControlSts() as the way back from the
// table.
void User::setControlMode(bool single)
{
    setControlSingel(single);
    UserTable::updateControlSts(single, name());
}

bool User::getControlSts()
{
    const bool single = UserTable::getControlSts(name());
    setControlSingel(single);
    return single;
}

// The relay server saved for this account name in the user table, or nothing if none is saved. It
// is separate from the address in AppState that takeServerRecords() sets.
std::optional<User::RelayServer> User::getMyServer() const
{
    const auto server = UserTable::getServerOf(name());
    if (!server)
        return std::nullopt;
    return RelayServer{server->host, server->port};
}

User::LoginOutcome User::loginOutcome() const { return read(m_loginOutcome); }
void User::setLoginOutcome(LoginOutcome outcome) { write(m_loginOutcome, outcome); }

// ---- Accessors.

void User::setCryptPwd(const std::string& text, bool crypted)
{
    write(m_passwd, crypted ? text : cryptPwd(text));
    Log::addSecret(text);
}

std::string User::passwd() const { return read(m_passwd); }
bool User::recvMsg() const { return read(m_recvMsg); }
void User::setRecvMsg(bool value) { write(m_recvMsg, value); }
bool User::controlSingel() const { return read(m_controlSingel); }
void User::setControlSingel(bool value) { write(m_controlSingel, value); }
bool User::bRegisted() const { return read(m_bRegisted); }
void User::setBRegisted(bool value) { write(m_bRegisted, value); }
std::string User::name() const { return read(m_name); }
void User::setName(const std::string& value) { write(m_name, value); }
std::string User::language() const { return read(m_language); }
void User::setLanguage(const std::string& value) { write(m_language, value); }
std::string User::session() const { return read(m_session); }
// Each new session is registered with Log before it is stored, whichever path it came by.
void User::setSession(const std::string& value)
{
    Log::addSecret(value);
    write(m_session, value);
}
std::string User::userType() const { return read(m_userType); }
void User::setUserType(const std::string& value) { write(m_userType, value); }
std::shared_ptr<RequestData> User::requestData() const { return read(m_requestData); }
void User::setRequestData(std::shared_ptr<RequestData> value) { write(m_requestData, std::move(value)); }
bool User::remember() const { return read(m_remember); }
void User::setRemember(bool value) { write(m_remember, value); }
bool User::autoLogin() const { return read(m_autoLogin); }
void User::setAutoLogin(bool value) { write(m_autoLogin, value); }
int User::sex() const { return read(m_sex); }
void User::setSex(int value) { write(m_sex, value); }
int User::docType() const { return read(m_docType); }
void User::setDocType(int value) { write(m_docType, value); }
std::string User::email() const { return read(m_email); }
void User::setEmail(const std::string& value) { write(m_email, value); }
std::string User::nickname() const { return read(m_nickname); }
void User::setNickname(const std::string& value) { write(m_nickname, value); }
std::string User::province() const { return read(m_province); }
void User::setProvince(const std::string& value) { write(m_province, value); }
std::string User::city() const { return read(m_city); }
void User::setCity(const std::string& value) { write(m_city, value); }
std::string User::Address() const { return read(m_address); }
void User::setAddress(const std::string& value) { write(m_address, value); }
std::string User::zipCode() const { return read(m_zipCode); }
void User::setZipCode(const std::string& value) { write(m_zipCode, value); }
std::string User::phone() const { return read(m_phone); }
void User::setPhone(const std::string& value) { write(m_phone, value); }
std::string User::mobile() const { return read(m_mobile); }
void User::setMobile(const std::string& value) { write(m_mobile, value); }
std::string User::temiType() const { return read(m_temiType); }
void User::setTemiType(const std::string& value) { write(m_temiType, value); }
std::string User::docNum() const { return read(m_docNum); }
void User::setDocNum(const std::string& value) { write(m_docNum, value); }
std::string User::lastError() const { return read(m_lastError); }
void User::setLastError(const std::string& value) { write(m_lastError, value); }
std::string User::verifyCode() const { return read(m_verifyCode); }
void User::setVerifyCode(const std::string& value) { write(m_verifyCode, value); }
std::string User::master() const { return read(m_master); }
void User::setMaster(const std::string& value) { write(m_master, value); }
std::string User::verifyMsg() const { return read(m_verifyMsg); }
void User::setVerifyMsg(const std::string& value) { write(m_verifyMsg, value); }
