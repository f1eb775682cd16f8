// The unit manager end to end against the cloud, relay and unit stand-ins on loopback (run
// inside a network namespace): start-up after a login, LAN search and monitor, binding and
// unbinding, extra information, reply matching and the demo start.
#include "UnitTestSupport.h"

#include "ClaimedPort.h"

#include "DeviceOperations.h"

#include "basic/AirPurifier.h"
#include "basic/CommandText.h"
#include "basic/GroupInfo.h"
#include "basic/ManagerWebExchange.h"
#include "network/OperationAddress.h"
#include "storage/DeviceTable.h"
#include "storage/HelpMsgTble.h"
#include "util/LocalizedStrings.h"
#include "util/MainQueue.h"
#include "util/UserDefaults.h"
#include "network/WebServiceReply.h"
#include "util/StringAdditions.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <sys/resource.h>

using namespace unittest;
using cloudstandin::DeviceOperations;
using cloudstandin::StandinReply;

namespace {

constexpr const char* kTypeId = "0000000000000000C040000000041410";

std::string macFor(int i)
{
    char text[16];
    std::snprintf(text, sizeof text, "a0b1c2d3e4%02x", i);
    return text;
}

DeviceOperations::Unit boundUnit(const std::string& mac, const std::string& groupId = "",
                                 const std::string& groupName = "", bool online = true)
{
    DeviceOperations::Unit unit;
    unit.mac = mac;
    unit.groupId = groupId;
    unit.groupName = groupName;
    unit.name = "Unit " + mac.substr(10);
    unit.online = online;
    return unit;
}

}  // namespace

class ManagerTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        discoveryPort = discoveryClaim.port();
        ASSERT_GT(discoveryPort, 0);
        Settings::shared().set("discovery", "port", std::to_string(discoveryPort));
        Settings::shared().set("discovery", "broadcast_address", "127.255.255.255");
        AppState::shared().setWiFiConnected(true);
    }

    UnitStandIn& startLanUnit(const std::string& address, const std::string& mac, bool acceptLinks = true)
    {
        UnitStandIn::Config config;
        config.address = address;
        config.unitPort = unitPort;
        config.discoveryPort = discoveryPort;
        config.mac = mac;
        config.typeId = kTypeId;
        config.acceptLinks = acceptLinks;
        simulated.push_back(std::make_unique<UnitStandIn>(config));
        EXPECT_TRUE(simulated.back()->start());
        return *simulated.back();
    }

    // What the login screen does after an accepted login: the search, then the start-up
    // on a worker while the main thread runs.
    void loginStartUp(Recorder& recorder)
    {
        manager->startLocalSearch();
        std::atomic<bool> done{false};
        std::jthread worker([&] {
            manager->initData();
            done.store(true);
        });
        ASSERT_TRUE(pump([&] { return done.load() && !recorder.named(AirconMng::kInitFinished).empty(); },
                         std::chrono::seconds(40)));
    }

    // What the main menu does once its re-synchronisation login was accepted: the manager is
    // emptied and built again on a worker while the main thread runs.
    void resynchronise(Recorder& recorder)
    {
        AppState::shared().setMRunsts(AppState::Resynchronising);
        manager->clearData();
        restart(recorder);
    }

    // The start-up alone, as the setup road runs it again after binding a unit.
    void restart(Recorder& recorder)
    {
        recorder.clear();
        std::atomic<bool> done{false};
        std::jthread worker([&] {
            manager->initData();
            done.store(true);
        });
        ASSERT_TRUE(pump([&] { return done.load() && !recorder.named(AirconMng::kInitFinished).empty(); },
                         std::chrono::seconds(40)));
    }

    std::shared_ptr<Aircon> unitWithMac(const std::string& mac) const
    {
        for (const auto& group : manager->airconArr())
            for (const auto& unit : group)
                if (unit->WiFiMac() == mac)
                    return unit;
        return nullptr;
    }

    DeviceOperations devices{standin, accounts};
    ClaimedPort discoveryClaim;
    int discoveryPort = 0;
};

TEST_F(ManagerTest, LoginBuildsLanAndRelayUnitsInGroupsAndFinishesWithRunState4)
{
    const std::string a = macFor(1), b = macFor(2), c = macFor(3);
    devices.addUnit("unituser", boundUnit(a, "G1", "Room"));
    devices.addUnit("unituser", boundUnit(b, "G1", "Room"));
    devices.addUnit("unituser", boundUnit(c));
    startLanUnit("127.0.0.2", a);
    startLanUnit("127.0.0.3", b);
    Recorder recorder({AirconMng::kInitFinished});
    std::atomic<bool> onMain{false};
    NotificationCenter::defaultCenter().addObserver(AirconMng::kInitFinished, &onMain,
                                                    [&](const Notification&) { onMain.store(MainQueue::isMainThread()); });
    loginStartUp(recorder);
    NotificationCenter::defaultCenter().removeObserversOf(&onMain);

    EXPECT_TRUE(onMain.load());
    EXPECT_EQ(AppState::shared().mRunsts(), AppState::Started);
    EXPECT_TRUE(AirconMng::isFinishedInit());
    EXPECT_TRUE(manager->monitorRunning());
    const auto listRequests = [&] {
        size_t n = 0;
        for (const auto& r : standin.requests())
            if (r.operation == DeviceOperations::kListPath) {
                ++n;
                EXPECT_EQ(r.element, "get_dev");
                EXPECT_EQ(r.field("session"), session());
                EXPECT_EQ(r.field("type"), "00000002");
            }
        return n;
    }();
    EXPECT_EQ(listRequests, 1u);

    // Groups from the device table, ascending by id; units of a group in reverse list order.
    const auto groups = manager->AirconGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].groupID(), "G1");
    EXPECT_EQ(groups[0].groupName(), "Room");
    EXPECT_EQ(groups[1].groupID(), "SYSGRPID");
    EXPECT_EQ(groups[1].groupName(), "My Home");
    const auto units = manager->airconArr();
    ASSERT_EQ(units.size(), 2u);
    ASSERT_EQ(units[0].size(), 2u);
    EXPECT_EQ(units[0][0]->WiFiMac(), b);
    EXPECT_EQ(units[0][1]->WiFiMac(), a);
    ASSERT_EQ(units[1].size(), 1u);
    EXPECT_EQ(units[1][0]->WiFiMac(), c);
    EXPECT_EQ(units[1][0]->GroupID(), "SYSGRPID");

    // LAN units on their own link, the silent one through the relay.
    EXPECT_TRUE(units[0][0]->isLocalMachine());
    EXPECT_TRUE(units[0][1]->isLocalMachine());
    EXPECT_TRUE(pump([&] { return units[0][0]->didSync() && units[0][1]->didSync(); }));
    EXPECT_FALSE(units[1][0]->isLocalMachine());
    EXPECT_TRUE(relay.waitForLogins(1, kWait));
    EXPECT_EQ(units[1][0]->linkFd(), TransmitDevice::getTransmitDevice()->getConnection());
    EXPECT_EQ(manager->discoveryCount(), 3u);  // two found, one appended by the relay unit
}

