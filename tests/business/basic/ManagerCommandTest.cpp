// User commands through the unit manager end to end against the cloud and unit stand-ins on
// loopback (run inside a network namespace): group control, the rights check and the
// cancellation of a running sleep curve before a command.
#include "UnitTestSupport.h"

#include "SleepLineOperations.h"

#include "SleepCurveManagerLink.h"
#include "basic/AirPurifier.h"
#include "basic/AirPurifierStatus.h"
#include "basic/VirtualAirPurifier.h"
#include "basic/airconCtrlThreadInformation.h"
#include "network/WebServiceReply.h"
#include "util/LocalizedStrings.h"
#include "util/MainQueue.h"

#include <atomic>
#include <set>

using namespace unittest;
using cloudstandin::SleepLineOperations;

namespace {

constexpr const char* kAcType = "0000000000000000C040000000041410";
// placeUnits compares a type with this exact text to decide whether to build an AirPurifier or an
// ordinary LAN unit.
constexpr const char* kPurifierType = "01c12002400081084040000000000000";
// Where the serial number and the frame sit in a unit-link command message.
constexpr size_t kSnOffset = 72;
// The serial number fills bytes 72 to 75, so a comparison from here on covers all that follows it.
constexpr size_t kFrameOffset = 76;

// Reads four bytes, highest first: 00 00 27 14 gives 10004. Each byte is widened before its shift,
// since a plain int could overflow at 24 bits. The caller must make sure that four bytes are
// there.
uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Two hex digits keep the address at twelve characters for indexes up to 255; index 10 ends in
// "0a".
std::string macFor(int i)
{
    char text[32];
    std::snprintf(text, sizeof text, "c0b1c2d3e4%02x", i);
    return text;
}

}  // namespace

// The tests address units by their position in the vector from placeUnits. Position 0 is the
// focused unit, so the type listed first decides which kind of unit a command is meant for.
class ManagerCommandTest : public UnitFixture {
protected:
    struct Placed {
        UnitStandIn* sim;
        std::shared_ptr<Aircon> unit;
    };

    // LAN units of the current group, logged in and synchronised; the first is focused.
    std::vector<Placed> placeUnits(const std::vector<std::string>& types)
    {
        std::vector<Placed> placed;
        for (size_t i = 0; i < types.size(); ++i) {
            auto& sim = startUnit("127.0.0." + std::to_string(2 + i), macFor(static_cast<int>(i)), types[i]);
            std::shared_ptr<Aircon> unit;
            if (types[i] == kPurifierType) {
                // A purifier is built from the found record and put into the test group by hand,
                // after which that group is made the current one.
                unit = AirPurifier::initWithDevInfo(foundRecord(sim));
                manager->addAircon2GroupArr(unit, std::string(kGroupId), kGroupName);
                manager->SwitchAirconGroupTo(0);
            } else {
                unit = lanUnit(sim);
            }
            // Login and the first synchronisation cause traffic of their own. Waiting for them
            // here keeps those messages out of the counts that tests take afterwards.
            EXPECT_TRUE(unit->Login());
            EXPECT_TRUE(pump([&] { return unit->didSync(); }));
            placed.push_back({&sim, unit});
        }
        // The focus is set once all units are in place, and the short pump lets work queued by
        // this run before a test begins to record or count.
        manager->setFocusedItemWith(0, false);
        pumpFor(30ms);
        return placed;
    }

    // Asks the chosen units (all when none is named) for their status and waits for each query
    // on its stand-in. A unit's command thread writes in order, so whatever it was going to
    // write before the query has arrived by then; `expected` then counts the query too.
    static bool laterQueriesArrived(const std::vector<Placed>& placed, std::vector<size_t>& expected,
                                    std::vector<size_t> which = {})
    {
        // The list was passed by value, so filling it in does not touch the caller's.
        if (which.empty())
            for (size_t i = 0; i < placed.size(); ++i)
                which.push_back(i);
        for (size_t i : which) {
            // On entry expected[i] is the number of messages due before the query. It goes up only
            // once the query has arrived, so after a failure the units already handled have been
            // raised and the others have not.
            if (!laterQueryArrived(*placed[i].unit, *placed[i].sim, expected[i]))
                return false;
            ++expected[i];
        }
        return true;
    }

