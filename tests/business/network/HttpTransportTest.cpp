// The connection cache under both web clients, against the cloud stand-in, which counts the
// connections opened to it.
#include "CloudStandin.h"
#include "TlsFront.h"
#include "NetworkTestSupport.h"
#include "ReplyGate.h"
#include "TestEnvironment.h"
#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/HttpConnectClass.h"
#include "network/HttpTransport.h"
#include "network/PacketBuilder.h"
#include "util/PumpedMainQueue.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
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

// A blocking request that finds nothing running is carried out on its caller's thread. Work
// asked of the transport meanwhile is not held up behind it, and a blocking request that
// finds the transport busy waits its turn; asynchronous completions always come from the
// transport's own thread.
TEST_F(HttpTransportTest, NeitherClientWaitsBehindTheOthersUnansweredRequest)
{
    const std::string heldPath = "userauth/get_info";
    const std::string otherPath = kLoginPath;
    standin.addOperation(heldPath, [](const RecordedRequest&) { return StandinReply::ok(); });
    standin.script(otherPath, StandinReply::ok());
    for (const bool blockingFirst : {true, false}) {
        SCOPED_TRACE(blockingFirst ? "a blocking request held" : "an asynchronous request held");
        HttpTransport transport;
        const auto gate = ReplyGate::holdAnswersTo(standin, heldPath);
        ASSERT_TRUE(gate);
        const std::size_t before = standin.requestCount();
        struct Completed {
            std::mutex mutex;
            std::condition_variable changed;
            std::optional<HttpTransport::Outcome> outcome;
            std::thread::id thread;
        };
        const auto asynchronous = std::make_shared<Completed>();
        const auto startAsynchronous = [&](const std::string& path) {
            transport.start(standin.address(path), loginRequestBody("asynchronous"), {},
                            [asynchronous](HttpTransport::Outcome outcome) {
                                std::lock_guard lock(asynchronous->mutex);
                                asynchronous->outcome = std::move(outcome);
                                asynchronous->thread = std::this_thread::get_id();
                                asynchronous->changed.notify_all();
                            });
        };
        const auto asynchronousDone = [&] {
            std::unique_lock lock(asynchronous->mutex);
            return asynchronous->changed.wait_for(lock, 15s, [&] { return asynchronous->outcome.has_value(); });
        };
        std::thread::id blockingThread;
        std::future<int> blocking;
        const auto startBlocking = [&](const std::string& path) {
            blocking = std::async(std::launch::async, [&, path] {
                blockingThread = std::this_thread::get_id();
                return transport.perform(standin.address(path), loginRequestBody("blocking"), {}).curlCode;
            });
        };
        if (blockingFirst) {
            startBlocking(heldPath);
            ASSERT_TRUE(standin.waitForRequests(before + 1, 15s));
            startAsynchronous(otherPath);
            ASSERT_TRUE(asynchronousDone());
            EXPECT_EQ(blocking.wait_for(0s), std::future_status::timeout);
            gate->release();
        } else {
            startAsynchronous(heldPath);
            ASSERT_TRUE(standin.waitForRequests(before + 1, 15s));
            startBlocking(otherPath);
            ASSERT_EQ(blocking.wait_for(15s), std::future_status::ready);
            {
                std::lock_guard lock(asynchronous->mutex);
                EXPECT_FALSE(asynchronous->outcome.has_value());
            }
            gate->release();
            ASSERT_TRUE(asynchronousDone());
        }
        EXPECT_EQ(blocking.get(), CURLE_OK);
        std::lock_guard lock(asynchronous->mutex);
        EXPECT_EQ(asynchronous->outcome->curlCode, CURLE_OK);
        EXPECT_NE(asynchronous->thread, blockingThread);
        EXPECT_NE(asynchronous->thread, std::this_thread::get_id());
    }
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
