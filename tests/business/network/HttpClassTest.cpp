/*
 * Sends requests through HttpClass to a server on the loopback address and checks both what went
 * over the wire and what the caller gets back. A test scripts the reply for a path, sends to the
 * server's address for that path, then compares the returned text with the recorded request. The
 * script has to be in place before the request goes out. Most tests use the form that waits for
 * the reply; the last one uses the form that returns without it.
 */
#include "CloudStandin.h"
#include "NetworkTestSupport.h"
#include "TestEnvironment.h"
#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/LanguageHeader.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "util/GlobalQueue.h"
#include "util/Settings.h"

#include <gtest/gtest.h>

using namespace cloudstandin;
using namespace std::chrono_literals;

namespace {

// Relative to the service's base path: on the wire it becomes /domix/webservice/userauth/login.
const std::string kLoginPath = "userauth/login";

std::string loginBody(const std::string& user)
{
    // Only the user varies between calls, so a test can put text that needs escaping or several
    // bytes per character into an otherwise constant packet.
    return PacketBuilder::getSOAPRequestPack("login", FieldMap{{"user", user}, {"pass", "cHc="}, {"type", "1"}}, "");
}

class HttpClassTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // server that did not start.
    void SetUp() override { ASSERT_TRUE(standin.start()); }
    CloudStandin standin;
};

TEST_F(HttpClassTest, SendsExactlyItsHeadersAndTheBody)
{
    standin.script(kLoginPath, StandinReply::ok());
    const std::string body = loginBody("客厅 a&b<c>");  // Content-Length counts UTF-8 bytes
    const auto reply = HttpClass::RequestWithAddrAndGetResponse(standin.address(kLoginPath), body);
    ASSERT_TRUE(reply);
    const auto requests = standin.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The whole header block is compared, so an added, missing or reordered header fails the test.
    // The separator in Content-Type is the three bytes EF BC 9B, a full-width semicolon, not ASCII
    // ";". The literal is split after \x9B because the "c" of "charset" would otherwise be read as
    // another hex digit of the escape.
    EXPECT_EQ(requests[0].rawHeader,
              "POST /domix/webservice/userauth/login HTTP/1.1\r\n"
              "Host: 127.0.0.1:" + std::to_string(standin.port()) + "\r\n"
              "Content-Type: text/xml\xEF\xBC\x9B" "charset=utf-8\r\n"
              "Content-Length: " + std::to_string(body.size()) + "\r\n"
              "language: enus\r\n"
              "version: " AIR_APP_VERSION "\r\n"
              "\r\n");
    EXPECT_EQ(requests[0].body, body);
    EXPECT_EQ(requests[0].field("user"), "客厅 a&b<c>");  // escaped text arrives as the same text
    EXPECT_EQ(*reply, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><login_result><error>ERROR_OK</error></login_result>");
}

TEST_F(HttpClassTest, LanguageHeaderFollowsTheInterfaceLanguage)
{
    // Matching ignores case, and a region after "es" still gives "SP". A bare "zh" is not taken
    // for "zh-Hans": like "de" and "pt" it falls back to "enus".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"zh-Hans", "zhcn"}, {"ZH-hans", "zhcn"}, {"en", "enus"}, {"it", "italy"}, {"ru", "RU"}, {"es", "SP"},
        {"es-MX", "SP"}, {"ES-mx", "SP"}, {"fr", "FR"}, {"de", "enus"}, {"pt", "enus"}, {"zh", "enus"},
    };
    for (const auto& [language, value] : cases) {
        Settings::shared().set("interface", "language", language);
        EXPECT_EQ(languageHeaderValue(), value) << language;
    }
    // The loop checks only the function; this part checks that its value really ends up in the
    // header of a request.
    Settings::shared().set("interface", "language", "es-mx");
    EXPECT_TRUE(HttpClass::RequestWithAddrAndGetResponse(standin.address(kLoginPath), loginBody("a")));
    ASSERT_EQ(standin.requestCount(), 1u);
    EXPECT_EQ(standin.requests()[0].header("language"), "SP");
}

TEST_F(HttpClassTest, OperationAddressesComeFromTheCloudSettings)
{
    Settings::shared().set("cloud", "host", "127.0.0.1");
    Settings::shared().set("cloud", "port", std::to_string(standin.port()));
    // The settings hold only host and port, so the scheme and base path must be added by
    // operationAddress. The trailing slash of the operation has to survive.
    EXPECT_EQ(operationAddress("weather/get_info/"), standin.address("weather/get_info/"));
    standin.script(kLoginPath, StandinReply::ok());
    EXPECT_TRUE(HttpClass::RequestWithAddrAndGetResponse(operationAddress(kLoginPath), loginBody("a")));
    ASSERT_EQ(standin.requestCount(), 1u);
    EXPECT_EQ(standin.requests()[0].operation, kLoginPath);
}

TEST_F(HttpClassTest, AnyStatusWithABodyIsAReply)
{
    // A status of 500 does not turn the reply into a failure: the caller gets the body and has to
    // read the error code from it.
    standin.script(kLoginPath, StandinReply::code("ERROR_SERVER", std::string("down")).withStatus(500));
    const auto reply = HttpClass::RequestWithAddrAndGetResponse(standin.address(kLoginPath), loginBody("a"));
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->find("<error>ERROR_SERVER</error>"), std::string::npos);
    standin.script(kLoginPath, StandinReply::emptyBody());
    // An empty body gives an empty string, which is a reply, and not nullopt, which stands for a
    // failure.
    EXPECT_EQ(HttpClass::RequestWithAddrAndGetResponse(standin.address(kLoginPath), loginBody("a")), "");
}

