// The account web operations end to end against the cloud stand-in: what reaches the service,
// what the app keeps, and what it reports.
#include "AccountTestSupport.h"

#include "network/FieldMap.h"
#include "network/RequestData.h"
#include "storage/UserTable.h"
#include "util/LocalizedStrings.h"
#include "network/WebServiceReply.h"

#include <future>
#include <set>

using namespace cloudstandin;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Keeps the recorded order of the fields, so comparing the result with a Fields list fails on a
// missing, extra or reordered field, not only on a wrong value.
Fields fieldsOf(const RecordedRequest& request)
{
    Fields out;
    for (const auto& field : request.fields)
        out.emplace_back(field.name, field.text);
    return out;
}

// The blocking operations belong on worker threads.
template <typename F>
auto onWorker(F&& work)
{
    // get() blocks the calling thread until the work is done, so a lambda may capture the test's
    // locals by reference. The caller cannot pump meanwhile: work that needed pump() to make
    // progress would hang here. An exception thrown by the work comes out of get().
    return std::async(std::launch::async, std::forward<F>(work)).get();
}

// Collects only the codes and drops their values. A null rights list gives an empty set, the same
// as a list without entries.
std::set<std::string> rightsOf(const std::shared_ptr<User>& user)
{
    std::set<std::string> out;
    if (const auto rights = user->getOperRights())
        for (const auto& [code, value] : *rights)
            out.insert(code);
    return out;
}

class AccountWebTest : public AccountTest {
protected:
    // A long, distinctive value, so that the log search in the last test of this class cannot
    // match it by chance.
    static constexpr const char* kToken = "push-token-0123456789abcdef";

    void SetUp() override
    {
        // The base set-up goes first, so the token and relay server set below are applied on top
        // of it and cannot be reset by it.
        AccountTest::SetUp();
        AppState::shared().setDevToken(std::string(kToken));
        accounts.setRelayServer("relay.example.test", 56900);
    }

    // An accepted login of an account the service knows.
    void loggedInAs(const std::string& name, const std::string& password, const std::string& type = "1")
    {
        // The service is given form(password), while login() below takes the plain password. The
        // login is accepted only if the app derives the same form before it sends it.
        accounts.addAccount(name, {form(password), type, "10101", "101010100"});
        const auto delegate = login(name, password);
        // A failed ASSERT_ returns from this helper only and the calling test runs on, so the
        // first failure printed is the one to look at.
        ASSERT_EQ(delegate->reports.size(), 1u);
        ASSERT_TRUE(delegate->reports.front().finished);
        // With finished true, value is the service's verdict: 1 for accepted, 0 for refused or
        // unreadable. With finished false it holds a RequestData error code instead.
        ASSERT_EQ(delegate->reports.front().value, 1);
    }

    // Titles in an error payload are themselves localised strings used as map keys. Looking them
    // up in the same table keeps the expectations independent of the interface language.
    static std::string text(const char* key) { return LocalizedStrings::text(key); }
};

