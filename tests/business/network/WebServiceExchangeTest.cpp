// Every failure kind of the stand-in, read through each client and the reply convention.
#include "AccountOperations.h"
#include "CloudStandin.h"
#include "NetworkTestSupport.h"
#include "TestEnvironment.h"
#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/HttpConnectClass.h"
#include "network/PacketBuilder.h"
#include "network/WebServiceReply.h"
#include "util/LocalizedStrings.h"
#include "util/PumpedMainQueue.h"

#include <gtest/gtest.h>

using namespace cloudstandin;
using namespace std::chrono_literals;

namespace {

enum class Client { Blocking, Asynchronous };

// Brings both clients to one result, the reply text or nothing, so that the same expectations can
// be run against either. In the asynchronous case a failed request and a request without any
// report within 15 seconds both become nullopt, which the reply reader treats as an absent reply.
std::optional<std::string> post(Client client, const std::string& address, const std::string& body)
{
    if (client == Client::Blocking)
        return HttpClass::RequestWithAddrAndGetResponse(address, body);
    auto delegate = std::make_shared<RecordingDelegate>();
    HttpConnectClass::requestDataWithAsynchronous(address, body, delegate);
    // The report arrives through the main queue, which this thread has to pump itself; merely
    // sleeping here would not deliver it.
    const bool reported = TestEnvironment::mainQueue().pumpUntil([&] { return !delegate->log()->reports.empty(); }, 15s);
    if (!reported || !delegate->log()->reports.front().finished)
        return std::nullopt;
    // A finished report carries the body under the key "0"; at() throws if that entry is absent,
    // so a changed key shows up as a test failure and not as an empty text.
    return delegate->log()->reports.front().data.at("0");
}

class WebServiceExchangeTest : public ::testing::TestWithParam<Client> {
protected:
    void SetUp() override { ASSERT_TRUE(standin.start()); }
    CloudStandin standin;
};

TEST_P(WebServiceExchangeTest, EachFailureKindGivesItsResultAndPayload)
{
    // The payloads below are keyed by this text itself. That holds as long as the string tables
    // have no entry for it, because the reader posts the translated title where there is one.
    const std::string title = "tel_bind_failed_title";
    const std::string workBad = LocalizedStrings::text("workBad");
    using S = WebServiceReply::Status;
    struct Case {
        const char* name;
        StandinReply reply;
        S status;
        std::map<std::string, std::string> payload;
    };
    // The body decides, not the HTTP status: a 500 with a readable code is Failed and keeps the
    // service's message. The last five cases leave nothing that can be read, and end alike as
    // NotValid with the general message, whether the body was malformed, empty or never came.
    const std::vector<Case> cases = {
        {"accepted", StandinReply::ok({{"session", "abc"}}), S::Ok, {}},
        {"session void", StandinReply::sessionVoid(), S::Failed, {{WebServiceReply::kErrorTypeKey, WebServiceReply::kCodeSessionVoid}}},
        {"code with error_info", StandinReply::code("ERROR_BIND", std::string("设备已被绑定")), S::Failed, {{title, "设备已被绑定"}}},
        {"code without error_info", StandinReply::code("ERROR_BIND"), S::Failed, {{title, ""}}},
        {"status 500 with XML", StandinReply::code("ERROR_SERVER", std::string("down")).withStatus(500), S::Failed, {{title, "down"}}},
        {"not XML", StandinReply::notXml(), S::NotValid, {{title, workBad}}},
        {"empty body", StandinReply::emptyBody(), S::NotValid, {{title, workBad}}},
        {"(null)", StandinReply::nullText(), S::NotValid, {{title, workBad}}},
        {"invalid UTF-8", StandinReply::invalidUtf8(), S::NotValid, {{title, workBad}}},
        {"dropped connection", StandinReply::drop(), S::NotValid, {{title, workBad}}},
    };
    for (const auto& c : cases) {
        standin.scriptOnce("tel/tel_bind", c.reply);
        // A recorder for each round keeps the posts of earlier cases out of onlyPayload().
        NetworkErrorRecorder recorder;
        const auto text = post(GetParam(), standin.address("tel/tel_bind"),
                               PacketBuilder::getSOAPRequestPack("tel_bind", FieldMap{{"tel", "123"}}, ""));
        const auto reply = WebServiceReply::parse(text, "tel_bind_result", title, &recorder);
        EXPECT_EQ(reply.status(), c.status) << c.name;
        if (c.status == S::Ok) {
            EXPECT_EQ(reply.field("session"), "abc") << c.name;
        }
        if (c.payload.empty()) {
            EXPECT_TRUE(recorder.posts().empty()) << c.name;
        } else {
            EXPECT_EQ(recorder.onlyPayload(), c.payload) << c.name;
        }
    }
}

TEST_P(WebServiceExchangeTest, LoginExchangeAcceptsAndRefuses)
{
    AccountOperations accounts(standin);
    accounts.addAccount("alice", {"cHc=", "1", "p1", "c1"});
    accounts.setRelayServer("127.0.0.2", 40001);
    // Both logins differ in the password form alone, so acceptance and refusal cannot come from
    // another field.
    auto login = [&](const std::string& pass) {
        return post(GetParam(), standin.address("userauth/login"),
                    PacketBuilder::getSOAPRequestPack("login", FieldMap{{"user", "alice"}, {"pass", pass}, {"type", "1"}}, ""));
    };
    WebServiceReply::Options options;
    // With this option a refused login posts two entries, the error type and the titled message,
    // where another code would post only the message.
    options.loginPayload = true;
    const std::string defaultMessage = LocalizedStrings::text("checkNameAndPasswordRight");

    // One recorder serves both logins. It is checked to be empty after the accepted one, so the
    // single payload at the end belongs to the refusal.
    NetworkErrorRecorder recorder;
    const auto accepted = WebServiceReply::parse(login("cHc="), "login_result", WebServiceReply::kLoginFailedTitleKey, &recorder, defaultMessage, options);
    ASSERT_TRUE(accepted.ok());
    EXPECT_EQ(accepted.field("session"), accounts.sessionOf("alice"));
    EXPECT_EQ(accepted.field("province"), "p1");
    EXPECT_EQ(accepted.field("usertype"), "1");
    // Fatal on purpose: the next two lines index the first record and must not run on an empty
    // list.
    ASSERT_EQ(accepted.records("server").size(), 1u);
    EXPECT_EQ(accepted.records("server")[0].childText("ip"), "127.0.0.2");
    EXPECT_EQ(accepted.records("server")[0].childText("port"), "40001");
    EXPECT_TRUE(recorder.posts().empty());

    const auto refused = WebServiceReply::parse(login("d3Jvbmc="), "login_result", WebServiceReply::kLoginFailedTitleKey, &recorder, defaultMessage, options);
    EXPECT_EQ(refused.status(), WebServiceReply::Status::Failed);
    // The message is the string table's text for the code, although a default message was passed:
    // the default does not displace a translated code.
    EXPECT_EQ(recorder.onlyPayload(), (std::map<std::string, std::string>{
                                          {WebServiceReply::kErrorTypeKey, WebServiceReply::kCodePasswordError},
                                          {LocalizedStrings::text(WebServiceReply::kLoginFailedTitleKey), LocalizedStrings::text("PASSWORD_ERROR")}}));
}

// The second argument of the macro lists the clients, and the function turns each into a test name
// suffix. Such names must be unique and made of letters, digits or underscores, so a new client
// kind needs its own branch here.
INSTANTIATE_TEST_SUITE_P(BothClients, WebServiceExchangeTest, ::testing::Values(Client::Blocking, Client::Asynchronous),
                         [](const auto& info) { return info.param == Client::Blocking ? "Blocking" : "Asynchronous"; });

}  // namespace