namespace {

size_t statusQueriesReceived(const UnitStandIn& sim)
{
    constexpr uint32_t kStatusQuery = 24013;
    size_t n = 0;
    for (const auto& m : sim.receivedMessages())
        if (m.size() >= 4 && (uint32_t(m[0]) << 24 | uint32_t(m[1]) << 16 | uint32_t(m[2]) << 8 | m[3]) == kStatusQuery)
            ++n;
    return n;
}

// Connection attempts of the test's network namespace to these hosts' port that are waiting
// for the peer's answer now (the kernel's sockets in SYN-SENT).
size_t connectsAwaitingAnswer(const std::vector<UnitStandIn*>& hosts)
{
    constexpr const char* kSynSent = "02";
    // The kernel's table writes an address as its four bytes read as one number in hexadecimal.
    std::vector<std::string> peers;
    for (const auto* host : hosts) {
        in_addr address{};
        ::inet_pton(AF_INET, host->config().address.c_str(), &address);
        char text[16];
        std::snprintf(text, sizeof text, "%08X:%04X", address.s_addr, static_cast<unsigned>(host->config().unitPort));
        peers.emplace_back(text);
    }
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    size_t waiting = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == kSynSent && std::find(peers.begin(), peers.end(), remote) != peers.end())
            ++waiting;
    }
    return waiting;
}

}  // namespace

// Found units are linked at the same time: units that answer the search but whose port
// never completes a connect cost one connect bound together, not one each.
TEST_F(ManagerTest, UnitsWhosePortsNeverAcceptCostOneConnectBoundTogether)
{
    LinkTimings::setScaleForTests(0.1);  // a connect bound of three seconds
    const std::string healthy = macFor(1);
    devices.addUnit("unituser", boundUnit(healthy, "G1", "Room"));
    auto& healthySim = startLanUnit("127.0.0.2", healthy);
    std::vector<std::string> dropping;
    std::vector<UnitStandIn*> droppingHosts;
    for (int i = 2; i <= 5; ++i) {
        dropping.push_back(macFor(i));
        devices.addUnit("unituser", boundUnit(dropping.back(), "G1", "Room"));
        droppingHosts.push_back(&startLanUnit("127.0.0." + std::to_string(i + 1), dropping.back(), false));
    }
    Recorder recorder({AirconMng::kInitFinished});
    manager->startLocalSearch();
    ASSERT_TRUE(manager->CheckLocalSearchStat());

    std::atomic<bool> done{false};
    std::jthread worker([&] {
        manager->initData();
        done.store(true);
    });
    // One after another, one connect would wait at a time; together, all four wait at once.
    // Only the start-up's own connects count: the monitor starts after the start-up's end is
    // announced.
    size_t mostWaitingAtOnce = 0;
    ASSERT_TRUE(pump(
        [&] {
            if (recorder.named(AirconMng::kInitFinished).empty())
                mostWaitingAtOnce = std::max(mostWaitingAtOnce, connectsAwaitingAnswer(droppingHosts));
            return done.load() && !recorder.named(AirconMng::kInitFinished).empty();
        },
        std::chrono::seconds(40)));
    // All four at once. A busy machine may count one more: the monitor's first connect, made once
    // the start-up's end was posted but before this thread saw it.
    EXPECT_GE(mostWaitingAtOnce, dropping.size());

    // The same end state as linking one after another: the answering unit on its own link
    // and asked for its status, the others on the relay.
    ASSERT_TRUE(unitWithMac(healthy));
    EXPECT_TRUE(unitWithMac(healthy)->isLocalMachine());
    EXPECT_TRUE(pump([&] { return statusQueriesReceived(healthySim) >= 1; }));
    for (const auto& mac : dropping) {
        ASSERT_TRUE(unitWithMac(mac)) << mac;
        EXPECT_FALSE(unitWithMac(mac)->isLocalMachine()) << mac;
    }
    EXPECT_EQ(manager->airconArr()[0].size(), 5u);
}

// After a login with the server's list and after one from the device table, every unit on
// its own link receives its status query.
TEST_F(ManagerTest, EveryLinkedUnitIsAskedForItsStatusAfterAServerOrALocalLogin)
{
    const std::string a = macFor(1), b = macFor(2);
    devices.addUnit("unituser", boundUnit(a, "G1", "Room"));
    devices.addUnit("unituser", boundUnit(b, "G1", "Room"));
    auto& simA = startLanUnit("127.0.0.2", a);
    auto& simB = startLanUnit("127.0.0.3", b);
    for (const bool fromTable : {false, true}) {
        SCOPED_TRACE(fromTable ? "device table" : "server list");
        if (fromTable) {
            manager->clearData();
            standin.script(DeviceOperations::kListPath, StandinReply::drop());
        }
        const size_t beforeA = statusQueriesReceived(simA);
        const size_t beforeB = statusQueriesReceived(simB);
        Recorder recorder({AirconMng::kInitFinished});
        loginStartUp(recorder);
        EXPECT_EQ(AppState::shared().mRunsts(), fromTable ? AppState::StartedFromLocal : AppState::Started);
        EXPECT_TRUE(pump([&] {
            return statusQueriesReceived(simA) > beforeA && statusQueriesReceived(simB) > beforeB;
        }));
    }
}

namespace {

// Entries of a /proc/self folder: the process's open descriptors or its threads.
size_t entriesOf(const char* folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

// The soft limit of open descriptors, lowered for a test and put back after it.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min(soft, m_saved.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    rlimit m_saved{};
};

}  // namespace