// One account goes through its whole life, and each stage needs the one before: the login uses the
// account that the registration made, get_info uses the login's session, and the logout ends that
// session.
TEST_F(AccountWebTest, RegisterLoginGetInfoExpiredSessionAndLogout)
{
    const std::string password = "密码pässword1";
    auto newcomer = User::create();
    newcomer->setName("alice");
    newcomer->setCryptPwd(password, false);
    newcomer->setUserType("1");
    // The & and < have to be escaped in the XML request. The field comparison below shows that
    // they arrive as they were typed.
    newcomer->setNickname("Al & <Co>");
    newcomer->setEmail("alice@example.test");
    ASSERT_EQ(onWorker([&] { return newcomer->RegistUsr(); }), User::kRegisterOk);

    const auto registered = requestsTo("userauth/register");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].element, "register");
    // Only the contact fields that were set are sent: there is no mobile or address here. Without
    // a verify code the flag is UNCHECK; the family member test sets a code and expects CHECK.
    EXPECT_EQ(fieldsOf(registered[0]), (Fields{{"user", "alice"},
                                               {"pass", form(password)},
                                               {"nickname", "Al & <Co>"},
                                               {"email", "alice@example.test"},
                                               {"flag", "UNCHECK"},
                                               {"usertype", "1"},
                                               {"type", "1"},
                                               {"language", "CHINESE"}}));
    // A successful registration is also a login: the same object becomes the login user and
    // already holds a session.
    EXPECT_EQ(User::getLoginUser(), newcomer);
    EXPECT_EQ(newcomer->session(), accounts.sessionOf("alice").value_or("<none>"));
    EXPECT_TRUE(UserTable::isExistInDB("alice"));
    EXPECT_EQ(m_credentials->load("alice").secret, form(password));

    // Login: the session and the relay server of the reply are kept.
    accounts.setRelayServer("relay2.example.test", 56902);
    // The relay server was changed just before this call, so the host and port checked below can
    // only come from this login's reply, not from the registration.
    const auto delegate = login("alice", password, true, false);
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_TRUE(delegate->reports[0].finished);
    EXPECT_EQ(delegate->reports[0].value, 1);
    EXPECT_TRUE(delegate->reports[0].onMainThread);

    const auto loginRequests = requestsTo("userauth/login");
    ASSERT_EQ(loginRequests.size(), 1u);
    EXPECT_EQ(loginRequests[0].element, "login");
    EXPECT_EQ(fieldsOf(loginRequests[0]), (Fields{{"user", "alice"},
                                                 {"pass", form(password)},
                                                 {"mac", FixedDeviceInfo::kMac},
                                                 {"language", "en_US"},
                                                 {"type", "1"},
                                                 {"token", kToken},
                                                 {"version", "NEW"},
                                                 {"phoneBrand", Util::correspondVersion()},
                                                 {"phoneOS", FixedDeviceInfo::kSystemVersion}}));
    const auto user = User::getLoginUser();
    ASSERT_NE(user, nullptr);
    // A login works on a User object of its own, so the one kept from the registration is no
    // longer the current user.
    EXPECT_NE(user, newcomer);
    // The backup holds the previous user only while a login is undecided; once the login is
    // accepted it is dropped.
    EXPECT_EQ(User::backupUser(), nullptr);
    EXPECT_EQ(user->session(), accounts.sessionOf("alice").value_or("<none>"));
    EXPECT_FALSE(user->session().empty());
    EXPECT_EQ(user->userType(), "1");
    EXPECT_EQ(AppState::shared().BusinessHost().value_or(""), "relay2.example.test");
    EXPECT_EQ(AppState::shared().BusinessPort(), 56902);
    const auto row = UserTable::initWithUsrName("alice");
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isLastLogon());
    EXPECT_TRUE(row->isSaveLogon());
    EXPECT_FALSE(row->isAutoLogon());
    EXPECT_EQ(row->usrPwd(), form(password));
    // The relay server is kept twice: in AppState for the running app and in the account's row,
    // where it can be looked up by user name.
    EXPECT_EQ(UserTable::getServerOf("alice")->host, "relay2.example.test");

    // get_info with that session.
    profiles.setProfile("alice", {"alice@example.test", "13800000001"});
    ASSERT_TRUE(onWorker([&] { return user->getUserDetailInfo(); }));
    EXPECT_EQ(user->email(), "alice@example.test");
    EXPECT_EQ(user->mobile(), "13800000001");
    ASSERT_EQ(requestsTo("userauth/get_info").size(), 1u);
    EXPECT_EQ(fieldsOf(requestsTo("userauth/get_info")[0]), (Fields{{"session", user->session()}}));

    // An expired session is one "netWorkError" with "ErrorType" alone.
    standin.scriptOnce("userauth/get_info", StandinReply::sessionVoid());
    {
        // The recorder sits in a block of its own, so it covers this one failure and is gone
        // before the logout below.
        NetworkErrorRecorder recorder;
        EXPECT_FALSE(onWorker([&] { return user->getUserDetailInfo(); }));
        EXPECT_EQ(recorder.onlyPayload(), (std::map<std::string, std::string>{{WebServiceReply::kErrorTypeKey, WebServiceReply::kCodeSessionVoid}}));
        // This failure is posted for the user object itself, whereas a failed EditUserInfo is
        // posted for User::classObject().
        EXPECT_EQ(recorder.posts().front().object, user.get());
    }

    // Logout: sent and forgotten; the stand-in sees it and ends the session.
    const std::string session = user->session();
    // Started is set so that the Idle expected after the logout is a visible change and not a
    // leftover state.
    AppState::shared().setMRunsts(AppState::Started);
    User::logout();
    // The app side is logged out as soon as the call returns. The request may still be on its way,
    // which is why its arrival is waited for with pump() below.
    EXPECT_EQ(User::getLoginUser(), nullptr);
    EXPECT_EQ(AppState::shared().mRunsts(), AppState::Idle);
    ASSERT_TRUE(pump([&] { return !requestsTo("userauth/logout").empty(); }));
    const auto logout = requestsTo("userauth/logout").front();
    EXPECT_EQ(logout.element, "logout_account");
    EXPECT_EQ(fieldsOf(logout), (Fields{{"session", session}, {"token", kToken}}));
    EXPECT_FALSE(accounts.userForSession(session));
}

