// Unit objects end to end against unit and relay stand-ins on loopback (run inside a network
// namespace): the LAN link, reports, keep-alive and fall-back, the relay, and the link
// notifications.
#include "UnitTestSupport.h"
#include "WaitUntil.h"

#include "basic/CmdSender.h"
#include "basic/Instructor.h"
#include "basic/Status.h"
#include "protocol/SerialNumbers.h"
#include "util/Log.h"
#include "basic/AirconMng.h"
#include "basic/TransmitDevice.h"
#include "util/AppState.h"
#include "util/BlockingCalls.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/socket.h>
#include <thread>

using namespace unittest;

namespace {

constexpr const char* kMacA = "a0b1c2d3e4f5";
constexpr const char* kMacB = "b0b1c2d3e4f6";

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

std::string text(const std::vector<uint8_t>& bytes, size_t at, size_t size)
{
    if (bytes.size() < at + size)
        return {};
    const char* start = reinterpret_cast<const char*>(bytes.data() + at);
    return std::string(start, strnlen(start, size));
}

// Counts log lines that contain a phrase.
class LogCounter {
public:
    explicit LogCounter(std::string phrase) : m_phrase(std::move(phrase))
    {
        Log::setCapture([this](Log::Level, const std::string& line) {
            if (line.find(m_phrase) != std::string::npos)
                m_count.fetch_add(1);
        });
    }
    ~LogCounter() { Log::setCapture(nullptr); }
    int count() const { return m_count.load(); }

private:
    std::string m_phrase;
    std::atomic<int> m_count{0};
};

}  // namespace

class UnitRuntimeTest : public UnitFixture {
protected:
    // A LAN unit logged in, with the answer to its first status query seen.
    std::shared_ptr<Aircon> connectedLanUnit(UnitStandIn& sim, Recorder& recorder)
    {
        auto unit = lanUnit(sim);
        EXPECT_TRUE(unit->Login());
        EXPECT_TRUE(pump([&] { return unit->didSync(); }));
        EXPECT_TRUE(unit->reportThread());
        recorder.clear();
        return unit;
    }

    static bool changedWithSn(const Recorder& recorder, int32_t sn)
    {
        return recorder.find(Aircon::kStatusChanged, Aircon::kCommandSnKey, std::to_string(sn)).has_value();
    }
};

TEST_F(UnitRuntimeTest, LanPowerOnPutsOneCommandOnTheUnitsSocketAndItsReportPostsTheChange)
{
    auto& sim = startUnit("127.0.0.2", kMacA);
    auto off = sim.statusData();
    off[17] = static_cast<uint8_t>(off[17] & ~1);
    sim.setStatusData(off);
    Recorder recorder({Aircon::kStatusChanged, Aircon::kStatusNoChanged});
    auto unit = connectedLanUnit(sim, recorder);
    EXPECT_EQ(unit->getPowerSts(), 2);

    const size_t before = sim.receivedMessages().size();
    const auto command = unit->produceCommand("20e001", "30e002", 0);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->m_Cmd(), "20e001:30e002,END");
    unit->setPower(1, command);
    ASSERT_TRUE(sim.waitForMessages(before + 1, kWait));
    const auto message = sim.receivedMessages()[before];
    ASSERT_EQ(message.size(), 93u);
    EXPECT_EQ(be32(message.data()), 10004u);
    EXPECT_EQ(text(message, 8, 32), session());
    EXPECT_EQ(text(message, 40, 32), kMacA);
    EXPECT_EQ(be32(message.data() + 72), static_cast<uint32_t>(command->cmdSN()));
    EXPECT_EQ(be32(message.data() + 76), 13u);
    EXPECT_EQ(message[80], 0xFF);
    EXPECT_EQ(message[81], 0xFF);

    ASSERT_TRUE(pump([&] { return changedWithSn(recorder, command->cmdSN()); }));
    const auto changed = *recorder.find(Aircon::kStatusChanged, Aircon::kCommandSnKey, std::to_string(command->cmdSN()));
    EXPECT_TRUE(changed.has(Status::kPowerModeKey));
    EXPECT_EQ(changed.text(Aircon::kDevMacKey), kMacA);
    EXPECT_FALSE(changed.has(Aircon::kCommandContentKey));
    EXPECT_EQ(unit->getPowerSts(), 1);
    EXPECT_EQ(sim.frameErrors(), 0);
    EXPECT_TRUE(unit->isWaitingFor(command->cmdSN()));
}

// A curve's commands carry the keep-alive serial number, so a keep-alive answer that changes
// the unit's settings marks a running curve. The answer to the link's own status query changes
// everything the unit had and marks none, whenever it comes: the service's list says that.
TEST_F(UnitRuntimeTest, OnlyALaterKeepAliveAnswerThatChangesTheSettingsMarksARunningCurve)
{
    auto& sim = startUnit("127.0.0.2", kMacA);
    Recorder recorder({Aircon::kStatusChanged, Aircon::kStatusNoChanged});
    auto unit = lanUnit(sim);
    ASSERT_TRUE(unit->Login());
    ASSERT_TRUE(pump([&] { return unit->didSync(); }));
    EXPECT_FALSE(unit->bExecCurve());

    // The same settings again: no change, no curve.
    const size_t unchanged = recorder.named(Aircon::kStatusNoChanged).size();
    ASSERT_TRUE(sim.sendStatusReport(unitproto::serial::kKeepAlive));
    ASSERT_TRUE(pump([&] { return recorder.named(Aircon::kStatusNoChanged).size() > unchanged; }));
    EXPECT_FALSE(unit->bExecCurve());

    // Switched off under the keep-alive serial number: the curve's doing.
    auto off = sim.statusData();
    off[17] = static_cast<uint8_t>(off[17] & ~1);
    sim.setStatusData(off);
    ASSERT_TRUE(sim.sendStatusReport(unitproto::serial::kKeepAlive));
    ASSERT_TRUE(pump([&] { return unit->getPowerSts() == 2; }));
    EXPECT_TRUE(unit->bExecCurve());
}