    // A count taken before a command doubles as an index: with 3 messages so far, the command's
    // message is receivedMessages()[3], and the test waits for a total of 4.
    static std::vector<size_t> counts(const std::vector<Placed>& placed)
    {
        std::vector<size_t> n;
        for (const auto& p : placed)
            n.push_back(p.sim->receivedMessages().size());
        return n;
    }

    // A family member's rights (a household master always holds the full list).
    static void setRights(const std::string& list)
    {
        User::getLoginUser()->setUserType(User::kMemberType);
        User::getLoginUser()->setOperRights(list);
    }
    // True limits a command to the focused unit, false sends it to the units of the same kind in
    // the group.
    static void setSingle(bool single) { User::getLoginUser()->setControlSingel(single); }
};

TEST_F(ManagerCommandTest, GroupPowerReachesEveryUnitOfTheFocusedTypeWithOneSerialNumber)
{
    auto placed = placeUnits({kAcType, kAcType, kPurifierType});
    setSingle(false);
    setRights(User::kFullRights);
    // Bit 0 of status byte 17 is the power bit. It is cleared on both air conditioners so that
    // finding it set later can only come from the command; 0x05, for instance, becomes 0x04.
    for (auto& p : placed)
        if (!p.unit->isAirPurifier()) {
            auto data = p.sim->statusData();
            data[17] = static_cast<uint8_t>(data[17] & ~1);
            p.sim->setStatusData(data);
        }
    const auto before = counts(placed);

    ASSERT_TRUE(manager->setPower(1, nullptr));
    ASSERT_TRUE(placed[0].sim->waitForMessages(before[0] + 1, kWait));
    ASSERT_TRUE(placed[1].sim->waitForMessages(before[1] + 1, kWait));
    // before[i] is the index of the first message that came after the snapshot, which is the power
    // command.
    const auto first = placed[0].sim->receivedMessages()[before[0]];
    const auto second = placed[1].sim->receivedMessages()[before[1]];
    ASSERT_GT(first.size(), kFrameOffset);
    EXPECT_EQ(be32(first.data()), 10004u);
    EXPECT_EQ(be32(first.data() + kSnOffset), be32(second.data() + kSnOffset));
    // The same command object: the same frame bytes on both sockets.
    EXPECT_EQ(std::vector<uint8_t>(first.begin() + kFrameOffset, first.end()),
              std::vector<uint8_t>(second.begin() + kFrameOffset, second.end()));
    EXPECT_TRUE(pump([&] { return (placed[0].sim->statusData()[17] & 1) && (placed[1].sim->statusData()[17] & 1); }));
    // The unit keeps the serial number as pending, and the number read from the socket must be the
    // one it waits for.
    EXPECT_TRUE(placed[0].unit->isWaitingFor(static_cast<int32_t>(be32(first.data() + kSnOffset))));
    // That nothing was sent cannot be waited for, so the purifier is queried instead. Its total
    // must then be the old count plus one; a stray power command would make it plus two.
    auto expected = before;
    ASSERT_TRUE(laterQueriesArrived(placed, expected, {2}));
    EXPECT_EQ(placed[2].sim->receivedMessages().size(), expected[2]);
}

TEST_F(ManagerCommandTest, SingleControlSendsToTheFocusedUnitOnlyAndOffSwitchesOff)
{
    auto placed = placeUnits({kAcType, kAcType});
    setSingle(true);
    setRights(User::kFullRights);
    const auto before = counts(placed);
    ASSERT_TRUE(manager->setPower(2, nullptr));
    ASSERT_TRUE(placed[0].sim->waitForMessages(before[0] + 1, kWait));
    EXPECT_TRUE(pump([&] { return (placed[0].sim->statusData()[17] & 1) == 0; }));
    // The second unit shows only the query, which proves that the command did not reach it.
    auto expected = before;
    ASSERT_TRUE(laterQueriesArrived(placed, expected, {1}));
    EXPECT_EQ(placed[1].sim->receivedMessages().size(), expected[1]);
}

