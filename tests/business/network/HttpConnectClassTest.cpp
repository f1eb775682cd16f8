/*
 * Exercises requests that run in the background and report to a delegate on the main thread.
 * Starting one returns a RequestData at once; the transfer runs on the client's I/O thread, and
 * its report passes through the main queue to a RecordingDelegate, whose log the tests read. The
 * test thread acts as the main thread, so no report arrives unless it pumps the queue. To show
 * that no further report comes, a test sends a marker request and waits for that one's report.
 */
#include "CloudStandin.h"
#include "NetworkTestSupport.h"
#include "TestEnvironment.h"
#include "network/FieldMap.h"
#include "network/HttpConnectClass.h"
#include "network/NetworkConstants.h"
#include "network/PacketBuilder.h"
#include "util/GlobalQueue.h"
#include "util/PumpedMainQueue.h"
#include "util/Settings.h"

#include <gtest/gtest.h>

using namespace cloudstandin;
using namespace std::chrono_literals;

namespace {

const std::string kLoginPath = "userauth/login";
const std::string kMarkerPath = "test/marker";

std::string body(const std::string& user)
{
    return loginRequestBody(user);
}

class HttpConnectClassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standin.start());
        // Echo the request's "user" so each reply can be matched to its request.
        standin.addOperation(kLoginPath, [](const RecordedRequest& r) { return StandinReply::ok({{"echo", r.field("user")}}); });
        standin.addOperation(kMarkerPath, [](const RecordedRequest&) { return StandinReply::ok(); });
    }

    bool pumpUntilReports(std::size_t count, std::chrono::milliseconds timeout = 5s)
    {
        // Waits for at least count reports, so a surplus one cannot make the wait run out; tests
        // that need the exact number assert it afterwards. It watches the fixture's delegate only,
        // and tests with their own recorder pump the queue themselves.
        return TestEnvironment::mainQueue().pumpUntil([&] { return delegate->log()->reports.size() >= count; }, timeout);
    }

    // What the client still had to report from transfers that ended before now has reached the
    // main thread once a later request's report has: transfers end on the client's one I/O
    // thread, which hands their reports to the main queue in order. The check that no further
    // report came waits for this instead of for a fixed time.
    bool laterRequestReported()
    {
        // Has its own delegate, so the marker's report does not add to the log under test.
        auto marker = std::make_shared<RecordingDelegate>();
        // Uses a path of its own because tests script the login path to stay silent, and a marker
        // sent there would get no answer.
        HttpConnectClass::requestDataWithAsynchronous(standin.address(kMarkerPath), body("marker"), marker);
        return TestEnvironment::mainQueue().pumpUntil([&] { return marker->log()->reports.size() == 1; }, 20s);
    }

    CloudStandin standin;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(HttpConnectClassTest, SendsExactlyTwoHeadersAndTheBody)
{
    Settings::shared().set("interface", "language", "fr");
    const std::string text = body("客厅");
    HttpConnectClass::requestDataWithAsynchronous(standin.address(kLoginPath), text, delegate);
    ASSERT_TRUE(pumpUntilReports(1));
    const auto requests = standin.requests();
    ASSERT_EQ(requests.size(), 1u);
    // This client writes an ASCII semicolon in Content-Type, sends language ahead of
    // Content-Length and sends no version header.
    EXPECT_EQ(requests[0].rawHeader,
              "POST /domix/webservice/userauth/login HTTP/1.1\r\n"
              "Host: 127.0.0.1:" + std::to_string(standin.port()) + "\r\n"
              "Content-Type: text/xml; charset=utf-8\r\n"
              "language: FR\r\n"
              "Content-Length: " + std::to_string(text.size()) + "\r\n"
              "\r\n");
    EXPECT_EQ(requests[0].body, text);
}

