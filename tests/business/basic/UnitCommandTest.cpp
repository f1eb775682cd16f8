// The command queue and the command texts: what the command thread hands its unit, and the
// exact texts the class operations build.
#include "basic/AirPurifier.h"
#include "basic/Aircon.h"
#include "basic/CmdSender.h"
#include "basic/GroupCommandIssueDelegate.h"
#include "basic/Instructor.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/ReportParser.h"
#include "protocol/SerialNumbers.h"
#include "protocol/WireBytes.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The status data of a unit that is on, cooling at 26 degrees with medium wind.
const uint8_t kStatusData[24] = {0x00, 0x1B, 0x01, 0x3A, 0x00, 0x05, 0x00, 0x23, 0x00, 0x00, 0x00, 0x01,
                                 0x00, 0x01, 0x00, 0x01, 0x80, 0x01, 0x00, 0x00, 0x37, 0x2D, 0x00, 0x0A};

// Builds the record that the command text tests start from. A failed parse is reported with
// EXPECT, because an ASSERT cannot be used in a function that returns a value.
std::shared_ptr<_dev_st> reportedUnit()
{
    auto dev = std::make_shared<_dev_st>();
    // The parser is handed just the attribute array and its capacity, so the record's own count
    // has to be filled in here.
    dev->attr_num = 25;
    EXPECT_EQ(parse_ac_data_status(kStatusData, sizeof kStatusData, unitproto::kRecordAttrCapacity, dev->attrs), 0);
    return dev;
}

// A unit that answers each send with the next scripted result (0 once the script is used up).
class ScriptedUnit : public GroupCommandIssueDelegate {
public:
    explicit ScriptedUnit(std::deque<int> results = {}) : m_results(std::move(results)) {}

    // Records the command before answering, so a send that ends in failure still counts in sent().
    // One lock covers the list and the script, because the command thread writes here while the
    // test thread reads.
    int execGroupOper(const Instructor& command) override
    {
        std::lock_guard lock(m_mutex);
        m_sent.push_back(command);
        int result = 0;
        if (!m_results.empty()) {
            result = m_results.front();
            m_results.pop_front();
        }
        // Wakes waitForSends(); without it a waiting test would notice the send only when its ten
        // seconds had run out.
        m_changed.notify_all();
        return result;
    }

    // Hands out a copy taken under the lock, so a test can index it while further sends may still
    // be arriving.
    std::vector<Instructor> sent() const
    {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }
    // Returns false if fewer than n sends arrive within ten seconds. Reaching n does not rule out
    // more, so tests that need an exact count let the sender settle first and then look at sent().
    bool waitForSends(size_t n) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_sent.size() >= n; });
    }

private:
    mutable std::mutex m_mutex;
    // Mutable, like the mutex, because waitForSends() is const and still has to wait on it.
    mutable std::condition_variable m_changed;
    std::deque<int> m_results;
    std::vector<Instructor> m_sent;
};

// Waits until the sender has nothing left to send.
bool settled(const CmdSender& sender)
{
    return waitUntil([&] { return sender.idle(); });
}

}  // namespace

// The three commands are issued before StartCommandProcess(), so none can leave early and each
// user command replaces the one pending before it. Serials 11 and 12 therefore never reach the
// unit.
TEST(CmdSenderTest, OnlyTheNewestOfThreeCommandsIssuedBeforeTheThreadRunsIsSent)
{
    auto unit = std::make_shared<ScriptedUnit>();
    CmdSender sender;
    sender.setDelegate(unit);
    sender.issueCommand(Instructor("20e001:30e002,END", 11));
    sender.issueCommand(Instructor("20e001:30e001,END", 12));
    sender.issueCommand(Instructor("20e002:25,END", 13));
    sender.StartCommandProcess();
    ASSERT_TRUE(unit->waitForSends(1));
    // The wait above returns on the first send. Settling as well gives a wrongly kept second
    // command the time to show up before the count is checked.
    ASSERT_TRUE(settled(sender));
    const auto sent = unit->sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_Cmd(), "20e002:25,END");
    EXPECT_EQ(sent[0].cmdSN(), 13);
    // The awaited answer moves along with the replacement: 13 is awaited, and the displaced 12 no
    // longer matches.
    EXPECT_TRUE(sender.isWaitingFor(13));
    EXPECT_FALSE(sender.isWaitingFor(12));
    sender.StopAndRelease();
    EXPECT_FALSE(sender.thread());
}

