// The command runner: each command on a thread that runs no other command, calling the unit manager, the callback to the
// screen, the shared reply count and cancellation; end to end against the unit and cloud
// stand-ins on loopback (run inside a network namespace).
#include "UnitTestSupport.h"

#include "DeviceOperations.h"
#include "NoNewThreads.h"

#include "basic/AirconCMDDelegate.h"
#include "basic/AirconCMDThreadFunction.h"
#include "util/MainQueue.h"

#include <atomic>
#include <condition_variable>
#include <unistd.h>

using namespace unittest;

namespace {

constexpr const char* kAcType = "0000000000000000C040000000041410";
// The four bytes from here, 72 to 75, hold the command's sn in a message the unit received.
constexpr size_t kSnOffset = 72;
// Value of the first four bytes of a command message. It tells commands from the other messages a
// unit receives.
constexpr uint32_t kCommandMessage = 10004;

// Reads four bytes, highest first: 00 00 27 14 gives 10004. Each byte is widened to uint32_t
// before the shift, since a byte of 0x80 or more shifted by 24 would not fit an int. The caller
// must make sure that four bytes are there.
uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A control screen: records its callbacks and where they ran. With meetCount set, each
// callback holds its command's thread until that many callbacks have come.
class Screen : public AirconCMDDelegate {
public:
    void AirconCMDDelegateMessage(int failed, const void* message) override
    {
        // Callbacks can come from several command threads at once, so the plain fields are written
        // under the mutex.
        std::unique_lock lock(mutex);
        results.push_back(failed);
        onMain.push_back(MainQueue::isMainThread());
        threads.push_back(::gettid());
        // Stays true only as long as each message so far was null; one other value turns it off
        // for good.
        nullMessage = nullMessage && message == nullptr;
        cloudSeenFirst = cloudSeenFirst || cloudModePosted.load();
        arrived.notify_all();
        // The wait gives up the mutex, which lets the next callback in to add its result and wake
        // this one. A callback counts its own result too. If the others never come, the wait ends
        // after kWait without raising met, so a test fails instead of hanging.
        if (meetCount > 0 && arrived.wait_for(lock, kWait, [&] { return results.size() >= meetCount; }))
            met.fetch_add(1);
    }
    void discardAudioCommand() override { discarded.fetch_add(1); }
    void setCloudRunModeAlert(const std::optional<Weather>& weather) override
    {
        alertWeather.store(weather.has_value() ? 1 : 0);
    }
    std::vector<int> resultList()
    {
        // Hands out a copy, so a test can poll the list while command threads are still adding to
        // it.
        std::lock_guard lock(mutex);
        return results;
    }

    std::mutex mutex;
    std::condition_variable arrived;
    // Neither atomic nor set under the mutex, so it has to be set before the first command that
    // uses this screen.
    size_t meetCount = 0;
    std::atomic<int> met{0};
    std::vector<int> results;
    std::vector<bool> onMain;
    std::vector<pid_t> threads;  // the system ids, never reused this soon
    bool nullMessage = true;
    bool cloudSeenFirst = false;
    std::atomic<bool> cloudModePosted{false};
    std::atomic<int> discarded{0};
    // -1 while the alert has not been called, 0 after a call without weather, 1 after a call with
    // weather.
    std::atomic<int> alertWeather{-1};
};

}  // namespace

class ManagerRunnerTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        AirconCMDThreadFunction::initAirconCMDThreadFunction();
    }
    void TearDown() override
    {
        // Command threads use the manager and the runner's state, so they must have ended before
        // either is taken down.
        AirconCMDThreadFunction::waitForCommandThreads();
        AirconCMDThreadFunction::deallocAirconCMDThreadFunction();
        // The application state is shared by the whole process; demo mode left on would reach into
        // the tests that follow.
        AppState::shared().setVirtualAiron(false);
        UnitFixture::TearDown();
    }

    std::vector<std::pair<UnitStandIn*, std::shared_ptr<Aircon>>> placeUnits(int n)
    {
        std::vector<std::pair<UnitStandIn*, std::shared_ptr<Aircon>>> placed;
        for (int i = 0; i < n; ++i) {
            char mac[32];
            std::snprintf(mac, sizeof mac, "d0b1c2d3e4%02x", i);
            auto& sim = startUnit("127.0.0." + std::to_string(2 + i), mac, kAcType);
            auto unit = lanUnit(sim);
            // ASSERT cannot be used here, because it leaves with a plain return and this function
            // returns a value. A failed login is therefore reported, and the unit is still listed.
            EXPECT_TRUE(unit->Login());
            EXPECT_TRUE(pump([&] { return unit->didSync(); }));
            placed.emplace_back(&sim, unit);
        }
        manager->setFocusedItemWith(0, false);
        User::getLoginUser()->setOperRights(User::kFullRights);
        // Gives work still pending after the login time to run before a test takes its message
        // counts.
        pumpFor(30ms);
        return placed;
    }

    // Makes the logged-in user a member with the given rights. It has to be called after
    // placeUnits, which would otherwise set full rights again.
    static void member(const std::string& rights)
    {
        User::getLoginUser()->setUserType(User::kMemberType);
        User::getLoginUser()->setOperRights(rights);
    }
};

TEST_F(ManagerRunnerTest, TheWaitStateCountsOneOrTwoMessages)
{
    EXPECT_FALSE(AirconCMDThreadFunction::isWaitCMDResponse());
    EXPECT_FALSE(AirconCMDThreadFunction::isAllMessageReceived());  // fresh: 1 and 1

    AirconCMDThreadFunction::setWaitMessageNum(1);
    EXPECT_FALSE(AirconCMDThreadFunction::isAllMessageReceived());
    AirconCMDThreadFunction::oneMessageReceived();
    EXPECT_TRUE(AirconCMDThreadFunction::isAllMessageReceived());

    // With two messages awaited, the first kind alone does not complete the wait. The cloud mode
    // test uses the first for the unit's reply and the second for the cloud mode notification.
    AirconCMDThreadFunction::setWaitMessageNum(2);
    AirconCMDThreadFunction::oneMessageReceived();
    EXPECT_FALSE(AirconCMDThreadFunction::isAllMessageReceived());
    AirconCMDThreadFunction::twoMessageReceived();
    EXPECT_TRUE(AirconCMDThreadFunction::isAllMessageReceived());

    AirconCMDThreadFunction::setCMDResponse();
    EXPECT_TRUE(AirconCMDThreadFunction::isWaitCMDResponse());
    // After a cancellation nobody waits and nothing counts as outstanding.
    AirconCMDThreadFunction::cancelCurrentCMDThread();
    EXPECT_FALSE(AirconCMDThreadFunction::isWaitCMDResponse());
    EXPECT_TRUE(AirconCMDThreadFunction::isAllMessageReceived());
}

