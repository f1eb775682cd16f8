// The relay link end to end: a real login against the cloud stand-in gives the session, the
// link talks to the relay stand-in on 127.0.0.1, which routes commands to a unit stand-in.
#include "AccountOperations.h"
#include "CloudLoginFixture.h"
#include "CloudStandin.h"
#include "NoNewThreads.h"
#include "RelayStandIn.h"
#include "TestEnvironment.h"
#include "UnansweringLoopbackHost.h"
#include "UnitStandIn.h"
#include "WaitUntil.h"

#include "basic/LinkTimings.h"
#include "basic/TransmitDevice.h"
#include "network/Message.h"
#include "network/MessageLog.h"
#include "network/User.h"
#include "network/userLoginDelegate.h"
#include "protocol/UnitProtocol.h"
#include "protocol/WireBytes.h"
#include "storage/CredentialStore.h"
#include "storage/InMemoryCredentialStore.h"
#include "storage/StorageContext.h"
#include "util/AppPaths.h"
#include "util/AppState.h"
#include "util/Base64.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "util/PumpedMainQueue.h"
#include "util/Settings.h"
#include "basic/Aircon.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr auto kWait = 15s;
constexpr const char* kUnitMac = "a0b1c2d3e4f5";

// Notifications of the link as the main thread receives them.
class Recorder {
public:
    explicit Recorder(std::vector<std::string> names)
    {
        for (const auto& name : names)
            NotificationCenter::defaultCenter().addObserver(name, this, [this](const Notification& n) {
                std::lock_guard lock(m_mutex);
                m_seen.push_back(n);
            });
    }
    ~Recorder() { NotificationCenter::defaultCenter().removeObserversOf(this); }

    std::vector<Notification> named(const std::string& name) const
    {
        std::lock_guard lock(m_mutex);
        std::vector<Notification> out;
        for (const auto& n : m_seen)
            if (n.name == name)
                out.push_back(n);
        return out;
    }
    std::vector<long long> newFds() const
    {
        std::vector<long long> out;
        for (const auto& n : named(TransmitDevice::kRemoteConnectChanged))
            out.push_back(n.integer(TransmitDevice::kNewFdKey, 0));
        return out;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_seen.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Notification> m_seen;
};

class TransmitDeviceTest : public ::testing::Test, protected CloudLoginFixture {
protected:
    void SetUp() override
    {
        TestEnvironment::reset();
        ASSERT_TRUE(startCloud());
        ASSERT_TRUE(relay.start());
        AppState::shared().reset();
        AppState::shared().setBusinessHost("127.0.0.1:" + std::to_string(relay.port()));
        LinkTimings::setScaleForTests(0.01);
        TransmitDevice::getTransmitDevice();  // leaves any background state of an earlier test
        TransmitDevice::getTransmitDevice()->ReactiveSystem();
        TransmitDevice::CloseTransmitConnection();
        relay.clearReceived();
    }

    void TearDown() override
    {
        TransmitDevice::CloseTransmitConnection();
        LinkTimings::setScaleForTests(1.0);
        pumpFor(50ms);
        relay.stop();
        stopCloud();
    }

    void login()
    {
        const std::string name = "relayuser";
        const std::string password = "secret-relay";
        accounts.addAccount(name, {Base64::base64Encode(password), "1", "", ""});
        ASSERT_EQ(logIn(name, password, [](const std::function<bool()>& done) { return pump(done); }), 1);
        ASSERT_FALSE(session().empty());
        // The login reply names the cloud's relay; the tests use the stand-in.
        AppState::shared().setBusinessHost("127.0.0.1:" + std::to_string(relay.port()));
        standin.clearRequests();
    }

    static std::string session() { return User::getLoginUser() ? User::getLoginUser()->session() : ""; }
    static bool pump(const std::function<bool()>& done) { return TestEnvironment::mainQueue().pumpUntil(done, kWait); }
    static void pumpFor(std::chrono::milliseconds d) { TestEnvironment::mainQueue().pumpFor(d); }
    // Runs the main queue until everything posted to it before this call has run.
    static bool drainMainQueue()
    {
        auto reached = std::make_shared<std::atomic<bool>>(false);
        MainQueue::async([reached] { reached->store(true); });
        return pump([reached] { return reached->load(); });
    }