// A home of a thousand units under the usual limit of 1,024 open descriptors: the units on the
// relay cost neither a descriptor nor a thread each, the ones found on the LAN get their own
// link, a group command reaches every unit, and its command threads end once idle.
TEST_F(ManagerTest, AThousandUnitsAreListedAndCommandedWithoutADescriptorOrAThreadEach)
{
    constexpr int kUnits = 1000;
    DescriptorLimit limit(1024);
    std::vector<std::string> macs;
    for (int i = 0; i < kUnits; ++i) {
        char mac[16];
        std::snprintf(mac, sizeof mac, "a0b1c2%06x", i);
        macs.push_back(mac);
        devices.addUnit("unituser", boundUnit(mac, "G1", "Room"));
    }
    startLanUnit("127.0.0.2", macs[0]);
    startLanUnit("127.0.0.3", macs[1]);
    const size_t descriptors = entriesOf("/proc/self/fd");
    const size_t threads = entriesOf("/proc/self/task");
    Recorder recorder({AirconMng::kInitFinished});
    loginStartUp(recorder);

    const auto groups = manager->airconArr();
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].size(), size_t(kUnits));
    EXPECT_TRUE(unitWithMac(macs[0])->isLocalMachine());
    EXPECT_TRUE(unitWithMac(macs[1])->isLocalMachine());
    EXPECT_FALSE(unitWithMac(macs[2])->isLocalMachine());
    EXPECT_TRUE(pump([&] { return unitWithMac(macs[0])->didSync() && unitWithMac(macs[1])->didSync(); }));
    // The relay link, the LAN links with their wake descriptors, the web client's connection.
    EXPECT_LT(entriesOf("/proc/self/fd"), descriptors + 32);
    EXPECT_TRUE(pump([&] { return entriesOf("/proc/self/task") < threads + 32; }))
        << entriesOf("/proc/self/task") - threads << " more threads";

    // The group's power command reaches each unit: the two on their own links, the rest through
    // the relay; then the command threads end.
    manager->SwitchAirconGroupTo(0);
    User::getLoginUser()->setControlSingel(false);
    relay.clearReceived();
    ASSERT_TRUE(manager->setPower(1, nullptr));
    ASSERT_TRUE(relay.waitUntil([&] {
        std::set<std::string> commanded;
        for (const auto& message : relay.receivedWithId(RelayStandIn::kCommand))
            commanded.insert(message.mac);
        return commanded.size() >= size_t(kUnits - 2);
    }, kWait));
    EXPECT_TRUE(pump([&] { return entriesOf("/proc/self/task") < threads + 32; }, std::chrono::seconds(20)))
        << entriesOf("/proc/self/task") - threads << " more threads";

    EXPECT_EQ(manager->airconArr()[0].size(), size_t(kUnits));
}

TEST_F(ManagerTest, WithTheCloudDownTheDeviceTableGivesRunState5)
{
    const std::string a = macFor(1);
    devices.addUnit("unituser", boundUnit(a, "G1", "Room"));
    Recorder recorder({AirconMng::kInitFinished});
    loginStartUp(recorder);
    ASSERT_EQ(AppState::shared().mRunsts(), AppState::Started);

    manager->clearData();
    EXPECT_EQ(AppState::shared().mRunsts(), AppState::Idle);
    EXPECT_FALSE(manager->hasUnits());
    EXPECT_TRUE(manager->monitorRunning());
    recorder.clear();
    standin.script(DeviceOperations::kListPath, StandinReply::drop());
    loginStartUp(recorder);
    EXPECT_EQ(AppState::shared().mRunsts(), AppState::StartedFromLocal);
    const auto units = manager->airconArr();
    ASSERT_EQ(units.size(), 1u);
    ASSERT_EQ(units[0].size(), 1u);
    EXPECT_EQ(units[0][0]->WiFiMac(), a);
    EXPECT_EQ(manager->AirconGroups()[0].groupID(), "G1");
}

TEST_F(ManagerTest, ARefusedListAlsoFallsBackToTheDeviceTable)
{
    standin.script(DeviceOperations::kListPath, StandinReply::sessionVoid().inElement("get_dev_result"));
    Recorder recorder({AirconMng::kInitFinished, WebServiceReply::kNotificationName});
    loginStartUp(recorder);
    EXPECT_EQ(AppState::shared().mRunsts(), AppState::StartedFromLocal);
    EXPECT_TRUE(recorder.named(WebServiceReply::kNotificationName).empty());
    EXPECT_FALSE(manager->hasUnits());
}

TEST_F(ManagerTest, NamesFromTheCloudAreShownOnOneRowAndCannotReorderTheText)
{
    struct Case {
        const char* what;
        std::string sent;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"a right-to-left override", "\u202EGNP.exe", "GNP.exe"},
        {"an embedding and an isolate", "\u202BHall\u202C \u2067x\u2069", "Hall x"},
        {"CR LF", "Hall\r\nDrawn over", "Hall Drawn over"},
        {"a tab and a next-line", "Bed\troom\u0085two", "Bed room two"},
        {"a C1 control", "Kit\u009Bchen", "Kitchen"},
        {"an Arabic name", "\u063A\u0631\u0641\u0629 1", "\u063A\u0631\u0641\u0629 1"},
        {"a Hebrew name with a mark", "\u05D7\u05D3\u05E8\u200F", "\u05D7\u05D3\u05E8\u200F"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        auto unit = boundUnit(macFor(static_cast<int>(i) + 1), "G" + std::to_string(i), cases[i].sent);
        unit.name = cases[i].sent;
        devices.addUnit("unituser", unit);
    }
    Recorder recorder({AirconMng::kInitFinished, WebServiceReply::kNotificationName});
    loginStartUp(recorder);
    EXPECT_EQ(AppState::shared().mRunsts(), AppState::Started);
    EXPECT_TRUE(recorder.named(WebServiceReply::kNotificationName).empty());
    const auto groups = manager->AirconGroups();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const auto unit = unitWithMac(macFor(static_cast<int>(i) + 1));
        ASSERT_TRUE(unit);
        EXPECT_EQ(unit->nickname(), cases[i].shown);
        const auto group = std::find_if(groups.begin(), groups.end(),
                                        [&](const GroupInfo& g) { return g.groupID() == "G" + std::to_string(i); });
        ASSERT_NE(group, groups.end());
        EXPECT_EQ(group->groupName(), cases[i].shown);
    }
}

