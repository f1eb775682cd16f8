// Demo units answer every command locally, and the unit object's type tests and small
// operations that need no link.
#include "TestEnvironment.h"

#include "basic/AirPurifier.h"
#include "basic/AirPurifierStatus.h"
#include "basic/Aircon.h"
#include "basic/Status.h"
#include "basic/VIrtualAirconCtrl.h"
#include "basic/VirtualAirPurifier.h"
#include "basic/LinkTimings.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/UnitLink.h"
#include "protocol/WireBytes.h"
#include "storage/Device.h"
#include "util/NotificationCenter.h"
#include "util/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Collects the status announcements together with the thread each one arrived on. Tests that care
// only about later answers create it after the unit, because a new demo aircon announces itself
// while it is being set up.
class Recorder {
public:
    Recorder()
    {
        for (const char* name : {Aircon::kStatusChanged, Aircon::kStatusNoChanged})
            NotificationCenter::defaultCenter().addObserver(name, this, [this](const Notification& n) {
                // Announcements can come from several threads at once, as in the two-thread test,
                // so the list is changed under the lock.
                std::lock_guard lock(m_mutex);
                m_seen.push_back({n, std::this_thread::get_id()});
            });
    }
    // The observers capture `this`, so they have to be removed before the recorder goes away.
    ~Recorder() { NotificationCenter::defaultCenter().removeObserversOf(this); }
    struct Seen {
        Notification notification;
        std::thread::id thread;
    };
    std::vector<Seen> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    // Needs at least one announcement, because back() on an empty vector is undefined. The tests
    // check that something was seen before they call it.
    Notification last() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen.back().notification;
    }
    // Starts a fresh count, so the next check sees only what later commands announce.
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_seen.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

}  // namespace

class UnitDemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opening /dev/null gives a real descriptor without any link, and TearDown() closes it
        // again.
        m_socket = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        record = std::make_shared<_dev_st>();
        unitproto::setTextField(record->mac, "FFFFFFFFFFFF");
        unitproto::setTextField(record->ip, "127.0.0.100");
        // This type id is the one that gives kind "1", which the first test checks on the finished
        // unit.
        unitproto::setTextField(record->type_id, "00000000000000008080000000041410");
        // The demo record carries a socket value so that the command paths reach the unit.
        unitproto::storeFd(*record, m_socket);
    }
    void TearDown() override
    {
        // Gives work still queued on the main queue a moment to run before the descriptor is
        // closed.
        TestEnvironment::mainQueue().pumpFor(5ms);
        ::close(m_socket);
    }

    std::shared_ptr<_dev_st> record;
    int m_socket = -1;
};

TEST_F(UnitDemoTest, ANewDemoAirconHoldsTheInitialStatusAndHasAnnouncedIt)
{
    // Created before the unit, otherwise the announcement made during initWithDevInfo() would be
    // missed.
    Recorder recorder;
    auto demo = VIrtualAirconCtrl::initWithDevInfo(record);
    EXPECT_EQ(demo->getSTemp(), 24);
    EXPECT_EQ(demo->getTemp(), 24);
    EXPECT_EQ(demo->getRunMode(), 2);
    EXPECT_EQ(demo->getWindSpeed(), 3);
    EXPECT_EQ(demo->getPowerSts(), 1);
    EXPECT_EQ(demo->getWet(), 50);
    EXPECT_EQ(demo->Kind(), std::optional<std::string>("1"));
    EXPECT_TRUE(demo->isVirtualDevice());
    // Commands to a demo aircon are answered locally, so it has no command sender.
    EXPECT_FALSE(demo->CmdSnder());
    ASSERT_EQ(recorder.seen().size(), 1u);
    const auto announced = recorder.last();
    EXPECT_EQ(announced.name, Aircon::kStatusChanged);
    EXPECT_EQ(announced.text(Aircon::kDevMacKey), "FFFFFFFFFFFF");
    // No command led to this announcement, so it carries no serial number.
    EXPECT_FALSE(announced.has(Aircon::kCommandSnKey));
    EXPECT_TRUE(announced.has(Status::kSetTempKey));
}