TEST(CmdSenderTest, ACommandIsSentAtMostTwice)
{
    // `results` scripts what the unit answers, where nonzero means the send failed; `sends` is the
    // number of attempts expected for the one command issued.
    struct Case {
        std::deque<int> results;
        size_t sends;
    };
    const Case cases[] = {
        {{}, 1},                  // sent at once
        {{40001}, 2},             // fails once, then goes through
        {{40001, 40001}, 2},      // fails twice: given up
    };
    // With {40001} the first attempt fails and the second finds the script empty and gets 0,
    // making two sends. With {40001, 40001} both attempts fail and no third follows.
    for (const auto& c : cases) {
        auto unit = std::make_shared<ScriptedUnit>(c.results);
        CmdSender sender;
        sender.setDelegate(unit);
        sender.StartCommandProcess();
        sender.issueCommand(Instructor("20e001:30e002,END", 21));
        ASSERT_TRUE(unit->waitForSends(c.sends));
        // Once the command has no sends left the thread waits for the next command.
        EXPECT_TRUE(waitUntil([&] { return sender.m_cmd()->cnt() == 0; }));
        // With cnt() at 0 no attempt is left, so the number of sends is final here and can be
        // compared exactly.
        EXPECT_EQ(unit->sent().size(), c.sends);
        sender.issueCommand(Instructor("20e001:30e001,END", 22));
        // The script is used up by now, so command 22 needs one send. It shows that a command
        // given up after two failures does not block the next one.
        ASSERT_TRUE(unit->waitForSends(c.sends + 1));
        EXPECT_EQ(unit->sent().back().cmdSN(), 22);
    }
}

