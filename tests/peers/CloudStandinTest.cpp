#include "AccountOperations.h"
#include "CloudStandin.h"
#include "RawHttpConnection.h"
#include "RelayStandIn.h"
#include "StandInWire.h"
#include "TestEnvironment.h"
#include "UnitStandIn.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <csignal>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>
#include <cstdio>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace cloudstandin;
using namespace std::chrono_literals;

namespace {

// Opens request bodies and expected replies alike, with nothing between it and the root element.
// The byte-for-byte comparisons depend on that, so a line break added here would change both
// sides.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Both values go into the XML unescaped, so neither may hold markup characters such as < or &. The
// password must already be in the form the service expects on the wire; nothing is encoded here.
std::string loginBody(const std::string& user, const std::string& pass)
{
    // The declaration is already part of this body, so it suits RawHttpConnection::post directly.
    // The free function post() below adds a declaration of its own and must be given bodies
    // without one.
    return std::string(kDeclaration) + "<login><user>" + user + "</user><pass>" + pass
        + "</pass><type>1</type></login>";
}

// Text of "//<element>/<child>" in a reply, read with the stand-in's own XML library.
std::string replyText(const std::string& body, const std::string& path)
{
    pugi::xml_document document;
    // An empty body does not parse either, because it has no root element. The marker keeps "no
    // usable reply" apart from "the element is not there" in a failed comparison.
    if (!document.load_buffer(body.data(), body.size()))
        return "<not xml>";
    // A path that matches nothing gives a null node, whose text is the empty string. Tests use
    // this to tell a refused login, whose reply has no session element, from an accepted one.
    return document.select_node(path.c_str()).node().text().get();
}

// GoogleTest builds a new fixture for each test, so scripts, operations and recorded requests of
// one test never reach another.
class CloudStandinTest : public ::testing::Test {
protected:
    // Port 0 lets the system choose a free port, which the tests read back with standin.port(). A
    // failed ASSERT here keeps the test body from running against a service that did not start.
    void SetUp() override { ASSERT_TRUE(standin.start("127.0.0.1", 0)); }
    CloudStandin standin;
};

TEST_F(CloudStandinTest, RecordsRawBytesAndKeepsConnectionAlive)
{
    // The scripted path keeps its trailing slash, the same as in the posted target and in the
    // recorded operation checked below.
    standin.script("weather/get_info/", StandinReply::ok({{"temp", "21"}}));
    RawHttpConnection connection(standin.port());
    ASSERT_TRUE(connection.isConnected());
    // The city is escaped on the wire as c&amp;1, so the test can tell the recorded raw bytes from
    // the parsed field, which has to read c&1.
    const std::string body1 = std::string(kDeclaration) + "<get_info><session>s1</session><city>c&amp;1</city></get_info>";
    const std::string sent1 = connection.post("/domix/webservice/weather/get_info/", body1);
    const auto first = connection.readResponse();
    ASSERT_TRUE(first);
    const std::string sent2 = connection.post("/domix/webservice/weather/get_info/", body1);
    const auto second = connection.readResponse();
    ASSERT_TRUE(second);

    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(first->header("Content-Type"), "text/xml; charset=utf-8");
    // The reply's root is the request's root element plus "_result": get_info becomes
    // get_info_result. The error element comes first and the scripted fields follow it.
    EXPECT_EQ(first->body, std::string(kDeclaration) + "<get_info_result><error>ERROR_OK</error><temp>21</temp></get_info_result>");

    const auto requests = standin.requests();
    ASSERT_EQ(requests.size(), 2u);
    // Header and body joined must equal what post() returned as sent, byte for byte, so the
    // recording may not normalise spacing, header case or escapes.
    EXPECT_EQ(requests[0].rawHeader + requests[0].body, sent1);
    EXPECT_EQ(requests[0].connection, requests[1].connection);
    EXPECT_EQ(requests[0].operation, "weather/get_info/");
    EXPECT_EQ(requests[0].element, "get_info");
    ASSERT_EQ(requests[0].fields.size(), 2u);
    EXPECT_EQ(requests[0].fields[0].name, "session");
    EXPECT_EQ(requests[0].field("city"), "c&1");
    // The header is asked for in lower case here, while Content-Type is written in capitals above.
    // Its value counts the bytes of the escaped body, not of the parsed text.
    EXPECT_EQ(requests[0].header("content-length"), std::to_string(body1.size()));
}

TEST_F(CloudStandinTest, UnknownPathsAnswerNotFound)
{
    // The first target has the service prefix but an operation nobody added; the second has a
    // familiar operation under a foreign prefix. Both parts of the path have to match before
    // anything but 404 is given.
    for (const std::string target : {"/domix/webservice/no/such", "/elsewhere/userauth/login"}) {
        RawHttpConnection connection(standin.port());
        connection.post(target, loginBody("a", "b"));
        const auto response = connection.readResponse();
        ASSERT_TRUE(response) << target;
        EXPECT_EQ(response->status, 404) << target;
    }
}

TEST_F(CloudStandinTest, ScriptedRepliesHaveTheirBytes)
{
    // One scripted reply and the exact answer expected for it. The name is printed with a failed
    // check, since the cases run through the same lines of the loop.
    struct Case {
        const char* name;
        StandinReply reply;
        int status;
        // Optional because the header lookup it is compared with may find nothing; a reply without
        // the header then differs from one whose header is empty.
        std::optional<std::string> contentType;
        std::string body;
    };
    const std::string xmlType = "text/xml; charset=utf-8";
    const std::string declaration = kDeclaration;
    // Each case is requested through userauth/login with a login element, so replies get the root
    // login_result unless inElement() names another. Text is escaped on the way out: "a <b>" has
    // to arrive as a &lt;b&gt;. Fields may nest, as the server field with its ip child does.
    const std::vector<Case> cases = {
        {"ok", StandinReply::ok({{"session", "abc"}, StandinField("server", std::vector<StandinField>{{"ip", "1"}})}), 200, xmlType,
         declaration + "<login_result><error>ERROR_OK</error><session>abc</session><server><ip>1</ip></server></login_result>"},
        {"session void", StandinReply::sessionVoid(), 200, xmlType,
         declaration + "<login_result><error>ERROR_SESSION_VOID</error><error_info>session is void</error_info></login_result>"},
        {"code with info", StandinReply::code("ERROR_X", std::string("a <b>")), 200, xmlType,
         declaration + "<login_result><error>ERROR_X</error><error_info>a &lt;b&gt;</error_info></login_result>"},
        {"code without info", StandinReply::code("ERROR_X"), 200, xmlType,
         declaration + "<login_result><error>ERROR_X</error></login_result>"},
        {"other element", StandinReply::ok().inElement("answer"), 200, xmlType,
         declaration + "<answer><error>ERROR_OK</error></answer>"},
        {"not xml", StandinReply::notXml(), 200, std::string("text/plain"), "Service temporarily unavailable"},
        {"empty", StandinReply::emptyBody(), 200, xmlType, ""},
        {"null text", StandinReply::nullText(), 200, xmlType, "(null)"},
        {"500 with xml", StandinReply::code("ERROR_SERVER", std::string("down")).withStatus(500), 500, xmlType,
         declaration + "<login_result><error>ERROR_SERVER</error><error_info>down</error_info></login_result>"},
        {"no charset", StandinReply::ok().withContentType(std::string("text/xml")), 200, std::string("text/xml"),
         declaration + "<login_result><error>ERROR_OK</error></login_result>"},
    };
    for (const auto& c : cases) {
        // A one-time script is used up by the request that follows, so the next case meets its own
        // reply and not this one again.
        standin.scriptOnce("userauth/login", c.reply);
        // A new connection for each case keeps a reply that ends its connection from disturbing
        // the next one.
        RawHttpConnection connection(standin.port());
        connection.post("/domix/webservice/userauth/login", loginBody("a", "b"));
        const auto response = connection.readResponse();
        ASSERT_TRUE(response) << c.name;
        EXPECT_EQ(response->status, c.status) << c.name;
        EXPECT_EQ(response->header("Content-Type"), c.contentType) << c.name;
        EXPECT_EQ(response->body, c.body) << c.name;
    }
    // Checked outside the table because only part of the body is pinned down: the two bytes
    // searched for below. 0xC3 starts a two-byte UTF-8 sequence and 0x28 cannot continue it, so no
    // valid UTF-8 text contains the pair.
    standin.scriptOnce("userauth/login", StandinReply::invalidUtf8());
    RawHttpConnection connection(standin.port());
    connection.post("/domix/webservice/userauth/login", loginBody("a", "b"));
    const auto response = connection.readResponse();
    ASSERT_TRUE(response);
    EXPECT_NE(response->body.find("\xC3\x28"), std::string::npos);
}

TEST_F(CloudStandinTest, DropClosesWithoutAnswer)
{
    standin.script("userauth/login", StandinReply::drop());
    RawHttpConnection connection(standin.port());
    connection.post("/domix/webservice/userauth/login", loginBody("a", "b"));
    // The wait has a limit of five seconds, so a connection left open fails the test instead of
    // hanging it.
    EXPECT_TRUE(connection.waitForClose(5s));
}

TEST_F(CloudStandinTest, SilenceKeepsConnectionOpenUntilStop)
{
    standin.script("userauth/login", StandinReply::silence());
    RawHttpConnection connection(standin.port());
    connection.post("/domix/webservice/userauth/login", loginBody("a", "b"));
    // Waiting until the request is recorded comes first. Otherwise the empty read below could
    // merely mean that the request had not arrived yet.
    ASSERT_TRUE(standin.waitForRequests(1, 5s));
    // Nothing may be sent during these 300 ms, yet the connection has to stay up; the close is
    // expected only after stop().
    EXPECT_EQ(connection.readAvailable(300ms), "");
    standin.stop();  // must not hang on the silent connection
    EXPECT_TRUE(connection.waitForClose(5s));
}

TEST_F(CloudStandinTest, DelayedReplyComesAfterItsDelayAndOnceScriptsAreUsedOnce)
{
    standin.script("userauth/login", StandinReply::code("SCRIPTED"));
    // The one-time reply goes ahead of the standing script although that was set first. Once it is
    // spent, the standing script answers, so the two requests get FIRST and then SCRIPTED.
    standin.scriptOnce("userauth/login", StandinReply::code("FIRST").after(200ms));
    RawHttpConnection connection(standin.port());
    connection.post("/domix/webservice/userauth/login", loginBody("a", "b"));
    // The 50 ms read ends well inside the 200 ms delay, so any byte seen here would have been sent
    // too early. readResponse() then waits for the rest of the delay.
    EXPECT_EQ(connection.readAvailable(50ms), "");
    auto response = connection.readResponse();
    ASSERT_TRUE(response);
    EXPECT_EQ(replyText(response->body, "//login_result/error"), "FIRST");
    connection.post("/domix/webservice/userauth/login", loginBody("a", "b"));
    response = connection.readResponse();
    ASSERT_TRUE(response);
    EXPECT_EQ(replyText(response->body, "//login_result/error"), "SCRIPTED");
}

TEST_F(CloudStandinTest, AddedOperationReceivesParsedRequest)
{
    std::vector<StandinField> seen;
    // The handler writes to a local of this test through a reference, so requests for this
    // operation may only come while the test body runs. The reply carries a count computed by the
    // handler, so once it is read, the handler has filled the vector.
    standin.addOperation("device/get_info", [&](const RecordedRequest& request) {
        seen = request.fields;
        return StandinReply::ok({{"count", std::to_string(request.fields.size())}});
    });
    RawHttpConnection connection(standin.port());
    connection.post("/domix/webservice/device/get_info", std::string(kDeclaration)
                    + "<get_info><session>s</session><dev><mac>AA</mac><name>x</name></dev><dev><mac>BB</mac></dev></get_info>");
    const auto response = connection.readResponse();
    ASSERT_TRUE(response);
    // The count covers the direct children of the root: one session and two dev elements make 3.
    // The repeated dev elements stay separate fields in document order, and their own children are
    // reached with child().
    EXPECT_EQ(replyText(response->body, "//get_info_result/count"), "3");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].name, "dev");
    EXPECT_EQ(seen[1].child("mac"), "AA");
    EXPECT_EQ(seen[2].child("mac"), "BB");
}