// Each refused command: NO, one "netWorkError" with the refusal texts, then one
// "AirconStsNoChanged" for the focused unit on the main thread, nothing on any socket.
TEST_F(ManagerCommandTest, AMemberWithoutTheRightGetsOneRefusalAndNothingIsSent)
{
    auto placed = placeUnits({kAcType, kAcType});
    setSingle(false);
    setRights("20e001");
    const auto focusedMac = placed[0].unit->WiFiMac();
    // Only 20e001 is granted. The first case mixes it with 20e004, which is not, and the whole
    // command is refused rather than sent in part. The last case shows that a temperature step
    // needs a right as well.
    const std::vector<std::pair<std::string, std::function<bool()>>> cases = {
        {"multi", [&] { return manager->setMultiCommand({{"20e001", "30e002"}, {"20e004", "30e0W2"}}, nullptr); }},
        {"speed", [&] { return manager->setSpeed(2, nullptr); }},
        {"temp", [&] { return manager->setTemp(24, nullptr); }},
        {"mode", [&] { return manager->setRunMode(1, nullptr); }},
        {"temp step", [&] { return manager->setMultiCommand({{"UD_ATTEM", "1"}}, nullptr); }},
    };
    for (const auto& [name, command] : cases) {
        SCOPED_TRACE(name);
        const auto before = counts(placed);
        Recorder recorder({WebServiceReply::kNotificationName, Aircon::kStatusNoChanged});
        std::atomic<bool> noticeOnMain{false};
        // The address of the flag serves as the observer's identity. It must be removed before the
        // flag goes out of scope, or a later notice would write to a dead variable.
        NotificationCenter::defaultCenter().addObserver(Aircon::kStatusNoChanged, &noticeOnMain, [&](const Notification&) {
            noticeOnMain.store(MainQueue::isMainThread());
        });
        bool result = true;
        // The command runs on another thread, so a notice seen on the main thread must have been
        // passed over to it. The join makes reading the plain bool free of a race; it works
        // because the command does not wait for the main queue, which stands still meanwhile.
        std::jthread worker([&] { result = command(); });
        worker.join();
        EXPECT_FALSE(result);
        ASSERT_TRUE(pump([&] { return !recorder.named(Aircon::kStatusNoChanged).empty(); }));
        NotificationCenter::defaultCenter().removeObserversOf(&noticeOnMain);
        // The refusal was made before the command returned: its notices are all queued by now.
        ASSERT_TRUE(drainMainQueue());
        const auto errors = recorder.named(WebServiceReply::kNotificationName);
        // One refusal is posted per command, even for the case that carries two codes.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].object, manager.get());
        EXPECT_EQ(errors[0].text(LocalizedStrings::text("controlFailed")), LocalizedStrings::text("youNoHaveOper"));
        // If the lookup merely returned its key, the comparison above would hold without any real
        // text. This makes sure that a text exists.
        EXPECT_NE(LocalizedStrings::text("youNoHaveOper"), "youNoHaveOper");
        const auto notices = recorder.named(Aircon::kStatusNoChanged);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].text(Aircon::kDevMacKey), focusedMac);
        EXPECT_EQ(notices[0].object, manager.get());
        EXPECT_TRUE(noticeOnMain.load());
        EXPECT_EQ(counts(placed), before);
    }
}

TEST_F(ManagerCommandTest, StatusQueryCodesNeedNoRightAndRaiseNoNotice)
{
    placeUnits({kAcType});
    setRights("");
    Recorder recorder({WebServiceReply::kNotificationName, Aircon::kStatusNoChanged});
    // Both codes end in ZZ and pass with an empty rights list. For other codes haveOperRightOf is
    // more than a question: a missing right also posts the refusal, as the last check shows.
    EXPECT_TRUE(manager->haveOperRightOf("60e0ZZ"));
    EXPECT_TRUE(manager->haveOperRightOf("0000ZZ"));
    ASSERT_TRUE(drainMainQueue());
    EXPECT_TRUE(recorder.all().empty());
    EXPECT_FALSE(manager->haveOperRightOf("spc001"));
    // No drain is needed before this check, because on this thread the refusal is posted before
    // the call returns.
    EXPECT_EQ(recorder.named(WebServiceReply::kNotificationName).size(), 1u);
}

TEST_F(ManagerCommandTest, WithoutALoggedInUserOnlyTheRefusalIsPosted)
{
    placeUnits({kAcType});
    // The unit is placed and focused before the user is dropped, so the absence of a status notice
    // is due to the missing user and not to a missing unit.
    resetUsers();
    Recorder recorder({WebServiceReply::kNotificationName, Aircon::kStatusNoChanged});
    EXPECT_FALSE(manager->haveOperRightOf("20e001"));
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(recorder.named(WebServiceReply::kNotificationName).size(), 1u);
    EXPECT_TRUE(recorder.named(Aircon::kStatusNoChanged).empty());
}