TEST_F(ManagerRunnerTest, AGroupPowerCommandReachesEveryUnitAndTheReplyIsCounted)
{
    auto placed = placeUnits(2);
    // With single control off the command goes to the whole group and not just to the focused
    // unit.
    User::getLoginUser()->setControlSingel(false);
    std::vector<size_t> before;
    for (auto& [sim, unit] : placed) {
        auto data = sim->statusData();
        // Clears bit 0 of status byte 17 in both units, so that finding it set at the end shows
        // that the command took effect.
        data[17] = static_cast<uint8_t>(data[17] & ~1);
        sim->setStatusData(data);
        // This count is also the index of the first message that arrives from now on, which is how
        // the command is picked out below.
        before.push_back(sim->receivedMessages().size());
    }
    // The screen's side: count the focused unit's reply to the command.
    std::atomic<bool> counted{false};
    std::atomic<bool> waitingWhenAnswered{false};
    const auto count = [&](const Notification& n) {
        // Both units answer, but only the one whose address and sn the manager is waiting for may
        // be counted.
        if (manager->isWaitingForResponseOf(n.text(Aircon::kDevMacKey), n.text(Aircon::kCommandSnKey))) {
            AirconCMDThreadFunction::oneMessageReceived();
            if (AirconCMDThreadFunction::isAllMessageReceived()) {
                // Has to be read before setCMDResponseDone, which ends the wait.
                waitingWhenAnswered.store(AirconCMDThreadFunction::isWaitCMDResponse());
                AirconCMDThreadFunction::setCMDResponseDone();
                counted.store(true);
            }
        }
    };
    // Both notifications are needed, since a reply may also leave the status unchanged. The
    // address of counted serves as the observer's key, so one call removes both. That must happen
    // before the locals captured by reference are gone.
    NotificationCenter::defaultCenter().addObserver(Aircon::kStatusChanged, &counted, count);
    NotificationCenter::defaultCenter().addObserver(Aircon::kStatusNoChanged, &counted, count);
    auto screen = std::make_shared<Screen>();
    // Set before the send, as a reply could otherwise be counted against the old number.
    AirconCMDThreadFunction::setWaitMessageNum(1);
    AirconCMDThreadFunction::sendAirConGroupPowerCMD(0, screen);

    for (size_t i = 0; i < placed.size(); ++i)
        ASSERT_TRUE(placed[i].first->waitForMessages(before[i] + 1, kWait));
    const auto a = placed[0].first->receivedMessages()[before[0]];
    const auto b = placed[1].first->receivedMessages()[before[1]];
    // One command to a group carries the same sn to each unit, so the focused unit's reply can
    // stand for the whole command.
    EXPECT_EQ(be32(a.data() + kSnOffset), be32(b.data() + kSnOffset));
    ASSERT_TRUE(pump([&] { return counted.load(); }));
    NotificationCenter::defaultCenter().removeObserversOf(&counted);
    // The command's wait began with its send (the answer may come before this thread looks).
    EXPECT_TRUE(waitingWhenAnswered.load());
    EXPECT_FALSE(AirconCMDThreadFunction::isWaitCMDResponse());
    // The callback runs on the command's thread. Once that thread has ended, the screen's fields
    // can be read without its mutex.
    AirconCMDThreadFunction::waitForCommandThreads();
    EXPECT_EQ(screen->resultList(), std::vector<int>{0});
    EXPECT_FALSE(screen->onMain.front());  // on the command's thread
    EXPECT_TRUE(screen->nullMessage);
    EXPECT_TRUE(placed[0].first->statusData()[17] & 1);
}

