/*
 * Checks how NetworkWatch turns reachability reports into AppState values and notifications, and
 * how NetworkProbe decides whether a host can be reached. The watch tests run on a scripted
 * source: a test sets the run state, calls CheckNetWork, changes what the source reports, then
 * reads the shared AppState and the recorded notifications. The probe tests need no fixture; one
 * checks flag combinations, the other probes loopback addresses against a real listening socket.
 */
#include "AppTestSupport.h"

#include "shell/NetworkProbe.h"
#include "shell/NetworkWatch.h"
#include "util/AppState.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class NetworkWatchTest : public ::testing::Test {
protected:
    // AppState is shared by the whole process, so it is reset on both sides of a test to keep a
    // run state or reachability value from leaking into the next one.
    void SetUp() override { AppState::shared().reset(); }
    void TearDown() override { AppState::shared().reset(); }

    std::shared_ptr<ScriptedReachabilitySource> source = std::make_shared<ScriptedReachabilitySource>();
    int poster = 0;
    // Members are initialised in declaration order, so source and poster must stay above watch,
    // which takes both in its constructor.
    NetworkWatch watch{source, &poster};
};

// A TCP listener on 127.0.0.1 at a free port.
class Listener {
public:
    // Nothing ever calls accept: the kernel completes the handshake for connections waiting in the
    // backlog, which is enough for a probe that only connects.
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves sin_port at 0, which makes bind pick a free port; getsockname
        // then reads back which one it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

}  // namespace

TEST_F(NetworkWatchTest, CloudBackInRunStateFiveResynchronisesOnce)
{
    NotificationRecorder recorder({NetworkWatch::kSynchronData});
    AppState::shared().setMRunsts(AppState::StartedFromLocal);
    watch.CheckNetWork();
    EXPECT_FALSE(AppState::shared().cloudReachable());
    EXPECT_EQ(recorder.count(NetworkWatch::kSynchronData), 0);

    source->cloudBecomes(true);
    EXPECT_TRUE(AppState::shared().cloudReachable());
    EXPECT_EQ(AppState::shared().mRunsts(), AppState::Resynchronising);
    // An assertion that stops the test, because the next line indexes the first recorded
    // notification.
    ASSERT_EQ(recorder.count(NetworkWatch::kSynchronData), 1);
    EXPECT_EQ(recorder.seen()[0].object, &poster);

    // Later reports and checks start no second one.
    source->cloudBecomes(true);
    watch.CheckNetWork();
    source->cloud->report();
    EXPECT_EQ(recorder.count(NetworkWatch::kSynchronData), 1);
}

TEST_F(NetworkWatchTest, OnlyRunStateFiveResynchronises)
{
    NotificationRecorder recorder({NetworkWatch::kSynchronData});
    for (int state : {0, 1, 2, 3, 4}) {
        AppState::shared().setMRunsts(state);
        watch.CheckNetWork();
        source->cloudBecomes(true);
        EXPECT_EQ(AppState::shared().mRunsts(), state);
        // Takes the cloud away again so that the next state also meets a change from unreachable
        // to reachable.
        source->cloudBecomes(false);
    }
    EXPECT_EQ(recorder.count(NetworkWatch::kSynchronData), 0);
}

TEST_F(NetworkWatchTest, AReportOfAForeignMonitorChangesNothing)
{
    NotificationRecorder recorder({AppState::kWiFiConnected, AppState::kWiFiDisconnected, NetworkWatch::kSynchronData});
    // In this run state a returning cloud resynchronises, so a foreign report taken for the
    // cloud's would show in the checks below.
    AppState::shared().setMRunsts(AppState::StartedFromLocal);
    watch.CheckNetWork();
    // Counted after CheckNetWork, so notifications from the check itself don't matter.
    const int before = int(recorder.seen().size());
    ScriptedReachability foreign(true);
    watch.reachabilityChanged(&foreign);
    watch.reachabilityChanged(nullptr);
    EXPECT_EQ(int(recorder.seen().size()), before);
    EXPECT_FALSE(AppState::shared().cloudReachable());
    EXPECT_EQ(AppState::shared().mRunsts(), AppState::StartedFromLocal);
}

TEST_F(NetworkWatchTest, ConnectionRequiredCountsAsNotReachable)
{
    // The third case differs from the first only in connectionRequired, and that alone turns the
    // expected result to false.
    struct Case {
        Reachability::Status status;
        bool connectionRequired;
        bool reachable;
    };
    const Case cases[] = {
        {Reachability::Status::ReachableViaWiFi, false, true},
        {Reachability::Status::ReachableViaWWAN, false, true},
        {Reachability::Status::ReachableViaWiFi, true, false},
        {Reachability::Status::NotReachable, false, false},
    };
    for (const Case& c : cases) {
        watch.CheckNetWork();
        source->wifi->setState({c.status, c.connectionRequired});
        source->wifi->report();
        EXPECT_EQ(AppState::shared().bWiFiConnected(), c.reachable);
    }
}

TEST(NetworkProbeTest, FlagsRule)
{
    using P = NetworkProbe;
    EXPECT_FALSE(P::isReachableWithFlags(0));
    EXPECT_TRUE(P::isReachableWithFlags(P::kReachable));
    EXPECT_TRUE(P::isReachableWithFlags(P::kReachable | P::kTransientConnection));
    EXPECT_TRUE(P::isReachableWithFlags(P::kReachable | P::kConnectionRequired));
    // Either extra flag alone leaves a reachable host reachable; only both together rule it out.
    EXPECT_FALSE(P::isReachableWithFlags(P::kReachable | P::kTransientConnection | P::kConnectionRequired));
}

TEST(NetworkProbeTest, EitherHostAnswersMakesTheInternetReachable)
{
    Listener listener;
    Settings::shared().set("network", "probe_port", std::to_string(listener.port()));
    // Only 127.0.0.1 listens; 127.0.0.2 refuses on that port.
    Settings::shared().set("network", "probe_host_1", "127.0.0.2");
    Settings::shared().set("network", "probe_host_2", "127.0.0.1");
    EXPECT_FALSE(NetworkProbe::isReachableWithHostName("127.0.0.2"));
    EXPECT_TRUE(NetworkProbe::isReachableWithHostName("127.0.0.1"));
    EXPECT_TRUE(NetworkProbe::isReachable());
    // With the same settings, one answering host of the two satisfies isReachable but not this
    // call.
    EXPECT_FALSE(NetworkProbe::checkNowNetWork());
    // The listener is still open, but now neither configured host is the address it is bound to.
    Settings::shared().set("network", "probe_host_2", "127.0.0.3");
    EXPECT_FALSE(NetworkProbe::isReachable());
    EXPECT_FALSE(NetworkProbe::isReachableWithHostName(""));
}