TEST_F(CloudStandinTest, AccountsRegisterLoginAndLogout)
{
    AccountOperations accounts(standin);
    // The address and port set here come back in the server element of the register and login
    // replies, which is how a client learns where its relay is.
    accounts.setRelayServer("127.0.0.1", 40123);
    RawHttpConnection connection(standin.port());
    // The calls share one connection and each reads its reply before the next is sent. With no
    // reply the result is an empty string, which replyText() turns into "<not xml>", so the
    // comparison fails with a telling value.
    auto call = [&](const std::string& path, const std::string& body) {
        connection.post("/domix/webservice/" + path, body);
        auto response = connection.readResponse();
        return response ? response->body : std::string();
    };

    std::string reply = call("userauth/register", std::string(kDeclaration)
                             + "<register><user>alice</user><pass>cHc=</pass><usertype>1</usertype><province>p1</province></register>");
    EXPECT_EQ(replyText(reply, "//register_result/error"), "ERROR_OK");
    EXPECT_EQ(replyText(reply, "//register_result/server/port"), "40123");
    // The user name alone decides: a different password does not make the second registration a
    // new account.
    reply = call("userauth/register", std::string(kDeclaration) + "<register><user>alice</user><pass>eA==</pass></register>");
    EXPECT_EQ(replyText(reply, "//register_result/error"), "ERROR_USER_EXIST");

    reply = call("userauth/login", loginBody("alice", "wrong"));
    EXPECT_EQ(replyText(reply, "//login_result/error"), "PASSWORD_ERROR");
    EXPECT_FALSE(replyText(reply, "//login_result/error_info").empty());

    reply = call("userauth/login", loginBody("alice", "cHc="));
    EXPECT_EQ(replyText(reply, "//login_result/error"), "ERROR_OK");
    // Kept for the logout below. The lookups by session and by user must both lead to this same
    // login.
    const std::string session = replyText(reply, "//login_result/session");
    EXPECT_EQ(session.size(), 32u);
    EXPECT_EQ(replyText(reply, "//login_result/province"), "p1");
    EXPECT_EQ(replyText(reply, "//login_result/usertype"), "1");
    EXPECT_EQ(replyText(reply, "//login_result/server/ip"), "127.0.0.1");
    EXPECT_FALSE(replyText(reply, "//login_result/server/name").empty());
    EXPECT_FALSE(replyText(reply, "//login_result/server/url").empty());
    EXPECT_EQ(accounts.userForSession(session), "alice");
    EXPECT_EQ(accounts.sessionOf("alice"), session);

    // The same body is sent twice. The first logout ends the session, so the second has to be
    // refused as void, just as any other request with a dead session would be.
    const std::string logout = std::string(kDeclaration) + "<logout_account><session>" + session
        + "</session><token></token></logout_account>";
    EXPECT_EQ(replyText(call("userauth/logout", logout), "//logout_account_result/error"), "ERROR_OK");
    EXPECT_FALSE(accounts.userForSession(session));
    EXPECT_EQ(replyText(call("userauth/logout", logout), "//logout_account_result/error"), "ERROR_SESSION_VOID");
}