TEST_F(ManagerTest, AListThatCannotBeReadIsAnErrorAndTheDeviceTableStays)
{
    const std::string a = macFor(1);
    devices.addUnit("unituser", boundUnit(a, "G1", "Room"));
    Recorder recorder({AirconMng::kInitFinished, WebServiceReply::kNotificationName});
    loginStartUp(recorder);
    ASSERT_EQ(AppState::shared().mRunsts(), AppState::Started);

    const auto listWithName = [&](const std::string& name) {
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><get_dev_result><error>ERROR_OK</error>"
                           "<dev_list><class><id>G1</id><name>Room</name><dev><tname>00000002</tname><mname>")
               + kTypeId + "</mname><name>" + name + "</name><id>" + a
               + "</id><city>101010100</city><online>1</online></dev></class></dev_list></get_dev_result>";
    };
    struct Case {
        const char* what;
        StandinReply reply;
    };
    const std::vector<Case> cases = {
        {"over the size cap", StandinReply::raw(listWithName(std::string(4 * 1024 * 1024, 'x')))},
        {"no XML", StandinReply::notXml()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager->clearData();
        recorder.clear();
        standin.script(DeviceOperations::kListPath, c.reply);
        loginStartUp(recorder);
        standin.clearScripts();
        const auto errors = recorder.named(WebServiceReply::kNotificationName);
        ASSERT_EQ(errors.size(), 1u);
        const auto& info = errors.front().userInfo;
        ASSERT_EQ(info.size(), 1u);
        EXPECT_EQ(info.begin()->first, LocalizedStrings::text("getInfoFailed"));
        EXPECT_EQ(AppState::shared().mRunsts(), AppState::StartedFromLocal);
        EXPECT_TRUE(manager->boundListUnreadable());
        ASSERT_TRUE(unitWithMac(a)) << "the device table's units stay";
        EXPECT_EQ(unitWithMac(a)->nickname(), "Unit 01");
    }
    manager->clearData();
    EXPECT_FALSE(manager->boundListUnreadable());
}

// While the service keeps sending a list that cannot be read, every minute's check finds the
// cloud again after a start from the device table and the manager is built again: the failure
// is told once for the whole spell. A list read ends the spell; the next failure is told, and
// so is the first one of a new session.
TEST_F(ManagerTest, AnUnreadableListIsToldOncePerSpellOfFailures)
{
    const std::string a = macFor(1);
    devices.addUnit("unituser", boundUnit(a, "G1", "Room"));
    Recorder recorder({AirconMng::kInitFinished, WebServiceReply::kNotificationName});
    enum class Road { Login, Resynchronisation, StartUpAfterBinding };
    struct Step {
        const char* what;
        Road road;
        bool readable;
        size_t told;
    };
    const Step steps[] = {
        {"a login that reads the list", Road::Login, true, 0},
        {"a login whose list cannot be read", Road::Login, false, 1},
        {"the next minute's re-synchronisation", Road::Resynchronisation, false, 0},
        {"the one after", Road::Resynchronisation, false, 0},
        {"a re-synchronisation that reads the list", Road::Resynchronisation, true, 0},
        {"the start-up after binding a unit", Road::StartUpAfterBinding, false, 1},
        {"its re-synchronisation", Road::Resynchronisation, false, 0},
        {"a login after a logout", Road::Login, false, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.readable)
            standin.clearScripts();
        else
            standin.script(DeviceOperations::kListPath, StandinReply::notXml());
        switch (step.road) {
        case Road::Login:
            manager->clearData();
            recorder.clear();
            loginStartUp(recorder);
            break;
        case Road::Resynchronisation:
            resynchronise(recorder);
            break;
        case Road::StartUpAfterBinding:
            restart(recorder);
            break;
        }
        ASSERT_TRUE(drainMainQueue());
        EXPECT_EQ(recorder.named(WebServiceReply::kNotificationName).size(), step.told);
        EXPECT_EQ(manager->boundListUnreadable(), !step.readable);
        EXPECT_EQ(AppState::shared().mRunsts(), step.readable ? AppState::Started : AppState::StartedFromLocal);
        EXPECT_TRUE(unitWithMac(a)) << "the device table's unit is shown";
    }
    standin.clearScripts();
}

// A re-synchronisation builds the units again while screens and threads may still hold the
// ones it let go. Whenever the last hold on an old unit goes, the new unit built on the same
// LAN search keeps its link: it stays on the LAN and hears its unit.
TEST_F(ManagerTest, AUnitLetGoAtARebuildLeavesTheNewUnitsLinkAlone)
{
    const std::string a = macFor(1);
    devices.addUnit("unituser", boundUnit(a, "G1", "Room"));
    auto& simA = startLanUnit("127.0.0.2", a);
    Recorder recorder({AirconMng::kInitFinished});
    loginStartUp(recorder);
    std::shared_ptr<Aircon> old = unitWithMac(a);
    ASSERT_TRUE(old);
    ASSERT_TRUE(pump([&] { return old->isLocalMachine() && old->didSync(); }));

    resynchronise(recorder);
    const std::shared_ptr<Aircon> fresh = unitWithMac(a);
    ASSERT_TRUE(fresh);
    ASSERT_NE(fresh, old);
    ASSERT_TRUE(pump([&] { return fresh->isLocalMachine() && fresh->didSync() && fresh->reportThread(); }));
    const int linked = fresh->linkFd();
    ASSERT_GT(linked, 0);

    Recorder heard({Aircon::kNoAirconOnLine, Aircon::kStatusChanged, Aircon::kStatusNoChanged});
    // A login the monitor's last pass queued for it before the rebuild links nothing.
    EXPECT_FALSE(old->Login());
    old.reset();  // the screen that showed it lets it go
    constexpr uint32_t kReportSn = 4242;
    ASSERT_TRUE(simA.sendStatusReport(kReportSn));
    const auto reportHeard = [&] {
        return heard.find(Aircon::kStatusNoChanged, Aircon::kCommandSnKey, std::to_string(kReportSn))
               || heard.find(Aircon::kStatusChanged, Aircon::kCommandSnKey, std::to_string(kReportSn));
    };
    ASSERT_TRUE(pump([&] { return reportHeard() || !fresh->isLocalMachine(); }));
    EXPECT_TRUE(reportHeard()) << "the new unit's link was closed";
    EXPECT_TRUE(fresh->isLocalMachine());
    EXPECT_TRUE(fresh->isOnline());
    EXPECT_EQ(fresh->linkFd(), linked);
    EXPECT_TRUE(heard.named(Aircon::kNoAirconOnLine).empty());
}