TEST_F(HttpConnectClassTest, GroupOfThreeReportsEachReplyOnTheMainThread)
{
    // Holding b and c back for 400 ms lets a report first, which makes the state between the first
    // and the last report observable.
    standin.scriptOnce("slow/b", StandinReply::ok({{"echo", "b"}}).after(400ms));
    standin.scriptOnce("slow/c", StandinReply::ok({{"echo", "c"}}).after(400ms));
    auto request = HttpConnectClass::moreRequestDataWithAsynchronous(
        {standin.address(kLoginPath), standin.address("slow/b"), standin.address("slow/c")}, {body("a"), body("b"), body("c")},
        delegate);
    EXPECT_TRUE(request->isRunning());
    EXPECT_EQ(request->currentRequestNumType(), RequestData::Group);
    ASSERT_TRUE(pumpUntilReports(1));
    EXPECT_FALSE(request->isRunning());  // NO from the first report on, while two still run
    EXPECT_EQ(delegate->log()->reports.size(), 1u);
    ASSERT_TRUE(pumpUntilReports(3));
    ASSERT_TRUE(laterRequestReported());

    const auto& reports = delegate->log()->reports;
    ASSERT_EQ(reports.size(), 3u);
    // The key is the position of the address in the list, not the order of arrival. Since b and c
    // may finish in either order, the reports are gathered by key before their contents are
    // compared.
    std::map<std::string, std::string> byKey;
    for (const auto& report : reports) {
        EXPECT_TRUE(report.finished);
        EXPECT_TRUE(report.onMainThread);
        ASSERT_EQ(report.data.size(), 1u);
        // insert leaves an existing key alone, so two reports under the same key would show up
        // below as a map smaller than three.
        byKey.insert(*report.data.begin());
    }
    ASSERT_EQ(byKey.size(), 3u);
    EXPECT_NE(byKey.at("0").find("<echo>a</echo>"), std::string::npos);
    EXPECT_NE(byKey.at("1").find("<echo>b</echo>"), std::string::npos);
    EXPECT_NE(byKey.at("2").find("<echo>c</echo>"), std::string::npos);
}

TEST_F(HttpConnectClassTest, CancelReportsFourForEveryUnreportedRequest)
{
    // Without an answer both requests stay in flight, so the cancel finds two that have not
    // reported yet.
    standin.script(kLoginPath, StandinReply::silence());
    auto request = HttpConnectClass::moreRequestDataWithAsynchronous(
        {standin.address(kLoginPath), standin.address(kLoginPath)}, {body("a"), body("b")}, delegate);
    ASSERT_TRUE(standin.waitForRequests(2, 5s));
    request->cancel();  // on the main thread: takes effect on the next pass
    EXPECT_TRUE(delegate->log()->reports.empty());
    ASSERT_TRUE(pumpUntilReports(2));
    ASSERT_TRUE(laterRequestReported());
    // A reference to the live log, not a copy, so the last size check would also see a report
    // caused by the second cancel.
    const auto& reports = delegate->log()->reports;
    ASSERT_EQ(reports.size(), 2u);
    for (const auto& report : reports) {
        EXPECT_FALSE(report.finished);
        EXPECT_EQ(report.code, RequestData::kCancelled);
        // rfind with start position 0 matches only at the beginning, so this checks the prefix.
        // The prefix is 6 characters long, and the next line asks for some text after it.
        EXPECT_EQ(report.description.rfind("ERROR:", 0), 0u);
        EXPECT_GT(report.description.size(), 6u);
    }
    EXPECT_FALSE(request->isRunning());
    request->cancel();  // nothing left to cancel
    ASSERT_TRUE(laterRequestReported());
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(HttpConnectClassTest, CancelFromAWorkerWaitsUntilDone)
{
    standin.script(kLoginPath, StandinReply::silence());
    auto request = HttpConnectClass::requestDataWithAsynchronous(standin.address(kLoginPath), body("a"), delegate);
    ASSERT_TRUE(standin.waitForRequests(1, 5s));
    std::atomic<bool> returned{false};
    // A value no real count here can have, so a worker that never stored its result cannot pass
    // for one that saw the single report.
    std::size_t reportsWhenReturned = 99;
    std::thread worker([&] {
        request->cancel();
        reportsWhenReturned = delegate->log()->reports.size();  // written by the main thread before sync returned
        returned = true;
    });
    // The worker's cancel waits for the main thread, so the queue must be pumped while the worker
    // is blocked. Calling join first would leave each thread waiting for the other.
    ASSERT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return returned.load(); }, 5s));
    worker.join();
    EXPECT_EQ(reportsWhenReturned, 1u);
    EXPECT_EQ(delegate->log()->reports.at(0).code, RequestData::kCancelled);
}