TEST_F(ManagerCommandTest, ACommandWhileACurveRunsStopsTheCurveOnTheServerFirst)
{
    SleepLineOperations sleep(standin, accounts);
    // Gives the manager the means to cancel a curve on the server. Without it the cancellation
    // fails, as the next test shows.
    SleepCurveManagerLink::install(*manager);
    auto placed = placeUnits({kAcType, kAcType});
    setSingle(false);
    setRights(User::kFullRights);
    // The running curve exists twice: as a record on the server and as a flag on the unit. Both
    // are set here, and both must be cleared by the end.
    for (auto& p : placed) {
        sleep.setRunning("unituser", p.unit->WiFiMac(), "curve7");
        p.unit->setBExecCurve(true);
    }
    // Drops the requests made while the units were set up, so that the count of cancellations
    // below starts from nothing.
    standin.clearRequests();
    const auto before = counts(placed);
    Recorder recorder({AirconMng::kCancelCurve});

    ASSERT_TRUE(manager->setTemp(24, nullptr));
    ASSERT_TRUE(pump([&] { return !recorder.named(AirconMng::kCancelCurve).empty(); }));
    const auto cancel = recorder.named(AirconMng::kCancelCurve);
    ASSERT_EQ(cancel.size(), 1u);
    // The text "1" tells observers that the curve was stopped, "0" that it was not.
    EXPECT_EQ(cancel[0].text(AirconMng::kUnexecCurveKey), "1");
    EXPECT_EQ(cancel[0].object, manager.get());
    // Counted separately, because the checks inside the loop would pass unnoticed if no such
    // request had been made. One request covers the whole group, with the addresses joined by a
    // comma in group order.
    size_t unexec = 0;
    for (const auto& r : standin.requests())
        if (r.operation == SleepLineOperations::kUnexecPath) {
            ++unexec;
            EXPECT_EQ(r.field("session"), session());
            EXPECT_EQ(r.field("mac"), placed[0].unit->WiFiMac() + "," + placed[1].unit->WiFiMac());
        }
    EXPECT_EQ(unexec, 1u);
    EXPECT_TRUE(sleep.running("unituser").empty());
    for (auto& p : placed)
        EXPECT_FALSE(p.unit->bExecCurve());
    // The cancellation does not replace the command: each unit still receives its own message.
    EXPECT_TRUE(placed[0].sim->waitForMessages(before[0] + 1, kWait));
    EXPECT_TRUE(placed[1].sim->waitForMessages(before[1] + 1, kWait));
}

TEST_F(ManagerCommandTest, ACurveTheServerDoesNotStopIsReportedAsNotStopped)
{
    auto placed = placeUnits({kAcType});
    setSingle(true);
    setRights(User::kFullRights);
    placed[0].unit->setBExecCurve(true);
    // No curve-cancel provider: the cancellation cannot be made.
    Recorder recorder({AirconMng::kCancelCurve});
    // The command is accepted although the curve could not be cancelled. The failure shows only in
    // the notification, and the unit keeps its flag because the curve was not stopped.
    ASSERT_TRUE(manager->setSpeed(3, nullptr));
    ASSERT_TRUE(pump([&] { return !recorder.named(AirconMng::kCancelCurve).empty(); }));
    EXPECT_EQ(recorder.named(AirconMng::kCancelCurve)[0].text(AirconMng::kUnexecCurveKey), "0");
    EXPECT_TRUE(placed[0].unit->bExecCurve());
}

TEST_F(ManagerCommandTest, ACancelledRecordStopsEveryCommandBeforeItIsSent)
{
    auto placed = placeUnits({kAcType, kAcType});
    setSingle(false);
    setRights(User::kFullRights);
    // The record is the caller's way to call off a command. It is already cancelled when each
    // setter gets it, so all three return false although the rights are there.
    airconCtrlThreadInformation record;
    record.cancel.store(true);
    const auto before = counts(placed);
    EXPECT_FALSE(manager->setPower(1, &record));
    EXPECT_FALSE(manager->setTemp(20, &record));
    EXPECT_FALSE(manager->setMultiCommand({{"20e002", "20"}}, &record));
    auto expected = before;
    // One query per unit closes the check: the totals may have grown by exactly that query and by
    // none of the three commands.
    ASSERT_TRUE(laterQueriesArrived(placed, expected));
    EXPECT_EQ(counts(placed), expected);
}