// Control bytes in the list's texts are dropped, as names are cleaned of them anyway: one odd
// name does not cost the whole list.
TEST_F(ManagerTest, ControlBytesInTheListAreDroppedAndTheListIsRead)
{
    const std::string a = macFor(1), b = macFor(2);
    struct Case {
        const char* what;
        std::string sent;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"a start-of-heading byte", "Hall\x01", "Hall"},
        {"a NUL byte", std::string("Kit\0chen", 8), "Kitchen"},
        {"an escape sequence", "\x1b[2JBed", "[2JBed"},
        {"a tab and a vertical tab", "Study\t\x0b" "2", "Study 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager->clearData();
        const std::string list =
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><get_dev_result><error>ERROR_OK</error><dev_list>"
                        "<class><id>G1</id><name>Room\x07</name><dev><tname>00000002</tname><mname>")
            + kTypeId + "</mname><name>" + c.sent + "</name><id>" + a
            + "</id><city>101010100</city><online>1</online></dev><dev><tname>00000002</tname><mname>" + kTypeId
            + "</mname><name>Plain</name><id>" + b + "</id><city>101010100</city><online>1</online></dev></class>"
              "</dev_list></get_dev_result>";
        standin.script(DeviceOperations::kListPath, StandinReply::raw(list));
        Recorder recorder({AirconMng::kInitFinished, WebServiceReply::kNotificationName});
        loginStartUp(recorder);
        standin.clearScripts();
        EXPECT_TRUE(recorder.named(WebServiceReply::kNotificationName).empty());
        EXPECT_EQ(AppState::shared().mRunsts(), AppState::Started);
        EXPECT_FALSE(manager->boundListUnreadable());
        ASSERT_TRUE(unitWithMac(a));
        ASSERT_TRUE(unitWithMac(b));
        EXPECT_EQ(unitWithMac(a)->nickname(), c.shown);
        EXPECT_EQ(unitWithMac(b)->nickname(), "Plain");
        ASSERT_EQ(manager->AirconGroups().size(), 1u);
        EXPECT_EQ(manager->AirconGroups()[0].groupName(), "Room");
    }
}

TEST_F(ManagerTest, TheMonitorMovesAnAnsweringUnitToTheLanAndASilentOneToTheRelay)
{
    const std::string a = macFor(1), c = macFor(3);
    devices.addUnit("unituser", boundUnit(a, "G1", "Room"));
    devices.addUnit("unituser", boundUnit(c, "G1", "Room"));
    auto& simA = startLanUnit("127.0.0.2", a);
    Recorder recorder({AirconMng::kInitFinished, AirconMng::kMonitorDevice});
    loginStartUp(recorder);
    auto unitA = unitWithMac(a);
    auto unitC = unitWithMac(c);
    ASSERT_TRUE(unitA && unitC);
    ASSERT_TRUE(unitA->isLocalMachine());
    ASSERT_FALSE(unitC->isLocalMachine());

    // C starts answering discovery: the next pass lists it and it takes its own link.
    startLanUnit("127.0.0.4", c);
    ASSERT_TRUE(pump([&] { return recorder.find(AirconMng::kMonitorDevice, c, "127.0.0.4").has_value(); },
                     std::chrono::seconds(30)));
    const auto seen = *recorder.find(AirconMng::kMonitorDevice, c, "127.0.0.4");
    EXPECT_EQ(seen.text(a), "127.0.0.2");
    EXPECT_TRUE(pump([&] { return unitC->isLocalMachine(); }, std::chrono::seconds(30)));

    // A falls silent: its keep-alive goes unanswered and it moves to the relay.
    simA.stop();
    EXPECT_TRUE(pump([&] { return !unitA->isLocalMachine(); }, std::chrono::seconds(30)));
}

TEST_F(ManagerTest, TheStartUpAfterAddingAUnitResumesThePausedMonitor)
{
    const std::string a = macFor(1), c = macFor(3);
    devices.addUnit("unituser", boundUnit(a, "G1", "Room"));
    startLanUnit("127.0.0.2", a);
    Recorder recorder({AirconMng::kInitFinished, AirconMng::kMonitorDevice});
    loginStartUp(recorder);
    ASSERT_TRUE(manager->monitorRunning());

    // Adding a unit pauses the monitor; the unit is bound and the start-up runs again.
    manager->PauseMonitor(true);
    devices.addUnit("unituser", boundUnit(c, "G1", "Room"));
    recorder.clear();
    loginStartUp(recorder);
    EXPECT_FALSE(manager->pauseMonitor());
    auto unitC = unitWithMac(c);
    ASSERT_TRUE(unitC);
    ASSERT_FALSE(unitC->isLocalMachine());

    // The monitor searches again: the unit that joins the network afterwards is found and
    // takes its own link.
    startLanUnit("127.0.0.4", c);
    ASSERT_TRUE(pump([&] { return recorder.find(AirconMng::kMonitorDevice, c, "127.0.0.4").has_value(); },
                     std::chrono::seconds(30)));
    EXPECT_TRUE(pump([&] { return unitC->isLocalMachine(); }, std::chrono::seconds(30)));
}

TEST_F(ManagerTest, APendingUnitIsBoundAndThenListedByTheServer)
{
    const std::string pending = macFor(9);
    ASSERT_TRUE(DeviceTable::addNewDevice(pending, "New unit", kTypeId, "00000002", std::string("SYSGRPID"), "unituser",
                                          std::string(""), std::string("101010100")));
    Recorder recorder({AirconMng::kInitFinished});
    loginStartUp(recorder);
    const auto binds = [&] {
        std::vector<cloudstandin::RecordedRequest> out;
        for (const auto& r : standin.requests())
            if (r.operation == DeviceOperations::kBindPath)
                out.push_back(r);
        return out;
    }();
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0].element, "dev_bind");
    EXPECT_EQ(binds[0].field("session"), session());
    const auto* cls = [&]() -> const cloudstandin::StandinField* {
        for (const auto& f : binds[0].fields)
            if (f.name == "class")
                return &f;
        return nullptr;
    }();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->child("id"), "");
    EXPECT_EQ(cls->child("name"), "");
    ASSERT_EQ(devices.unitsOf("unituser").size(), 1u);
    EXPECT_EQ(devices.unitsOf("unituser")[0].mac, pending);
    ASSERT_EQ(manager->rmtDev().size(), 1u);
    EXPECT_EQ(manager->rmtDev()[0].mac(), pending);
    EXPECT_TRUE(DeviceTable::isBinded(pending));
    EXPECT_TRUE(unitWithMac(pending) != nullptr);
}