// The time-out, ten seconds, is the request's, not shortened on the way: a peer that never
// answers fails with code 2 once it passes, and an answer later than a short time-out would
// allow still counts under a longer one. Both run through the time-out's test hook.
TEST_F(HttpConnectClassTest, SilentPeerTimesOutWithCodeTwo)
{
    EXPECT_EQ(NetworkConstants::requestTimeout(), 10s);
    // Used as a scope guard: the deleter runs when the test is left, also when an ASSERT returns
    // early, so the short time-out does not reach later tests. The pointer is never dereferenced,
    // but it must not be null because unique_ptr skips its deleter for null.
    const std::unique_ptr<void, void (*)(void*)> restoreTimeout(
        reinterpret_cast<void*>(1), [](void*) { NetworkConstants::setRequestTimeoutForTests(0ms); });
    constexpr auto kShortTimeout = 300ms;
    // 5 × 300 ms is 1500 ms: too late for the short time-out, far within the 60 seconds the second
    // row allows. If the client kept a short limit of its own, that row would fail.
    constexpr auto kSlowAnswer = 5 * kShortTimeout;
    struct Case {
        const char* name;
        std::chrono::milliseconds timeout;
        StandinReply reply;
        bool timesOut;
    };
    const Case cases[] = {
        {"a silent peer", kShortTimeout, StandinReply::silence(), true},
        {"a slow answer", 60s, StandinReply::ok({{"echo", "a"}}).after(kSlowAnswer), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkConstants::setRequestTimeoutForTests(c.timeout);
        standin.script(kLoginPath, c.reply);
        // A new recorder for each row makes report 0 the report of this row.
        auto recorder = std::make_shared<RecordingDelegate>();
        HttpConnectClass::requestDataWithAsynchronous(standin.address(kLoginPath), body("a"), recorder);
        ASSERT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return !recorder->log()->reports.empty(); }, 20s));
        const auto& report = recorder->log()->reports.at(0);
        if (c.timesOut) {
            EXPECT_FALSE(report.finished);
            EXPECT_EQ(report.code, RequestData::kTimedOut);
        } else {
            EXPECT_TRUE(report.finished);
            ASSERT_EQ(report.data.size(), 1u);
            EXPECT_NE(report.data.begin()->second.find("<echo>a</echo>"), std::string::npos);
        }
    }
}

TEST_F(HttpConnectClassTest, TransportFailuresReportTheirCodes)
{
    standin.script("drop", StandinReply::drop());
    // The first three addresses are rejected as unusable; the ftp one is well formed, so it is the
    // scheme that rules it out. The last two are usable but lose their connection, one at the
    // connect and one after the server accepted the request.
    const std::vector<std::pair<std::string, int>> cases = {
        {"not an address", RequestData::kUnusableAddress},
        {"", RequestData::kUnusableAddress},
        {"ftp://127.0.0.1/domix/webservice/x", RequestData::kUnusableAddress},
        {"http://127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "/domix/webservice/x", RequestData::kConnectionFailure},
        {standin.address("drop"), RequestData::kConnectionFailure},
    };
    for (const auto& [address, code] : cases) {
        auto recorder = std::make_shared<RecordingDelegate>();
        // Even an unusable address gives back a request, and its failure arrives as a report on
        // the main thread like that of any other transfer, so callers need only one path for
        // errors.
        auto request = HttpConnectClass::requestDataWithAsynchronous(address, body("a"), recorder);
        ASSERT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return !recorder->log()->reports.empty(); }, 5s)) << address;
        EXPECT_EQ(recorder->log()->reports.at(0).code, code) << address;
        EXPECT_TRUE(recorder->log()->reports.at(0).onMainThread) << address;
        EXPECT_FALSE(request->isRunning()) << address;
    }
}

TEST_F(HttpConnectClassTest, GoneDelegateHearsNothingAndTheRequestEndsItself)
{
    standin.script(kLoginPath, StandinReply::ok().after(200ms));
    // Kept apart from the delegate, so it can still be read once the delegate is gone.
    auto log = std::make_shared<DelegateLog>();
    auto shortLived = std::make_shared<RecordingDelegate>(log);
    // Only a weak pointer is kept. The returned shared pointer dies at the end of this statement,
    // so whatever keeps the request alive after that is not the test.
    std::weak_ptr<RequestData> watched = HttpConnectClass::requestDataWithAsynchronous(standin.address(kLoginPath), body("a"), shortLived);
    EXPECT_FALSE(watched.expired());  // the request in flight holds it
    // Happens well inside the 200 ms before the reply, so the delegate is already gone when there
    // is something to report.
    shortLived.reset();
    // The pointer expires once the finished transfer lets go of the request, which shows that it
    // ended without a delegate to report to.
    ASSERT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return watched.expired(); }, 5s));
    EXPECT_TRUE(log->reports.empty());
    EXPECT_EQ(standin.requestCount(), 1u);
}