// Only the newest command is sent, except that the unit's own commands (status query,
// keep-alive, alarm stop) never displace one still to be sent: they go out after it, and the
// answer awaited stays the one of the command before them.
TEST(CmdSenderTest, TheUnitsOwnCommandsGoOutAfterAPendingCommandInsteadOfReplacingIt)
{
    // The serials differ by role, so the awaited number tells which command set it: 1 for the
    // queries, 2 for the keep-alives, 3 for the alarm stop, 31 and 32 for the user commands.
    const Instructor query("60e0ZZ,END", 1);
    const Instructor keepAlive("20e0ZW,END", 2);
    const Instructor purifierQuery("0000ZZ,END", 1);
    const Instructor purifierKeepAlive("0000ZW,END", 2);
    const Instructor stopAlarm("20e0ZX,END", 3);
    const Instructor user("20e001:30e002,END", 31);
    const Instructor newerUser("20e001:30e001,END", 32);
    // `issued` is the order of the calls, `sent` the texts the unit must receive in that order,
    // and `awaited` the serial whose answer counts both before and after sending.
    struct Case {
        const char* name;
        std::vector<Instructor> issued;
        std::vector<std::string> sent;
        int32_t awaited;
    };
    // Order matters between the unit's own commands: a keep-alive after a pending query is sent
    // behind it, but a query after a lone pending keep-alive replaces it. Two equal queries behind
    // a user command go out once. A newer user command drops whatever was pending, including the
    // own commands queued behind the older one.
    const Case cases[] = {
        {"query, keep-alive", {query, keepAlive}, {"60e0ZZ,END", "20e0ZW,END"}, 1},
        {"purifier query, keep-alive", {purifierQuery, purifierKeepAlive}, {"0000ZZ,END", "0000ZW,END"}, 1},
        {"user command, query, keep-alive", {user, query, keepAlive}, {"20e001:30e002,END", "60e0ZZ,END", "20e0ZW,END"}, 31},
        {"user command, keep-alive, query", {user, keepAlive, query}, {"20e001:30e002,END", "20e0ZW,END", "60e0ZZ,END"}, 31},
        {"user command, two queries", {user, query, query}, {"20e001:30e002,END", "60e0ZZ,END"}, 31},
        {"user command, alarm stop", {user, stopAlarm}, {"20e001:30e002,END", "20e0ZX,END"}, 31},
        {"alarm stop, query", {stopAlarm, query}, {"20e0ZX,END", "60e0ZZ,END"}, 3},
        {"user command, query, newer user command", {user, query, newerUser}, {"20e001:30e001,END"}, 32},
        {"query, keep-alive, user command", {query, keepAlive, user}, {"20e001:30e002,END"}, 31},
        {"keep-alive, query", {keepAlive, query}, {"60e0ZZ,END"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto unit = std::make_shared<ScriptedUnit>();
        CmdSender sender;
        sender.setDelegate(unit);
        // Everything is issued before the thread starts; a running thread could take the first
        // command before the next one had a chance to replace it or queue behind it.
        for (const auto& command : c.issued)
            sender.issueCommand(command);
        // Checked before the thread runs, because the awaited number is settled when commands are
        // issued, not when they are sent.
        EXPECT_TRUE(sender.isWaitingFor(c.awaited));
        sender.StartCommandProcess();
        ASSERT_TRUE(unit->waitForSends(c.sent.size()));
        ASSERT_TRUE(settled(sender));
        std::vector<std::string> texts;
        for (const auto& command : unit->sent())
            texts.push_back(command.m_Cmd());
        EXPECT_EQ(texts, c.sent);
        // The current command and the awaited serial part ways here: after user command, query and
        // keep-alive, m_cmd() is the keep-alive while 31 is still awaited.
        EXPECT_EQ(sender.m_cmd()->m_Cmd(), c.sent.back());
        EXPECT_TRUE(sender.isWaitingFor(c.awaited));
    }
}

// No unit and no thread are needed, since issuing alone updates the current command and the
// awaited number. The second command replaces the text, but its reserved serial leaves 31 in
// place.
TEST(CmdSenderTest, TheKeepWaitingSerialLeavesTheAwaitedNumber)
{
    CmdSender sender;
    sender.issueCommand(Instructor("20e001:30e002,END", 31));
    sender.issueCommand(Instructor("20e002:24,END", unitproto::serial::kKeepWaiting));
    EXPECT_TRUE(sender.isWaitingFor(31));
    EXPECT_EQ(sender.waitSN(), 31);
    EXPECT_EQ(sender.m_cmd()->m_Cmd(), "20e002:24,END");
}

// The test's own reference to the unit ends with the inner block, before the thread starts. The
// sender then has a command but no unit to give it to, and StopAndRelease() must still return and
// leave no thread behind.
TEST(CmdSenderTest, ASenderWhoseUnitIsGoneStopsCleanly)
{
    CmdSender sender;
    {
        auto unit = std::make_shared<ScriptedUnit>();
        sender.setDelegate(unit);
    }
    sender.StartCommandProcess();
    sender.issueCommand(Instructor("20e001:30e002,END", 41));
    sender.StopAndRelease();
    EXPECT_FALSE(sender.thread());
}

namespace {

using ImmediateSend = GroupCommandIssueDelegate::ImmediateSend;

// A unit that can send on the issuing thread: each send at once ends with the next scripted
// outcome, each rest of a part-sent message with the next scripted result; while `hold` is set
// a send at once waits until it is cleared (a send in flight).
class ImmediateUnit : public ScriptedUnit {
public:
    // The three scripts are independent: outcomes for sendAtOnce(), results for
    // finishPartlySent(), and results for execGroupOper() in the base class. A script left empty
    // means success for its kind of send.
    ImmediateUnit(std::deque<ImmediateSend> outcomes, std::deque<int> restResults = {}, std::deque<int> sendResults = {})
        : ScriptedUnit(std::move(sendResults)), m_outcomes(std::move(outcomes)), m_restResults(std::move(restResults))
    {
    }

    // Runs on the thread that calls issueCommand(). The text is recorded before the wait, so
    // waitForSendsAtOnce() can tell that a send is in flight while it is still held.
    ImmediateSend sendAtOnce(const Instructor& command) override
    {
        std::unique_lock lock(m_mutex);
        m_atOnce.push_back(command.m_Cmd());
        m_changed.notify_all();
        // Waiting gives up the mutex, so hold() and the reading methods can still get in. There is
        // no time limit here: a test that holds a send must release it before joining the issuing
        // thread.
        m_changed.wait(lock, [&] { return !m_hold; });
        if (m_outcomes.empty())
            return ImmediateSend::sent;
        const ImmediateSend outcome = m_outcomes.front();
        m_outcomes.pop_front();
        return outcome;
    }
    // Counts each call, failed ones too. A nonzero result tells the sender that the rest was lost
    // and the command has to go out again as a whole.
    int finishPartlySent() override
    {
        std::lock_guard lock(m_mutex);
        ++m_rests;
        int result = 0;
        if (!m_restResults.empty()) {
            result = m_restResults.front();
            m_restResults.pop_front();
        }
        return result;
    }

    // Both a held sendAtOnce() and a test in waitForSendsAtOnce() may be waiting on this
    // condition, so all waiters are woken and check their own predicate.
    void hold(bool on)
    {
        std::lock_guard lock(m_mutex);
        m_hold = on;
        m_changed.notify_all();
    }
    bool waitForSendsAtOnce(size_t n)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_atOnce.size() >= n; });
    }
    std::vector<std::string> sentAtOnce() const
    {
        std::lock_guard lock(m_mutex);
        return m_atOnce;
    }
    int rests() const
    {
        std::lock_guard lock(m_mutex);
        return m_rests;
    }
    // Lists what went through execGroupOper(), that is, whole commands sent by the command thread.
    // The rest of a part-sent message is counted by rests() instead.
    std::vector<std::string> sentByThread() const
    {
        std::vector<std::string> texts;
        for (const auto& command : sent())
            texts.push_back(command.m_Cmd());
        return texts;
    }

private:
    // Separate from the base class's private mutex and condition of the same names. No method here
    // holds both locks at once, so the two cannot deadlock.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ImmediateSend> m_outcomes;
    std::deque<int> m_restResults;
    std::vector<std::string> m_atOnce;
    int m_rests = 0;
    bool m_hold = false;
};

}  // namespace