TEST_F(ManagerCommandTest, RunModeSkipsOfflineUnitsAndSingleSpeedNeedsAPoweredUnit)
{
    auto placed = placeUnits({kAcType, kAcType});
    setRights(User::kFullRights);
    setSingle(false);
    // Only the unit object is marked offline. Its link still works, which lets the query below
    // prove that the run mode command skipped it.
    placed[1].unit->setIsOnline(false);
    auto before = counts(placed);
    ASSERT_TRUE(manager->setRunMode(2, nullptr));
    ASSERT_TRUE(placed[0].sim->waitForMessages(before[0] + 1, kWait));
    // Here the snapshot itself is raised by the query, so the next line compares with a total that
    // already includes it.
    ASSERT_TRUE(laterQueriesArrived(placed, before, {1}));
    EXPECT_EQ(placed[1].sim->receivedMessages().size(), before[1]);
    EXPECT_FALSE(manager->setRunMode(9, nullptr));
    // The unit's answer leaves the stand-in after it has taken the command in. Until then the
    // command (which also switches on) could still overwrite the status this test sets below.
    ASSERT_TRUE(pump([&] { return placed[0].unit->getRunMode() == 2; }));

    setSingle(true);
    auto data = placed[0].sim->statusData();
    data[17] = static_cast<uint8_t>(data[17] & ~1);
    placed[0].sim->setStatusData(data);
    ASSERT_TRUE(placed[0].unit->QueryStatus());
    ASSERT_TRUE(pump([&] { return placed[0].unit->getPowerSts() == 2; }));
    // The earlier command and the status query have added messages, so a fresh snapshot is needed.
    before = counts(placed);
    // The rights are still complete, so the refusal comes from the unit being off.
    EXPECT_FALSE(manager->setSpeed(2, nullptr));
    ASSERT_TRUE(laterQueriesArrived(placed, before));
    EXPECT_EQ(counts(placed), before);
}

// The on/off setters under group control: one command object to every air conditioner.
TEST_F(ManagerCommandTest, OnOffSettersReachEveryAirConditionerOfTheGroupWithOneSerialNumber)
{
    auto placed = placeUnits({kAcType, kAcType, kPurifierType});
    setSingle(false);
    setRights(User::kFullRights);
    // Both 0 and 1 are used as values: switching off must reach the group just as switching on
    // does.
    const std::vector<std::pair<std::string, std::function<bool()>>> cases = {
        {"new wind", [&] { return manager->setNewWind(1); }},
        {"health", [&] { return manager->setHealth(1); }},
        {"electric heat", [&] { return manager->setElecHot(0); }},
        {"lock", [&] { return manager->setElecLock(1); }},
        {"auto clean", [&] { return manager->setAutoClean(1); }},
        {"real act", [&] { return manager->setRealAct(0); }},
        {"humidify", [&] { return manager->setWetAdditionSts(1); }},
    };
    for (const auto& [name, command] : cases) {
        SCOPED_TRACE(name);
        const auto before = counts(placed);
        ASSERT_TRUE(command());
        ASSERT_TRUE(placed[0].sim->waitForMessages(before[0] + 1, kWait));
        ASSERT_TRUE(placed[1].sim->waitForMessages(before[1] + 1, kWait));
        // Equal serial numbers on both sockets show that one command object was shared, not one
        // built for each unit.
        EXPECT_EQ(be32(placed[0].sim->receivedMessages()[before[0]].data() + kSnOffset),
                  be32(placed[1].sim->receivedMessages()[before[1]].data() + kSnOffset));
        auto expected = before;
        ASSERT_TRUE(laterQueriesArrived(placed, expected, {2}));
        EXPECT_EQ(placed[2].sim->receivedMessages().size(), expected[2]);
    }
}

TEST_F(ManagerCommandTest, SwingSettersNeedAChangeAndAPoweredUnit)
{
    auto placed = placeUnits({kAcType});
    setSingle(true);
    setRights(User::kFullRights);
    // The starting position is read from the unit instead of being assumed. If bit 0 is set,
    // asking for 1 must be refused and asking for 0 must be sent; if it is clear, the other way
    // round.
    const bool udOn = (placed[0].unit->getWindSlidMode() & 1) != 0;
    auto before = counts(placed);
    EXPECT_FALSE(manager->setUDSolidWind(udOn ? 1 : 0));  // already so
    ASSERT_TRUE(laterQueriesArrived(placed, before));
    EXPECT_EQ(counts(placed), before);
    ASSERT_TRUE(manager->setUDSolidWind(udOn ? 0 : 1));
    EXPECT_TRUE(placed[0].sim->waitForMessages(before[0] + 1, kWait));
}