TEST_F(UnitRuntimeTest, ARefusedSettingIsAnsweredWith40017)
{
    auto& sim = startUnit("127.0.0.2", kMacA);
    Recorder recorder({Aircon::kStatusChanged});
    auto unit = connectedLanUnit(sim, recorder);
    sim.setRefuseCommands(true);
    const auto command = unit->produceCommand("20e002", "21", 0);
    unit->setTemp(21, command);
    ASSERT_TRUE(pump([&] { return changedWithSn(recorder, command->cmdSN()); }));
    const auto refused = *recorder.find(Aircon::kStatusChanged, Aircon::kCommandSnKey, std::to_string(command->cmdSN()));
    EXPECT_EQ(refused.integer(Aircon::kCommandContentKey), 40017);
    EXPECT_EQ(refused.text(Aircon::kDevMacKey), kMacA);
    EXPECT_EQ(unit->getSTemp(), 26);
}

TEST_F(UnitRuntimeTest, AReportOfAUnitOutsideTheCurrentGroupPostsNoChange)
{
    auto& sim = startUnit("127.0.0.2", kMacA);
    Recorder recorder({Aircon::kStatusChanged, Aircon::kStatusNoChanged});
    auto unit = Aircon::initWithDevInfo(foundRecord(sim));
    manager->addAircon2GroupArr(unit, std::string("OTHER"), "Other");
    ASSERT_TRUE(unit->Login());
    ASSERT_TRUE(pump([&] { return !recorder.named(Aircon::kStatusNoChanged).empty(); }));
    EXPECT_TRUE(recorder.named(Aircon::kStatusChanged).empty());
    EXPECT_GT(recorder.named(Aircon::kStatusNoChanged).front().userInfo.size(), 2u);
}

TEST_F(UnitRuntimeTest, ASilentUnitFallsBackToTheRelayAtTheSecondRoundAndIsCommandedThroughIt)
{
    auto link = startRelay();
    auto& sim = startUnit("127.0.0.2", kMacA);
    relay.addUnit(kMacA, "127.0.0.2", unitPort);
    Recorder recorder({Aircon::kStatusChanged, Aircon::kStatusNoChanged});
    auto unit = lanUnit(sim);
    unit->setIsOnlineOnServer(true);
    ASSERT_TRUE(unit->Login());
    ASSERT_TRUE(pump([&] { return unit->didSync(); }));
    const int ownFd = unit->linkFd();

    sim.setSilent(true);
    ASSERT_TRUE(unit->bSkipHeatCheck());
    unit->HeartCheck();  // the status query was just sent: this round is skipped
    const size_t before = sim.receivedMessages().size();
    unit->HeartCheck();  // sends the keep-alive
    ASSERT_TRUE(sim.waitForMessages(before + 1, kWait));
    EXPECT_EQ(be32(sim.receivedMessages()[before].data()), 24050u);
    ASSERT_TRUE(pump([&] { return unit->bSkipHeatCheck(); }));
    unit->HeartCheck();  // the round after a send is skipped
    EXPECT_TRUE(unit->isLocalMachine());
    EXPECT_EQ(unit->linkFd(), ownFd);
    unit->HeartCheck();  // still no answer: off the LAN
    EXPECT_FALSE(unit->isLocalMachine());
    EXPECT_EQ(unit->linkFd(), link->getConnection());
    EXPECT_TRUE(unit->isOnline());
    EXPECT_FALSE(unit->WiFiIP());
    ASSERT_TRUE(pump([&] { return sim.connectionCount() == 0; }));

    sim.setSilent(false);
    recorder.clear();
    const auto command = unit->produceCommand("20e001", "30e001", 0);
    unit->setPower(2, command);
    ASSERT_TRUE(relay.waitForCommands(1, kWait));
    const auto routed = relay.receivedWithId(RelayStandIn::kCommand);
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0].mac, kMacA);
    EXPECT_EQ(routed[0].sn, static_cast<uint32_t>(command->cmdSN()));
    EXPECT_EQ(routed[0].session, session());
    EXPECT_EQ(routed[0].bytes.size(), 93u);
    ASSERT_TRUE(pump([&] { return changedWithSn(recorder, command->cmdSN()); }));
    EXPECT_EQ(unit->getPowerSts(), 2);
}

TEST_F(UnitRuntimeTest, AnAnsweredKeepAliveKeepsTheUnitOnTheLan)
{
    auto& sim = startUnit("127.0.0.2", kMacA);
    Recorder recorder({Aircon::kNoAirconOnLine});
    auto unit = connectedLanUnit(sim, recorder);
    unit->HeartCheck();  // skipped after the status query's send
    for (int round = 0; round < 6; ++round) {
        const size_t before = sim.receivedMessages().size();
        unit->HeartCheck();
        if (round % 2 == 0) {
            ASSERT_TRUE(sim.waitForMessages(before + 1, kWait));
            ASSERT_TRUE(pump([&] { return !unit->waitKeepAliveRes(); }));
        }
    }
    EXPECT_TRUE(unit->isLocalMachine());
    EXPECT_TRUE(unit->isOnline());
    EXPECT_TRUE(recorder.all().empty());
}