// Bob's row in the account table would match "old-pw", but the service knows only "new-pw". The
// refusal by the service has to win, even though a check against the local row would succeed.
TEST_F(AccountWebTest, RefusedLoginPostsThePasswordPayloadAndNeverFallsBackToTheStoredPassword)
{
    loggedInAs("carol", "pw-carol");
    const auto carol = User::getLoginUser();
    const std::string carolSession = carol->session();

    // This machine remembers bob's old password; the service has a new one.
    ASSERT_TRUE(UserTable::UpdateUserInfo("bob", form("old-pw"), "1", true, false, true));
    accounts.addAccount("bob", {form("new-pw"), "1", "", ""});
    // Starts from a state other than LocalList, so that the LocalList expected below must come
    // from the refusal.
    AppState::shared().setMRunsts(AppState::Resynchronising);

    NetworkErrorRecorder recorder;
    auto delegate = std::make_shared<RecordingLoginDelegate>();
    User::UsrLogin("bob", "old-pw", true, true, true, delegate);
    ASSERT_TRUE(pump([&] { return !delegate->reports.empty(); }));
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_TRUE(delegate->reports[0].finished);
    EXPECT_EQ(delegate->reports[0].value, 0);
    // A refusal carries two entries, the error type and a title with its text. An unreadable reply
    // carries the title alone.
    EXPECT_EQ(recorder.onlyPayload(), (std::map<std::string, std::string>{
                                          {WebServiceReply::kErrorTypeKey, WebServiceReply::kCodePasswordError},
                                          {text(WebServiceReply::kLoginFailedTitleKey), text("PASSWORD_ERROR")}}));
    EXPECT_EQ(AppState::shared().mRunsts(), AppState::LocalList);

    // The user before the attempt is back, untouched; the refused one is set aside.
    EXPECT_EQ(User::getLoginUser(), carol);
    EXPECT_EQ(carol->session(), carolSession);
    const auto refused = User::setAsideUser();
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->name(), "bob");
    EXPECT_TRUE(refused->session().empty());
    EXPECT_EQ(refused->loginOutcome(), User::LoginOutcome::Refused);
    // A local login is not possible after a refusal, whoever asks for it.
    EXPECT_FALSE(refused->logininForLocation(true));
    // The refusal blocks local login for the restored user too, not just for the refused one. The
    // two checks after this show that asking for it changed neither the current user nor the
    // session.
    EXPECT_FALSE(carol->logininForLocation(true));
    EXPECT_EQ(User::getLoginUser(), carol);
    EXPECT_EQ(carol->session(), carolSession);
    // Nothing of the refused attempt reached the account table.
    EXPECT_FALSE(UserTable::initWithUsrName("bob")->isLastLogon());
    EXPECT_EQ(m_credentials->load("bob").secret, form("old-pw"));
}

TEST_F(AccountWebTest, RefusedLoginWithoutErrorInfoUsesTheLocalisedHint)
{
    // The scripted reply has an error code but no text, so the app must supply its own wording:
    // the hint looked up under "checkNameAndPasswordRight".
    standin.scriptOnce("userauth/login", StandinReply::code("PASSWORD_ERROR"));
    NetworkErrorRecorder recorder;
    const auto delegate = login("nobody", "pw-nobody");
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_EQ(delegate->reports[0].value, 0);
    EXPECT_EQ(recorder.onlyPayload(),
              (std::map<std::string, std::string>{{WebServiceReply::kErrorTypeKey, WebServiceReply::kCodePasswordError},
                                                  {text(WebServiceReply::kLoginFailedTitleKey), text("checkNameAndPasswordRight")}}));
    EXPECT_EQ(User::getLoginUser(), nullptr);  // nobody was logged in before
}