// With nothing else in hand the issuing thread sends the command itself; what it cannot send
// whole goes on through the command thread: the whole command when nothing went out, the rest
// when a part did. Either way a command counts as sent once, and at most twice in all.
TEST(CmdSenderTest, TheIssuingThreadSendsAtOnceAndTheThreadTakesOverWhatItCouldNot)
{
    // `rests` is the expected number of finishPartlySent() calls and `threadSends` the expected
    // number of whole sends by the command thread.
    struct Case {
        const char* name;
        std::deque<ImmediateSend> outcomes;
        std::deque<int> restResults;
        std::deque<int> sendResults;
        int rests;
        size_t threadSends;
    };
    // A command handed over has not been sent yet, so with one failure the thread may send it
    // twice. A part-sent command has used one of its two sends: when the rest is lost, one whole
    // resend remains, and if that fails too there is no third.
    const Case cases[] = {
        {"sent whole at once", {ImmediateSend::sent}, {}, {}, 0, 0},
        {"no room: the thread sends it", {ImmediateSend::handedOver}, {}, {}, 0, 1},
        {"no room, the thread's send fails: sent once more", {ImmediateSend::handedOver}, {}, {40001}, 0, 2},
        {"part sent: the thread writes the rest", {ImmediateSend::partlySent}, {0}, {}, 1, 0},
        {"part sent, the rest lost: sent once more", {ImmediateSend::partlySent}, {40001}, {}, 1, 1},
        {"part sent, rest and resend fail: given up", {ImmediateSend::partlySent}, {40001}, {40001}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto unit = std::make_shared<ImmediateUnit>(c.outcomes, c.restResults, c.sendResults);
        CmdSender sender;
        sender.setDelegate(unit);
        sender.StartCommandProcess();
        sender.issueCommand(Instructor("20e002:25,END", 51));
        // Waiting for a number of thread sends would not do here, as some cases expect none;
        // idle() has to cover the rest of a part-sent message as well.
        ASSERT_TRUE(settled(sender));
        // One attempt at once in each case: a repeat is left to the command thread and does not
        // come back to the issuing thread.
        EXPECT_EQ(unit->sentAtOnce(), std::vector<std::string>{"20e002:25,END"});
        EXPECT_EQ(unit->rests(), c.rests);
        // The count constructor builds the expected list: 2 gives the text twice, 0 gives an empty
        // list.
        EXPECT_EQ(unit->sentByThread(), std::vector<std::string>(c.threadSends, "20e002:25,END"));
        // No send is left whether the command got through or was given up, and its answer stays
        // awaited in both outcomes.
        EXPECT_EQ(sender.m_cmd()->cnt(), 0);
        EXPECT_TRUE(sender.isWaitingFor(51));
    }
}

// While a send at once is in flight the command thread takes every later command, after it:
// only the newest user command counts, the unit's own query goes out behind it.
TEST(CmdSenderTest, CommandsIssuedWhileASendIsInFlightGoThroughTheThreadAfterIt)
{
    auto unit = std::make_shared<ImmediateUnit>(std::deque<ImmediateSend>{});
    CmdSender sender;
    sender.setDelegate(unit);
    sender.StartCommandProcess();
    // Set before the first command is issued; otherwise that send could finish before the later
    // commands arrive.
    unit->hold(true);
    // Needs a thread of its own, because issueCommand() stays blocked inside the held sendAtOnce()
    // until hold(false).
    std::thread first([&] { sender.issueCommand(Instructor("20e002:25,END", 61)); });
    // Makes sure the first send has really begun, so the next three commands meet a sender that is
    // busy.
    ASSERT_TRUE(unit->waitForSendsAtOnce(1));
    // Command 62 is replaced by 63 while both wait, and the query queues behind 63. Of these
    // three, two are left to send.
    sender.issueCommand(Instructor("20e002:26,END", 62));
    sender.issueCommand(Instructor("20e002:27,END", 63));
    sender.issueCommand(Instructor("60e0ZZ,END", 1));
    // The awaited number already moves to 63 while 61 is still being sent, and the query with
    // serial 1 does not take it over.
    EXPECT_TRUE(sender.isWaitingFor(63));
    // Nothing goes out beside the send in flight.
    EXPECT_TRUE(unit->sent().empty());
    EXPECT_FALSE(sender.idle());
    unit->hold(false);
    // Once the hold is cleared the blocked issueCommand() returns, so the join ends before the
    // thread's two sends are awaited.
    first.join();
    ASSERT_TRUE(unit->waitForSends(2));
    ASSERT_TRUE(settled(sender));
    EXPECT_EQ(unit->sentAtOnce(), std::vector<std::string>{"20e002:25,END"});
    EXPECT_EQ(unit->sentByThread(), (std::vector<std::string>{"20e002:27,END", "60e0ZZ,END"}));
    EXPECT_TRUE(sender.isWaitingFor(63));

    // Idle again: the next command is sent at once.
    sender.issueCommand(Instructor("20e002:28,END", 64));
    // No wait is needed: sendAtOnce() ran inside issueCommand() on this thread, so its text is
    // recorded by the time the call returns.
    EXPECT_EQ(unit->sentAtOnce(), (std::vector<std::string>{"20e002:25,END", "20e002:28,END"}));
    // Still the two earlier sends, which shows that command 64 did not also pass through the
    // command thread.
    EXPECT_EQ(unit->sent().size(), 2u);
}

TEST(InstructorTest, SerialNumbersForQueriesAreReservedOthersRandom)
{
    // Queries share the keep-alive's reserved serial, so these four codes give a fixed number.
    for (const char* code : {"20e0ZW", "0000ZW", "60e0ZZ", "0000ZZ"})
        EXPECT_EQ(Instructor::snForCommand(code), unitproto::serial::kKeepAlive) << code;
    // The serial is random, so one draw would prove little. 200 draws check the bounds, 1 to
    // kRandomMax; repeats are allowed.
    for (int i = 0; i < 200; ++i) {
        const int32_t sn = Instructor::snForCommand("20e001");
        EXPECT_GE(sn, 1);
        EXPECT_LE(sn, unitproto::serial::kRandomMax);
    }
}

TEST(InstructorTest, ModifyValueReplacesOrInsertsBeforeEnd)
{
    struct Case {
        const char* text;
        AttributeValues values;
        const char* expected;
    };
    // In the first case the 9 of 20e002 becomes 20 and its neighbours keep their places. In the
    // second, 20e007 is not there yet and goes in just before END. The third does both in one
    // call: 20e001 is replaced and 20e002 added.
    const Case cases[] = {
        {"20e001:30e002,20e002:9,20e004:30e0W3,END", {{"20e002", "20"}}, "20e001:30e002,20e002:20,20e004:30e0W3,END"},
        {"20e001:30e002,END", {{"20e007", "30e0M2"}}, "20e001:30e002,20e007:30e0M2,END"},
        {"20e001:30e002,END", {{"20e001", "30e001"}, {"20e002", "18"}}, "20e001:30e001,20e002:18,END"},
        {"", {{"20e001", "30e001"}}, ""},
        {"20e001:30e002,END", {}, "20e001:30e002,END"},
    };
    for (const auto& c : cases) {
        Instructor command(c.text, 5);
        command.ModifyValue(c.values);
        EXPECT_EQ(command.m_Cmd(), c.expected) << c.text;
    }
}

TEST(CommandTextTest, OriginalAttributesAreTheThirteenSettableOnesInRecordOrder)
{
    const auto dev = reportedUnit();
    // The text ends in a comma and has no END, so further entries can be added before a command is
    // closed. The temperature is a plain number, 26, while the other values are codes.
    EXPECT_EQ(CmdSender::getOrigAttrString(dev.get()),
              "20e001:30e002,20e002:26,20e004:30e0W3,20e007:30e0M2,20e005:30e002,20e006:30e001,20e00b:30e001,"
              "20e00c:30e001,20e00e:30e001,20e00o:30e002,20e00d:30e001,20e00q:30e001,20e00a:30e001,");
    _dev_st empty{};
    EXPECT_EQ(CmdSender::getOrigAttrString(&empty), "");
}

// Setting the mode (20e007) also changes temperature and wind; setting another attribute, such as
// 20e002 to 28, changes just that entry of the reported settings.
TEST(CommandTextTest, NewCommandsSetOneAttributeWithTheModeCompanions)
{
    const auto dev = reportedUnit();
    struct Case {
        const _dev_st* dev;
        const char* code;
        const char* value;
        const char* expected;
    };
    _dev_st empty{};
    // From 26 degrees and wind W3, mode M1 gives 24 and W6, while M4 gives 24 but keeps W3. With
    // an empty record M4 has no wind to keep and takes W4, and the entries stand in the order they
    // were added: mode, wind, temperature. Without a record the text is just the code, its value
    // if there is one, and END.
    const Case cases[] = {
        {dev.get(), "20e007", "30e0M1",
         "20e001:30e002,20e002:24,20e004:30e0W6,20e007:30e0M1,20e005:30e002,20e006:30e001,20e00b:30e001,"
         "20e00c:30e001,20e00e:30e001,20e00o:30e002,20e00d:30e001,20e00q:30e001,20e00a:30e001,END"},
        // Fan mode keeps a wind that is not automatic.
        {dev.get(), "20e007", "30e0M4",
         "20e001:30e002,20e002:24,20e004:30e0W3,20e007:30e0M4,20e005:30e002,20e006:30e001,20e00b:30e001,"
         "20e00c:30e001,20e00e:30e001,20e00o:30e002,20e00d:30e001,20e00q:30e001,20e00a:30e001,END"},
        {&empty, "20e007", "30e0M1", "20e007:30e0M1,20e004:30e0W6,20e002:24,END"},
        {&empty, "20e007", "30e0M4", "20e007:30e0M4,20e004:30e0W4,20e002:24,END"},
        {nullptr, "20e001", "30e002", "20e001:30e002,END"},
        {nullptr, "Alarm_Status", nullptr, "Alarm_Status,END"},
        {dev.get(), "20e002", "28",
         "20e001:30e002,20e002:28,20e004:30e0W3,20e007:30e0M2,20e005:30e002,20e006:30e001,20e00b:30e001,"
         "20e00c:30e001,20e00e:30e001,20e00o:30e002,20e00d:30e001,20e00q:30e001,20e00a:30e001,END"},
    };
    for (const auto& c : cases) {
        // A null value is turned into an absent optional by hand, because building a std::string
        // from a null pointer is undefined.
        const auto command = CmdSender::getNewCommand(
            c.dev, std::string(c.code), c.value ? std::optional<std::string>(c.value) : std::nullopt, 7);
        ASSERT_TRUE(command) << c.code;
        EXPECT_EQ(command->m_Cmd(), c.expected) << c.code << " " << (c.value ? c.value : "");
        EXPECT_EQ(command->cmdSN(), 7);
    }
    // A missing code and the literal text "(null)" are both refused, and no command comes back.
    EXPECT_FALSE(CmdSender::getNewCommand(dev.get(), std::nullopt, std::string("30e002"), 0));
    EXPECT_FALSE(CmdSender::getNewCommand(dev.get(), std::string("(null)"), std::string("30e002"), 0));
    EXPECT_TRUE(CmdSender::getNewCommand(nullptr, std::string("20e001"), std::string("30e002"), 0)->bAcceCmd());
    // A serial of 0 asks the command to pick its own from the code, here the reserved one; the 7
    // passed above was taken as it is.
    EXPECT_EQ(CmdSender::getNewCommand(nullptr, std::string("60e0ZZ"), std::nullopt, 0)->cmdSN(),
              unitproto::serial::kKeepAlive);
}

TEST(CommandTextTest, MultiAttributeCommandsApplyOnlyTheFanCompanions)
{
    const auto dev = reportedUnit();
    // The given 27 degrees survive, whereas the single-attribute form would put 24 with this mode.
    // The wind stays W3, as it is not automatic. This form returns the command itself, not an
    // optional.
    const auto command = CmdSender::getNewCommand(dev.get(), AttributeValues{{"20e007", "30e0M4"}, {"20e002", "27"}}, 0);
    EXPECT_EQ(command.m_Cmd(),
              "20e001:30e002,20e002:27,20e004:30e0W3,20e007:30e0M4,20e005:30e002,20e006:30e001,20e00b:30e001,"
              "20e00c:30e001,20e00e:30e001,20e00o:30e002,20e00d:30e001,20e00q:30e001,20e00a:30e001,END");
    EXPECT_GE(command.cmdSN(), 1);
    // Mode M1 brings no wind or temperature along here, unlike in the single-attribute form.
    const auto smart = CmdSender::getNewCommand(nullptr, AttributeValues{{"20e007", "30e0M1"}}, 9);
    EXPECT_EQ(smart.m_Cmd(), "20e007:30e0M1,END");
    EXPECT_EQ(smart.cmdSN(), 9);
}

// Works on the text in place. An entry is replaced when a comma closes it, and a code not yet in
// the text is added at the end with its own comma.
TEST(CommandTextTest, SetCommandIntoAttrNeedsTheEntrysComma)
{
    std::string text = "20e001:30e002,20e002:26,";
    EXPECT_TRUE(CmdSender::setCommandIntoAttr(text, "20e002", "20"));
    EXPECT_EQ(text, "20e001:30e002,20e002:20,");
    EXPECT_TRUE(CmdSender::setCommandIntoAttr(text, "20e004", "30e0W2"));
    EXPECT_EQ(text, "20e001:30e002,20e002:20,20e004:30e0W2,");
    // The entry has no closing comma, so the call fails and must leave the text as it was.
    std::string open = "20e001:30e002";
    EXPECT_FALSE(CmdSender::setCommandIntoAttr(open, "20e001", "30e001"));
    EXPECT_EQ(open, "20e001:30e002");
}

TEST(CommandTextTest, PurifierTexts)
{
    auto dev = std::make_shared<_dev_st>();
    unitproto::setTextField(dev->mac, "a0b1c2d3e4f9");
    unitproto::setTextField(dev->type_id, AirPurifier::kTypeId);
    auto purifier = AirPurifier::initWithDevInfo(dev);
    struct Case {
        const char* code;
        const char* value;
        const char* expected;
    };
    // The aircon power code is translated into the purifier's own: 30E002, accepted with a capital
    // E, gives 221001, and 30e001 gives 221002. Setting 22100b to 321003 adds 22100a:321004, while
    // 321001 adds nothing. The record has no attributes, so no other settings appear.
    const Case cases[] = {
        {"20e001", "30E002", "221001:221001,END"},
        {"20e001", "30e001", "221002:221002,END"},
        {"22100b", "321003", "22100b:321003,22100a:321004,END"},
        {"22100b", "321001", "22100b:321001,END"},
        {"0000ZZ", nullptr, "0000ZZ,END"},
    };
    for (const auto& c : cases) {
        const auto command = purifier->produceCommand(c.code, c.value, 3);
        ASSERT_TRUE(command) << c.code;
        EXPECT_EQ(command->m_Cmd(), c.expected) << c.code;
    }
    EXPECT_FALSE(purifier->produceCommand("(null)", "321001", 3));
}

// A whole-settings command of a purifier names each two-code switch once, in its new position:
// the lock switched on no longer carries the lock-off code it had.
TEST(CommandTextTest, APurifiersSwitchCarriesOnlyItsNewPosition)
{
    auto dev = std::make_shared<_dev_st>();
    unitproto::setTextField(dev->mac, "a0b1c2d3e4fa");
    unitproto::setTextField(dev->type_id, AirPurifier::kTypeId);
    const std::pair<const char*, const char*> settings[] = {
        {"221001", "221001"}, {"221004", "221004"}, {"221006", "221006"}, {"221009", "321002"}};
    // attr_num serves as both the count and the next free index, so it goes up only after code and
    // value are written.
    for (const auto& [code, value] : settings) {
        unitproto::setTextField(dev->attrs[dev->attr_num].code, code);
        unitproto::setTextField(dev->attrs[dev->attr_num].value, value);
        ++dev->attr_num;
    }
    auto purifier = AirPurifier::initWithDevInfo(dev);
    struct Case {
        const char* code;
        const char* expected;
    };
    // 221005 removes its counterpart 221004 and is added at the end; 221007 does the same to
    // 221006, and 221002 to 221001. Asking for 221004, which is already set, leaves it in place
    // and named once. 221009 carries a separate value and stays throughout.
    const Case cases[] = {
        {"221005", "221001:221001,221006:221006,221009:321002,221005:221005,END"},
        {"221004", "221001:221001,221004:221004,221006:221006,221009:321002,END"},
        {"221007", "221001:221001,221004:221004,221009:321002,221007:221007,END"},
        {"221002", "221004:221004,221006:221006,221009:321002,221002:221002,END"},
    };
    for (const auto& c : cases) {
        // The code is passed as the value too, because a switch entry repeats its code as its
        // value.
        const auto command = purifier->produceCommand(c.code, c.code, 3);
        ASSERT_TRUE(command) << c.code;
        EXPECT_EQ(command->m_Cmd(), c.expected) << c.code;
    }
}

TEST(UnitKindTest, KindsOfTypeIds)
{
    struct Case {
        const char* typeId;
        std::optional<std::string> kind;
    };
    // The kind is text, not a number, since it can be a letter such as "A". Type ids come in upper
    // and lower case, and one as short as "0000" still gives "0".
    const Case cases[] = {
        {"0000000000000000C040000000041410", "2"},
        {"00000000000000008080000000041410", "1"},
        {"01c12002400081084040000000000000", "0"},
        {"01c1200240008100c100000000000000", "3"},
        {"01c120024000810340A0000000100000", "A"},
        {"0000", "0"},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Aircon::getAirconKind(c.typeId), c.kind) << c.typeId;
}