TEST_F(HttpClassTest, FailuresGiveNothingAndTheirErrorText)
{
    struct Case {
        const char* name;
        std::string address;
        // Left empty where the address does not lead to the server, so there is nothing to script.
        std::optional<StandinReply> reply;
        std::string error;
    };
    // "-2" means a reply came but its bytes could not be decoded, even when its charset claims
    // UTF-8. "-1" means no reply was obtained, be it for a lost connection or an address that
    // cannot be used.
    const std::vector<Case> cases = {
        {"invalid UTF-8", standin.address(kLoginPath), StandinReply::invalidUtf8(), "-2"},
        {"invalid UTF-8 with a UTF-8 charset", standin.address(kLoginPath),
         StandinReply::invalidUtf8().withContentType(std::string("text/xml; charset=UTF-8")), "-2"},
        {"dropped connection", standin.address(kLoginPath), StandinReply::drop(), "-1"},
        {"refused connection", "http://127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "/domix/webservice/x", std::nullopt, "-1"},
        {"malformed address", "http//nowhere", std::nullopt, "-1"},
        {"unsupported scheme", "file:///etc/passwd", std::nullopt, "-1"},
    };
    for (const auto& c : cases) {
        // Every request of the case gets the fault, also the one a reused connection's loss
        // makes libcurl send again on a new connection.
        if (c.reply)
            standin.script(kLoginPath, *c.reply);
        // Each case goes through both forms: the object, which keeps the error text for getErrStr,
        // and the static call, which shows a failure only as nullopt.
        HttpClass client;
        client.setServer(c.address);
        client.setReturnGoodHeader("ignored");
        client.sendLoadBalenceRequest(loginBody("a"));
        EXPECT_EQ(client.getErrStr(), c.error) << c.name;
        EXPECT_FALSE(HttpClass::RequestWithAddrAndGetResponse(c.address, loginBody("a"))) << c.name;
        // Scripts set with script() answer repeated requests, so they are removed before the next
        // case.
        standin.clearScripts();
    }
}

TEST_F(HttpClassTest, DecodesByTheReplyCharset)
{
    const std::string chinese = "设备不在线";
    const std::string gb18030 = "\xC9\xE8\xB1\xB8\xB2\xBB\xD4\xDA\xCF\xDF";  // the same text in GB18030
    const std::string utf8Reply = "<r><error_info>" + chinese + "</error_info></r>";
    // UTF-8 is assumed when the charset or the whole content type is missing. The last row also
    // covers a quoted charset name with no space before it. Every row must give the same UTF-8
    // text, so the GB18030 bytes have to be converted.
    const std::vector<std::pair<StandinReply, const char*>> cases = {
        {StandinReply::raw(utf8Reply, 200, std::string("text/xml; charset=utf-8")), "utf-8 charset"},
        {StandinReply::raw(utf8Reply, 200, std::string("text/xml")), "no charset"},
        {StandinReply::raw(utf8Reply, 200, std::nullopt), "no content type"},
        {StandinReply::raw("<r><error_info>" + gb18030 + "</error_info></r>", 200, std::string("text/xml;charset=\"GB18030\"")), "gb18030"},
    };
    for (const auto& [reply, name] : cases) {
        standin.scriptOnce(kLoginPath, reply);
        EXPECT_EQ(HttpClass::RequestWithAddrAndGetResponse(standin.address(kLoginPath), loginBody("a")), utf8Reply) << name;
    }
}

TEST_F(HttpClassTest, ForgettingFormSendsTwoHeadersAndReturnsAtOnce)
{
    // The reply is held back for 300 ms, so the empty string returned below is not something taken
    // from the server's answer.
    standin.script("userauth/logout", StandinReply::ok().after(300ms));
    const std::string body = PacketBuilder::getSOAPRequestPack("logout_account", FieldMap{{"session", "s"}, {"token", ""}}, "");
    EXPECT_EQ(HttpClass::RequestWithAsynchronousRequest(standin.address("userauth/logout"), body), "");
    // The call returns without waiting for the transfer, so the test must wait for the request to
    // arrive before it reads the record.
    ASSERT_TRUE(standin.waitForRequests(1, 5s));
    const auto request = standin.requests().front();
    // Unlike the waiting form, this one sends neither language nor version.
    EXPECT_EQ(request.rawHeader,
              "POST /domix/webservice/userauth/logout HTTP/1.1\r\n"
              "Host: 127.0.0.1:" + std::to_string(standin.port()) + "\r\n"
              "Content-Type: text/xml\xEF\xBC\x9B" "charset=utf-8\r\n"
              "Content-Length: " + std::to_string(body.size()) + "\r\n"
              "\r\n");
    EXPECT_EQ(request.body, body);
    // An address that cannot be used is still "started": nothing reports on this form.
    EXPECT_EQ(HttpClass::RequestWithAsynchronousRequest("not an address", body), "");
    GlobalQueue::shutdown();  // the forgotten requests end before the stand-in goes
}

}  // namespace