// Replies that arrive but cannot be used count as finished with value 0, unlike a dead connection,
// which reports finished false. Their payload has the title with "workBad" and no error type.
TEST_F(AccountWebTest, InvalidLoginRepliesReportWorkBad)
{
    const std::vector<std::pair<const char*, StandinReply>> cases = {
        {"(null)", StandinReply::nullText()},
        {"empty", StandinReply::emptyBody()},
        {"not XML", StandinReply::notXml()},
        {"no error element", StandinReply::raw("<?xml version=\"1.0\"?><login_result><session>x</session></login_result>")},
        {"status 500 without XML", StandinReply::raw("oops", 500, "text/plain")},
    };
    for (const auto& [name, reply] : cases) {
        standin.scriptOnce("userauth/login", reply);
        // The case before left LocalList behind, so the state is set again; otherwise the check
        // below would hold without the app doing anything.
        AppState::shared().setMRunsts(AppState::Resynchronising);
        NetworkErrorRecorder recorder;
        const auto delegate = login("alice", "pw-alice");
        ASSERT_EQ(delegate->reports.size(), 1u) << name;
        EXPECT_TRUE(delegate->reports[0].finished) << name;
        EXPECT_EQ(delegate->reports[0].value, 0) << name;
        EXPECT_EQ(recorder.onlyPayload(),
                  (std::map<std::string, std::string>{{text(WebServiceReply::kLoginFailedTitleKey), text("workBad")}}))
            << name;
        EXPECT_EQ(AppState::shared().mRunsts(), AppState::LocalList) << name;
        EXPECT_EQ(User::getLoginUser(), nullptr) << name;
    }
}

// Two attempts against a stopped service: the error callback asks for a local login, which is
// decided by the stored password form. Acceptance makes dave current with the type and rights of
// the row; rejection brings carol back.
TEST_F(AccountWebTest, WithTheServiceDownTheLoginScreenLogsInAgainstTheAccountTable)
{
    ASSERT_TRUE(UserTable::UpdateUserInfo("dave", form("pw-dave"), "2", true, true, false));
    UserTable::setRights("20e001,20e004", "dave");
    // This login has to happen while the service still runs. It provides the previous user that a
    // failed attempt must restore.
    loggedInAs("carol", "pw-carol");
    const auto carol = User::getLoginUser();
    standin.stop();

    struct Case {
        const char* password;
        bool accepted;
    };
    // The wrong password goes first, because its check needs carol to be the user before the
    // attempt. An accepted local login puts dave in that place.
    for (const auto& c : {Case{"wrong-pw", false}, Case{"pw-dave", true}}) {
        auto delegate = std::make_shared<RecordingLoginDelegate>();
        // Starts empty so that three outcomes stay apart: the callback never ran, the local login
        // was rejected, or it was accepted.
        std::optional<bool> local;
        // While the callback runs, getLoginUser() still gives the user of this attempt, so the
        // local login is tried for dave. By the time the report is checked, the backup has been
        // either restored or dropped.
        delegate->onError = [&](int code) {
            if (code == RequestData::kConnectionFailure || code == RequestData::kTimedOut)
                local = User::getLoginUser()->logininForLocation(true);
        };
        User::UsrLogin("dave", c.password, true, true, false, delegate);
        ASSERT_TRUE(pump([&] { return !delegate->reports.empty(); })) << c.password;
        ASSERT_EQ(delegate->reports.size(), 1u);
        EXPECT_FALSE(delegate->reports[0].finished);
        EXPECT_EQ(delegate->reports[0].value, RequestData::kConnectionFailure);
        EXPECT_EQ(local, std::optional<bool>(c.accepted)) << c.password;
        const auto current = User::getLoginUser();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(User::backupUser(), nullptr);
        if (!c.accepted) {
            EXPECT_EQ(current, carol);  // the backup is restored
            continue;
        }
        EXPECT_EQ(current->name(), "dave");
        // No service took part, so there is no session. This is what makes the later Logout()
        // answer false without sending a request.
        EXPECT_EQ(current->session(), "");
        EXPECT_EQ(current->userType(), "2");
        // The stored text "20e001,20e004" is split at the comma into two separate right codes.
        EXPECT_EQ(rightsOf(current), (std::set<std::string>{"20e001", "20e004"}));
        EXPECT_TRUE(UserTable::initWithUsrName("dave")->isAutoLogon());
    }

    // Logging out a local login sends nothing, answers NO and still clears automatic login.
    const auto dave = User::getLoginUser();
    EXPECT_FALSE(dave->Logout());
    EXPECT_FALSE(UserTable::initWithUsrName("dave")->isAutoLogon());
}