TEST_F(UnitRuntimeTest, TheEndOfTheUnitsStreamIsLinkLossNotABadReport)
{
    auto& sim = startUnit("127.0.0.2", kMacA);
    Recorder recorder({Aircon::kNoAirconOnLine});
    auto unit = connectedLanUnit(sim, recorder);
    LogCounter badReports("failed to parse report data from aircon");
    sim.dropConnections();
    ASSERT_TRUE(pump([&] { return !recorder.named(Aircon::kNoAirconOnLine).empty(); }));
    EXPECT_EQ(recorder.named(Aircon::kNoAirconOnLine).front().text(Aircon::kDevMacKey), kMacA);
    EXPECT_FALSE(unit->isLocalMachine());
    EXPECT_FALSE(unit->isOnline());
    EXPECT_LT(unit->linkFd(), 1);
    ASSERT_TRUE(pump([&] { return !unit->reportThread(); }));
    EXPECT_EQ(badReports.count(), 0);

    // The monitor sees it again: it logs in at the seen address.
    NotificationCenter::defaultCenter().post(AirconMng::kMonitorDevice, nullptr, {{kMacA, std::string("127.0.0.2")}});
    ASSERT_TRUE(pump([&] { return unit->isLocalMachine() && unit->linkFd() > 0 && unit->reportThread(); }));
    ASSERT_TRUE(sim.waitForConnections(1, kWait));
}

TEST_F(UnitRuntimeTest, SocketNumbersAbove200AreLinks)
{
    std::vector<int> filler;
    while (filler.empty() || filler.back() <= 210)
        filler.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    auto& sim = startUnit("127.0.0.2", kMacA);
    Recorder recorder({Aircon::kStatusChanged});
    auto unit = lanUnit(sim);
    ASSERT_TRUE(unit->Login());
    EXPECT_GT(unit->linkFd(), 200);
    ASSERT_TRUE(pump([&] { return !recorder.named(Aircon::kStatusChanged).empty(); }));
    const auto command = unit->produceCommand("20e002", "22", 0);
    unit->setTemp(22, command);
    ASSERT_TRUE(pump([&] { return changedWithSn(recorder, command->cmdSN()); }));
    EXPECT_EQ(unit->getSTemp(), 22);
    for (int fd : filler)
        ::close(fd);
}

TEST_F(UnitRuntimeTest, AReportOnAUnitsLinkNamingAnotherUnitIsNotBelieved)
{
    auto& sim = startUnit("127.0.0.2", kMacA);
    Recorder recorder({Aircon::kStatusChanged, Aircon::kStatusNoChanged, TransmitDevice::kStatusReport});
    auto unitA = connectedLanUnit(sim, recorder);
    auto unitB = serverUnit(kMacB, false);
    auto forged = sim.statusData();
    forged[23] = 0x0C;  // set temperature 28
    ASSERT_TRUE(sim.sendRaw(RelayStandIn::linkMessage(RelayStandIn::kReport, kMacB, 77, UnitStandIn::statusFrameOf(forged))));
    ASSERT_TRUE(sim.sendStatusReport(78));
    ASSERT_TRUE(pump([&] { return recorder.find(Aircon::kStatusNoChanged, Aircon::kCommandSnKey, "78").has_value(); }));
    for (const auto& n : recorder.all())
        EXPECT_NE(n.text(Aircon::kDevMacKey), kMacB) << n.name;
    EXPECT_FALSE(recorder.find(TransmitDevice::kStatusReport, TransmitDevice::kReportMacKey, kMacB));
    EXPECT_FALSE(unitB->didSync());
    EXPECT_EQ(unitB->getSTemp(), 16);
}

// A unit's link read the same way as the relay's: a frame declaring more than the cap breaks
// the link, and a report hidden behind its header is never taken for one.
TEST_F(UnitRuntimeTest, AReportHiddenInsideAFrameOverTheCapIsNeverActedOn)
{
    auto& sim = startUnit("127.0.0.2", kMacA);
    Recorder recorder({Aircon::kStatusChanged, Aircon::kStatusNoChanged, TransmitDevice::kStatusReport, Aircon::kNoAirconOnLine});
    auto unit = connectedLanUnit(sim, recorder);
    auto forged = sim.statusData();
    forged[23] = 0x0C;  // set temperature 28
    auto bytes = RelayStandIn::linkMessage(RelayStandIn::kReport, kMacA, 0, {});
    bytes[76] = bytes[77] = bytes[78] = bytes[79] = 0xFF;
    const auto hidden = RelayStandIn::linkMessage(RelayStandIn::kReport, kMacA, 79, UnitStandIn::statusFrameOf(forged));
    bytes.insert(bytes.end(), hidden.begin(), hidden.end());
    sim.sendRaw(bytes);  // not checked: the link may be gone before every byte is written
    ASSERT_TRUE(pump([&] { return !unit->isLocalMachine(); }));
    ASSERT_TRUE(pump([&] { return !recorder.named(Aircon::kNoAirconOnLine).empty(); }));
    EXPECT_FALSE(recorder.find(TransmitDevice::kStatusReport, Aircon::kCommandSnKey, "79"));
    EXPECT_FALSE(recorder.find(Aircon::kStatusChanged, Aircon::kCommandSnKey, "79"));
    EXPECT_FALSE(recorder.find(Aircon::kStatusNoChanged, Aircon::kCommandSnKey, "79"));
    EXPECT_NE(unit->getSTemp(), 28);
}

TEST_F(UnitRuntimeTest, ATextWithoutAFrameIsNotSentAndLeavesTheLinkAlone)
{
    auto& sim = startUnit("127.0.0.2", kMacA);
    Recorder recorder({Aircon::kNoAirconOnLine});
    auto unit = connectedLanUnit(sim, recorder);
    const int fd = unit->linkFd();
    LogCounter notSent("has no frame");
    EXPECT_NE(unit->execGroupOper(Instructor("20e0XX:30e0YY,END", 91)), 0);
    EXPECT_EQ(notSent.count(), 1);
    EXPECT_EQ(unit->linkFd(), fd);
    EXPECT_TRUE(unit->isLocalMachine());
    EXPECT_TRUE(unit->isOnline());
    // Through the command thread: tried twice, never written, link kept.
    const size_t before = sim.receivedMessages().size();
    unit->issueCommand(Instructor("20e0XX:30e0YY,END", 92));
    ASSERT_TRUE(pump([&] { return notSent.count() == 3; }));
    ASSERT_TRUE(laterQueryArrived(*unit, sim, before));
    EXPECT_EQ(sim.receivedMessages().size(), before + 1);
    EXPECT_EQ(unit->linkFd(), fd);
    EXPECT_EQ(sim.connectionCount(), 1);
    EXPECT_TRUE(recorder.all().empty());
}