TEST_F(UnitDemoTest, SettersAnswerAtOnceOnTheCallingThread)
{
    auto demo = VIrtualAirconCtrl::initWithDevInfo(record);
    Recorder recorder;
    demo->setTemp(26, std::nullopt);
    EXPECT_EQ(demo->getSTemp(), 26);
    // The set temperature jumps to 26 at once, but the room temperature moves one degree per
    // command: 24 to 25 now, and 26 after the next call.
    EXPECT_EQ(demo->getTemp(), 25);
    ASSERT_EQ(recorder.seen().size(), 1u);
    // The same thread id shows that the answer was delivered inside the setter and not through a
    // queue.
    EXPECT_EQ(recorder.seen()[0].thread, std::this_thread::get_id());
    EXPECT_EQ(recorder.last().name, Aircon::kStatusChanged);
    demo->setTemp(26, std::nullopt);
    EXPECT_EQ(demo->getTemp(), 26);
    recorder.clear();
    // Set and room temperature are both 26 by now, so nothing is left to change and the answer is
    // "no change", carrying just the MAC.
    demo->setTemp(26, std::nullopt);
    ASSERT_EQ(recorder.seen().size(), 1u);
    EXPECT_EQ(recorder.last().name, Aircon::kStatusNoChanged);
    EXPECT_EQ(recorder.last().userInfo, (UserInfo{{Aircon::kDevMacKey, std::string("FFFFFFFFFFFF")}}));
    EXPECT_EQ(demo->code(), -1);
    EXPECT_EQ(demo->val(), -1);
}

TEST_F(UnitDemoTest, EachSetterChangesItsField)
{
    struct Case {
        void (Aircon::*setter)(int, const std::optional<Instructor>&);
        int value;
        int (Aircon::*getter)() const;
        int expected;
    };
    // Member pointers let one loop cover the setters. Each value has to differ from the initial
    // one, such as power 1 to 2 or wind 3 to 6, or the unit would not announce a change.
    const Case cases[] = {
        {&Aircon::setPower, 2, &Aircon::getPowerSts, 2},
        {&Aircon::setRunMode, 4, &Aircon::getRunMode, 4},
        {&Aircon::setSpeed, 6, &Aircon::getWindSpeed, 6},
        {&Aircon::setNewWind, 1, &Aircon::getNewWindStat, 1},
        {&Aircon::delJiaquan, 1, &Aircon::getDelJiaquan, 1},
        {&Aircon::setHealth, 1, &Aircon::getHealth, 1},
        {&Aircon::setElecHot, 1, &Aircon::getElcHotStat, 1},
        {&Aircon::setElecLock, 1, &Aircon::getLockStatus, 1},
        {&Aircon::setAutoClean, 1, &Aircon::getAutoCleanSts, 1},
        {&Aircon::setRealAct, 1, &Aircon::getRealActStatus, 1},
        {&Aircon::setWetAdditionStat, 1, &Aircon::getWetAdditionStat, 1},
    };
    for (const auto& c : cases) {
        // The unit of the previous round is already destroyed. Were it still alive, it would
        // answer too and the count of one would fail.
        auto demo = VIrtualAirconCtrl::initWithDevInfo(record);
        Recorder recorder;
        ((*demo).*c.setter)(c.value, std::nullopt);
        EXPECT_EQ(((*demo).*c.getter)(), c.expected);
        ASSERT_EQ(recorder.seen().size(), 1u);
        EXPECT_EQ(recorder.last().name, Aircon::kStatusChanged);
    }
}

TEST_F(UnitDemoTest, CloudModeAndSwingBits)
{
    auto demo = VIrtualAirconCtrl::initWithDevInfo(record);
    // Mode 0 reads back as 254, with the wind at 6 and the temperature still 24.
    demo->setRunMode(0, std::nullopt);
    EXPECT_EQ(demo->getRunMode(), 254);
    EXPECT_EQ(demo->getWindSpeed(), 6);
    EXPECT_EQ(demo->getSTemp(), 24);
    demo->setUDSolidWind(1, std::nullopt);
    demo->setLRSolidWind(1, std::nullopt);
    // The two swings share one value as bits, up-down 1 and left-right 2: both on give 3, and
    // clearing up-down leaves 2.
    EXPECT_EQ(demo->getWindSlidMode(), 3);
    demo->setUDSolidWind(0, std::nullopt);
    EXPECT_EQ(demo->getWindSlidMode(), 2);
}