    // A started link with both threads, logged in once.
    std::shared_ptr<TransmitDevice> startLink()
    {
        auto link = TransmitDevice::getTransmitDevice();
        link->HeartCheckStart();
        link->ReceiveReportMsg();
        EXPECT_TRUE(relay.waitForLogins(1, kWait));
        return link;
    }

    std::vector<uint8_t> expectedLogin() const
    {
        std::vector<uint8_t> m(80, 0);
        m[2] = 0x27;
        m[3] = 0x19;
        const std::string s = session();
        std::copy(s.begin(), s.end(), m.begin() + 8);
        return m;
    }

    bool requested(const std::string& operation) const
    {
        for (const auto& r : standin.requests())
            if (r.operation == operation)
                return true;
        return false;
    }

    RelayStandIn relay;
};

TEST_F(TransmitDeviceTest, FirstUseLogsInWithTheSessionAndAnnouncesTheSocket)
{
    login();
    Recorder recorder({TransmitDevice::kRemoteConnectChanged});
    auto link = TransmitDevice::getTransmitDevice();
    ASSERT_TRUE(relay.waitForLogins(1, kWait));
    const auto logins = relay.receivedWithId(RelayStandIn::kLogin);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].bytes, expectedLogin());
    EXPECT_GT(link->getConnection(), 0);
    ASSERT_TRUE(pump([&] { return !recorder.newFds().empty(); }));
    EXPECT_EQ(recorder.newFds(), std::vector<long long>{link->getConnection()});
    EXPECT_EQ(TransmitDevice::getTransmitDevice(), link);
    // On the open socket a second attempt sends only the login message again.
    EXPECT_TRUE(link->connect2Server());
    ASSERT_TRUE(relay.waitForLogins(2, kWait));
    EXPECT_EQ(relay.acceptedCount(), 1);
}

TEST_F(TransmitDeviceTest, WithoutASessionNothingConnectsAndNoThreadStarts)
{
    auto link = TransmitDevice::getTransmitDevice();
    EXPECT_FALSE(link->connect2Server());
    link->HeartCheckStart();
    link->ReceiveReportMsg();
    EXPECT_FALSE(link->heartThreadRunning());
    EXPECT_FALSE(link->readerThreadRunning());
    EXPECT_EQ(link->getConnection(), -1);
    // No thread runs: whatever these calls left for the main queue is all there is to wait for.
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(relay.acceptedCount(), 0);
}

// A process at its limit of threads: the link's threads that cannot be made leave the link
// closed and announced (its units offline), never an exception out of the start-up.
TEST_F(TransmitDeviceTest, WithoutThreadsTheLinkIsClosedAndAnnouncedInsteadOfThrowing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            login();
            Recorder recorder({TransmitDevice::kRemoteConnectChanged});
            auto link = TransmitDevice::getTransmitDevice();
            if (!relay.waitForLogins(1, kWait) || link->getConnection() <= 0)
                std::_Exit(2);
            if (!nonewthreads::refuseFromNowOn())
                std::_Exit(3);
            try {
                link->HeartCheckStart();
                link->ReceiveReportMsg();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "thrown: %s\n", e.what());
                std::_Exit(4);
            }
            if (link->heartThreadRunning() || link->readerThreadRunning())
                std::_Exit(5);
            const auto closedAnnounced = [&] {
                const auto fds = recorder.newFds();
                return !fds.empty() && fds.back() == -1;
            };
            if (!pump(closedAnnounced) || link->getConnection() != -1)
                std::_Exit(6);
            std::fprintf(stderr, "closed and announced\n");
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "closed and announced");
}

