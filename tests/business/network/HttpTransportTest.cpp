// The connection cache under both web clients, against the cloud stand-in, which counts the
// connections opened to it.
#include "CloudStandin.h"
#include "TlsFront.h"
#include "NetworkTestSupport.h"
#include "TestEnvironment.h"
#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/HttpConnectClass.h"
#include "network/HttpTransport.h"
#include "network/PacketBuilder.h"
#include "util/PumpedMainQueue.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

using namespace cloudstandin;
using namespace std::chrono_literals;

namespace {

const std::string kLoginPath = "userauth/login";

class HttpTransportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(standin.start()); }

    void postAsynchronously(const std::string& user, std::string address = {})
    {
        if (address.empty())
            address = standin.address(kLoginPath);
        auto delegate = std::make_shared<RecordingDelegate>();
        HttpConnectClass::requestDataWithAsynchronous(address, loginRequestBody(user), delegate);
        ASSERT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return !delegate->log()->reports.empty(); }, 15s));
        EXPECT_TRUE(delegate->log()->reports[0].finished);
    }

    std::set<std::uint64_t> connectionsSeen() const
    {
        std::set<std::uint64_t> seen;
        for (const auto& request : standin.requests())
            seen.insert(request.connection);
        return seen;
    }

    CloudStandin standin;
};

TEST_F(HttpTransportTest, BothClientsTakeTurnsOnOneConnection)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(HttpClass::RequestWithAddrAndGetResponse(standin.address(kLoginPath), loginRequestBody("blocking")));
        postAsynchronously("asynchronous");
        // From another worker thread, as the app's web calls come.
        EXPECT_TRUE(std::async(std::launch::async, [&] {
                        return HttpClass::RequestWithAddrAndGetResponse(standin.address(kLoginPath), loginRequestBody("worker"));
                    }).get());
    }
    EXPECT_EQ(HttpClass::RequestWithAsynchronousRequest(standin.address(kLoginPath), loginRequestBody("forgotten")), "");
    ASSERT_TRUE(standin.waitForRequests(10, 15s));
    EXPECT_EQ(standin.requestCount(), 10u);
    EXPECT_EQ(standin.connectionsOpened(), 1u);
    EXPECT_EQ(connectionsSeen().size(), 1u);
}

TEST_F(HttpTransportTest, HttpsPeersAreCheckedAndTheirConnectionsReusedLikePlainOnes)
{
    standin.script(kLoginPath, StandinReply::ok());
    TlsFront front(standin.port());
    ASSERT_TRUE(front.start());
    const std::string address = front.baseAddress() + CloudStandin::kServicePrefix + kLoginPath;
    // A certificate that no trusted authority signed: the request fails before reaching the service.
    EXPECT_FALSE(HttpClass::RequestWithAddrAndGetResponse(address, loginRequestBody("unchecked")));
    EXPECT_EQ(standin.requestCount(), 0u);

    HttpTransport::setCertificateAuthorityForTests(front.certificatePem());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const auto reply = HttpClass::RequestWithAddrAndGetResponse(address, loginRequestBody("blocking"));
        ASSERT_TRUE(reply);
        EXPECT_NE(reply->find("ERROR_OK"), std::string::npos);
        postAsynchronously("asynchronous", address);
    }
    HttpTransport::setCertificateAuthorityForTests({});
    EXPECT_EQ(standin.requestCount(), 6u);
    // The refused handshake, then one connection for all six requests.
    EXPECT_EQ(front.connectionsAccepted(), 2u);
    EXPECT_EQ(standin.connectionsOpened(), 1u);
}

TEST_F(HttpTransportTest, KeepsAtMostItsLimitOfIdleConnections)
{
    HttpTransport transport(HttpTransport::Limits{600s, 2});
    standin.script(kLoginPath, StandinReply::ok().after(300ms));  // the five of a group overlap
    auto group = [&] {
        std::vector<std::future<HttpTransport::Outcome>> outcomes;
        for (int i = 0; i < 5; ++i)
            outcomes.push_back(std::async(std::launch::async, [&, i] {
                return transport.perform(standin.address(kLoginPath), loginRequestBody(std::to_string(i)), {});
            }));
        for (auto& outcome : outcomes)
            EXPECT_EQ(outcome.get().curlCode, CURLE_OK);
    };
    group();
    EXPECT_EQ(standin.connectionsOpened(), 5u);
    // Two of the five stayed open: the next five reuse them and open three.
    group();
    EXPECT_EQ(standin.connectionsOpened(), 8u);
}

TEST_F(HttpTransportTest, KeepingNoIdleConnectionOpensOneForEachRequest)
{
    HttpTransport transport(HttpTransport::Limits{600s, 0});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(transport.perform(standin.address(kLoginPath), loginRequestBody(std::to_string(i)), {}).curlCode, CURLE_OK);
    EXPECT_EQ(standin.connectionsOpened(), 3u);
    EXPECT_EQ(connectionsSeen().size(), 3u);
}

TEST_F(HttpTransportTest, ConnectionsIdleBeyondTheirAgeAreNotReused)
{
    HttpTransport transport(HttpTransport::Limits{1s, 4});
    EXPECT_EQ(transport.perform(standin.address(kLoginPath), loginRequestBody("a"), {}).curlCode, CURLE_OK);
    EXPECT_EQ(transport.perform(standin.address(kLoginPath), loginRequestBody("b"), {}).curlCode, CURLE_OK);
    EXPECT_EQ(standin.connectionsOpened(), 1u);
    // The age is what is tested here: it has to pass (libcurl counts it in whole seconds).
    std::this_thread::sleep_for(2500ms);  // fixed-wait-ok: the connection's age is the input
    EXPECT_EQ(transport.perform(standin.address(kLoginPath), loginRequestBody("c"), {}).curlCode, CURLE_OK);
    EXPECT_EQ(standin.connectionsOpened(), 2u);
}

TEST_F(HttpTransportTest, AServiceRestartCostsNoFailedRequest)
{
    EXPECT_TRUE(HttpClass::RequestWithAddrAndGetResponse(standin.address(kLoginPath), loginRequestBody("a")));
    postAsynchronously("b");
    // The service goes away and comes back on the same port: the idle connection in the cache
    // is dead, and the next requests of both clients open a new one instead of failing.
    const std::uint16_t port = standin.port();
    standin.stop();
    ASSERT_TRUE(standin.start("127.0.0.1", port));
    EXPECT_TRUE(HttpClass::RequestWithAddrAndGetResponse(standin.address(kLoginPath), loginRequestBody("c")));
    postAsynchronously("d");
    EXPECT_EQ(standin.requestCount(), 4u);
    EXPECT_EQ(standin.connectionsOpened(), 2u);
}

}  // namespace