// Erin's row holds the matching password, so the local login could succeed by its data. It is
// rejected because the attempt was cancelled and did not fail to connect.
TEST_F(AccountWebTest, CancelledLoginReportsCode4AndAllowsNoLocalLogin)
{
    ASSERT_TRUE(UserTable::UpdateUserInfo("erin", form("pw-erin"), "1", true, true, false));
    // The request is received but gets no answer, which keeps the login pending until the cancel.
    standin.scriptOnce("userauth/login", StandinReply::silence());
    auto delegate = std::make_shared<RecordingLoginDelegate>();
    User::UsrLogin("erin", "pw-erin", true, true, false, delegate);
    ASSERT_TRUE(standin.waitForRequests(1, kWait));
    User::getLoginUser()->cancelLogin();
    ASSERT_TRUE(pump([&] { return !delegate->reports.empty(); }));
    EXPECT_FALSE(delegate->reports[0].finished);
    EXPECT_EQ(delegate->reports[0].value, RequestData::kCancelled);
    const auto erin = User::getLoginUser();
    EXPECT_FALSE(erin->logininForLocation(true));
    EXPECT_EQ(User::getLoginUser(), erin);  // nothing changed
    EXPECT_TRUE(erin->session().empty());
}

// The match ignores case, and a Spanish region counts as Spanish: both "es-MX" and "ES-mx" give
// "SP". Languages without an entry of their own, such as "de" and "pt-BR", give "en_US".
TEST_F(AccountWebTest, LoginLanguageFieldFollowsTheInterfaceLanguage)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"zh-Hans", "zh_CN"}, {"ZH-HANS", "zh_CN"}, {"en", "en_US"}, {"it", "italy"}, {"ru", "RU"}, {"es", "SP"},
        {"es-MX", "SP"},      {"ES-mx", "SP"},      {"fr", "FR"},    {"de", "en_US"}, {"pt-BR", "en_US"},
    };
    // script() stays in force for every round, unlike scriptOnce(). The dropped reply does not
    // matter, since only the request that was sent is examined.
    standin.script("userauth/login", StandinReply::drop());
    for (const auto& [language, expected] : cases) {
        Settings::shared().set("interface", "language", language);
        // Clears the previous round's login, so that exactly one request is left to check.
        standin.clearRequests();
        login("alice", "pw-alice");
        const auto sent = requestsTo("userauth/login");
        ASSERT_EQ(sent.size(), 1u) << language;
        EXPECT_EQ(sent[0].field("language"), expected) << language;
        EXPECT_EQ(sent[0].field("type"), "1");
        EXPECT_EQ(sent[0].field("version"), "NEW");
    }
}

// Of several server records the last one counts: the first case lists relay-a.test and then
// relay-b.test, and relay-b.test with port 56811 is kept. Type "1" stays "1", while "2", "0" and a
// missing type all end as "2".
TEST_F(AccountWebTest, LoginReplyFieldsTypeAndTheLastServerRecord)
{
    const auto server = [](const char* ip, const char* port) {
        return StandinField("server", std::vector<StandinField>{{"ip", ip}, {"port", port}, {"name", "n"}, {"url", "u"}});
    };
    struct Case {
        std::vector<StandinField> fields;
        std::string type;
    };
    const std::vector<Case> cases = {
        {{{"session", "s-1"}, {"usertype", "1"}, server("relay-a.test", "1000"), server("relay-b.test", "56811")}, "1"},
        {{{"session", "s-2"}, {"usertype", "2"}, server("relay-b.test", "56811")}, "2"},
        {{{"session", "s-3"}, {"usertype", "0"}, server("relay-b.test", "56811")}, "2"},
        {{{"session", "s-4"}, server("relay-b.test", "56811")}, "2"},
    };
    for (const auto& c : cases) {
        // Forgets the host of the case before, so each reply has to supply it anew.
        AppState::shared().setBusinessHost(std::nullopt);
        standin.scriptOnce("userauth/login", StandinReply::ok(c.fields));
        const auto delegate = login("alice", "pw-alice");
        ASSERT_EQ(delegate->reports.size(), 1u);
        EXPECT_EQ(delegate->reports[0].value, 1);
        const auto user = User::getLoginUser();
        // The first field is the session, so "s-3" in a failure message names the case.
        EXPECT_EQ(user->userType(), c.type) << c.fields.front().text;
        EXPECT_EQ(user->session(), c.fields.front().text);
        EXPECT_EQ(AppState::shared().BusinessHost().value_or(""), "relay-b.test");
        EXPECT_EQ(AppState::shared().BusinessPort(), 56811);
    }
}