TEST_F(TransmitDeviceTest, HostPortWinsAndPortZeroMeansTheDefault)
{
    login();
    struct Case {
        std::string host;
        int businessPort;
        bool defaultIsRelay;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1:" + std::to_string(relay.port()), 1, false},
        {"127.0.0.1", 0, true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        TransmitDevice::CloseTransmitConnection();
        relay.clearReceived();
        AppState::shared().setBusinessHost(cases[i].host);
        AppState::shared().setBusinessPort(cases[i].businessPort);
        Settings::shared().set("relay", "default_port", cases[i].defaultIsRelay ? std::to_string(relay.port()) : "1");
        auto link = TransmitDevice::getTransmitDevice();
        EXPECT_GT(link->getConnection(), 0) << i;
        EXPECT_TRUE(relay.waitForLogins(1, kWait)) << i;
    }
}

TEST_F(TransmitDeviceTest, AUnitReportReachesTheMainQueueAsStatusReport)
{
    login();
    Recorder recorder({TransmitDevice::kStatusReport});
    auto link = startLink();
    const std::vector<uint8_t> frame = {0xFF, 0xFF, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x0E};
    ASSERT_TRUE(relay.sendReport(kUnitMac, 0xFFFFFFFEu, frame));
    ASSERT_TRUE(pump([&] { return !recorder.named(TransmitDevice::kStatusReport).empty(); }));
    const auto report = recorder.named(TransmitDevice::kStatusReport).front();
    EXPECT_EQ(report.object, link.get());
    EXPECT_EQ(report.text(TransmitDevice::kReportMacKey), kUnitMac);
    EXPECT_EQ(report.integer(Aircon::kCommandSnKey), -2);  // signed 32-bit
    EXPECT_EQ(std::get<std::vector<unsigned char>>(report.userInfo.at(TransmitDevice::kReportDataKey)), frame);
}

TEST_F(TransmitDeviceTest, UrgentBytesFromTheRelayAreDroppedAndTheReportsAroundThemArrive)
{
    login();
    Recorder recorder({TransmitDevice::kStatusReport});
    auto link = startLink();
    const std::vector<uint8_t> frames[] = {{0xFF, 0xFF, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x0E},
                                           {0xFF, 0xFF, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x0F}};
    // An urgent byte before each report, and one after the last.
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        ASSERT_TRUE(relay.sendUrgent(uint8_t(0x7F + i)));
        ASSERT_TRUE(relay.sendReport(kUnitMac, uint32_t(7 + i), frames[i]));
        ASSERT_TRUE(pump([&] { return recorder.named(TransmitDevice::kStatusReport).size() == i + 1; }));
    }
    ASSERT_TRUE(relay.sendUrgent(0xFF));
    ASSERT_TRUE(relay.sendReport(kUnitMac, 9, frames[0]));
    ASSERT_TRUE(pump([&] { return recorder.named(TransmitDevice::kStatusReport).size() == 3; }));
    const auto reports = recorder.named(TransmitDevice::kStatusReport);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].integer(Aircon::kCommandSnKey), 7 + int(i));
        EXPECT_EQ(std::get<std::vector<unsigned char>>(reports[i].userInfo.at(TransmitDevice::kReportDataKey)), frames[i % 2 == 0 ? 0 : 1]);
    }
    // The urgent bytes never ended the link.
    EXPECT_EQ(relay.acceptedCount(), 1);
}

TEST_F(TransmitDeviceTest, CommandsTravelThroughTheRelayToTheUnitAndItsReportComesBack)
{
    UnitStandIn::Config config;
    config.address = "127.0.0.2";
    config.discoveryPort = 17083;
    config.mac = kUnitMac;
    UnitStandIn unit(config);
    ASSERT_TRUE(unit.start());
    relay.addUnit(kUnitMac, "127.0.0.2", 56800);
    login();
    Recorder recorder({TransmitDevice::kStatusReport});
    auto link = startLink();

    _dev_st dev{};
    unitproto::setTextField(dev.mac, kUnitMac);
    unitproto::setTextField(dev.session, session());
    unitproto::setTextField(dev.type_id, "0000000000000000C040000000041410");
    unitproto::storeFd(dev, link->getConnection());
    const char* power = "20e001:30e002,END";
    dev.cmd = power;
    ASSERT_EQ(exe_oper(&dev, 12345, nullptr), 0);

    ASSERT_TRUE(relay.waitForCommands(1, kWait));
    ASSERT_TRUE(unit.waitForMessages(1, kWait));
    const auto command = relay.receivedWithId(RelayStandIn::kCommand).front();
    EXPECT_EQ(command.bytes.size(), 93u);
    EXPECT_EQ(command.mac, kUnitMac);
    EXPECT_EQ(command.session, session());
    EXPECT_EQ(command.sn, 12345u);
    EXPECT_EQ(unit.receivedMessages().front(), command.bytes);  // routed unchanged

    ASSERT_TRUE(pump([&] { return !recorder.named(TransmitDevice::kStatusReport).empty(); }));
    const auto report = recorder.named(TransmitDevice::kStatusReport).front();
    EXPECT_EQ(report.text(TransmitDevice::kReportMacKey), kUnitMac);
    EXPECT_EQ(report.integer(Aircon::kCommandSnKey), 12345);
    EXPECT_FALSE(std::get<std::vector<unsigned char>>(report.userInfo.at(TransmitDevice::kReportDataKey)).empty());
    unit.stop();
}