TEST_F(HttpConnectClassTest, DecodesChineseRepliesWithAndWithoutCharset)
{
    const std::string chinese = "<r><name>客厅空调</name></r>";
    const std::string gb18030 = "<r><name>\xBF\xCD\xCC\xFC\xBF\xD5\xB5\xF7</name></r>";
    // The charset decides how the bytes are read, and a missing one is taken as UTF-8. All rows
    // must end as the same UTF-8 text.
    const std::vector<std::pair<StandinReply, const char*>> cases = {
        {StandinReply::raw(chinese, 200, std::string("text/xml; charset=utf-8")), "utf-8"},
        {StandinReply::raw(chinese, 200, std::string("text/xml")), "no charset"},
        {StandinReply::raw(gb18030, 200, std::string("text/xml; charset=gb18030")), "gb18030"},
    };
    for (const auto& [reply, name] : cases) {
        standin.scriptOnce("text", reply);
        auto recorder = std::make_shared<RecordingDelegate>();
        HttpConnectClass::requestDataWithAsynchronous(standin.address("text"), body("a"), recorder);
        ASSERT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return !recorder->log()->reports.empty(); }, 5s)) << name;
        EXPECT_EQ(recorder->log()->reports.at(0).data.at("0"), chinese) << name;
    }
    standin.scriptOnce("text", StandinReply::invalidUtf8());
    HttpConnectClass::requestDataWithAsynchronous(standin.address("text"), body("a"), delegate);
    ASSERT_TRUE(pumpUntilReports(1));
    // The report still comes and still has key "0"; only its text is empty. HttpClass treats the
    // same reply as a failure.
    EXPECT_EQ(delegate->log()->reports.at(0).data.at("0"), "");  // undecodable: handed on as no text
}

TEST_F(HttpConnectClassTest, StartsFromAWorkerAndReusesTheConnection)
{
    std::shared_ptr<RequestData> fromWorker;
    std::atomic<bool> started{false};
    std::thread worker([&] {
        fromWorker = HttpConnectClass::requestDataWithAsynchronous(standin.address(kLoginPath), body("w"), delegate);
        started = true;
    });
    // The queue is pumped before the join, so a start that needs the main thread can get through.
    ASSERT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return started.load(); }, 5s));
    worker.join();
    ASSERT_TRUE(fromWorker);
    ASSERT_TRUE(pumpUntilReports(1));
    EXPECT_TRUE(delegate->log()->reports.at(0).onMainThread);

    // Sent only after the first report, when the first transfer is over and its connection is free
    // to be used again. Two overlapping requests could have needed a connection each.
    HttpConnectClass::requestDataWithAsynchronous(standin.address(kLoginPath), body("again"), delegate);
    ASSERT_TRUE(pumpUntilReports(2));
    const auto requests = standin.requests();
    ASSERT_EQ(requests.size(), 2u);
    // Equal connection values mean that the server saw both requests on one connection.
    EXPECT_EQ(requests[0].connection, requests[1].connection);
}

TEST_F(HttpConnectClassTest, SingleFormReportsUnderSuccess)
{
    auto request = RequestData::init();
    // Set before the request starts, because the delegate is what the result is reported to.
    request->setDelegate(delegate);
    request->setCommand("login");
    request->setPicUrl("pic");
    request->asyncRequest(standin.address(kLoginPath), body("s"));
    EXPECT_EQ(request->currentRequestNumType(), RequestData::Single);
    EXPECT_TRUE(request->isRunning());
    ASSERT_TRUE(pumpUntilReports(1));
    // A request started this way files its reply under kSingleKey, where the HttpConnectClass
    // calls above use "0" and up.
    EXPECT_EQ(delegate->log()->reports.at(0).data.count(RequestData::kSingleKey), 1u);
    // The command and the picture address come back unchanged after the request has run.
    EXPECT_EQ(request->command(), "login");
    EXPECT_EQ(request->picUrl(), "pic");
    EXPECT_EQ(request->delegate(), delegate);
    EXPECT_TRUE(HttpConnectClass::initForGlobe());
}

TEST_F(HttpConnectClassTest, ForgettingEntryTellsTheDelegateNothing)
{
    EXPECT_EQ(HttpConnectClass::requestWithAsynchronousRequest(standin.address(kLoginPath), body("f"), delegate), "");
    ASSERT_TRUE(standin.waitForRequests(1, 5s));
    // Ends the forgotten request first. Only then does the marker prove anything: a report this
    // request had left for the main queue would be ahead of the marker's.
    GlobalQueue::shutdown();
    ASSERT_TRUE(laterRequestReported());
    EXPECT_TRUE(delegate->log()->reports.empty());
}

}  // namespace