// An unknown master is not a failed registration: the account exists, becomes the login user and
// is stored, and no error is posted. Only the return value tells the caller that the master was
// not accepted.
TEST_F(AccountWebTest, FamilyMemberRegistrationSendsEveryGivenFieldAndKeepsTheAccountOnAnInvalidMaster)
{
    auto member = User::create();
    member->setName("frank");
    member->setCryptPwd("pw-frank", false);
    member->setUserType("2");
    member->setMaster("nobody");
    member->setVerifyMsg("let me in");
    member->setVerifyCode("654321");
    member->setSex(2);
    member->setProvince("10101");
    member->setCity("101010100");
    member->setAddress("1 Main St");
    member->setZipCode("100000");
    member->setPhone("010-1234");
    member->setMobile("13800000002");
    member->setDocType(3);
    member->setDocNum("X123");
    NetworkErrorRecorder recorder;
    EXPECT_EQ(onWorker([&] { return member->RegistUsr(); }), User::kRegisterMasterInvalid);
    EXPECT_TRUE(recorder.posts().empty());
    // Numbers go out as plain text: sex 2 as "2", document type 3 as "3". Nickname and email were
    // not set, so neither is sent.
    EXPECT_EQ(fieldsOf(requestsTo("userauth/register").front()),
              (Fields{{"user", "frank"},           {"pass", form("pw-frank")}, {"sex", "2"},
                      {"province", "10101"},       {"city", "101010100"},      {"address", "1 Main St"},
                      {"zip", "100000"},           {"phone", "010-1234"},      {"mobile", "13800000002"},
                      {"flag", "CHECK"},           {"code", "654321"},         {"usertype", "2"},
                      {"masteruser", "nobody"},    {"checkmessage", "let me in"}, {"type", "1"},
                      {"document_type", "3"},      {"document_number", "X123"}, {"language", "CHINESE"}}));
    EXPECT_EQ(User::getLoginUser(), member);
    EXPECT_TRUE(UserTable::isExistInDB("frank"));
}

// An error code without text gives the title with an empty text, an unreadable reply gives
// "workBad", and a void session gives the error type without any title. In all cases neither the
// login user nor the account table changes.
TEST_F(AccountWebTest, FailedRegistrationsPostTheirTitleAndChangeNothing)
{
    accounts.addAccount("taken", {form("pw"), "1", "", ""});
    struct Case {
        const char* name;
        std::optional<StandinReply> script;
        std::map<std::string, std::string> payload;
    };
    const std::vector<Case> cases = {
        {"taken", std::nullopt, {{text("userRegisterFailedstr"), "the user name is already taken"}}},
        {"george", StandinReply::code("ERROR_OTHER"), {{text("userRegisterFailedstr"), ""}}},
        {"george", StandinReply::notXml(), {{text("userRegisterFailedstr"), text("workBad")}}},
        {"george", StandinReply::sessionVoid(), {{WebServiceReply::kErrorTypeKey, WebServiceReply::kCodeSessionVoid}}},
    };
    for (const auto& c : cases) {
        if (c.script)
            standin.scriptOnce("userauth/register", *c.script);
        auto user = User::create();
        user->setName(c.name);
        user->setCryptPwd("pw-new", false);
        user->setUserType("1");
        NetworkErrorRecorder recorder;
        EXPECT_EQ(onWorker([&] { return user->RegistUsr(); }), User::kRegisterFailed) << c.name;
        EXPECT_EQ(recorder.onlyPayload(), c.payload) << c.name;
        EXPECT_EQ(User::getLoginUser(), nullptr);
        // This holds for "taken" as well: that account exists at the service, but this machine has
        // no row for it.
        EXPECT_FALSE(UserTable::isExistInDB(c.name));
    }
    standin.stop();  // no reply at all
    auto user = User::create();
    user->setName("henry");
    user->setCryptPwd("pw-new", false);
    NetworkErrorRecorder recorder;
    // No connection at all ends in the same result and payload as a reply that is not XML.
    EXPECT_EQ(onWorker([&] { return user->RegistUsr(); }), User::kRegisterFailed);
    EXPECT_EQ(recorder.onlyPayload(), (std::map<std::string, std::string>{{text("userRegisterFailedstr"), text("workBad")}}));
}