TEST_F(ManagerTest, MoreThanSixteenUnitsDropThePendingOnesAndTheServerRefusesASeventeenth)
{
    for (int i = 0; i < 16; ++i)
        devices.addUnit("unituser", boundUnit(macFor(i), "G1", "Room", false));
    ASSERT_TRUE(DeviceTable::addNewDevice(macFor(40), "Extra", kTypeId, "00000002", std::string("SYSGRPID"), "unituser",
                                          std::string(""), std::string("101010100")));
    Recorder recorder({AirconMng::kInitFinished, WebServiceReply::kNotificationName});
    loginStartUp(recorder);
    const auto errors = recorder.named(WebServiceReply::kNotificationName);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text(LocalizedStrings::text("dindFailed")), LocalizedStrings::text("bindUpMost"));
    EXPECT_FALSE(DeviceTable::getUnbindDevice().value_or(std::vector<Device>{}).size() > 0);
    EXPECT_EQ(manager->rmtDev().size(), 16u);
    for (const auto& r : standin.requests())
        EXPECT_NE(r.operation, DeviceOperations::kBindPath);

    // Offered one by one, the server refuses the seventeenth.
    recorder.clear();
    Device extra;
    extra.setMac(macFor(41));
    extra.setName("");
    extra.setType(kTypeId);
    extra.setCatalog("00000002");
    std::atomic<int> result{-1};
    std::jthread worker([&] { result.store(manager->BindDev(extra) ? 1 : 0); });
    ASSERT_TRUE(pump([&] { return result.load() >= 0; }));
    EXPECT_EQ(result.load(), 0);
    const auto refused = recorder.named(WebServiceReply::kNotificationName);
    ASSERT_EQ(refused.size(), 1u);
    const std::string message = refused[0].text(LocalizedStrings::text("upBindInfo"));
    EXPECT_NE(message.find(LocalizedStrings::text("macAddress") + macFor(41)), std::string::npos);
    EXPECT_EQ(devices.unitsOf("unituser").size(), 16u);
}

// The limit is for binding: an account that holds more units than it (bound elsewhere, or
// before the limit) logs in without a word of a failed binding, and binds nothing.
TEST_F(ManagerTest, SeventeenBoundUnitsWithoutPendingOnesAreNoBindingFailure)
{
    for (int i = 0; i < 17; ++i)
        devices.addUnit("unituser", boundUnit(macFor(i), "G1", "Room", false));
    Recorder recorder({AirconMng::kInitFinished, WebServiceReply::kNotificationName});
    loginStartUp(recorder);
    EXPECT_TRUE(recorder.named(WebServiceReply::kNotificationName).empty());
    EXPECT_EQ(manager->rmtDev().size(), 17u);
    EXPECT_EQ(DeviceTable::getAllBindDeviceOfUser("unituser").value_or(std::vector<Device>{}).size(), 17u);
    for (const auto& r : standin.requests())
        EXPECT_NE(r.operation, DeviceOperations::kBindPath);
}

TEST_F(ManagerTest, UnbindingTheLastUnitOfAGroupRemovesItAndFocusesGroupZero)
{
    const std::string a = macFor(1), b = macFor(2);
    devices.addUnit("unituser", boundUnit(a, "G1", "Room", false));
    devices.addUnit("unituser", boundUnit(b, "G2", "Hall", false));
    Recorder recorder({AirconMng::kInitFinished});
    loginStartUp(recorder);
    ASSERT_EQ(manager->AirconGroups().size(), 2u);
    ASSERT_TRUE(manager->SwitchAirconGroupTo(1));
    ASSERT_EQ(manager->getCurrentGroupID(), "G2");

    EXPECT_TRUE(manager->DebindDev(b));
    const auto groups = manager->AirconGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].groupID(), "G1");
    EXPECT_EQ(manager->currentGroupIndex(), 0);
    EXPECT_EQ(manager->getCurrentGroupID(), "G1");
    EXPECT_EQ(manager->rmtDev().size(), 1u);
    EXPECT_EQ(devices.unitsOf("unituser").size(), 1u);
    for (const auto& d : DeviceTable::getAllBindDeviceOfUser("unituser").value_or(std::vector<Device>{}))
        EXPECT_NE(d.mac(), b);

    // The last unit of the last group: no groups, no current group.
    EXPECT_TRUE(manager->DebindDev(a));
    EXPECT_TRUE(manager->AirconGroups().empty());
    EXPECT_EQ(manager->currentGroupIndex(), -1);
    EXPECT_FALSE(manager->getCurrentGroupID());

    // Unbinding what the server does not know changes nothing locally.
    EXPECT_FALSE(manager->DebindDev(a));
}

TEST_F(ManagerTest, SwitchingGroupsRefreshesTheCloudStateAndAsksTheFocusedUnitForItsStatus)
{
    // Both units are known only from the server, so their status queries go through the relay.
    const std::string a = macFor(1), b = macFor(2);
    devices.addUnit("unituser", boundUnit(a, "G1", "Room"));
    devices.addUnit("unituser", boundUnit(b, "G2", "Hall"));
    Recorder recorder({AirconMng::kInitFinished});
    loginStartUp(recorder);
    ASSERT_EQ(manager->AirconGroups().size(), 2u);
    standin.clearRequests();
    const auto queriesTo = [&](const std::string& mac) {
        size_t n = 0;
        for (const auto& message : relay.receivedWithId(RelayStandIn::kCommand))
            n += commandtext::equalsIgnoringCase(message.mac, mac) ? 1 : 0;
        return n;
    };
    const size_t before = queriesTo(b);

    // Off the main thread the switch refreshes before it returns.
    std::atomic<int> switched{-1};
    std::jthread worker([&] { switched.store(manager->SwitchAirconGroupTo(1) ? 1 : 0); });
    ASSERT_TRUE(pump([&] { return switched.load() >= 0; }));
    EXPECT_EQ(switched.load(), 1);
    const auto extras = requestsTo(DeviceOperations::kExtraPath);
    ASSERT_EQ(extras.size(), 1u);
    EXPECT_EQ(extras[0].field("type"), "SLEEP");
    EXPECT_TRUE(pump([&] { return queriesTo(b) > before; }));

    // On the main thread the switch returns at once and refreshes in the background.
    standin.clearRequests();
    ASSERT_TRUE(manager->SwitchAirconGroupTo(0));
    EXPECT_EQ(manager->getCurrentGroupID(), "G1");
    EXPECT_TRUE(pump([&] { return !requestsTo(DeviceOperations::kExtraPath).empty(); }));
}