// Values outside a command's table: nothing sent, failed 1, the wait state cleared; the
// assistant forgets its request only after wind, temperature and multi-attribute commands.
TEST_F(ManagerRunnerTest, AValueOutsideTheTableFailsWithoutSending)
{
    auto placed = placeUnits(1);
    struct Case {
        const char* name;
        std::function<void(const std::shared_ptr<AirconCMDDelegate>&)> send;
        int discards;
    };
    // The first two values lie outside their tables. The third fails because of the focused unit,
    // which is no purifier.
    const std::vector<Case> cases = {
        {"wind 7", [](const auto& s) { AirconCMDThreadFunction::sendAirConWindCMD(7, s); }, 1},
        {"power 2", [](const auto& s) { AirconCMDThreadFunction::sendAirConGroupPowerCMD(2, s); }, 0},
        {"purifier mode on an air conditioner", [](const auto& s) { AirconCMDThreadFunction::sendAirPuriferModeCMD(1, s); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = placed[0].first->receivedMessages().size();
        auto screen = std::make_shared<Screen>();
        AirconCMDThreadFunction::setWaitMessageNum(1);
        c.send(screen);
        AirconCMDThreadFunction::waitForCommandThreads();
        EXPECT_EQ(screen->resultList(), std::vector<int>{1});
        EXPECT_EQ(screen->discarded.load(), c.discards);
        EXPECT_FALSE(AirconCMDThreadFunction::isWaitCMDResponse());
        // One message was awaited and none came. The failed command must settle the count itself,
        // or the screen would go on waiting for a reply.
        EXPECT_TRUE(AirconCMDThreadFunction::isAllMessageReceived());
        // Looking at the count at once would prove little, since a message could still be on its
        // way. A query sent after the command has to arrive first, and it must then be the only
        // new message.
        ASSERT_TRUE(laterQueryArrived(*placed[0].second, *placed[0].first, before));
        EXPECT_EQ(placed[0].first->receivedMessages().size(), before + 1);
    }
}

TEST_F(ManagerRunnerTest, ARefusedTemperatureTellsTheScreenAndTheAssistant)
{
    auto placed = placeUnits(1);
    // These rights do not allow the temperature command.
    member("20e001");
    const size_t before = placed[0].first->receivedMessages().size();
    auto screen = std::make_shared<Screen>();
    // The same value goes through for a user with full rights in
    // EachCommandRunsOffTheCallersThread, so the failure here comes from the rights and not from
    // the number.
    AirconCMDThreadFunction::sendAirConTempCMD(22, screen);
    AirconCMDThreadFunction::waitForCommandThreads();
    EXPECT_EQ(screen->resultList(), std::vector<int>{1});
    EXPECT_EQ(screen->discarded.load(), 1);
    ASSERT_TRUE(laterQueryArrived(*placed[0].second, *placed[0].first, before));
    EXPECT_EQ(placed[0].first->receivedMessages().size(), before + 1);
}

// A process at its limit of threads: the command fails and the screen and the assistant hear
// so, as from a refused command, instead of an exception out of the user's tap.
TEST_F(ManagerRunnerTest, ACommandWithoutAThreadFailsToTheScreen)
{
    // The process already runs several threads, and a plain fork would carry over only the calling
    // one. In this style the child starts the test program anew and runs the test up to the
    // statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports by its exit code: 2 if threads could not be refused, 3 for an exception, 4
    // if no callback came, 5 for a wrong result or a wait still open, 6 if a command reached the
    // unit after all. Threads are refused only once the units are placed and logged in. _Exit
    // leaves without running destructors.
    EXPECT_EXIT(
        {
            auto placed = placeUnits(1);
            const size_t before = placed[0].first->receivedMessages().size();
            auto screen = std::make_shared<Screen>();
            if (!nonewthreads::refuseFromNowOn())
                std::_Exit(2);
            try {
                // With no command thread to run it, the callback is expected on the main thread,
                // so the child pumps until it has come.
                AirconCMDThreadFunction::sendAirConTempCMD(22, screen);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "thrown: %s\n", e.what());
                std::_Exit(3);
            }
            if (!pump([&] { return !screen->resultList().empty(); }))
                std::_Exit(4);
            if (screen->resultList() != std::vector<int>{1} || screen->discarded.load() != 1
                || !screen->onMain.front() || AirconCMDThreadFunction::isWaitCMDResponse())
                std::_Exit(5);
            const auto messages = placed[0].first->receivedMessages();
            for (size_t i = before; i < messages.size(); ++i)
                if (messages[i].size() > 80 && be32(messages[i].data()) == kCommandMessage)
                    std::_Exit(6);
            std::fprintf(stderr, "failed to the screen\n");
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "failed to the screen");
}

TEST_F(ManagerRunnerTest, RefusedCloudModeStillPostsAirconCloudModeBeforeTheCallback)
{
    placeUnits(1);
    member("20e001");
    auto screen = std::make_shared<Screen>();
    Recorder recorder({AirconCMDThreadFunction::kCloudMode});
    // Marks the moment of the notification on the screen itself, whose callback then notes whether
    // the mark was already there.
    NotificationCenter::defaultCenter().addObserver(AirconCMDThreadFunction::kCloudMode, screen.get(),
                                                    [&](const Notification&) { screen->cloudModePosted.store(true); });
    AirconCMDThreadFunction::sendAirConModeCMD(3, screen);
    AirconCMDThreadFunction::waitForCommandThreads();
    // The end of the command's thread is not enough here: the callback is queued for the main
    // thread and runs only when the queue is pumped.
    ASSERT_TRUE(pump([&] { return !screen->resultList().empty(); }));
    NotificationCenter::defaultCenter().removeObserversOf(screen.get());
    const auto posted = recorder.named(AirconCMDThreadFunction::kCloudMode);
    ASSERT_EQ(posted.size(), 1u);
    // The notification carries the screen that gave the command, so an observer can tell whose it
    // is.
    EXPECT_EQ(posted[0].object, screen.get());
    EXPECT_TRUE(screen->cloudSeenFirst);
    // The alert is called for a refused command as well, but without weather, hence 0 and not -1.
    EXPECT_EQ(screen->alertWeather.load(), 0);
    EXPECT_EQ(screen->resultList(), std::vector<int>{1});
    EXPECT_TRUE(screen->onMain.front());  // the mode's callback runs on the main queue
    EXPECT_FALSE(AirconCMDThreadFunction::isWaitCMDResponse());
}

TEST_F(ManagerRunnerTest, InDemoModeNobodyWaitsForReplies)
{
    // No unit is placed here. TearDown switches demo mode off again.
    AppState::shared().setVirtualAiron(true);
    auto screen = std::make_shared<Screen>();
    AirconCMDThreadFunction::sendAirConGroupPowerCMD(5, screen);
    EXPECT_FALSE(AirconCMDThreadFunction::isWaitCMDResponse());
    AirconCMDThreadFunction::waitForCommandThreads();
}

TEST_F(ManagerRunnerTest, ANewerCommandParksTheRunningOneAndBothFinishWithTheirOwnValues)
{
    auto placed = placeUnits(1);
    auto first = std::make_shared<Screen>();
    auto second = std::make_shared<Screen>();
    const size_t before = placed[0].first->receivedMessages().size();
    // The two are sent without a pause. The temperature is valid and the wind value is not, so the
    // results must be 0 for the first screen and 1 for the second. If the later command replaced
    // the value or the screen of the earlier one, the two lists would not come out this way.
    AirconCMDThreadFunction::sendAirConTempCMD(20, first);
    AirconCMDThreadFunction::sendAirConWindCMD(9, second);
    AirconCMDThreadFunction::waitForCommandThreads();
    EXPECT_EQ(first->resultList(), std::vector<int>{0});
    EXPECT_EQ(second->resultList(), std::vector<int>{1});
    EXPECT_EQ(first->discarded.load(), 0);
    // The temperature command is itself one message, so the query is looked for from before + 1.
    // Two new messages in all show that the wind command sent nothing.
    ASSERT_TRUE(laterQueryArrived(*placed[0].second, *placed[0].first, before + 1));
    EXPECT_EQ(placed[0].first->receivedMessages().size(), before + 2);
}

// Commands one after another each reach the unit, never from the caller's thread.
TEST_F(ManagerRunnerTest, EachCommandRunsOffTheCallersThread)
{
    auto placed = placeUnits(1);
    auto screen = std::make_shared<Screen>();
    constexpr int kCommands = 3;
    for (int i = 0; i < kCommands; ++i) {
        const size_t before = placed[0].first->receivedMessages().size();
        AirconCMDThreadFunction::sendAirConTempCMD(20 + i, screen);
        // Waiting in each round keeps the commands apart: 20, 21 and 22 go out strictly one after
        // another.
        AirconCMDThreadFunction::waitForCommandThreads();
        EXPECT_TRUE(placed[0].first->waitForMessages(before + 1, kWait));
    }
    // Taken directly, and results is read as a field, because resultList() locks the same mutex
    // and that mutex cannot be locked twice by one thread.
    std::lock_guard lock(screen->mutex);
    ASSERT_EQ(screen->threads.size(), size_t(kCommands));
    EXPECT_EQ(screen->results, std::vector<int>(kCommands, 0));
    for (const pid_t thread : screen->threads)
        EXPECT_NE(thread, ::gettid());
}

// Two commands run at the same time, each on a thread of its own: each one's callback waits
// for the other's, which could not come were they queued on one thread.
TEST_F(ManagerRunnerTest, TwoCommandsRunAtTheSameTimeOnThreadsOfTheirOwn)
{
    auto placed = placeUnits(1);
    auto screen = std::make_shared<Screen>();
    screen->meetCount = 2;
    AirconCMDThreadFunction::sendAirConTempCMD(20, screen);
    AirconCMDThreadFunction::sendAirConTempCMD(21, screen);
    AirconCMDThreadFunction::waitForCommandThreads();
    // On one shared thread the first callback would wait in vain and add nothing, and only the
    // second would find two results, so met would stay at 1.
    EXPECT_EQ(screen->met.load(), 2);
    std::lock_guard lock(screen->mutex);
    ASSERT_EQ(screen->threads.size(), size_t(2));
    EXPECT_NE(screen->threads[0], screen->threads[1]);
    EXPECT_EQ(screen->results, std::vector<int>(2, 0));
}

// A screen whose callback holds its command's thread until the test lets it go.
class HeldScreen : public AirconCMDDelegate {
public:
    // Counts itself in, wakes whoever is in waitForCalls, and then stays until release() or until
    // kWait has passed. It counts itself out either way, so a failing test still comes to an end.
    void AirconCMDDelegateMessage(int, const void*) override
    {
        std::unique_lock lock(mutex);
        ++calls;
        changed.notify_all();
        changed.wait_for(lock, kWait, [&] { return released; });
        ++returned;
    }
    // The release is lasting: a callback that comes later passes straight through.
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    bool waitForCalls(int n)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kWait, [&] { return calls >= n; });
    }
    // True while some callback has come in and not yet left, which also turns false when a
    // callback gave up waiting.
    bool isHolding()
    {
        std::lock_guard lock(mutex);
        return calls > returned;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    int returned = 0;
    bool released = false;
};

// A command whose send has ended but whose screen is still being called back is not waited
// for by the next command: the caller (the main thread) goes on at once.
TEST_F(ManagerRunnerTest, TheNextCommandDoesNotWaitForTheLastOnesCallback)
{
    auto placed = placeUnits(1);
    auto held = std::make_shared<HeldScreen>();
    auto screen = std::make_shared<Screen>();
    AirconCMDThreadFunction::sendAirConTempCMD(20, held);
    // Once the callback has begun, the first command's send is over, which is the state this test
    // is about.
    ASSERT_TRUE(held->waitForCalls(1));
    AirconCMDThreadFunction::sendAirConTempCMD(21, screen);
    // Had the send waited for the held callback, the callback would have given up by now.
    EXPECT_TRUE(held->isHolding());
    EXPECT_TRUE(pump([&] { return !screen->resultList().empty(); }));
    // The release must come before the wait for the threads, which would otherwise last until the
    // held callback gives up.
    held->release();
    AirconCMDThreadFunction::waitForCommandThreads();
    EXPECT_EQ(screen->resultList(), std::vector<int>{0});
}

TEST_F(ManagerRunnerTest, AGoneScreenGetsNoCallbackButTheCommandRuns)
{
    auto placed = placeUnits(1);
    const size_t before = placed[0].first->receivedMessages().size();
    {
        // The block holds the only reference the test has to the screen, so it lets go right after
        // the send. The message must still arrive at the unit.
        auto screen = std::make_shared<Screen>();
        AirconCMDThreadFunction::sendAirConTempCMD(21, screen);
    }
    AirconCMDThreadFunction::waitForCommandThreads();
    EXPECT_TRUE(placed[0].first->waitForMessages(before + 1, kWait));
}

// A screen that records, in a log it shares with the test, each callback and its own end.
class WatchedScreen : public AirconCMDDelegate {
public:
    struct Log {
        std::mutex mutex;
        std::vector<std::string> events;
        void add(std::string event)
        {
            std::lock_guard lock(mutex);
            events.push_back(std::move(event));
        }
    };
    explicit WatchedScreen(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
    // Written from the destructor, which is why the log is held by a shared pointer of its own:
    // the test reads it when the screen is already gone.
    ~WatchedScreen() override { m_log->add("gone"); }
    void AirconCMDDelegateMessage(int, const void*) override { m_log->add("called"); }

private:
    std::shared_ptr<Log> m_log;
};

// The control screen goes (a logout, a new start-up pass) at once after a command: the command
// still reaches the unit, every time; only the callback is lost with the screen.
TEST_F(ManagerRunnerTest, ACommandWhoseScreenGoesAtOnceStillReachesTheUnit)
{
    auto placed = placeUnits(1);
    UnitStandIn& unit = *placed[0].first;
    // Waits, message by message, for a command to reach the unit after index `from`. Nothing
    // else is in flight then: the round before ended when its own command had arrived.
    const auto commandArrivedSince = [&unit](size_t from) {
        for (size_t next = from;;) {
            const auto messages = unit.receivedMessages();
            for (; next < messages.size(); ++next)
                if (messages[next].size() > 80 && be32(messages[next].data()) == kCommandMessage)
                    return true;
            if (!unit.waitForMessages(next + 1, kWait))
                return false;
        }
    };
    constexpr int kRounds = 30;
    int reached = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // Each round ends by taking the runner's state down, so the next has to set it up again.
        AirconCMDThreadFunction::initAirconCMDThreadFunction();
        const size_t before = unit.receivedMessages().size();
        const auto log = std::make_shared<WatchedScreen::Log>();
        auto screen = std::make_shared<WatchedScreen>(log);
        AirconCMDThreadFunction::setWaitMessageNum(1);
        // The value changes between 20 and 21 from round to round, so no command repeats the one
        // before it.
        AirconCMDThreadFunction::sendAirConTempCMD(20 + round % 2, screen);
        // The screen's end: the runner's state first, then the screen with what it owns.
        AirconCMDThreadFunction::deallocAirconCMDThreadFunction();
        screen.reset();
        // The screen's end may be logged by the command's thread if a callback was running just
        // then. After this wait the log is complete.
        AirconCMDThreadFunction::waitForCommandThreads();
        reached += commandArrivedSince(before) ? 1 : 0;
        std::lock_guard lock(log->mutex);
        ASSERT_FALSE(log->events.empty());
        EXPECT_EQ(log->events.back(), "gone");  // nothing came after the screen went
    }
    EXPECT_EQ(reached, kRounds);
    // TearDown takes the runner's state down once more and so needs it set up.
    AirconCMDThreadFunction::initAirconCMDThreadFunction();
}

TEST_F(ManagerRunnerTest, CloudModeWaitsForTheUnitsReplyAndAirconCloudMode)
{
    cloudstandin::DeviceOperations devices{standin, accounts};
    auto placed = placeUnits(1);
    cloudstandin::DeviceOperations::Unit bound;
    bound.mac = placed[0].second->WiFiMac();
    devices.addUnit("unituser", bound);
    // With single control on, the request names the one unit by its address and leaves the group's
    // field empty, as checked at the end.
    User::getLoginUser()->setControlSingel(true);
    placed[0].second->setIsLocalMachine(true);
    const size_t before = placed[0].first->receivedMessages().size();
    auto screen = std::make_shared<Screen>();
    std::atomic<bool> done{false};
    const auto reply = [&](const Notification& n) {
        if (manager->isWaitingForResponseOf(n.text(Aircon::kDevMacKey), n.text(Aircon::kCommandSnKey)))
            AirconCMDThreadFunction::oneMessageReceived();
        // The reply and the cloud mode notification may come in either order. Both observers
        // therefore look at the count after adding their own, and whichever comes last sets done.
        if (AirconCMDThreadFunction::isAllMessageReceived())
            done.store(true);
    };
    NotificationCenter::defaultCenter().addObserver(Aircon::kStatusChanged, &done, reply);
    NotificationCenter::defaultCenter().addObserver(Aircon::kStatusNoChanged, &done, reply);
    NotificationCenter::defaultCenter().addObserver(AirconCMDThreadFunction::kCloudMode, &done, [&](const Notification&) {
        AirconCMDThreadFunction::twoMessageReceived();
        if (AirconCMDThreadFunction::isAllMessageReceived())
            done.store(true);
    });
    // Two messages are awaited: the unit's own reply and the cloud mode notification.
    AirconCMDThreadFunction::setWaitMessageNum(2);
    AirconCMDThreadFunction::sendAirConModeCMD(3, screen);
    // Pumps for both conditions, since the complete count says nothing yet about the screen's
    // callback, which comes separately.
    ASSERT_TRUE(pump([&] { return done.load() && !screen->resultList().empty(); }));
    NotificationCenter::defaultCenter().removeObserversOf(&done);
    EXPECT_EQ(screen->resultList(), std::vector<int>{0});
    EXPECT_EQ(screen->alertWeather.load(), 1);
    // Besides the request to the cloud, the unit itself must be sent a message.
    EXPECT_TRUE(placed[0].first->waitForMessages(before + 1, kWait));
    size_t requests = 0;
    for (const auto& r : standin.requests())
        if (r.operation == cloudstandin::DeviceOperations::kCloudModePath) {
            ++requests;
            EXPECT_EQ(r.element, "air_auto_setting");
            EXPECT_EQ(r.field("classid"), "");
            EXPECT_EQ(r.field("mac"), placed[0].second->WiFiMac());
        }
    EXPECT_EQ(requests, 1u);
}