TEST_F(AccountWebTest, ChangeInfoStoresTheNewPasswordFormAndContactData)
{
    loggedInAs("ivy", "pw-ivy");
    const auto user = User::getLoginUser();
    // The caller passes the new password already in its form; EditUserInfo sends and stores it
    // unchanged.
    const FieldMap change{{"email", "ivy@example.test"}, {"mobile", "13800000003"}, {"new_pass", form("pw-ivy-2")}};
    ASSERT_TRUE(onWorker([&] { return user->EditUserInfo(change); }));
    // The session is added by the app, after the caller's own fields.
    EXPECT_EQ(fieldsOf(requestsTo("userauth/change_info").front()),
              (Fields{{"email", "ivy@example.test"},
                      {"mobile", "13800000003"},
                      {"new_pass", form("pw-ivy-2")},
                      {"session", user->session()}}));
    EXPECT_EQ(user->passwd(), form("pw-ivy-2"));
    EXPECT_EQ(user->email(), "ivy@example.test");
    EXPECT_EQ(user->mobile(), "13800000003");
    EXPECT_EQ(m_credentials->load("ivy").secret, form("pw-ivy-2"));
    EXPECT_EQ(accounts.account("ivy")->passForm, form("pw-ivy-2"));

    struct Case {
        StandinReply reply;
        std::map<std::string, std::string> payload;
    };
    // The title depends on how far the reply could be read: an error code gives
    // "modfyUserInfoFailed", with an empty text if the service sent none, while an unreadable
    // reply gives "makeFailed".
    const std::vector<Case> failures = {
        {StandinReply::code("ERROR_PASSWORD", std::string("nope")), {{text("modfyUserInfoFailed"), "nope"}}},
        {StandinReply::code("ERROR_PASSWORD"), {{text("modfyUserInfoFailed"), ""}}},
        {StandinReply::nullText(), {{text("makeFailed"), text("workBad")}}},
        {StandinReply::sessionVoid(), {{WebServiceReply::kErrorTypeKey, WebServiceReply::kCodeSessionVoid}}},
    };
    for (const auto& c : failures) {
        standin.scriptOnce("userauth/change_info", c.reply);
        NetworkErrorRecorder recorder;
        EXPECT_FALSE(onWorker([&] { return user->EditUserInfo(FieldMap{{"new_pass", form("pw-ivy-3")}}); }));
        EXPECT_EQ(recorder.onlyPayload(), c.payload);
        EXPECT_EQ(recorder.posts().front().object, User::classObject());
        // The attempt used the form of "pw-ivy-3", so a password stored before the reply was
        // checked would show up here.
        EXPECT_EQ(user->passwd(), form("pw-ivy-2"));
    }

    // Without a session nothing is sent.
    standin.clearRequests();
    auto local = User::create();
    EXPECT_FALSE(onWorker([&] { return local->EditUserInfo(change); }));
    EXPECT_FALSE(onWorker([&] { return local->getUserDetailInfo(); }));
    // Counts requests of every kind, so both calls must have stopped before reaching the network.
    EXPECT_EQ(standin.requestCount(), 0u);
}