struct PushCase {
    std::string text;
    std::string notification;  // empty: none of the link's own
    std::string onlineSts;
    bool messageFetch;
};

class TransmitDevicePushTest : public TransmitDeviceTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(TransmitDevicePushTest, PushTextsFollowTheGrammar)
{
    const auto& c = GetParam();
    login();
    Recorder recorder({TransmitDevice::kOnlineStsChanged, TransmitDevice::kTimerEvent});
    startLink();
    ASSERT_TRUE(relay.pushText(c.text));
    // A marker text after it: once its fetch was asked for, the case's text was handled.
    ASSERT_TRUE(relay.pushText("M9999"));
    ASSERT_TRUE(pump([&] {
        size_t fetches = 0;
        for (const auto& r : standin.requests())
            fetches += r.operation == "message/get_message/";
        return fetches >= (c.messageFetch ? 2u : 1u);
    }));
    // The case text's notices were posted before the marker was read.
    ASSERT_TRUE(drainMainQueue());
    if (c.notification.empty()) {
        EXPECT_TRUE(recorder.named(TransmitDevice::kOnlineStsChanged).empty());
        EXPECT_TRUE(recorder.named(TransmitDevice::kTimerEvent).empty());
    } else {
        const auto seen = recorder.named(c.notification);
        ASSERT_EQ(seen.size(), 1u);
        if (!c.onlineSts.empty()) {
            EXPECT_EQ(seen[0].text(TransmitDevice::kOnlineStsKey), c.onlineSts);
            EXPECT_EQ(seen[0].text(Aircon::kDevMacKey), c.text.substr(c.onlineSts == "0" ? 7 : 6));
        }
    }
    MessageLog::shared().waitUntilWritten();
    std::ifstream file(AppPaths::documentPath(MessageLog::kFileName));
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_NE(content.str().find("Socket: " + c.text + "\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, TransmitDevicePushTest,
    ::testing::Values(PushCase{"offlinea0b1c2d3e4f5", TransmitDevice::kOnlineStsChanged, "0", false},
                      PushCase{"onlinea0b1c2d3e4f5", TransmitDevice::kOnlineStsChanged, "1", false},
                      PushCase{"onlinea0b1c2d3e4f", "", "", false},            // 11 characters
                      PushCase{"onlinea0b1c2d3e4f5a0b1c", "", "", false},      // 17 characters
                      PushCase{"online", "", "", true},                         // a message reference
                      PushCase{"Timer:changed", TransmitDevice::kTimerEvent, "", false},
                      PushCase{"Timer:", "", "", true},
                      PushCase{"Around_Temp:25|Mac:a0b1c2d3e4f5", "", "", false},
                      PushCase{"M0002,a0b1c2d3e4f5", "", "", true}));

// What a rogue relay hides inside a frame: online pushes of made-up units (as many as a body
// within the cap holds). None of them may reach the units; a push after the frame does (on a
// new link when the frame broke the old one).
TEST_F(TransmitDeviceTest, MessagesHiddenInsideAFrameAreNeverActedOn)
{
    // Real intervals: only the frames may end a link here, never a heart cycle of a busy machine.
    LinkTimings::setScaleForTests(1.0);
    std::vector<uint8_t> hidden;
    for (int i = 0; i < 80; ++i) {
        char mac[13];
        std::snprintf(mac, sizeof mac, "00000000%04d", i);
        const auto message = RelayStandIn::pushMessage(std::string("online") + mac);
        hidden.insert(hidden.end(), message.begin(), message.end());
    }
    const auto withHeader = [&hidden](uint32_t id, uint32_t declared) {
        auto bytes = RelayStandIn::linkMessage(id, "", 0, {});
        unitproto::putU32(bytes.data() + 76, declared);
        bytes.insert(bytes.end(), hidden.begin(), hidden.end());
        return bytes;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool linkDropped;
    } cases[] = {
        {"push declaring 0xFFFFFFFF bytes", withHeader(RelayStandIn::kPush, 0xFFFFFFFFu), true},
        {"report declaring 10241 bytes", withHeader(RelayStandIn::kReport, 10241), true},
        {"login answer with a body", RelayStandIn::linkMessage(RelayStandIn::kLogin, "", 0, hidden), false},
    };
    login();
    for (const auto& c : cases) {
        TransmitDevice::CloseTransmitConnection();
        relay.clearReceived();
        const int accepted = relay.acceptedCount();
        Recorder recorder({TransmitDevice::kOnlineStsChanged, TransmitDevice::kTimerEvent});
        auto link = startLink();
        // Not checked: the link may be dropped before the last of these bytes are written.
        relay.sendRaw(c.bytes);
        if (c.linkDropped) {
            ASSERT_TRUE(relay.waitUntil(
                [&] {
                    const auto logins = relay.receivedWithId(RelayStandIn::kLogin);
                    return relay.openClientCount() == 1 && !logins.empty() && logins.back().connection == accepted + 2;
                },
                kWait))
                << c.name;
        }
        ASSERT_TRUE(relay.pushText("Timer:after")) << c.name;
        ASSERT_TRUE(pump([&] { return !recorder.named(TransmitDevice::kTimerEvent).empty(); })) << c.name;
        ASSERT_TRUE(drainMainQueue());
        EXPECT_TRUE(recorder.named(TransmitDevice::kOnlineStsChanged).empty()) << c.name;
        EXPECT_EQ(relay.acceptedCount(), accepted + (c.linkDropped ? 2 : 1)) << c.name;
    }
}

// A relay pushing long texts without end fills no disk: the log of pushed texts and its one
// older copy stay under the bound, and the newest push is at the end of the log.
TEST_F(TransmitDeviceTest, PushedTextsKeepTheirLogUnderItsBound)
{
    // Real intervals: no heart cycle closes the link while the reader works through the pushes.
    LinkTimings::setScaleForTests(1.0);
    login();
    Recorder recorder({TransmitDevice::kTimerEvent});
    startLink();
    const std::string longText = "Around_Temp:" + std::string(9000, '5');  // no unit named: nothing posted
    constexpr size_t kPushes = 300;  // about 2.7 MB
    for (size_t i = 0; i < kPushes; ++i)
        ASSERT_TRUE(relay.pushText(longText));
    ASSERT_TRUE(relay.pushText("Timer:flood-end"));
    ASSERT_TRUE(pump([&] { return !recorder.named(TransmitDevice::kTimerEvent).empty(); }));
    MessageLog::shared().waitUntilWritten();
    ASSERT_TRUE(relay.pushText("Timer:last"));
    ASSERT_TRUE(pump([&] { return recorder.named(TransmitDevice::kTimerEvent).size() >= 2; }));
    MessageLog::shared().waitUntilWritten();

    const auto sizeOf = [](const char* name) {
        std::ifstream file(AppPaths::documentPath(name), std::ios::binary | std::ios::ate);
        return file ? static_cast<size_t>(file.tellg()) : size_t{0};
    };
    EXPECT_LE(sizeOf(MessageLog::kFileName), MessageLog::kMaxFileBytes);
    EXPECT_LE(sizeOf(MessageLog::kOldFileName), MessageLog::kMaxFileBytes);
    EXPECT_GT(sizeOf(MessageLog::kOldFileName), 0u);
    std::ifstream file(AppPaths::documentPath(MessageLog::kFileName), std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    const std::string last = "Socket: Timer:last\n";
    ASSERT_GE(content.str().size(), last.size());
    EXPECT_EQ(content.str().substr(content.str().size() - last.size()), last);
}

// A relay pushing faster than the main thread runs: while the main thread is busy, thousands of
// pushes leave one main-queue task per announcer and one notice per kind and unit, each with
// the newest state.
TEST_F(TransmitDeviceTest, APushFloodLeavesOneNoticePerKindAndUnitWithTheNewestState)
{
    // Real intervals: no heart cycle closes the link while the reader works through the pushes.
    LinkTimings::setScaleForTests(1.0);
    constexpr const char* kOtherMac = "b0b1c2d3e4f6";
    login();
    Recorder recorder({TransmitDevice::kOnlineStsChanged, TransmitDevice::kTimerEvent, Message::kAroundTempNotification});
    startLink();
    ASSERT_TRUE(drainMainQueue());
    recorder.clear();

    std::vector<uint8_t> flood;
    const auto push = [&flood](const std::string& text) {
        const auto message = RelayStandIn::pushMessage(text);
        flood.insert(flood.end(), message.begin(), message.end());
    };
    constexpr int kRounds = 1000;
    for (int i = 0; i < kRounds; ++i) {
        push("Timer:" + std::to_string(i));
        push(std::string(i % 2 ? "offline" : "online") + kUnitMac);  // ends offline
        push("Around_Temp:" + std::to_string(i) + "|Mac:" + kUnitMac);
        if (i % 3 == 0)
            push(std::string("online") + kOtherMac);
    }
    // Its fetch is asked for once every push before it was handled.
    push("M9999");
    ASSERT_TRUE(relay.sendRaw(flood));
    ASSERT_TRUE(waitUntil([&] { return requested("message/get_message/"); }));

    // The main thread's turn: all of it in a task or two.
    EXPECT_LE(TestEnvironment::mainQueue().pumpOnce(), 2);
    const auto timers = recorder.named(TransmitDevice::kTimerEvent);
    EXPECT_EQ(timers.size(), 1u);
    const auto online = recorder.named(TransmitDevice::kOnlineStsChanged);
    ASSERT_EQ(online.size(), 2u);
    std::map<std::string, std::string> states;
    for (const auto& notice : online)
        states[notice.text(Aircon::kDevMacKey)] = notice.text(TransmitDevice::kOnlineStsKey);
    EXPECT_EQ(states, (std::map<std::string, std::string>{{kUnitMac, "0"}, {kOtherMac, "1"}}));
    const auto temperatures = recorder.named(Message::kAroundTempNotification);
    ASSERT_EQ(temperatures.size(), 1u);
    EXPECT_EQ(temperatures[0].text(Message::kTempKey), std::to_string(kRounds - 1));
    EXPECT_EQ(temperatures[0].text(Message::kMacKey), kUnitMac);

    // Pushes after that are announced again.
    ASSERT_TRUE(relay.pushText("Timer:again"));
    ASSERT_TRUE(pump([&] { return recorder.named(TransmitDevice::kTimerEvent).size() == 2; }));
}

TEST_F(TransmitDeviceTest, HeartCyclesKeepAnAnsweredLinkAndCloseASilentOne)
{
    login();
    Recorder recorder({TransmitDevice::kRemoteConnectChanged});
    auto link = startLink();
    // Answered: two more heart cycles re-send the login on the same socket.
    ASSERT_TRUE(relay.waitForLogins(3, kWait));
    for (const auto& login : relay.receivedWithId(RelayStandIn::kLogin))
        EXPECT_EQ(login.connection, 1);
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(relay.acceptedCount(), 1);
    for (long long fd : recorder.newFds())
        EXPECT_GT(fd, 0);

    // Silent (never, and later than the answer wait): each cycle closes and announces -1.
    for (auto answer : {RelayStandIn::LoginAnswer::Never, RelayStandIn::LoginAnswer::Late}) {
        relay.setLoginAnswer(answer, LinkTimings::relayAnswerWait() * 20);
        recorder.clear();
        const int accepted = relay.acceptedCount();
        ASSERT_TRUE(pump([&] {
            const auto fds = recorder.newFds();
            return std::count(fds.begin(), fds.end(), -1) >= 2 && relay.acceptedCount() >= accepted + 2;
        }));
        relay.setLoginAnswer(RelayStandIn::LoginAnswer::Immediate);
    }
    EXPECT_TRUE(link->heartThreadRunning());
}

// The heart thread never waits for the reader: with reports coming one after another, each
// sent as soon as the last reached the main thread, every cycle's login still reaches the
// relay, and the link stays the same.
TEST_F(TransmitDeviceTest, HeartCycleLoginsGoOutWhileTheReaderIsBusy)
{
    login();
    Recorder reports({TransmitDevice::kStatusReport});
    auto link = startLink();
    const std::vector<uint8_t> frame(13, 0x5A);
    size_t sent = 0;
    const int logins = relay.loginCount();
    ASSERT_TRUE(pump([&] {
        if (reports.named(TransmitDevice::kStatusReport).size() >= sent && relay.sendReport(kUnitMac, 7, frame))
            ++sent;
        return relay.loginCount() >= logins + 3;
    }));
    EXPECT_GT(sent, 3u);
    EXPECT_EQ(relay.acceptedCount(), 1);
    EXPECT_TRUE(link->heartThreadRunning());
    EXPECT_TRUE(link->readerThreadRunning());
}

TEST_F(TransmitDeviceTest, ADroppedLinkIsAnnouncedAndLogsInAgain)
{
    login();
    Recorder recorder({TransmitDevice::kRemoteConnectChanged});
    auto link = startLink();
    ASSERT_TRUE(pump([&] { return !recorder.newFds().empty(); }));
    recorder.clear();
    relay.dropConnections();
    ASSERT_TRUE(pump([&] { return recorder.newFds().size() >= 2; }));
    const auto fds = recorder.newFds();
    EXPECT_EQ(fds[0], -1);
    EXPECT_GT(fds[1], 0);
    ASSERT_TRUE(relay.waitForLogins(2, kWait));
    EXPECT_EQ(relay.receivedWithId(RelayStandIn::kLogin).back().connection, 2);
    // The end of the stream is a lost link, not a message to skip: one reconnect, no spinning.
    // A spinning reader would have reconnected again before the next heart cycle's login.
    ASSERT_TRUE(relay.waitForLogins(3, kWait));
    EXPECT_EQ(relay.receivedWithId(RelayStandIn::kLogin).back().connection, 2);
    EXPECT_EQ(relay.acceptedCount(), 2);
    EXPECT_EQ(relay.openClientCount(), 1);
}

TEST_F(TransmitDeviceTest, BackgroundClosesAndForegroundReconnects)
{
    login();
    Recorder recorder({TransmitDevice::kRemoteConnectChanged});
    auto link = startLink();
    ASSERT_TRUE(pump([&] { return !recorder.newFds().empty(); }));
    recorder.clear();
    NotificationCenter::defaultCenter().post(AppState::kEnterBackground);
    EXPECT_TRUE(TransmitDevice::isStayDisconnected());
    EXPECT_EQ(link->getConnection(), -1);
    ASSERT_TRUE(relay.waitForOpenClients(0, kWait));
    EXPECT_FALSE(link->connect2Server());
    // Several reader passes and heart cycles later nothing has connected: each cycle
    // announces "no socket" again.
    ASSERT_TRUE(pump([&] { return recorder.newFds().size() >= 3; }));
    EXPECT_EQ(relay.acceptedCount(), 1);
    ASSERT_FALSE(recorder.newFds().empty());
    for (long long fd : recorder.newFds())
        EXPECT_EQ(fd, -1);  // the heart check announces "no socket" again, and no new one

    NotificationCenter::defaultCenter().post(AppState::kEnterForeground);
    EXPECT_FALSE(TransmitDevice::isStayDisconnected());
    ASSERT_TRUE(relay.waitForLogins(2, kWait));
    EXPECT_EQ(relay.receivedWithId(RelayStandIn::kLogin).back().bytes, expectedLogin());
    ASSERT_TRUE(pump([&] { return recorder.newFds().size() >= 2 && recorder.newFds().back() > 0; }));
}

TEST_F(TransmitDeviceTest, CloseFdClosesTheRelaySocketOnlyWhenItIsTheUnits)
{
    login();
    Recorder recorder({TransmitDevice::kRemoteConnectChanged});
    auto link = startLink();
    link->HeartCheckStart();  // a second start is refused while one runs

    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int32_t own = pair[0];
    const int relayFd = link->getConnection();
    EXPECT_TRUE(link->closeFD(own));
    EXPECT_EQ(own, -1);
    EXPECT_EQ(::fcntl(pair[0], F_GETFD), -1);  // closed
    EXPECT_EQ(link->getConnection(), relayFd);
    ::close(pair[1]);

    ASSERT_TRUE(pump([&] { return !recorder.newFds().empty(); }));
    recorder.clear();
    int32_t shared = link->getConnection();
    EXPECT_TRUE(link->closeFD(shared));
    EXPECT_EQ(shared, 0);
    ASSERT_TRUE(pump([&] { return !recorder.newFds().empty(); }));
    EXPECT_EQ(recorder.newFds().front(), -1);
    // The reader makes a new connection on its next pass.
    ASSERT_TRUE(relay.waitForLogins(2, kWait));
    EXPECT_EQ(relay.acceptedCount(), 2);
}

TEST_F(TransmitDeviceTest, SocketNumbersAbove200AreLinks)
{
    std::vector<int> filler;
    while (filler.empty() || filler.back() <= 210)
        filler.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    login();
    Recorder recorder({TransmitDevice::kStatusReport});
    auto link = startLink();
    EXPECT_GT(link->getConnection(), 200);
    ASSERT_TRUE(relay.sendReport(kUnitMac, 7, {0xFF, 0xFF}));
    EXPECT_TRUE(pump([&] { return !recorder.named(TransmitDevice::kStatusReport).empty(); }));
    // The next heart cycle's login goes out on the same link: it was never taken for "no link".
    const size_t logins = relay.receivedWithId(RelayStandIn::kLogin).size();
    ASSERT_TRUE(relay.waitForLogins(static_cast<int>(logins) + 1, kWait));
    EXPECT_EQ(relay.receivedWithId(RelayStandIn::kLogin).back().connection, 1);
    EXPECT_EQ(relay.acceptedCount(), 1);
    TransmitDevice::CloseTransmitConnection();
    for (int fd : filler)
        ::close(fd);
}

TEST_F(TransmitDeviceTest, CloseStopsBothThreadsWithRealIntervals)
{
    LinkTimings::setScaleForTests(1.0);
    login();
    Recorder recorder({TransmitDevice::kStatusReport});
    auto link = startLink();
    ASSERT_TRUE(relay.sendReport(kUnitMac, 1, {0x01}));
    ASSERT_TRUE(pump([&] { return !recorder.named(TransmitDevice::kStatusReport).empty(); }));
    EXPECT_TRUE(link->heartThreadRunning());
    EXPECT_TRUE(link->readerThreadRunning());
    // The heart thread sleeps 60 s; closing interrupts it.
    TransmitDevice::CloseTransmitConnection();
    EXPECT_FALSE(link->heartThreadRunning());
    EXPECT_FALSE(link->readerThreadRunning());
    EXPECT_EQ(link->getConnection(), -1);
    EXPECT_EQ(TransmitDevice::existingDevice(), nullptr);
    ASSERT_TRUE(relay.waitForOpenClients(0, kWait));
}

// A logout while the relay host drops packets: the reader is inside its connect, and closing
// the link (on the main thread, at a logout) gives the connect up instead of waiting out its
// bound.
TEST_F(TransmitDeviceTest, CloseGivesUpAConnectToAHostThatDropsPackets)
{
    // A connect bound far longer than the wait for the close: only a close that gives the
    // connect up passes.
    LinkTimings::setScaleForTests(4.0);
    ASSERT_GT(LinkTimings::linkConnectBound(), 4 * kWaitUntilBound);
    UnansweringLoopbackHost silentHost;
    ASSERT_TRUE(silentHost.ready());
    login();
    // Made without a host, so no link; then the reader connects to the silent one.
    AppState::shared().setBusinessHost("");
    auto link = TransmitDevice::getTransmitDevice();
    ASSERT_LT(link->getConnection(), 1);
    AppState::shared().setBusinessHost(std::string(UnansweringLoopbackHost::kAddress) + ":"
                                       + std::to_string(silentHost.port()));
    link->ReceiveReportMsg();
    ASSERT_TRUE(waitUntil([&] { return silentHost.attemptsDropped() > 0; })) << "the reader never tried the host";

    EXPECT_TRUE(returnsWithin([] { TransmitDevice::CloseTransmitConnection(); })) << "closing waited for the connect";
    EXPECT_FALSE(link->readerThreadRunning());
    EXPECT_LT(link->getConnection(), 1);
    EXPECT_EQ(relay.loginCount(), 0);
}

TEST(TransmitDeviceText, Gb18030BytesDecode)
{
    const uint8_t hello[] = {0xC4, 0xE3, 0xBA, 0xC3};
    EXPECT_EQ(TransmitDevice::GB2312toNSString(hello, sizeof hello), "\xE4\xBD\xA0\xE5\xA5\xBD");
    EXPECT_EQ(TransmitDevice::GB2312toNSString(hello, 0), "");
}

}  // namespace