TEST_F(UnitDemoTest, MultiAttributeCommands)
{
    struct Case {
        AttributeValues values;
        int (Aircon::*getter)() const;
        int expected;
    };
    // UD_ATTEM is a step from the current 24 degrees, held within 16 to 30: 24 - 20 = 4 becomes
    // 16, and 24 + 10 = 34 becomes 30. Wind and mode codes are mapped, not read as digits: W5
    // gives 4 and M5 gives 3. Several values in one command are applied together.
    const Case cases[] = {
        {{{"UD_ATTEM", "-20"}}, &Aircon::getSTemp, 16},
        {{{"UD_ATTEM", "10"}}, &Aircon::getSTemp, 30},
        {{{"20e004", "30e0W6"}}, &Aircon::getWindSpeed, 6},
        {{{"20e004", "30e0W5"}}, &Aircon::getWindSpeed, 4},
        {{{"20e007", "30e0M5"}}, &Aircon::getRunMode, 3},
        {{{"20e001", "30e001"}, {"20e002", "19"}}, &Aircon::getSTemp, 19},
        {{{"20e001", "30e001"}}, &Aircon::getPowerSts, 2},
    };
    for (const auto& c : cases) {
        auto demo = VIrtualAirconCtrl::initWithDevInfo(record);
        Recorder recorder;
        demo->issueCommand(std::nullopt, c.values);
        EXPECT_EQ(((*demo).*c.getter)(), c.expected) << c.values.front().first << " " << c.values.front().second;
        ASSERT_EQ(recorder.seen().size(), 1u);
        EXPECT_EQ(recorder.last().name, Aircon::kStatusChanged);
    }
    auto demo = VIrtualAirconCtrl::initWithDevInfo(record);
    Recorder recorder;
    // An empty command is still answered once, but without even the MAC, unlike a setter that
    // changes nothing.
    demo->issueCommand(std::nullopt, AttributeValues{});
    ASSERT_EQ(recorder.seen().size(), 1u);
    EXPECT_EQ(recorder.last().name, Aircon::kStatusNoChanged);
    EXPECT_TRUE(recorder.last().userInfo.empty());
}

TEST_F(UnitDemoTest, EveryOtherDemoAirconAnswersWithNoChange)
{
    auto first = VIrtualAirconCtrl::initWithDevInfo(record);
    auto desktop = VIrtualAirconCtrl::initWithDevInfo(record);
    Recorder recorder;
    first->setPower(2, std::nullopt);
    const auto seen = recorder.seen();
    // One answer comes from each living demo unit. Their order is left open, so the loop counts
    // the change instead of looking at a position.
    ASSERT_EQ(seen.size(), 2u);
    size_t changed = 0;
    for (const auto& s : seen) {
        if (s.notification.name == Aircon::kStatusChanged)
            ++changed;
        else
            EXPECT_TRUE(s.notification.userInfo.empty());
    }
    EXPECT_EQ(changed, 1u);
    // The other unit answered but kept its own power state.
    EXPECT_EQ(desktop->getPowerSts(), 1);
}

TEST_F(UnitDemoTest, TwoThreadsCommandingTwoDemoUnitsAtOnce)
{
    auto first = VIrtualAirconCtrl::initWithDevInfo(record);
    auto second = VIrtualAirconCtrl::initWithDevInfo(record);
    // Each command also makes the other unit answer, so the two threads cross while changing
    // status and announcing it.
    auto run = [](const std::shared_ptr<VIrtualAirconCtrl>& unit) {
        for (int i = 0; i < 100; ++i)
            unit->setTemp(16 + i % 15, std::nullopt);
    };
    std::thread a(run, first);
    std::thread b(run, second);
    a.join();
    b.join();
    // The last round has i = 99, and 99 % 15 is 9, so both units end at 25. Each unit is commanded
    // by a single thread, which makes the end value certain.
    EXPECT_EQ(first->getSTemp(), 16 + 99 % 15);
    EXPECT_EQ(second->getSTemp(), 16 + 99 % 15);
}

TEST_F(UnitDemoTest, TheDemoPurifierAnswersPowerAtOnceAndOtherCommandsLater)
{
    // Shortens the delay before the later answer. The scale is set back at the end so that
    // following tests run with the normal timings.
    LinkTimings::setScaleForTests(0.1);
    auto purifier = VirtualAirPurifier::initWithDevInfo(record);
    purifier->initStatus();
    // The demo purifier brings its own MAC and type id and does not keep those of the record
    // passed in.
    EXPECT_EQ(purifier->WiFiMac(), "FFFFFFFFFFFE");
    EXPECT_EQ(purifier->Type(), AirPurifier::kTypeId);
    EXPECT_EQ(purifier->Catalog(), "00000033");
    EXPECT_EQ(purifier->Kind(), std::optional<std::string>("0"));
    EXPECT_TRUE(purifier->isSynced());
    EXPECT_EQ(purifier->purifierStatus()->purifyQuality(), 3);
    EXPECT_EQ(purifier->getPowerSts(), 1);
    EXPECT_EQ(purifier->getDeviceType(), 1);

    Recorder recorder;
    purifier->setPower(2, std::nullopt);
    ASSERT_EQ(recorder.seen().size(), 1u);
    // The power answer names no sending object, so a receiver has to find the unit by the MAC in
    // the user info.
    EXPECT_EQ(recorder.last().object, nullptr);
    EXPECT_EQ(recorder.last().userInfo, (UserInfo{{Aircon::kDevMacKey, std::string("FFFFFFFFFFFE")}}));
    EXPECT_EQ(purifier->getPowerSts(), 2);

    recorder.clear();
    // Kept to compare with afterwards: the later answer must leave the same status in place, even
    // though it is announced as a change.
    const auto before = purifier->purifierStatus();
    purifier->setRunMode(1, purifier->produceCommand("22100b", "321003", 0));
    // Checked before the main queue is pumped, which proves that this command is not answered
    // inside the call.
    EXPECT_TRUE(recorder.seen().empty());
    // The answer is delivered while this thread pumps the main queue, which is why the recorded
    // thread is the test's own.
    ASSERT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return !recorder.seen().empty(); }, 5s));
    EXPECT_EQ(recorder.seen()[0].thread, std::this_thread::get_id());
    EXPECT_EQ(recorder.last().name, Aircon::kStatusChanged);
    EXPECT_EQ(recorder.last().userInfo, (UserInfo{{Aircon::kDevMacKey, std::string("FFFFFFFFFFFE")}}));
    EXPECT_EQ(purifier->purifierStatus(), before);
    LinkTimings::setScaleForTests(1.0);
}