TEST_F(ManagerTest, ExtraInformationMarksSleepingUnitsAndSendsTheBoundMacs)
{
    const std::string a = macFor(1), b = macFor(2);
    devices.addUnit("unituser", boundUnit(a, "G1", "Room", false));
    devices.addUnit("unituser", boundUnit(b, "G1", "Room", false));
    devices.setExtra("unituser", a, b);
    Recorder recorder({AirconMng::kInitFinished});
    loginStartUp(recorder);
    std::vector<cloudstandin::RecordedRequest> extras;
    for (const auto& r : standin.requests())
        if (r.operation == DeviceOperations::kExtraPath)
            extras.push_back(r);
    ASSERT_EQ(extras.size(), 1u);
    EXPECT_EQ(extras[0].element, "get_extra");
    EXPECT_EQ(extras[0].field("type"), "CLOUD");
    EXPECT_EQ(extras[0].field("mac"), a + "," + b);
    EXPECT_FALSE(unitWithMac(a)->bExecCurve());
    EXPECT_TRUE(unitWithMac(b)->bExecCurve());

    // A reply without "sleep_mac" keeps the previous list; types map to their names.
    devices.setExtra("unituser", std::nullopt, std::nullopt);
    standin.clearRequests();
    for (const auto& [type, name] : std::vector<std::pair<int, std::string>>{{2, "SLEEP"}, {0, "ALL"}, {3, "ALL"}}) {
        std::atomic<int> done{-1};
        std::jthread worker([&] { done.store(manager->getExtraInfoOfDevices(type) ? 1 : 0); });
        ASSERT_TRUE(pump([&] { return done.load() >= 0; }));
        EXPECT_EQ(done.load(), 1);
        EXPECT_EQ(standin.requests().back().field("type"), name);
    }
    EXPECT_TRUE(unitWithMac(b)->bExecCurve());
}

TEST_F(ManagerTest, UnreadMessagesAreStoredOnce)
{
    devices.addMessage("unituser", {"Filter due", "2026-12-01 10:00"});
    devices.addMessage("unituser", {"No time", ""});
    EXPECT_TRUE(manager->getPushMsgFromServer());
    const auto stored = HelpMsgTble::getAllMsgInfos("unituser").value_or(std::vector<HelpMsgTble>{});
    EXPECT_EQ(stored.size(), 1u);
    EXPECT_TRUE(manager->getPushMsgFromServer());
    EXPECT_EQ(HelpMsgTble::getAllMsgInfos("unituser").value_or(std::vector<HelpMsgTble>{}).size(), 1u);
}