TEST_F(UnitRuntimeTest, OnTheRelayATextWithoutAFrameKeepsTheSharedSocket)
{
    auto link = startRelay();
    Recorder recorder({Aircon::kNoAirconOnLine, TransmitDevice::kRemoteConnectChanged});
    auto unit = serverUnit(kMacB);
    const int relayFd = link->getConnection();
    ASSERT_EQ(unit->linkFd(), relayFd);
    LogCounter notSent("has no frame");
    unit->issueCommand(Instructor("20e0XX:30e0YY,END", 93));
    ASSERT_TRUE(pump([&] { return notSent.count() == 2; }));
    // A query issued after it goes out on the relay once the refused command is done with.
    const size_t commandsBefore = relay.receivedWithId(RelayStandIn::kCommand).size();
    ASSERT_TRUE(unit->QueryStatus());
    ASSERT_TRUE(relay.waitForCommands(commandsBefore + 1, kWait));
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(link->getConnection(), relayFd);
    EXPECT_EQ(unit->linkFd(), relayFd);
    EXPECT_TRUE(recorder.all().empty());
    EXPECT_EQ(relay.receivedWithId(RelayStandIn::kCommand).size(), commandsBefore + 1);  // the query only
}

TEST_F(UnitRuntimeTest, ARelayDropTakesRelayUnitsOfflineAndTheNewSocketBringsThemBack)
{
    auto link = startRelay();
    Recorder recorder({Aircon::kNoAirconOnLine, TransmitDevice::kRemoteConnectChanged});
    auto unit = serverUnit(kMacB);
    ASSERT_GT(unit->linkFd(), 0);
    relay.dropConnections();
    ASSERT_TRUE(pump([&] { return recorder.find(TransmitDevice::kRemoteConnectChanged, TransmitDevice::kNewFdKey, "-1").has_value(); }));
    ASSERT_TRUE(pump([&] { return !recorder.named(Aircon::kNoAirconOnLine).empty(); }));
    EXPECT_EQ(recorder.named(Aircon::kNoAirconOnLine).front().text(Aircon::kDevMacKey), kMacB);
    ASSERT_TRUE(relay.waitForLogins(2, kWait));
    ASSERT_TRUE(pump([&] { return unit->linkFd() > 0 && unit->linkFd() == link->getConnection(); }));
    EXPECT_TRUE(unit->isOnlineOnServer());
}