TEST(UnitObjectTest, TypeTestsAndSleepCurveMarks)
{
    auto dev = std::make_shared<_dev_st>();
    // Lower-case letters here, upper-case in the fixture: both spellings of this MAC mark a demo
    // unit.
    unitproto::setTextField(dev->mac, "ffffffffffff");
    auto demo = Aircon::initWithDevInfo(dev);
    EXPECT_TRUE(demo->isVirtualDevice());
    EXPECT_EQ(demo->getDeviceType(), 0);
    demo->setKind(std::string("3"));
    // With kind "3" and the desktop type id set, the device type changes from 0 to 2.
    demo->setType(Aircon::kDesktopTypeId);
    EXPECT_TRUE(demo->isDesktopAC());
    EXPECT_EQ(demo->getDeviceType(), 2);

    auto other = std::make_shared<_dev_st>();
    unitproto::setTextField(other->mac, "A0B1C2D3E4F5");
    auto unit = Aircon::initWithDevInfo(other);
    EXPECT_FALSE(unit->isVirtualDevice());
    EXPECT_TRUE(unit->CmdSnder());
    // The list is comma-separated, and the mark is set when the unit's MAC is in it. A list
    // without it clears the mark, and so does one with the MAC in lower case, so the comparison is
    // exact.
    unit->checkSleepCurveSts(std::string("A0B1C2D3E4F5,B0B1C2D3E4F6"));
    EXPECT_TRUE(unit->bExecCurve());
    unit->checkSleepCurveSts(std::string("A0B1C2D3E4F6"));
    EXPECT_FALSE(unit->bExecCurve());
    unit->checkSleepCurveSts(std::string("a0b1c2d3e4f5"));
    EXPECT_FALSE(unit->bExecCurve());
    // Set to true first, so that a list that is absent can be seen to leave the mark alone and not
    // clear it.
    unit->setBExecCurve(true);
    unit->checkSleepCurveSts(std::nullopt);
    EXPECT_TRUE(unit->bExecCurve());
}

// Nobody is logged in by this test, so a MAC alone is not enough and no unit comes back.
TEST(UnitObjectTest, ServerListUnitsNeedALoggedInUser)
{
    Device device;
    device.setMac("A0B1C2D3E4F5");
    EXPECT_EQ(Aircon::initWithDeviceInfo(device), nullptr);
}

TEST(UnitObjectTest, CloudModeNeedsAutoModeAndAutoWind)
{
    auto dev = std::make_shared<_dev_st>();
    unitproto::setTextField(dev->mac, "A0B1C2D3E4F5");
    auto unit = Aircon::initWithDevInfo(dev);
    auto status = std::make_shared<Status>();
    status->setRunMode(1);
    status->setWindSpeed(6);
    unit->setAirconStat(status);
    // Wind 6 with mode 1 is not enough, so the mode stays 1. With mode 0 and the same wind, the
    // second call turns it into 254.
    unit->setAircon2CloudMode();
    EXPECT_EQ(unit->getRunMode(), 1);
    // The change is made on a copy that is then handed over, so the status already given to the
    // unit is not altered behind its back.
    status = std::make_shared<Status>(*status);
    status->setRunMode(0);
    unit->setAirconStat(status);
    unit->setAircon2CloudMode();
    EXPECT_EQ(unit->getRunMode(), 254);
}