TEST_F(CloudStandinTest, MemberWithUnknownMasterIsStoredWithErrorMaster)
{
    // Attached for its effect on the register path and asked afterwards what it stored.
    AccountOperations accounts(standin);
    RawHttpConnection connection(standin.port());
    connection.post("/domix/webservice/userauth/register", std::string(kDeclaration)
                    + "<register><user>bob</user><pass>eA==</pass><usertype>2</usertype><masteruser>nobody</masteruser></register>");
    const auto response = connection.readResponse();
    ASSERT_TRUE(response);
    // The reply reports an error and the account exists all the same. A client that sees
    // ERROR_MASTER can therefore not take the name as still free.
    EXPECT_EQ(replyText(response->body, "//register_result/error"), "ERROR_MASTER");
    ASSERT_TRUE(accounts.account("bob"));
    EXPECT_EQ(accounts.account("bob")->userType, "2");
}

// The stand-in's executable run as the run command runs it; stopped with SIGTERM.
class StandinProcess {
public:
    // An empty file name leaves its option off the command line. The constructor returns once the
    // child has printed its port or has closed its output; port() is 0 when no port was read, so
    // tests check it before they go on.
    explicit StandinProcess(const std::string& seedFile = {}, const std::string& journalFile = {})
    {
        // out[0] is the end the parent reads, out[1] the end the child writes. When no pipe can be
        // had, the object keeps its initial values: no child and port 0.
        int out[2];
        if (::pipe(out) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            // The first entry is the program's own name by convention. The list holds pointers
            // into the constructor's string arguments, which live until execv has replaced the
            // process.
            std::vector<const char*> arguments{AIR_CLOUD_STANDIN_PATH, "--host", "127.0.0.1", "--port", "0"};
            if (!seedFile.empty())
                arguments.insert(arguments.end(), {"--seed", seedFile.c_str()});
            if (!journalFile.empty())
                arguments.insert(arguments.end(), {"--journal", journalFile.c_str()});
            // execv finds the end of the list by this null pointer, so it has to come last, after
            // the optional arguments.
            arguments.push_back(nullptr);
            ::execv(AIR_CLOUD_STANDIN_PATH, const_cast<char* const*>(arguments.data()));
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent's copy of the write end is closed just before. While it stayed open, a child
        // that died without printing would never give end of file, and the read below would wait
        // forever.
        m_stream = ::fdopen(out[0], "r");
        // Blocks until a number arrives or the child's output ends. A child that fails to start
        // yields end of file, so the port becomes 0.
        if (std::fscanf(m_stream, "%u", &m_port) != 1)
            m_port = 0;
    }
    ~StandinProcess()
    {
        // The pid is tested because kill() with -1 addresses every process the user may signal.
        // The flag keeps a child that was already waited for from being signalled again, when its
        // pid may belong to another process.
        if (m_child > 0 && !m_stopped)
            stop();
        if (m_stream)
            std::fclose(m_stream);
    }
    unsigned port() const { return m_port; }
    // Stops the stand-in; its exit status.
    int stop()
    {
        // Needs a child that was really started; the tests make sure of that by checking port()
        // first. The flag is set so that the destructor does not stop the child a second time.
        m_stopped = true;
        ::kill(m_child, SIGTERM);
        int status = 0;
        ::waitpid(m_child, &status, 0);
        // This is the raw wait status, not the exit code. It is 0 only when the program ended by
        // itself with code 0; a death by SIGTERM gives a non-zero value, so comparing with 0
        // checks both at once.
        return status;
    }

private:
    pid_t m_child = -1;
    // Read end of the child's output, kept open while the child runs. If it were closed early, a
    // later write by the child could end it with SIGPIPE.
    FILE* m_stream = nullptr;
    unsigned m_port = 0;
    bool m_stopped = false;
};

// One request on a connection of its own, so only the session inside the body links successive
// calls. The declaration is added here; the caller passes the root element alone. Without a reply
// the result is an empty string.
std::string post(unsigned port, const std::string& path, const std::string& body)
{
    RawHttpConnection connection(static_cast<std::uint16_t>(port));
    connection.post("/domix/webservice/" + path, std::string(kDeclaration) + body);
    const auto response = connection.readResponse();
    return response ? response->body : std::string();
}

TEST(CloudStandinExecutable, PrintsPortServesAndStopsOnSignal)
{
    StandinProcess standin;
    ASSERT_GT(standin.port(), 0u);
    // This run has no seed, so there is no account at all, and an unknown user gets the same
    // answer as a wrong password.
    EXPECT_EQ(replyText(post(standin.port(), "userauth/login", "<login><user>nobody</user><pass>x</pass><type>1</type></login>"),
                        "//login_result/error"),
              "PASSWORD_ERROR");
    // Stopped explicitly rather than by the destructor, because the status is what the test looks
    // at: the program has to handle SIGTERM and leave through a normal exit with code 0.
    const int status = standin.stop();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(CloudStandinExecutable, ASeedGivesTheAccountCurvesARunningCurveTimersOfBothKindsAndAMessage)
{
    const std::string seedFile = TestEnvironment::tempRoot() + "/standin-seed.txt";
    {
        std::FILE* seed = std::fopen(seedFile.c_str(), "w");
        ASSERT_TRUE(seed);
        // One record per line, fields parted by spaces, with free text such as a name or message
        // as the rest of the line, so it may contain spaces: "Deep sleep" is one name. The account
        // line holds the password as plain text, while the login sends its Base64 form. The
        // running line refers to a unit and a curve by the ids given in earlier lines.
        std::fputs("account homeuser home1234\n"
                   "unit a0b1c2d3e401 00000002 0000000000000000C040000000041410 g1 Living Living room unit\n"
                   "curve system S1 1,2,3 22:00,26,22:30,25 Deep sleep\n"
                   "curve own C1 6,7 23:00,24,23:30,24 My night\n"
                   "running a0b1c2d3e401 C1\n"
                   "task T1 00000002 START 07:00 Y 1,2 a0b1c2d3e401 20e001:30e002,END\n"
                   "task T2 00000033 STOP 09:00 N - a0b1c2d3e400 221001:221001,END\n"
                   "message 2026-12-01 09:30:00 Welcome,Your home is ready.\n",
                   seed);
        // Closing flushes the text to disk; the process started next must find the whole seed.
        std::fclose(seed);
    }
    StandinProcess standin(seedFile);
    ASSERT_GT(standin.port(), 0u);
    const std::string login =
        post(standin.port(), "userauth/login", "<login><user>homeuser</user><pass>aG9tZTEyMzQ=</pass><type>1</type></login>");
    const std::string session = replyText(login, "//login_result/session");
    ASSERT_FALSE(session.empty()) << login;

    // Curves seeded as system and as own come back in two separate lists, so each is looked up
    // under its own parent element.
    const std::string curves = post(standin.port(), "sleepline/get_info",
                                    "<get_zaircon_sleep_curve><session>" + session + "</session></get_zaircon_sleep_curve>");
    EXPECT_EQ(replyText(curves, "//system_sleep_curve_list/curve/name"), "Deep sleep");
    EXPECT_EQ(replyText(curves, "//custom_sleep_curve_list/curve/id"), "C1");
    EXPECT_EQ(replyText(curves, "//custom_sleep_curve_list/curve/data"), "23:00,24,23:30,24");
    // Curves added later never take an id a seeded curve already has.
    std::set<std::string> ids{"S1", "C1"};
    for (const char* name : {"Late night", "Early night"}) {
        const std::string added = post(standin.port(), "sleepline/add_sleep",
                                       "<add_sleep><session>" + session + "</session><curve><name>" + name
                                           + "</name><week>1</week><data>22:00,26,22:30,25</data></curve></add_sleep>");
        const std::string id = replyText(added, "//curve_id");
        ASSERT_FALSE(id.empty()) << added;
        EXPECT_TRUE(ids.insert(id).second) << id << " is taken already";
    }
    // The seed's running line bound C1 to this unit, and no request of this test selects a curve,
    // so the id can only come from the seed.
    const std::string selected = post(standin.port(), "sleepline/sleep_select",
                                      "<sleep_select><session>" + session + "</session><mac>a0b1c2d3e401</mac></sleep_select>");
    EXPECT_EQ(replyText(selected, "//sleep_select_result/info/curve/id"), "C1");

    const std::string timers = post(standin.port(), "weektiming/get_weektiming",
                                    "<get_weektiming><session>" + session + "</session></get_weektiming>");
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(timers.c_str()));
    // Tasks are expected in seed order, T1 and then T2. T2 is stopped and has another type than
    // T1, so the list may leave out neither stopped timers nor those of the second kind.
    const auto tasks = document.select_nodes("//tasklist/task");
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_STREQ(tasks[0].node().child_value("type"), "00000002");
    EXPECT_STREQ(tasks[0].node().child_value("period"), "1,2");
    EXPECT_STREQ(tasks[1].node().child_value("type"), "00000033");
    EXPECT_STREQ(tasks[1].node().child_value("status"), "STOP");
    EXPECT_FALSE(tasks[1].node().child("period"));  // "-": the task has no days

    // The seeded message waits for the account and is handed out once.
    const std::string ask = "<message_not_receiven_info><session>" + session + "</session></message_not_receiven_info>";
    const std::string messages = post(standin.port(), "message_receive/message_not_receive", ask);
    EXPECT_EQ(replyText(messages, "//message_not_receiven_result/message_number"), "1");
    EXPECT_EQ(replyText(messages, "//message_not_receiven_result/messagelist/msg/messagcontent"), "Welcome,Your home is ready.");
    EXPECT_EQ(replyText(messages, "//message_not_receiven_result/messagelist/msg/messagtime"), "2026-12-01 09:30:00");
    const std::string again = post(standin.port(), "message_receive/message_not_receive", ask);
    EXPECT_EQ(replyText(again, "//message_not_receiven_result/message_number"), "0");
    std::remove(seedFile.c_str());
}

TEST(CloudStandinExecutable, WithAJournalWhatAUserChangedIsThereAgainAfterARestart)
{
    const std::string seedFile = TestEnvironment::tempRoot() + "/journal-seed.txt";
    const std::string journalFile = TestEnvironment::tempRoot() + "/journal.txt";
    // A run that broke off at a failed ASSERT leaves its journal behind. Replayed here, its
    // changes would mix with those made below.
    std::remove(journalFile.c_str());
    {
        std::FILE* seed = std::fopen(seedFile.c_str(), "w");
        ASSERT_TRUE(seed);
        std::fputs("account homeuser home1234\n"
                   "unit a0b1c2d3e401 00000002 0000000000000000C040000000041410 g1 Living Living room unit\n"
                   "unit a0b1c2d3e402 00000002 0000000000000000C040000000041410 g2 Bedroom Bedroom unit\n",
                   seed);
        std::fclose(seed);
    }
    const auto login = [](unsigned port) {
        return replyText(post(port, "userauth/login",
                              "<login><user>homeuser</user><pass>aG9tZTEyMzQ=</pass><type>1</type></login>"),
                         "//login_result/session");
    };
    // Gives one "group:unit" string per group. Only the first dev of a group is read, which is
    // enough because each seeded group holds a single unit.
    const auto groups = [](unsigned port, const std::string& session) {
        pugi::xml_document document;
        const std::string list = post(port, "device/get_info", "<get_dev><session>" + session + "</session><type>00000002</type></get_dev>");
        document.load_string(list.c_str());
        std::vector<std::string> names;
        for (const auto& group : document.select_nodes("//dev_list/class"))
            names.push_back(std::string(group.node().child_value("name")) + ":" + group.node().child("dev").child_value("name"));
        return names;
    };
    {
        StandinProcess standin(seedFile, journalFile);
        ASSERT_GT(standin.port(), 0u);
        const std::string session = login(standin.port());
        ASSERT_FALSE(session.empty());
        // A group renamed, a unit renamed, and a request the service refuses (not kept).
        EXPECT_EQ(replyText(post(standin.port(), "device/change_classname",
                                 "<change_classname><session>" + session
                                     + "</session><class><id>g2</id><name>Guest room</name></class></change_classname>"),
                            "//change_classname_result/error"),
                  "ERROR_OK");
        // The tab inside the new name is deliberate test data: a journal line also parts its
        // fields with tabs, and the name has to come back whole after the restart.
        EXPECT_EQ(replyText(post(standin.port(), "airconditioner/update_macname",
                                 "<update_macname><session>" + session
                                     + "</session><mac>a0b1c2d3e401</mac><upname>Lounge\tunit</upname></update_macname>"),
                            "//update_macname_result/error"),
                  "ERROR_OK");
        // An empty group name must be refused. Were the request kept all the same, g1 could come
        // back without its name, while the check after the restart expects "Living".
        EXPECT_NE(replyText(post(standin.port(), "device/change_classname",
                                 "<change_classname><session>" + session
                                     + "</session><class><id>g1</id><name></name></class></change_classname>"),
                            "//change_classname_result/error"),
                  "ERROR_OK");
        // Stopped inside the block, so that the first process is gone before another opens the
        // same journal. The 0 also confirms a normal exit.
        EXPECT_EQ(standin.stop(), 0);
    }
    StandinProcess restarted(seedFile, journalFile);
    ASSERT_GT(restarted.port(), 0u);
    // A new login, as the restarted process is asked for a session of its own instead of being
    // sent the earlier one.
    const std::string session = login(restarted.port());
    ASSERT_FALSE(session.empty());
    EXPECT_EQ(groups(restarted.port(), session), (std::vector<std::string>{"Living:Lounge\tunit", "Guest room:Bedroom unit"}));

    // Without the journal the seed alone is served.
    restarted.stop();
    // The same seed without a journal gives the old names, which shows that the changes live in
    // the journal and that the seed file was not rewritten.
    StandinProcess seededOnly(seedFile);
    ASSERT_GT(seededOnly.port(), 0u);
    EXPECT_EQ(groups(seededOnly.port(), login(seededOnly.port())),
              (std::vector<std::string>{"Living:Living room unit", "Bedroom:Bedroom unit"}));
    std::remove(seedFile.c_str());
    std::remove(journalFile.c_str());
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as empty, and a
// search for a password would then find nothing, so the tests also look for text that must be
// there.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

mode_t fileMode(const std::string& path)
{
    struct stat info {};
    // The mask drops the file type and leaves the permission bits: a regular file's 0100600
    // becomes 0600. A file that cannot be examined gives 0, which does not match the expected
    // mode.
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Returns the session, or an empty string when the login is refused, since the reply then has no
// session element. The password must be passed in Base64, as in the pass constants below.
std::string loginSession(unsigned port, const std::string& user, const std::string& passForm)
{
    return replyText(post(port, "userauth/login", "<login><user>" + user + "</user><pass>" + passForm + "</pass><type>1</type></login>"),
                     "//login_result/session");
}

// The journal of a run: a registration and a password change, each sent with its password as
// the app sends it (Base64 of the text).
struct JournalPasswords {
    static constexpr const char* kNewcomer = "newbie";
    static constexpr const char* kNewcomerPass = "bmC1WkdpBEGdB1GinT86";  // "newbie-secret-7"
    static constexpr const char* kHomePass = "aG9tZTEyMzQ=";              // "home1234", the seed's
    static constexpr const char* kHomeNewPass = "aG9tZS1uZXctOTk=";       // "home-new-99"
    static constexpr const char* kWrongPass = "d3Jvbmc=";                 // "wrong"
};

// Writes the single account both password tests start from and returns the path. Each call
// overwrites the file, and the calling test removes it at its end.
std::string journalSeed()
{
    const std::string seedFile = TestEnvironment::tempRoot() + "/password-journal-seed.txt";
    std::FILE* seed = std::fopen(seedFile.c_str(), "w");
    if (seed) {
        std::fputs("account homeuser home1234\n", seed);
        std::fclose(seed);
    }
    return seedFile;
}

TEST(CloudStandinExecutable, TheJournalKeepsNoPasswordOnlyItsOwnerReadsItAndItsAccountsLogInAfterARestart)
{
    using P = JournalPasswords;
    const std::string seedFile = journalSeed();
    const std::string journalFile = TestEnvironment::tempRoot() + "/password-journal.txt";
    // Begins without a journal, so the file examined below was created by this run and its mode is
    // the program's own choice.
    std::remove(journalFile.c_str());
    {
        StandinProcess standin(seedFile, journalFile);
        ASSERT_GT(standin.port(), 0u);
        EXPECT_EQ(replyText(post(standin.port(), "userauth/register",
                                 std::string("<register><user>") + P::kNewcomer + "</user><pass>" + P::kNewcomerPass
                                     + "</pass><usertype>1</usertype><province>p1</province></register>"),
                            "//register_result/error"),
                  "ERROR_OK");
        // The change of password needs a live session, and the login for it still uses the seed's
        // password.
        const std::string session = loginSession(standin.port(), "homeuser", P::kHomePass);
        ASSERT_FALSE(session.empty());
        EXPECT_EQ(replyText(post(standin.port(), "userauth/change_info",
                                 "<change_info><session>" + session + "</session><old_pass>" + P::kHomePass
                                     + "</old_pass><new_pass>" + P::kHomeNewPass + "</new_pass></change_info>"),
                            "//change_info_result/error"),
                  "ERROR_OK");
        // The journal is read only after the process has ended, so nothing is still being written
        // to it.
        EXPECT_EQ(standin.stop(), 0);
    }
    EXPECT_EQ(fileMode(journalFile), 0600u);
    const std::string journal = fileText(journalFile);
    // Both operations have to be on record. Without these checks an empty journal would pass the
    // search for passwords below.
    EXPECT_NE(journal.find("userauth/register"), std::string::npos);
    EXPECT_NE(journal.find("userauth/change_info"), std::string::npos);
    // Each password is looked for in its Base64 form and as plain text, since Base64 is readable
    // by anyone and either form would give it away.
    for (const char* secret : {P::kNewcomerPass, "newbie-secret-7", P::kHomePass, "home1234", P::kHomeNewPass, "home-new-99"})
        EXPECT_EQ(journal.find(secret), std::string::npos) << secret << " is in the journal:\n" << journal;

    // The next run checks logins against what the journal kept.
    StandinProcess restarted(seedFile, journalFile);
    ASSERT_GT(restarted.port(), 0u);
    // A registration and a password change must both survive. For homeuser the journal has to win
    // over the seed: the new password is accepted and the seed's is refused.
    const struct {
        const char* user;
        const char* passForm;
        bool accepted;
    } logins[] = {
        {P::kNewcomer, P::kNewcomerPass, true},
        {P::kNewcomer, P::kWrongPass, false},
        {"homeuser", P::kHomeNewPass, true},
        {"homeuser", P::kHomePass, false},
    };
    for (const auto& login : logins)
        EXPECT_EQ(!loginSession(restarted.port(), login.user, login.passForm).empty(), login.accepted)
            << login.user << " with " << login.passForm;
    EXPECT_EQ(restarted.stop(), 0);
    std::remove(seedFile.c_str());
    std::remove(journalFile.c_str());
}

// A journal an earlier version wrote, readable by all and with the passwords as sent in it.
TEST(CloudStandinExecutable, AJournalThatHoldsPasswordsIsRewrittenWithoutThemAndItsAccountsStillLogIn)
{
    using P = JournalPasswords;
    const std::string seedFile = journalSeed();
    const std::string journalFile = TestEnvironment::tempRoot() + "/old-password-journal.txt";
    {
        std::FILE* old = std::fopen(journalFile.c_str(), "w");
        ASSERT_TRUE(old);
        // Each line holds the operation, the user and the request body, parted by tabs. The
        // session 0123 comes from no login of this run, yet the password change must take effect
        // for homeuser, the user named in the second field.
        std::fprintf(old,
                     "userauth/register\t%s\t%s<register><user>%s</user><pass>%s</pass><usertype>1</usertype></register>\n"
                     "userauth/change_info\thomeuser\t%s<change_info><session>0123</session><old_pass>%s</old_pass>"
                     "<new_pass>%s</new_pass></change_info>\n",
                     P::kNewcomer, kDeclaration, P::kNewcomer, P::kNewcomerPass, kDeclaration, P::kHomePass,
                     P::kHomeNewPass);
        std::fclose(old);
        // Set explicitly because the mode fopen gives a new file depends on the umask. The test
        // needs a file others can read, so that the change to 0600 is visible.
        ASSERT_EQ(::chmod(journalFile.c_str(), 0644), 0);
    }
    StandinProcess standin(seedFile, journalFile);
    ASSERT_GT(standin.port(), 0u);
    EXPECT_EQ(fileMode(journalFile), 0600u);
    const std::string journal = fileText(journalFile);
    // The record itself has to survive: emptying the file would also remove the passwords, but
    // would lose the account.
    EXPECT_NE(journal.find("<user>newbie</user>"), std::string::npos) << journal;
    for (const char* secret : {P::kNewcomerPass, P::kHomePass, P::kHomeNewPass})
        EXPECT_EQ(journal.find(secret), std::string::npos) << secret << " is in the journal:\n" << journal;
    EXPECT_FALSE(loginSession(standin.port(), P::kNewcomer, P::kNewcomerPass).empty());
    EXPECT_TRUE(loginSession(standin.port(), P::kNewcomer, P::kWrongPass).empty());
    EXPECT_FALSE(loginSession(standin.port(), "homeuser", P::kHomeNewPass).empty());
    EXPECT_EQ(standin.stop(), 0);
    std::remove(seedFile.c_str());
    std::remove(journalFile.c_str());
}

// What an app on the relay reads: whole link messages, header and body.
class RelayClient {
public:
    explicit RelayClient(int port)
    {
        // The descriptor belongs to this object and is closed by the destructor; -1 stands for no
        // connection and is the only sign of failure.
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        // A receive gives up after 10 seconds without data, so a message that never comes ends
        // read() with an empty result instead of hanging the test.
        timeval timeout{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RelayClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool connected() const { return m_fd >= 0; }
    // Succeeds only if a single call takes all the bytes; a partial send counts as failure.
    // MSG_NOSIGNAL turns a write to a closed link into an error instead of a signal that would end
    // the test program.
    bool send(const std::vector<uint8_t>& bytes) { return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
    // The next message; empty when none came in time.
    std::vector<uint8_t> read()
    {
        // The header has a fixed size and is read in full first, because it tells how many body
        // bytes follow.
        std::vector<uint8_t> message(RelayStandIn::kHeaderSize);
        if (!standin::readFull(m_fd, message.data(), message.size()))
            return {};
        // The body length sits at offset 76 of the header. With a length of 10 the buffer grows to
        // kHeaderSize + 10 and the ten bytes are read in behind the header; with 0 the header
        // alone is the message.
        const uint32_t length = standin::get32(message.data() + 76);
        message.resize(RelayStandIn::kHeaderSize + length);
        if (length > 0 && !standin::readFull(m_fd, message.data() + RelayStandIn::kHeaderSize, length))
            return {};
        return message;
    }

private:
    int m_fd = -1;
};

TEST(CloudStandinExecutable, SmartModeSetsTheGroupsUnitsThroughTheRelayAndTheAppHearsTheirAnswers)
{
    // Two air conditioners of one group and a purifier beside them; a unit of another group.
    struct Placed {
        const char* mac;
        const char* address;
        const char* group;
        bool purifier;
    };
    const Placed placed[] = {{"a0b1c2d3e401", "127.0.0.2", "g1", false},
                             {"a0b1c2d3e402", "127.0.0.3", "g1", false},
                             {"a0b1c2d3e400", "127.0.0.4", "g1", true},
                             {"a0b1c2d3e403", "127.0.0.5", "g2", false}};
    int unitPort = 0;
    {
        RelayStandIn probe(RelayStandIn::Config{});  // any free port, taken for the units' links
        ASSERT_TRUE(probe.start());
        unitPort = probe.port();
        probe.stop();
    }
    std::vector<std::unique_ptr<UnitStandIn>> units;
    RelayStandIn::Config relayConfig;
    relayConfig.address = "127.0.0.1";
    RelayStandIn relay(relayConfig);
    ASSERT_TRUE(relay.start());
    // The relay has to be running by now, since its port is known only after start(). This seed
    // line tells the cloud process where to reach it.
    std::string seed = "account homeuser home1234\nrelay 127.0.0.1 " + std::to_string(relay.port()) + "\n";
    for (const Placed& unit : placed) {
        UnitStandIn::Config config;
        config.address = unit.address;
        config.unitPort = unitPort;
        // The units are reached through the addresses registered with the relay, so discovery is
        // switched off and given no port.
        config.discoveryPort = 0;
        config.answerDiscovery = false;
        config.mac = unit.mac;
        // The other units keep the default type id of the configuration. The same id goes into the
        // seed line below, so the cloud and the unit agree on what kind of unit it is.
        if (unit.purifier)
            config.typeId = UnitStandIn::kPurifierTypeId;
        units.push_back(std::make_unique<UnitStandIn>(config));
        ASSERT_TRUE(units.back()->start());
        // Ties the mac to the unit's address and port. The relay needs this before the cloud sends
        // anything addressed to that mac.
        relay.addUnit(unit.mac, unit.address, unitPort);
        seed += std::string("unit ") + unit.mac + (unit.purifier ? " 00000033 " : " 00000002 ") + config.typeId + " "
                + unit.group + " Room " + unit.mac + "\n";
    }
    const std::string seedFile = TestEnvironment::tempRoot() + "/standin-smart-seed.txt";
    {
        std::FILE* file = std::fopen(seedFile.c_str(), "w");
        ASSERT_TRUE(file);
        std::fputs(seed.c_str(), file);
        std::fclose(file);
    }
    StandinProcess cloud(seedFile);
    ASSERT_GT(cloud.port(), 0u);
    // The app's link to the relay, logged in.
    RelayClient app(relay.port());
    ASSERT_TRUE(app.connected());
    // The app has to be logged in at the relay before the smart-mode request is made; waiting for
    // the login answer ensures that, so it misses none of the reports that follow.
    ASSERT_TRUE(app.send(RelayStandIn::linkMessage(RelayStandIn::kLogin, "", 7, {})));
    ASSERT_EQ(standin::get32(app.read().data()), RelayStandIn::kLogin);
    const std::string session = replyText(
        post(cloud.port(), "userauth/login", "<login><user>homeuser</user><pass>aG9tZTEyMzQ=</pass><type>1</type></login>"),
        "//login_result/session");
    ASSERT_FALSE(session.empty());

    // The request names group g1 and just one of its units, yet both air conditioners of the group
    // have to be set. The purifier in g1 and the unit in g2 must be left alone.
    const std::string answer = post(cloud.port(), "air/auto_set/",
                                    "<air_auto_setting><classid>g1</classid><session>" + session
                                        + "</session><mac>a0b1c2d3e401</mac></air_auto_setting>");
    EXPECT_EQ(replyText(answer, "//weather_info/error"), "ERROR_OK");

    // Each air conditioner of the group answers 24 degrees, automatic wind and automatic mode
    // with the smart-mode serial number; the app reads every answer.
    std::map<std::string, int> answers;
    // Two air conditioners with three commands each make six answers. They are counted per mac, so
    // the two units' answers may arrive in any mixture.
    for (int i = 0; i < 6; ++i) {
        const auto message = app.read();
        ASSERT_GE(message.size(), RelayStandIn::kHeaderSize) << "answer " << i;
        EXPECT_EQ(standin::get32(message.data()), RelayStandIn::kReport);
        // The serial number in the header marks the answer as belonging to a command of the
        // service rather than to one the app sent itself.
        EXPECT_EQ(standin::get32(message.data() + 72), RelayStandIn::kServiceSerial);
        // Offset 40 holds the unit's mac as text ended by a zero byte, so it can be read as a C
        // string.
        ++answers[std::string(reinterpret_cast<const char*>(message.data() + 40))];
    }
    EXPECT_EQ(answers, (std::map<std::string, int>{{"a0b1c2d3e401", 3}, {"a0b1c2d3e402", 3}}));
    for (size_t i = 0; i < units.size(); ++i) {
        const auto status = units[i]->statusData();
        // True for the first two entries only. The order of units follows that of placed, so one
        // index serves both.
        const bool set = !placed[i].purifier && std::string(placed[i].group) == "g1";
        // Three messages for a unit that is set and none for the others, which would reveal a
        // command sent to the wrong kind of unit or the wrong group.
        EXPECT_EQ(units[i]->receivedMessages().size(), set ? 3u : 0u) << placed[i].mac;
        if (set) {
            EXPECT_EQ(status[11], 0) << "mode automatic";
            EXPECT_EQ(status[13], 3) << "wind automatic";
            // The status byte holds the temperature as its distance from 16 degrees, so 24 degrees
            // reads as 8.
            EXPECT_EQ(status[23], 24 - 16) << "24 degrees";
        }
    }
    // The unit is listed in cloud mode from now on.
    EXPECT_NE(replyText(post(cloud.port(), "air/get_extra",
                             "<get_extra><session>" + session + "</session><type>1</type></get_extra>"),
                        "//cloud_mac").find("a0b1c2d3e402"),
              std::string::npos);
    std::remove(seedFile.c_str());
}

}  // namespace