TEST_F(ManagerCommandTest, PurifierSettersReachEachPurifierOnceAndRefuseOtherValues)
{
    auto placed = placeUnits({kPurifierType, kPurifierType, kAcType});
    setSingle(false);
    auto before = counts(placed);
    // Mode 7 and wind 5 are outside what the setters take, so they return false and the purifiers
    // see only the queries that follow.
    EXPECT_FALSE(manager->setPurifierMode(7, nullptr));
    EXPECT_FALSE(manager->setPurifierWind(5, nullptr));
    ASSERT_TRUE(laterQueriesArrived(placed, before));
    EXPECT_EQ(counts(placed), before);
    ASSERT_TRUE(manager->setPurifierMode(2, nullptr));
    ASSERT_TRUE(placed[0].sim->waitForMessages(before[0] + 1, kWait));
    ASSERT_TRUE(placed[1].sim->waitForMessages(before[1] + 1, kWait));
    // The two purifiers are due one message for the setting and one for the query, so they end at
    // plus two. The air conditioner gets the query alone and ends at plus one.
    auto expected = before;
    expected[0] += 1;
    expected[1] += 1;
    ASSERT_TRUE(laterQueriesArrived(placed, expected));
    EXPECT_EQ(placed[0].sim->receivedMessages().size(), expected[0]);
    EXPECT_EQ(placed[1].sim->receivedMessages().size(), expected[1]);
    EXPECT_EQ(placed[2].sim->receivedMessages().size(), expected[2]);
}

// The purifier's lock ("221005" / "221004", the value repeating the code) and swing ("221009"
// with "321002" / "321001"): the frame that reaches the focused purifier under single
// control, every purifier of the group under group control, and never the air conditioner.
TEST_F(ManagerCommandTest, PurifierLockAndSwingReachThePurifiersAsTheirFrameBits)
{
    auto placed = placeUnits({kPurifierType, kPurifierType, kAcType});
    // Mask and expected value describe the setting inside one status byte: the lock is the top bit
    // only, so the other bits may hold anything, while the swing is compared as a whole byte.
    struct Case {
        const char* name;
        int function;
        bool on;
        bool single;
        size_t dataByte;  // where the setting sits in the status data (frame offset - 12)
        uint8_t mask;
        uint8_t expected;
    };
    // Each switching on comes before its switching off, so the off case has something to change.
    // The off cases run under single control and leave the second purifier as it was.
    const std::vector<Case> cases = {
        {"lock on, group", 0, true, false, 16, 0x80, 0x80},
        {"lock off, single", 0, false, true, 16, 0x80, 0x00},
        {"swing on, group", 1, true, false, 15, 0xFF, 0x01},
        {"swing off, single", 1, false, true, 15, 0xFF, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSingle(c.single);
        const auto before = counts(placed);
        ASSERT_TRUE(manager->setPurifierFunction(c.function, c.on));
        // The receivers are the first entries of the vector, which holds because both purifiers
        // are placed before the air conditioner and the first of them has the focus.
        const size_t receivers = c.single ? 1 : 2;
        std::set<uint32_t> serials;
        for (size_t i = 0; i < receivers; ++i) {
            ASSERT_TRUE(placed[i].sim->waitForMessages(before[i] + 1, kWait));
            const auto message = placed[i].sim->receivedMessages()[before[i]];
            ASSERT_EQ(message.size(), 80u + 37u);  // header and the all-settings frame
            const uint8_t* frame = message.data() + 80;
            EXPECT_EQ(be32(message.data()), 10004u);
            EXPECT_EQ(frame[10], 0x4D);
            EXPECT_EQ(frame[11], 0x5F);
            // Status data starts 12 bytes into the frame, so the lock at data byte 16 is
            // frame[28], which is byte 108 of the message.
            EXPECT_EQ(frame[12 + c.dataByte] & c.mask, c.expected);
            serials.insert(be32(message.data() + kSnOffset));
            EXPECT_TRUE(pump([&] { return (placed[i].sim->statusData()[c.dataByte] & c.mask) == c.expected; }));
        }
        // A set keeps equal numbers once, so two receivers with the same serial number leave a
        // size of 1.
        EXPECT_EQ(serials.size(), 1u);  // one command object for the group
        auto expected = before;
        for (size_t i = 0; i < receivers; ++i)
            ++expected[i];
        ASSERT_TRUE(laterQueriesArrived(placed, expected));
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].sim->receivedMessages().size(), expected[i]);
            EXPECT_EQ(placed[i].sim->frameErrors(), 0);
        }
    }
    auto before = counts(placed);
    // Only 0 for the lock and 1 for the swing are known functions; 2 is refused before anything is
    // sent.
    EXPECT_FALSE(manager->setPurifierFunction(2, true));
    ASSERT_TRUE(laterQueriesArrived(placed, before));
    EXPECT_EQ(counts(placed), before);
}