TEST_F(AccountWebTest, PhoneBindingSendsTheCodeTheServiceTexted)
{
    const std::string phone = "13800000004";
    // Checks before any request.
    EXPECT_FALSE(onWorker([] { return User::getVerifyCodeByPhone(""); }));
    EXPECT_FALSE(onWorker([&] { return User::bindPhone2User(phone, "123456"); }));  // nobody logged in
    // The login comes only now because the check before it needs nobody logged in. From here on,
    // an empty argument is the sole reason for a rejection.
    loggedInAs("jack", "pw-jack");
    EXPECT_FALSE(onWorker([&] { return User::bindPhone2User(phone, ""); }));
    EXPECT_FALSE(onWorker([&] { return User::bindPhone2User("", "123456"); }));
    EXPECT_TRUE(requestsTo("tel/tel_bind").empty());
    EXPECT_TRUE(requestsTo("tel/tel_ok").empty());

    ASSERT_TRUE(onWorker([&] { return User::getVerifyCodeByPhone(phone); }));
    EXPECT_EQ(fieldsOf(requestsTo("tel/tel_bind").front()), (Fields{{"tel", phone}}));
    const auto code = profiles.sentCode(phone);
    ASSERT_TRUE(code);

    {
        NetworkErrorRecorder recorder;
        // Picks a code that is certain to be wrong: "000000" normally, but "111111" if the code
        // that was sent happens to be "000000".
        EXPECT_FALSE(onWorker([&] { return User::bindPhone2User(phone, "000000" == *code ? "111111" : "000000"); }));
        EXPECT_EQ(recorder.onlyPayload(), (std::map<std::string, std::string>{
                                              {text("phoneInfoCheckFailed"), "the verification code is wrong"}}));
    }
    // The wrong attempt did not use up the code: the right one is still accepted afterwards.
    ASSERT_TRUE(onWorker([&] { return User::bindPhone2User(phone, *code); }));
    // back() is the accepted request; front() would be the attempt with the wrong code.
    EXPECT_EQ(fieldsOf(requestsTo("tel/tel_ok").back()),
              (Fields{{"session", User::getLoginUser()->session()}, {"tel", phone}, {"code", *code}}));
    EXPECT_EQ(profiles.profile("jack").mobile, phone);

    struct Case {
        StandinReply reply;
        std::map<std::string, std::string> payload;
    };
    for (const auto& c : std::vector<Case>{
             {StandinReply::code("ERROR_TEL", std::string("bad number")), {{text("getPhoneInfoFailed"), "bad number"}}},
             {StandinReply::emptyBody(), {{text("makeFailed"), text("workBad")}}}}) {
        standin.scriptOnce("tel/tel_bind", c.reply);
        NetworkErrorRecorder recorder;
        EXPECT_FALSE(onWorker([&] { return User::getVerifyCodeByPhone(phone); }));
        EXPECT_EQ(recorder.onlyPayload(), c.payload);
    }
}

// Feeds reply texts straight to the parsers, without a request. An empty payload in a case means
// that nothing may be posted at all.
TEST_F(AccountWebTest, GenericSuccessCheckAndAccountDeletionReplies)
{
    struct Case {
        std::string reply;
        const char* node;
        bool ok;
        std::map<std::string, std::string> payload;
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::vector<Case> cases = {
        {head + "<del_account_result><error>ERROR_OK</error></del_account_result>", "del_account_result", true, {}},
        {head + "<del_account_result><error>ERROR_X</error><error_info>no</error_info></del_account_result>",
         "del_account_result", false, {{text("delUserControlFailed"), "no"}}},
        {head + "<x/>", "del_account_result", false, {{text("makeFailed"), text("workBad")}}},
    };
    for (const auto& c : cases) {
        NetworkErrorRecorder recorder;
        EXPECT_EQ(User::successParserXML(c.reply, c.node), c.ok) << c.reply;
        if (c.payload.empty()) {
            EXPECT_TRUE(recorder.posts().empty());
        } else {
            EXPECT_EQ(recorder.onlyPayload(), c.payload) << c.reply;
        }
    }
    auto user = User::create();
    NetworkErrorRecorder recorder;
    EXPECT_FALSE(user->userDeleteInfoParserXML(head + "<del_account_result><error>E</error><error_info>m</error_info>"
                                                      "</del_account_result>"));
    // The same kind of refusal gets the title "delUserFailed" here, where successParserXML uses
    // "delUserControlFailed".
    EXPECT_EQ(recorder.onlyPayload(), (std::map<std::string, std::string>{{text("delUserFailed"), "m"}}));
}

// Works in two passes: first the lines of a real login and logout must not contain a secret, then
// each secret is logged on purpose. Only the second pass proves the masking, since the first also
// holds if nothing was ever written about them.
TEST_F(AccountWebTest, SecretsAreRegisteredAsSoonAsTheyExistAndNeverLogged)
{
    const std::string password = "Very-Secret-Pw";
    loggedInAs("kate", password);
    const auto user = User::getLoginUser();
    // The session is copied here, before the logout ends it.
    const std::vector<std::string> secrets = {password, form(password), user->session(), kToken};
    User::logout();
    // Waits for the logout request, so that what is logged up to its arrival can be part of the
    // search.
    ASSERT_TRUE(pump([&] { return !requestsTo("userauth/logout").empty(); }));
    for (const auto& line : logLines())
        for (const auto& secret : secrets)
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    // Registered: a line that carried them would be masked.
    for (const auto& secret : secrets)
        Log::info("probe %s", secret.c_str());
    for (const auto& line : logLines())
        for (const auto& secret : secrets)
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

}  // namespace