// When the relay comes back, or the service says a unit is online again, the unit on the relay
// is asked for its status. A command to a unit off the LAN holds up its caller a moment: the
// main thread, which brings both notices, never issues it; a worker does, and the query
// reaches the unit through the relay.
TEST_F(UnitRuntimeTest, TheStatusQueriesOfTheRelaysNoticesLeaveTheMainThreadFree)
{
    auto link = startRelay();
    auto& sim = startUnit("127.0.0.3", kMacB);
    relay.addUnit(kMacB, "127.0.0.3", unitPort);
    auto unit = serverUnit(kMacB);  // the focused unit
    ASSERT_EQ(unit->linkFd(), link->getConnection());
    struct Case {
        const char* what;
        std::function<void()> notice;
    };
    const Case cases[] = {
        {"the relay's new socket", [&] { relay.dropConnections(); }},
        {"the service's online text", [&] {
             ASSERT_TRUE(relay.pushText(std::string("offline") + kMacB));
             ASSERT_TRUE(pump([&] { return !unit->isOnline(); }));
             ASSERT_TRUE(relay.pushText(std::string("online") + kMacB));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(drainMainQueue());
        BlockingCalls::resetForTests();
        const size_t before = sim.receivedMessages().size();
        c.notice();
        // Until the query was issued and reached the unit, and the unit is back on the relay
        // (other messages may reach it first, and the relay's notices come in any order).
        EXPECT_TRUE(pump([&] {
            return BlockingCalls::made(Aircon::kRelayIssuePause) >= 1 && sim.receivedMessages().size() > before &&
                   unit->isOnline() && unit->linkFd() == link->getConnection();
        }));
        EXPECT_EQ(BlockingCalls::madeOnMainThread(Aircon::kRelayIssuePause), 0);
    }
}

TEST_F(UnitRuntimeTest, PushTextsReachTheUnits)
{
    auto link = startRelay();
    auto& sim = startUnit("127.0.0.3", kMacB);
    relay.addUnit(kMacB, "127.0.0.3", unitPort);
    Recorder recorder({Aircon::kNoAirconOnLine, Aircon::kStatusChanged, TransmitDevice::kTimerEvent});
    auto unit = serverUnit(kMacB);

    ASSERT_TRUE(relay.pushText(std::string("offline") + kMacB));
    ASSERT_TRUE(pump([&] { return recorder.find(Aircon::kNoAirconOnLine, TransmitDevice::kOnlineStsKey, "0").has_value(); }));
    EXPECT_FALSE(unit->isOnline());
    EXPECT_FALSE(unit->isOnlineOnServer());
    EXPECT_EQ(unit->linkFd(), -1);

    ASSERT_TRUE(relay.pushText(std::string("online") + kMacB));
    ASSERT_TRUE(pump([&] { return unit->isOnline() && unit->linkFd() == link->getConnection(); }));
    EXPECT_TRUE(unit->isOnlineOnServer());
    // The status query goes through the relay and its answer syncs the unit.
    ASSERT_TRUE(pump([&] { return unit->didSync(); }));
    EXPECT_FALSE(recorder.named(Aircon::kStatusChanged).empty());
    EXPECT_GE(sim.receivedMessages().size(), 1u);

    ASSERT_TRUE(relay.pushText("Timer:1"));
    ASSERT_TRUE(pump([&] { return !recorder.named(TransmitDevice::kTimerEvent).empty(); }));
}

TEST_F(UnitRuntimeTest, BackgroundClosesTheLanLinkAndTheMonitorReopensItAfterForeground)
{
    auto& sim = startUnit("127.0.0.2", kMacA);
    Recorder recorder({Aircon::kNoAirconOnLine});
    auto unit = connectedLanUnit(sim, recorder);
    ASSERT_TRUE(sim.waitForConnections(1, kWait));

    NotificationCenter::defaultCenter().post(AppState::kEnterBackground);
    EXPECT_TRUE(unit->bDisconnect());
    EXPECT_LT(unit->linkFd(), 1);
    ASSERT_TRUE(pump([&] { return sim.connectionCount() == 0; }));
    ASSERT_TRUE(pump([&] { return !unit->isLocalMachine() && !unit->reportThread(); }));
    EXPECT_FALSE(recorder.named(Aircon::kNoAirconOnLine).empty());

    // While in the background the monitor's pass finds the unit and changes nothing: no link
    // is opened only to be dropped again. In the foreground it links the unit.
    NotificationCenter::defaultCenter().post(AirconMng::kMonitorDevice, nullptr, {{kMacA, std::string("127.0.0.2")}});
    EXPECT_FALSE(unit->isLocalMachine());
    EXPECT_FALSE(unit->WiFiIP().has_value());
    EXPECT_LT(unit->linkFd(), 1);
    NotificationCenter::defaultCenter().post(AppState::kEnterForeground);
    EXPECT_FALSE(unit->bDisconnect());
    EXPECT_FALSE(unit->isLocalMachine());
    NotificationCenter::defaultCenter().post(AirconMng::kMonitorDevice, nullptr, {{kMacA, std::string("127.0.0.2")}});
    ASSERT_TRUE(pump([&] { return unit->isLocalMachine() && unit->isOnline() && unit->reportThread(); }));
    ASSERT_TRUE(sim.waitForConnections(1, kWait));
}

TEST_F(UnitRuntimeTest, WiFiLossMovesLanUnitsOffTheirLinks)
{
    auto link = startRelay();
    auto& sim = startUnit("127.0.0.2", kMacA);
    Recorder recorder({Aircon::kNoAirconOnLine});
    auto lan = connectedLanUnit(sim, recorder);
    lan->setIsOnlineOnServer(true);
    auto remote = serverUnit(kMacB);
    NotificationCenter::defaultCenter().post(AppState::kWiFiDisconnected);
    EXPECT_FALSE(lan->isLocalMachine());
    EXPECT_EQ(lan->linkFd(), link->getConnection());
    EXPECT_EQ(remote->linkFd(), link->getConnection());
    EXPECT_TRUE(remote->isOnline());
    ASSERT_TRUE(pump([&] { return sim.connectionCount() == 0; }));
}

namespace {

// Holds the first thread that logs a line containing `at` until another thread logs a line
// containing one of `until` (or a generous bound passes): what another thread does between
// two steps of the held one then happens there nearly every time, not only on a busy machine.
// When the other thread got there first, there is nothing to hold for and the thread goes on.
class HoldAtLogLine {
public:
    HoldAtLogLine(std::string at, std::vector<std::string> until) : m_at(std::move(at)), m_until(std::move(until))
    {
        Log::setCapture([this](Log::Level, const std::string& line) { seen(line); });
    }
    ~HoldAtLogLine() { Log::setCapture(nullptr); }
    HoldAtLogLine(const HoldAtLogLine&) = delete;
    HoldAtLogLine& operator=(const HoldAtLogLine&) = delete;

    // The awaited line came before the held thread went on: while it was held, or before it
    // reached its line at all. False when the bound ended the hold.
    bool otherThreadPassedFirst() const
    {
        std::lock_guard lock(m_mutex);
        return m_held ? m_releasedWhileHeld : m_released;
    }

private:
    void seen(const std::string& line)
    {
        std::unique_lock lock(m_mutex);
        for (const auto& phrase : m_until)
            if (line.find(phrase) != std::string::npos) {
                m_releasedWhileHeld = m_held;
                m_released = true;
                m_changed.notify_all();
                return;
            }
        if (m_held || m_released || line.find(m_at) == std::string::npos)
            return;
        m_held = true;
        m_released = false;
        m_changed.wait_for(lock, kWait, [this] { return m_released; });
    }

    const std::string m_at;
    const std::vector<std::string> m_until;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
    bool m_releasedWhileHeld = false;
};

}  // namespace

// A unit leaving the LAN closes its socket and then moves to the relay or offline; its report
// thread, woken by the close, may find the unit still on the LAN without a socket and connect
// again in between. Whatever it did, no socket of the unit's own is left open once the unit
// is off the LAN: the unit stand-in keeps no connection.
TEST_F(UnitRuntimeTest, LeavingTheLanLeavesNoOwnLinkOpenWhateverTheReportThreadDidMeanwhile)
{
    auto link = startRelay();
    struct Case {
        const char* name;
        const char* address;
        const char* mac;
        bool onServer;  // to the relay, else offline
        bool wifiLoss;  // else two keep-alives unanswered
    };
    const Case cases[] = {
        {"Wi-Fi lost, to the relay", "127.0.0.2", kMacA, true, true},
        {"Wi-Fi lost, offline", "127.0.0.3", kMacB, false, true},
        {"keep-alive unanswered, to the relay", "127.0.0.4", "c0b1c2d3e4f7", true, false},
        {"keep-alive unanswered, offline", "127.0.0.5", "d0b1c2d3e4f8", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& sim = startUnit(c.address, c.mac);
        Recorder recorder({Aircon::kNoAirconOnLine});
        auto unit = connectedLanUnit(sim, recorder);
        unit->setIsOnlineOnServer(c.onServer);
        if (!c.wifiLoss) {
            sim.setSilent(true);
            unit->HeartCheck();  // the status query was just sent: this round is skipped
            const size_t before = sim.receivedMessages().size();
            unit->HeartCheck();  // sends the keep-alive
            ASSERT_TRUE(sim.waitForMessages(before + 1, kWait));
            ASSERT_TRUE(pump([&] { return unit->bSkipHeatCheck(); }));
            unit->HeartCheck();  // the round after a send is skipped
            ASSERT_TRUE(unit->isLocalMachine());
        }
        {
            // The mover is held where it says the unit is off the LAN, before it takes the
            // relay's socket, until the report thread has made its pass over the closed one.
            HoldAtLogLine hold(std::string(c.mac) + " is offline",
                               {"CheckAirconReport: relogin", std::string("[") + c.mac + "] CheckAirconReport exited",
                                std::string("CheckReport:[") + c.mac + "] login_dev failed"});
            if (c.wifiLoss)
                NotificationCenter::defaultCenter().post(AppState::kWiFiDisconnected);
            else
                unit->HeartCheck();  // still no answer: off the LAN
            EXPECT_TRUE(hold.otherThreadPassedFirst());
        }
        EXPECT_FALSE(unit->isLocalMachine());
        if (c.onServer) {
            EXPECT_EQ(unit->linkFd(), link->getConnection());
            EXPECT_TRUE(unit->isOnline());
        } else {
            EXPECT_LT(unit->linkFd(), 1);
            EXPECT_FALSE(unit->isOnline());
            EXPECT_TRUE(recorder.find(Aircon::kNoAirconOnLine, Aircon::kDevMacKey, c.mac).has_value());
        }
        ASSERT_TRUE(pump([&] { return sim.connectionCount() == 0; }));
        ASSERT_TRUE(pump([&] { return !unit->reportThread(); }));
    }
}

// After the relay link was closed (a logout), the notices the main thread delivers to units
// open no relay link: that would be a connect of up to its bound on the thread that draws the
// screens, and a link nobody closes.
TEST_F(UnitRuntimeTest, NoticesAfterTheRelayClosedOpenNoRelayLink)
{
    auto link = startRelay();
    auto& sim = startUnit("127.0.0.2", kMacA);
    Recorder recorder({Aircon::kNoAirconOnLine});
    auto lan = connectedLanUnit(sim, recorder);
    lan->setIsOnlineOnServer(true);
    auto remote = serverUnit(kMacB, false);
    ASSERT_FALSE(remote->isOnline());
    TransmitDevice::CloseTransmitConnection();
    link.reset();
    ASSERT_EQ(TransmitDevice::existingDevice(), nullptr);

    NotificationCenter::defaultCenter().post(AppState::kWiFiDisconnected);
    EXPECT_EQ(TransmitDevice::existingDevice(), nullptr);
    EXPECT_FALSE(lan->isLocalMachine());
    EXPECT_FALSE(lan->isOnline());
    EXPECT_TRUE(recorder.find(Aircon::kNoAirconOnLine, Aircon::kDevMacKey, kMacA).has_value());

    NotificationCenter::defaultCenter().post(TransmitDevice::kOnlineStsChanged, nullptr,
                                             {{Aircon::kDevMacKey, std::string(kMacB)}, {TransmitDevice::kOnlineStsKey, std::string("1")}});
    EXPECT_EQ(TransmitDevice::existingDevice(), nullptr);
    EXPECT_LT(remote->linkFd(), 1);
    EXPECT_EQ(relay.loginCount(), 1);
}

TEST_F(UnitRuntimeTest, AlarmReportsAreStoredAndCleared)
{
    auto& sim = startUnit("127.0.0.2", kMacA);
    Recorder recorder({Aircon::kReportTrouble, Aircon::kTroubleClean, Aircon::kStatusNoChanged});
    auto unit = connectedLanUnit(sim, recorder);
    ASSERT_TRUE(sim.sendAlarmReport({0x02}, 5));
    ASSERT_TRUE(pump([&] { return !recorder.named(Aircon::kReportTrouble).empty(); }));
    EXPECT_EQ(recorder.named(Aircon::kReportTrouble).front().text(Aircon::kDevMacKey), kMacA);
    EXPECT_EQ(unit->alarmNum(), 1);
    // The stop-alarm command went out before the alarm was counted.
    ASSERT_TRUE(pump([&] {
        for (const auto& m : sim.receivedMessages())
            if (be32(m.data()) == 24038u)
                return true;
        return false;
    }));

    // With an alarm pending only the power texts pass.
    EXPECT_TRUE(unit->canSendCommand2Aircon("20e001:30e001,END"));
    EXPECT_FALSE(unit->canSendCommand2Aircon("20e001:30e001,20e002:25,END"));
    unit->setTemp(25, unit->produceCommand("20e002", "25", 0));
    ASSERT_TRUE(pump([&] { return recorder.find(Aircon::kStatusNoChanged, Aircon::kDevMacKey, kMacA).has_value(); }));
    EXPECT_EQ(recorder.find(Aircon::kStatusNoChanged, Aircon::kDevMacKey, kMacA)->userInfo.size(), 1u);

    ASSERT_TRUE(sim.sendAlarmReport({0x00}, 6));
    ASSERT_TRUE(pump([&] { return !recorder.named(Aircon::kTroubleClean).empty(); }));
    EXPECT_EQ(unit->alarmNum(), 0);
}

// A unit that stops reading while commands come: no setter waits for it. The commands its
// socket still takes go out on the setter's thread; the first that finds no room goes on
// through the command thread; once the unit reads again it has every command whole, in the
// order they were issued, the newest last.
TEST_F(UnitRuntimeTest, AStalledUnitWithAFullSocketHoldsNoSetterAndStillGetsTheNewestCommand)
{
    UnitStandIn::Config config = unitConfig("127.0.0.2", kMacA);
    config.receiveBufferBytes = 2048;
    auto& sim = startUnit(config);
    Recorder recorder({Aircon::kStatusChanged, Aircon::kStatusNoChanged});
    auto unit = connectedLanUnit(sim, recorder);
    // A small buffer on the app's side too, so that a few messages fill the link.
    const int sendBuffer = 2048;
    ASSERT_EQ(::setsockopt(unit->linkFd(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer), 0);
    // Sends made on this thread, as the log tells them.
    const auto issuer = std::this_thread::get_id();
    std::atomic<int> sentHere{0};
    std::atomic<int> failedSends{0};
    Log::setCapture([&](Log::Level, const std::string& line) {
        if (line.find("exe_oper ok") != std::string::npos && std::this_thread::get_id() == issuer)
            sentHere.fetch_add(1);
        if (line.find("failed to send") != std::string::npos)
            failedSends.fetch_add(1);
    });
    const std::unique_ptr<void, void (*)(void*)> endCapture(reinterpret_cast<void*>(1),
                                                             [](void*) { Log::setCapture(nullptr); });

    sim.setReading(false);
    const size_t before = sim.receivedMessages().size();
    std::vector<uint32_t> issued;
    bool handedOn = false;
    for (int i = 0; i < 5000 && !handedOn; ++i) {
        const auto command = unit->produceCommand("20e002", std::to_string(16 + i % 15).c_str(), 0);
        ASSERT_TRUE(command);
        const int sentBefore = sentHere.load();
        unit->setTemp(16 + i % 15, command);
        issued.push_back(static_cast<uint32_t>(command->cmdSN()));
        handedOn = sentHere.load() == sentBefore;
    }
    ASSERT_TRUE(handedOn);
    ASSERT_GE(issued.size(), 2u);  // the first ones went out at once
    // No room came while the unit did not read, so a setter that waited for room would have
    // waited out its send bound and failed, losing the link: none did.
    EXPECT_EQ(failedSends.load(), 0);
    EXPECT_GT(unit->linkFd(), 0);
    EXPECT_TRUE(unit->isLocalMachine());
    sim.setReading(true);

    const uint32_t newest = issued.back();
    const auto newestArrived = [&] {
        const auto messages = sim.receivedMessages();
        return std::any_of(messages.begin() + static_cast<long>(before), messages.end(),
                           [&](const auto& m) { return m.size() >= 80 && be32(m.data() + 72) == newest; });
    };
    ASSERT_TRUE(pump(newestArrived));
    EXPECT_EQ(sim.frameErrors(), 0);
    std::vector<uint32_t> received;
    const auto messages = sim.receivedMessages();
    for (size_t i = before; i < messages.size(); ++i)
        if (messages[i].size() > 80 && be32(messages[i].data()) == 10004u)
            received.push_back(be32(messages[i].data() + 72));
    // Every command sent at once, then the newest, whole and in the order issued.
    EXPECT_EQ(received, issued);
    EXPECT_GT(unit->linkFd(), 0);
    EXPECT_TRUE(unit->isLocalMachine());
}

namespace {

// Sends bytes to a stand-in's clients one at a time, each after a pause, until all are out
// or it is stopped: a unit that trickles a message.
class Trickle {
public:
    Trickle(UnitStandIn& sim, std::vector<uint8_t> bytes, std::chrono::milliseconds pause)
        : m_thread([this, &sim, bytes = std::move(bytes), pause](std::stop_token stop) {
              for (const uint8_t byte : bytes) {
                  if (!sim.sendRaw({byte}))
                      return;
                  m_sent.fetch_add(1);
                  std::unique_lock lock(m_mutex);
                  if (m_wake.wait_for(lock, stop, pause, [] { return false; }) || stop.stop_requested())
                      return;
              }
          })
    {
    }
    size_t sent() const { return m_sent.load(); }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::atomic<size_t> m_sent{0};
    std::jthread m_thread;
};

std::vector<uint8_t> reportMessage(const UnitStandIn& sim, uint32_t sn)
{
    return RelayStandIn::linkMessage(RelayStandIn::kReport, sim.config().mac, sn,
                                     UnitStandIn::statusFrameOf(sim.statusData()));
}

}  // namespace

// A unit that stops inside a message keeps its reader waiting; nothing else waits for it:
// the main thread closes its link at once, commands to it and to other units go out.
TEST_F(UnitRuntimeTest, AUnitStalledInsideAMessageHoldsNeitherTheMainThreadNorOtherUnits)
{
    // Reading the unfinished message may take the whole read bound, here far longer than any
    // wait of the test: only what does not wait for the stalled reader passes.
    LinkTimings::setScaleForTests(10.0);
    ASSERT_GT(LinkTimings::messageReadBound(), 4 * std::max<std::chrono::milliseconds>(kWait, kWaitUntilBound));
    // The reader's debug line tells when it is inside the message; the level is restored
    // however the test ends.
    Log::setLevel(Log::Level::Debug);
    const std::unique_ptr<void, void (*)(void*)> restoreLevel(reinterpret_cast<void*>(1),
                                                              [](void*) { Log::setLevel(Log::Level::Info); });
    struct Case {
        const char* name;
        const char* stalledAddress;
        const char* stalledMac;
        const char* healthyAddress;
        const char* healthyMac;
        bool trickle;  // else half a message at once, then nothing
    };
    const Case cases[] = {
        {"half a message, then silence", "127.0.0.2", kMacA, "127.0.0.3", kMacB, false},
        {"a byte every few seconds", "127.0.0.4", "c0b1c2d3e4f7", "127.0.0.5", "d0b1c2d3e4f8", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& stalledSim = startUnit(c.stalledAddress, c.stalledMac);
        auto& healthySim = startUnit(c.healthyAddress, c.healthyMac);
        Recorder recorder({Aircon::kStatusChanged, Aircon::kStatusNoChanged});
        auto stalled = connectedLanUnit(stalledSim, recorder);
        auto healthy = connectedLanUnit(healthySim, recorder);
        stalledSim.setSilent(true);  // it answers nothing more: the unfinished message stays so

        LogCounter readerInside(std::string("[") + c.stalledMac + "] report data!");
        const auto message = reportMessage(stalledSim, 91);
        std::optional<Trickle> trickle;
        if (c.trickle) {
            trickle.emplace(stalledSim, message, 2s);
        } else {
            ASSERT_TRUE(stalledSim.sendRaw({message.begin(), message.begin() + 40}));
        }
        ASSERT_TRUE(pump([&] { return readerInside.count() > 0; }));

        // Commands to the other unit and to the stalled one itself reach their sockets.
        const size_t healthyBefore = healthySim.receivedMessages().size();
        const size_t stalledBefore = stalledSim.receivedMessages().size();
        healthy->setTemp(22, healthy->produceCommand("20e002", "22", 0));
        stalled->setTemp(23, stalled->produceCommand("20e002", "23", 0));
        ASSERT_TRUE(healthySim.waitForMessages(healthyBefore + 1, kWait));
        ASSERT_TRUE(stalledSim.waitForMessages(stalledBefore + 1, kWait));
        // They went out while the reader still waited inside the message: it has not given up.
        EXPECT_TRUE(stalled->isLocalMachine());
        EXPECT_GT(stalled->linkFd(), 0);

        // Going to the background closes the stalled link at once, and it is really closed.
        EXPECT_TRUE(returnsWithin([&] { stalled->disconnectWithAircon(); })) << "closing waited for the reader";
        EXPECT_LT(stalled->linkFd(), 1);
        ASSERT_TRUE(pump([&] { return stalledSim.connectionCount() == 0; }));
        if (trickle) {
            EXPECT_LT(trickle->sent(), message.size());
        }
        EXPECT_GT(healthy->linkFd(), 0);
    }
}

// However slowly its bytes come, one message has one bound: a trickling unit loses its link.
TEST_F(UnitRuntimeTest, ATricklingUnitLosesItsLinkAtTheMessageBound)
{
    auto& sim = startUnit("127.0.0.2", kMacA);
    Recorder recorder({Aircon::kNoAirconOnLine, Aircon::kStatusChanged, Aircon::kStatusNoChanged});
    auto unit = connectedLanUnit(sim, recorder);
    const auto message = reportMessage(sim, 92);
    // Each pause alone stays well inside the bound; the whole message does not.
    Trickle trickle(sim, message, LinkTimings::messageReadBound() / 4);
    ASSERT_TRUE(pump([&] { return !recorder.named(Aircon::kNoAirconOnLine).empty(); }));
    EXPECT_LT(trickle.sent(), message.size());
    EXPECT_EQ(recorder.named(Aircon::kNoAirconOnLine).front().text(Aircon::kDevMacKey), kMacA);
    EXPECT_FALSE(unit->isLocalMachine());
    EXPECT_FALSE(recorder.find(Aircon::kStatusChanged, Aircon::kCommandSnKey, "92"));
    EXPECT_FALSE(recorder.find(Aircon::kStatusNoChanged, Aircon::kCommandSnKey, "92"));
}

// A relay host that never completes the connect: the connect runs while LAN commands,
// closing a LAN link and the link notifications on the main thread go on without it.
TEST_F(UnitRuntimeTest, ARelayConnectThatNeverCompletesDelaysNoLanCommandOrMainThreadHandler)
{
    LinkTimings::setScaleForTests(0.1);  // a connect bound of three seconds
    UnitStandIn::Config dropping;
    dropping.address = "127.0.0.9";
    dropping.unitPort = unitPort;
    dropping.discoveryPort = 0;
    dropping.acceptLinks = false;
    UnitStandIn relayHost(dropping);
    ASSERT_TRUE(relayHost.start());
    AppState::shared().setBusinessHost("127.0.0.9:" + std::to_string(unitPort));

    auto& sim = startUnit("127.0.0.2", kMacA);
    Recorder recorder({Aircon::kStatusChanged, Aircon::kNoAirconOnLine});
    auto unit = connectedLanUnit(sim, recorder);

    std::atomic<bool> connectOver{false};
    std::jthread first([&] {
        TransmitDevice::getTransmitDevice();
        connectOver.store(true);
    });
    ASSERT_TRUE(pump([&] { return TransmitDevice::existingDevice() != nullptr; }));
    // A unit of the server list takes the relay's socket without waiting for it.
    auto remote = serverUnit(kMacB, false);

    const size_t before = sim.receivedMessages().size();
    unit->setTemp(24, unit->produceCommand("20e002", "24", 0));
    ASSERT_TRUE(sim.waitForMessages(before + 1, kWait));
    NotificationCenter::defaultCenter().post(TransmitDevice::kOnlineStsChanged, nullptr,
                                             {{Aircon::kDevMacKey, std::string(kMacB)}, {TransmitDevice::kOnlineStsKey, std::string("1")}});
    EXPECT_TRUE(remote->isOnline());
    unit->disconnectWithAircon();
    EXPECT_LT(unit->linkFd(), 1);
    EXPECT_FALSE(connectOver.load()) << "a step waited for the relay's connect";
    first.join();
    EXPECT_LT(TransmitDevice::getTransmitDevice()->getConnection(), 1);
}