TEST_F(ManagerCommandTest, TheDemoPurifierTakesLockAndSwingIntoItsStatus)
{
    auto record = std::make_shared<_dev_st>();
    unitproto::setTextField(record->mac, "FFFFFFFFFFFF");
    auto demo = VirtualAirPurifier::initWithDevInfo(record);
    demo->initStatus();
    demo->setIsOnline(true);
    manager->addAircon2GroupArr(demo, std::string("GV"), "Demo");
    ASSERT_TRUE(manager->SwitchAirconGroupTo(0));
    struct Case {
        int function;
        bool on;
        bool lock;
        bool swing;
    };
    // The cases build on each other. Every step changes one setting and must keep the other: after
    // lock on and swing on, lock off has to leave the swing running.
    for (const auto& c : {Case{0, true, true, false}, Case{1, true, true, true}, Case{0, false, false, true},
                          Case{1, false, false, false}}) {
        SCOPED_TRACE(std::to_string(c.function) + (c.on ? " on" : " off"));
        ASSERT_TRUE(manager->setPurifierFunction(c.function, c.on));
        ASSERT_TRUE(demo->purifierStatus());
        EXPECT_EQ(demo->purifierStatus()->purifyLock(), c.lock);
        EXPECT_EQ(demo->purifierStatus()->purifyWindSwing(), c.swing);
    }
    EXPECT_FALSE(manager->setPurifierFunction(3, true));
    // The answers come later than the calls, so they are given time to run while the demo unit and
    // the manager are still there.
    pumpFor(400ms);  // the demo's delayed answers
}

// Formaldehyde removal ("20e009") has no serial frame: a household master's rights do not hold
// it, and for a member granted it the units cannot build a frame, so nothing reaches their
// sockets and their links stay up for the next command.
TEST_F(ManagerCommandTest, FormaldehydeRemovalPutsNoBytesOnTheUnitLinksAndKeepsThem)
{
    auto placed = placeUnits({kAcType, kAcType});
    setSingle(false);
    // The list is emptied for the master, so whatever rights apply come from the role itself. They
    // do not include 20e009, which gives one refusal.
    User::getLoginUser()->setUserType(User::kMasterType);
    User::getLoginUser()->setOperRights(std::string());
    auto before = counts(placed);
    {
        Recorder recorder({WebServiceReply::kNotificationName});
        EXPECT_FALSE(manager->setDelJiaquan(1));
        EXPECT_EQ(recorder.named(WebServiceReply::kNotificationName).size(), 1u);
    }
    // 20e009 lets the member through to the units, and 20e001 is needed for the power command at
    // the end.
    setRights("20e009,20e001");
    // True means here that the command was accepted, not that bytes went out; the counts below
    // stay at the queries alone.
    EXPECT_TRUE(manager->setDelJiaquan(1));
    EXPECT_TRUE(manager->setDelJiaquan(0));
    ASSERT_TRUE(laterQueriesArrived(placed, before));
    EXPECT_EQ(counts(placed), before);
    for (auto& p : placed) {
        EXPECT_TRUE(p.unit->isLocalMachine());
        EXPECT_GT(p.unit->linkFd(), 0);
        EXPECT_EQ(p.sim->frameErrors(), 0);
    }
    // An ordinary command over the same links is the real proof that they survived. The snapshot
    // already includes the queries, so one more message is due.
    ASSERT_TRUE(manager->setPower(2, nullptr));
    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_TRUE(placed[i].sim->waitForMessages(before[i] + 1, kWait));
}