TEST_F(ManagerTest, ReplyMatchingCountsOnlyTheFocusedUnitsAwaitedSerialNumber)
{
    EXPECT_FALSE(manager->isWaitingForResponseOf(macFor(1), 5));
    auto& simA = startUnit("127.0.0.2", macFor(1));
    auto& simB = startUnit("127.0.0.3", macFor(2));
    auto unitA = lanUnit(simA);
    auto unitB = lanUnit(simB);
    ASSERT_TRUE(unitA->Login());
    ASSERT_TRUE(unitB->Login());
    ASSERT_TRUE(pump([&] { return unitA->didSync() && unitB->didSync(); }));
    manager->setFocusedItemWith(0, false);
    const auto command = unitA->produceCommand("20e001", "30e002", 0);
    ASSERT_TRUE(command);
    unitA->setPower(1, command);
    unitB->setPower(1, command);
    ASSERT_TRUE(pump([&] { return unitA->isWaitingFor(command->cmdSN()); }));
    std::string upper = macFor(1);
    for (auto& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(manager->isWaitingForResponseOf(upper, std::to_string(command->cmdSN())));
    EXPECT_FALSE(manager->isWaitingForResponseOf(macFor(2), command->cmdSN()));
    EXPECT_FALSE(manager->isWaitingForResponseOf(macFor(1), command->cmdSN() + 1));
}

TEST_F(ManagerTest, TheSearchWaitIsKeptAndFindsTheAnsweringUnits)
{
    EXPECT_TRUE(manager->CheckLocalSearchStat());  // nothing started: at once
    startLanUnit("127.0.0.2", macFor(1));
    startLanUnit("127.0.0.3", macFor(2));
    manager->startLocalSearch();
    std::atomic<bool> waited{false};
    std::jthread other([&] { waited.store(manager->CheckLocalSearchStat()); });
    other.join();
    EXPECT_TRUE(waited.load());
    EXPECT_FALSE(manager->isSearching() && manager->discoveryCount() == 0);
    EXPECT_EQ(manager->discoveryCount(), 2u);
    EXPECT_TRUE(manager->SearchDevFromLocal(macFor(2)) != nullptr);
    EXPECT_TRUE(manager->SearchDevFromLocal("A0B1C2D3E402") == nullptr);  // exact case
}

TEST_F(ManagerTest, ASearchAskedForDuringAnotherWaitsForOneBegunAfterIt)
{
    // A machine that hears the search and answers nothing marks the passes: each pass
    // broadcasts its request five times.
    UnitStandIn::Config quiet;
    quiet.address = "127.0.0.5";
    quiet.unitPort = unitPort;
    quiet.discoveryPort = discoveryPort;
    quiet.mac = macFor(9);
    quiet.answerDiscovery = false;
    UnitStandIn listener(quiet);
    ASSERT_TRUE(listener.start());
    constexpr int kLastPassAfter = (LinkTimings::lanSearchPasses - 1) * 5;

    manager->startLocalSearch();
    ASSERT_TRUE(pump([&] { return listener.discoveryRequests() > kLastPassAfter; }, std::chrono::seconds(30)));
    // The unit joins the network after the running search's last broadcast.
    UnitStandIn& joined = startLanUnit("127.0.0.2", macFor(1));
    manager->startLocalSearch();
    EXPECT_TRUE(manager->isSearching());
    std::jthread waiting([&] { manager->CheckLocalSearchStat(); });
    waiting.join();
    EXPECT_GE(joined.discoveryRequests(), 1);
    EXPECT_TRUE(manager->SearchDevFromLocal(macFor(1)) != nullptr);
    EXPECT_FALSE(manager->isSearching());
}

TEST_F(ManagerTest, AFreshManagerAnswersItsDefaults)
{
    EXPECT_EQ(manager->getIndexOfFocusedItem(), 0);
    EXPECT_EQ(manager->getAlarmSummerOfCurrentGroup(), "0");
    EXPECT_EQ(manager->getPowerSts(), 2);
    EXPECT_EQ(manager->getWindSpeed(), 6);
    EXPECT_EQ(manager->getSTemp(), 0);
    EXPECT_EQ(manager->getHumidity(), 0);
    EXPECT_FALSE(manager->didSync());
    EXPECT_TRUE(manager->isExistInList(nullptr));
    Recorder recorder({Aircon::kNoAirconOnLine});
    EXPECT_FALSE(manager->QueryStatus());
    EXPECT_TRUE(pump([&] { return !recorder.named(Aircon::kNoAirconOnLine).empty(); }));

    auto unit = serverUnit(macFor(1));
    EXPECT_TRUE(manager->isExistInList((macFor(1) + "ffff").c_str()));
    EXPECT_FALSE(manager->isExistInList(macFor(2).c_str()));
    for (int bad : {-1, 1}) {
        manager->setFocusedItemWith(bad, false);
        EXPECT_EQ(manager->getIndexOfFocusedItem(), 0);
    }
    const auto before = manager->discoveryCount();
    manager->AppendDeviceInfo(std::make_shared<_dev_st>());
    EXPECT_EQ(manager->discoveryCount(), before + 1);
}

TEST_F(ManagerTest, ATransportErrorWakesTheWaitingWorkerWithoutAnswer)
{
    standin.script(DeviceOperations::kListPath, StandinReply::drop());
    std::optional<std::string> answer = std::string("unset");
    std::atomic<bool> done{false};
    std::jthread worker([&] {
        answer = manager->webExchange().exchange(operationAddress(DeviceOperations::kListPath), "<x/>");
        done.store(true);
    });
    ASSERT_TRUE(pump([&] { return done.load(); }));
    EXPECT_FALSE(answer);
}

TEST_F(ManagerTest, TheDemoStartBuildsThreeVirtualUnitsWithoutNetwork)
{
    UserDefaults::standard().setStringArray(StringAdditions::kLanguagesKey, {"zh-Hans"});
    ASSERT_TRUE(DeviceTable::addNewDevice("FFFFFFFFFFFF", "Demo AC", kTypeId, "00000002", std::string("VG"), "NorvoVirtual",
                                          std::string(""), std::string("101010100")));
    ASSERT_TRUE(DeviceTable::setDevBind("NorvoVirtual", "FFFFFFFFFFFF"));
    standin.clearRequests();
    const auto logins = relay.loginCount();
    Recorder recorder({AirconMng::kInitFinished});
    manager->initForVirtualAircon();
    ASSERT_TRUE(pump([&] { return !recorder.named(AirconMng::kInitFinished).empty(); }));
    UserDefaults::standard().setStringArray(StringAdditions::kLanguagesKey, {"en"});
    const auto groups = manager->AirconGroups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[1].groupID(), GroupInfo::virtualAirPurifierGroup().groupID());
    EXPECT_EQ(groups[2].groupID(), GroupInfo::virtualDACGroup().groupID());
    int units = 0;
    for (const auto& group : manager->airconArr())
        for (const auto& unit : group) {
            ++units;
            EXPECT_TRUE(unit->isVirtualDevice());
            EXPECT_TRUE(unit->isOnline());
        }
    EXPECT_EQ(units, 3);
    EXPECT_EQ(standin.requestCount(), 0u);
    EXPECT_EQ(relay.loginCount(), logins);
    EXPECT_FALSE(manager->monitorRunning());
    EXPECT_FALSE(AirconMng::isFinishedInit());
}

TEST_F(ManagerTest, TheCurveCountsTakeTheAssignmentsLessTheRunningCurves)
{
    const std::string a = macFor(1), b = macFor(2);
    devices.addUnit("unituser", boundUnit(a, "G1", "Room", false));
    devices.addUnit("unituser", boundUnit(b, "G1", "Room", false));
    devices.setExtra("unituser", std::nullopt, b);
    std::atomic<int> asked{0};
    manager->setCurveAssignmentsProvider([&](AirconMng& m) -> std::optional<std::vector<std::vector<std::string>>> {
        const auto units = m.curveUnits();
        if (units.hasCurrentGroup)
            asked.fetch_add(1);
        return std::vector<std::vector<std::string>>{{a, b, macFor(7)}, {a}};
    });
    Recorder recorder({AirconMng::kInitFinished});
    loginStartUp(recorder);

    std::atomic<int> done{-1};
    std::jthread worker([&] {
        // Off the main thread the switch runs its own refresh before it returns, so the
        // refresh asked for below never meets it half-way.
        if (!manager->SwitchAirconGroupTo(0)) {
            done.store(2);
            return;
        }
        done.store(manager->getExtraInfoOfDevices(2) ? 1 : 0);
    });
    ASSERT_TRUE(pump([&] { return done.load() >= 0; }));
    EXPECT_EQ(done.load(), 1);
    const auto units = manager->curveUnits();
    EXPECT_TRUE(units.hasGroups);
    ASSERT_EQ(units.groupMacs.size(), 2u);
    EXPECT_EQ(units.focusedMac, units.groupMacs[0]);
    EXPECT_GE(asked.load(), 1);
    EXPECT_TRUE(manager->bHaveSelectedCurve());
    EXPECT_EQ(manager->afterCancelSleepCount(), 3);  // four assignments, one running curve
    manager->setCurveAssignmentsProvider(nullptr);
}
