// A full login exchange leaves no secret and no body in the log.
#include "AccountOperations.h"
#include "CloudStandin.h"
#include "NetworkTestSupport.h"
#include "TestEnvironment.h"
#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/HttpConnectClass.h"
#include "network/PacketBuilder.h"
#include "network/WebServiceReply.h"
#include "util/Base64.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/PumpedMainQueue.h"

#include <gtest/gtest.h>

using namespace cloudstandin;
using namespace std::chrono_literals;

namespace {

TEST(LogSecrecy, FullLoginExchangeLogsNoSecretNorBody)
{
    const std::string password = "Sup3r-Secret-Pw";
    // The account is stored with this form and the request carries it, so both it and the plain
    // password are searched for at the end.
    const std::string passForm = Base64::base64Encode(std::string_view(password));
    const std::string pushToken = "a1b2c3d4e5f60718293a4b5c6d7e8f90push";

    // Guards logged, which the capture appends to and the final checks read under the same lock.
    std::mutex mutex;
    std::string logged;
    Log::setLevel(Log::Level::Debug);
    Log::setCapture([&](Log::Level, const std::string& line) {
        std::lock_guard lock(mutex);
        logged += line + "\n";
    });

    CloudStandin standin;
    ASSERT_TRUE(standin.start());
    AccountOperations accounts(standin);
    accounts.addAccount("alice", {passForm, "1", "p", "c"});

    const FieldMap fields{{"user", "alice"}, {"pass", passForm}, {"mac", "A0:B1:C2:D3:E4:F5"}, {"language", "en_US"},
                          {"type", "1"}, {"token", pushToken}, {"version", "NEW"}, {"phoneBrand", "PC"}, {"phoneOS", "6"}};
    const std::string body = PacketBuilder::getSOAPRequestPack("login", fields, standin.address("userauth/login"));

    // Blocking client.
    const auto blockingReply = HttpClass::RequestWithAddrAndGetResponse(standin.address("userauth/login"), body);
    WebServiceReply::Options options;
    options.loginPayload = true;
    const auto first = WebServiceReply::parse(blockingReply, "login_result", WebServiceReply::kLoginFailedTitleKey, nullptr, {}, options);
    ASSERT_TRUE(first.ok());
    // A session is known only once its reply has been parsed, so it is registered here. The test
    // does not register the password, its encoded form or the push token.
    Log::addSecret(first.field("session"));

    // Asynchronous client, with one request that fails in transport and one refused login.
    standin.scriptOnce("userauth/login", StandinReply::drop());
    auto delegate = std::make_shared<RecordingDelegate>();
    HttpConnectClass::moreRequestDataWithAsynchronous({standin.address("userauth/login"), standin.address("userauth/login")},
                                                      {body, body}, delegate);
    ASSERT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return delegate->log()->reports.size() == 2; }, 15s));
    std::string session;
    for (const auto& report : delegate->log()->reports) {
        // The request whose connection was dropped has no reply to parse; only the finished one
        // yields a session.
        if (!report.finished)
            continue;
        const auto reply = WebServiceReply::parse(report.data.begin()->second,
                                                  "login_result", WebServiceReply::kLoginFailedTitleKey, nullptr, {}, options);
        ASSERT_TRUE(reply.ok());
        session = reply.field("session");
        Log::addSecret(session);
    }
    // An empty session would also spoil the search below, since find of an empty string matches at
    // position 0.
    ASSERT_FALSE(session.empty());
    const std::string refusedBody = PacketBuilder::getSOAPRequestPack("login", FieldMap{{"user", "alice"}, {"pass", "d3Jvbmc="}}, "");
    WebServiceReply::parse(HttpClass::RequestWithAddrAndGetResponse(standin.address("userauth/login"), refusedBody),
                           "login_result", WebServiceReply::kLoginFailedTitleKey, nullptr, {}, options);

    // Logout, sent and forgotten.
    const std::string logout = PacketBuilder::getSOAPRequestPack("logout_account", FieldMap{{"session", session}, {"token", pushToken}}, "");
    HttpClass::RequestWithAsynchronousRequest(standin.address("userauth/logout"), logout);
    // The logout counts among the five requests checked below, so the queue is shut down first.
    // The capture refers to local variables and must be gone before they are.
    GlobalQueue::shutdown();
    Log::setCapture(nullptr);

    // Five requests, and one more when the dropped one had gone out on a reused connection:
    // libcurl sends such a request again on a new one.
    ASSERT_GE(standin.requestCount(), 5u);
    ASSERT_LE(standin.requestCount(), 6u);
    std::lock_guard lock(mutex);
    EXPECT_NE(logged.find(standin.address("userauth/login")), std::string::npos);  // the capture did see the exchange
    for (const std::string& secret : {password, passForm, first.field("session"), session, pushToken, body, logout,
                                      *blockingReply, std::string("<login>"), std::string("login_result")})
        EXPECT_EQ(logged.find(secret), std::string::npos) << "found in the log: " << secret;
}

}  // namespace
