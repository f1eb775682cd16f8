// The week-timer manager end to end against the cloud stand-in: what reaches the service and
// what the delegate hears.
#include "CloudAccountTest.h"

#include "WeektimingManager.h"
#include "WeektimingManagerDelegate.h"
#include "network/RequestData.h"
#include "util/GlobalQueue.h"

#include "ReplyGate.h"
#include "WaitUntil.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <map>

using namespace cloudstandin;

namespace {

using Texts = WeektimingInfo::Texts;
using List = WeektimingManager::List;

// Every answer the delegate hears, in order.
class RecordingTimerDelegate : public WeektimingManagerDelegate {
public:
    // One record shape serves all four callbacks. The list is filled only by a fetch. The error is
    // optional because a change or delete may arrive with no text at all, which must stay distinct
    // from the empty text a fetch can give.
    struct Answer {
        std::string operation;
        bool succeed = false;
        std::optional<List> list;
        std::optional<std::string> error;
        // Taken inside the callback itself, since the thread a call came in on can't be told
        // afterwards.
        bool onMainThread = false;
    };

    void weektimingManagerGetWeektimingSucceed(WeektimingManager&, bool succeed, const std::optional<List>& list,
                                               const std::string& error) override
    {
        answers.push_back({"get", succeed, list, error, MainQueue::isMainThread()});
    }
    void weektimingManagerSetWeektimingSucceed(WeektimingManager&, bool succeed, const std::string& error) override
    {
        answers.push_back({"set", succeed, std::nullopt, error, MainQueue::isMainThread()});
    }
    void weektimingManagerChangeWeektimingStatusSucceed(WeektimingManager&, bool succeed,
                                                        const std::optional<std::string>& error) override
    {
        answers.push_back({"change", succeed, std::nullopt, error, MainQueue::isMainThread()});
    }
    void weektimingManagerDeleteWeektimingSucceed(WeektimingManager&, bool succeed,
                                                  const std::optional<std::string>& error) override
    {
        answers.push_back({"delete", succeed, std::nullopt, error, MainQueue::isMainThread()});
    }

    std::vector<Answer> answers;
};

// A delegate that implements only the fetch.
class FetchOnlyDelegate : public WeektimingManagerDelegate {
public:
    // The other three callbacks are left to the base class, so this also shows that a delegate
    // need not override them.
    void weektimingManagerGetWeektimingSucceed(WeektimingManager&, bool, const std::optional<List>&,
                                               const std::string&) override
    {
        ++fetches;
    }
    int fetches = 0;
};

// Tasks built here differ only in id and type. The values are positional: id, units, time,
// commands, repeat, period, date, status, type. The units, commands and period are single
// comma-joined texts, the form the service stores, which the client splits into lists.
WeekTimingOperations::Task storedTask(const std::string& id, const std::string& type)
{
    return {id, "AABBCCDDEE01,AABBCCDDEE02", "07:30", "20e001:30e002,20e007:30e0M2,20e002:5052,END", "Y",
            std::string("1,2,3,4,5"), "2026-01-01 00:00:00", "START", type};
}

// The manager is one instance shared by every test in the process, so each test installs its own
// delegate and removes it again. The fixture also signs in a user, because requests take their
// session from the current login.
class WeektimingManagerTest : public CloudAccountTest {
protected:
    void SetUp() override
    {
        CloudAccountTest::SetUp();
        manager = WeektimingManager::shareManager();
        manager->setDelegate(delegate);
        loginAs("alice");
    }

    void TearDown() override
    {
        // The manager outlives this test, so the delegate is taken off before the account state
        // underneath is torn down.
        manager->setDelegate({});
        CloudAccountTest::TearDown();
    }

    RecordingTimerDelegate::Answer answerOf(const std::function<void()>& operation)
    {
        // Answers of an earlier call in the same test must go first, or the wait below would end
        // at once on a stale one.
        delegate->answers.clear();
        operation();
        EXPECT_TRUE(pump([&] { return !delegate->answers.empty(); }));
        EXPECT_TRUE(laterRequestAnswered());
        EXPECT_EQ(delegate->answers.size(), 1u);
        EXPECT_TRUE(delegate->answers.front().onMainThread);
        return delegate->answers.front();
    }

    std::shared_ptr<WeektimingManager> manager;
    // The fixture has to own the delegate: the manager doesn't keep it alive, as the delegate that
    // goes out of scope in a later test shows.
    std::shared_ptr<RecordingTimerDelegate> delegate = std::make_shared<RecordingTimerDelegate>();
};

TEST_F(WeektimingManagerTest, OneInstance)
{
    EXPECT_EQ(WeektimingManager::shareManager(), WeektimingManager::shareManager());
    EXPECT_EQ(manager->delegate(), delegate);
}

// ---- Each operation against each kind of reply.

TEST_F(WeektimingManagerTest, EveryOperationAnswersEachReplyKind)
{
    weekTimings.addTask("alice", storedTask("T900", "00000002"));
    const auto fetched = WeektimingInfo::newWeektimingInfo(0, {"AABBCCDDEE01"});
    // With the id set, the save and the switch name the task that the service already holds
    // instead of a new one.
    fetched->setTaskId(std::string("T900"));
    const struct {
        const char* name;
        const char* path;
        std::function<void()> run;
    } operations[] = {
        {"get", "weektiming/get_weektiming", [&] { manager->getWeektiming(); }},
        {"set", "weektiming/set_weektiming", [&] { manager->setWeektiming(*fetched); }},
        {"change", "weektiming/change_weektiming_status", [&] { manager->changeWeektimingStatus(*fetched); }},
        {"delete", "weektiming/del_weektiming", [&] { manager->deleteWeektiming("T900"); }},
    };
    // An error of "" and no error are different expectations here: for the same reply a fetch may
    // hear the first while a change or delete hears the second.
    struct Expected {
        bool succeed;
        std::optional<std::string> error;
    };
    const std::optional<std::string> noText;
    const std::string server = "ERROR_SERVER";
    // Per reply kind: what get, set, change and delete give.
    const struct {
        const char* kind;
        std::optional<StandinReply> reply;  // none: the stateful operation answers
        // The four values stand in the order of the operations table, and the loop pairs them by
        // index. A new operation needs a place in both, in the expected array and in the loop
        // bound of 4.
        Expected get, set, change, remove;
    } cases[] = {
        {"ERROR_OK", std::nullopt, {true, "ERROR_OK"}, {true, "ERROR_OK"}, {true, "ERROR_OK"}, {true, "ERROR_OK"}},
        {"ERROR_SESSION_VOID", StandinReply::sessionVoid(), {false, "ERROR_SESSION_VOID"}, {false, "ERROR_SESSION_VOID"},
         {false, "ERROR_SESSION_VOID"}, {false, "ERROR_SESSION_VOID"}},
        {"ERROR_BIND_NULL", StandinReply::code("ERROR_BIND_NULL"), {false, "ERROR_BIND_NULL"}, {false, "ERROR_BIND_NULL"},
         {false, "ERROR_BIND_NULL"}, {false, "ERROR_BIND_NULL"}},
        {"no error element", StandinReply::ok().inElement("unrelated_result"), {false, ""}, {false, server},
         {false, noText}, {false, noText}},
        {"error (null)", StandinReply::code("(null)"), {false, "(null)"}, {false, server}, {false, "(null)"},
         {false, "(null)"}},
        {"(null) reply", StandinReply::nullText(), {false, server}, {false, server}, {false, server}, {false, server}},
        {"empty reply", StandinReply::emptyBody(), {false, server}, {false, server}, {false, server}, {false, server}},
        {"not XML", StandinReply::notXml(), {false, ""}, {false, server}, {false, noText}, {false, noText}},
        {"transport failure", StandinReply::drop(), {false, server}, {false, server}, {false, server}, {false, server}},
    };
    // Created before the loop so that it covers every combination, and read only once after it.
    NetworkErrorRecorder recorder;
    for (const auto& c : cases) {
        const Expected* expected[] = {&c.get, &c.set, &c.change, &c.remove};
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(std::string(operations[i].name) + " with " + c.kind);
            // A scripted reply stays in force for repeated requests until the scripts are cleared
            // at the end of the round, so a retry after a dropped connection meets the same drop.
            if (c.reply)
                standin.script(operations[i].path, *c.reply);
            standin.clearRequests();
            if (std::string(operations[i].name) == "delete" && !c.reply)
                weekTimings.addTask("alice", storedTask("T900", "00000002"));
            const auto answer = answerOf(operations[i].run);
            EXPECT_EQ(answer.operation, operations[i].name);
            EXPECT_EQ(answer.succeed, expected[i]->succeed);
            EXPECT_EQ(answer.error, expected[i]->error);
            // A list may come only together with success; a failed fetch must not hand over tasks.
            EXPECT_FALSE(answer.list && !answer.succeed);
            // A dropped connection that the client had reused is tried once more.
            if (std::string(c.kind) == "transport failure")
                EXPECT_GE(requestsTo(operations[i].path).size(), 1u);
            else
                EXPECT_EQ(requestsTo(operations[i].path).size(), 1u);
            standin.clearScripts();
        }
    }
    // None of these readers posts the app-wide error.
    EXPECT_TRUE(recorder.posts().empty());
}

// ---- Fetch.

TEST_F(WeektimingManagerTest, FetchReadsEveryTaskOfTheList)
{
    weekTimings.addTask("alice", storedTask("T1", "00000002"));
    weekTimings.addTask("alice", storedTask("T2", "00000033"));
    // The third task covers absent and empty values: no type and no period at all, but a units
    // text that is present and empty.
    auto untyped = storedTask("T3", "");
    untyped.type.reset();
    untyped.period.reset();
    untyped.mac = "";
    weekTimings.addTask("alice", untyped);
    const auto answer = answerOf([&] { manager->getWeektiming(); });
    ASSERT_TRUE(answer.succeed);
    ASSERT_TRUE(answer.list);
    ASSERT_EQ(answer.list->size(), 3u);
    const auto& first = *answer.list->at(0);
    EXPECT_EQ(first.taskId(), "T1");
    // Type 00000002 reads as device type 0 and 00000033 as 1. The third task, which has no type,
    // falls back to 0.
    EXPECT_EQ(first.deviceType(), 0);
    EXPECT_EQ(first.macArray(), (Texts{"AABBCCDDEE01", "AABBCCDDEE02"}));
    EXPECT_EQ(first.time(), "07:30");
    // The text is split at commas only, so the closing END stays in the list as a fourth piece and
    // the colons inside the entries are untouched.
    EXPECT_EQ(first.commandArray(), (Texts{"20e001:30e002", "20e007:30e0M2", "20e002:5052", "END"}));
    EXPECT_EQ(first.repeat(), "Y");
    EXPECT_EQ(first.periodArray(), (Texts{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(first.dt(), "2026-01-01 00:00:00");
    EXPECT_EQ(first.status(), "START");
    EXPECT_EQ(answer.list->at(1)->deviceType(), 1);
    const auto& third = *answer.list->at(2);
    EXPECT_EQ(third.deviceType(), 0);
    // A missing period stays unset instead of becoming an empty list. The difference matters when
    // a task is saved again, since an unset period is left out of the request and an empty one is
    // sent.
    EXPECT_FALSE(third.periodArray());
    // Splitting an empty text gives one empty piece, not an empty list, so a list with one element
    // doesn't prove that the task has a unit.
    EXPECT_EQ(third.macArray(), Texts{""});

    const auto requests = requestsTo("weektiming/get_weektiming");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].element, "get_weektiming");
    // The session is the only thing a fetch sends; the service finds the tasks through it.
    ASSERT_EQ(requests[0].fields.size(), 1u);
    EXPECT_EQ(requests[0].field("session"), *accounts.sessionOf("alice"));
}

// Having no tasks is a success, and the delegate hears no list at all instead of a list of size 0.
// Callers must therefore test the optional before they use it.
TEST_F(WeektimingManagerTest, FetchWithoutTasksGivesYesAndNoList)
{
    const struct {
        const char* name;
        std::optional<StandinReply> reply;
    } cases[] = {
        {"empty tasklist", std::nullopt},
        {"no tasklist", StandinReply::ok()},
        {"tasklist without task", StandinReply::ok({StandinField("tasklist", std::vector<StandinField>{{"other", "x"}})})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply)
            standin.scriptOnce("weektiming/get_weektiming", *c.reply);
        const auto answer = answerOf([&] { manager->getWeektiming(); });
        EXPECT_TRUE(answer.succeed);
        EXPECT_FALSE(answer.list);
        EXPECT_EQ(answer.error, "ERROR_OK");
    }
}

// ---- Save, switch, delete.

TEST_F(WeektimingManagerTest, SavingANewTaskThenChangingIt)
{
    auto task = WeektimingInfo::newWeektimingInfo(0, {"AABBCCDDEE01", "AABBCCDDEE02"});
    // The order matters: the setters change separate values, and the command text that is sent is
    // built from them only by processCommandArray, so it has to follow the last of them. Here the
    // four settings come out as four entries followed by END.
    task->parseCommandArray();
    task->setPowerOn(true);
    task->setMode(WeektimingInfo::kModeCool);
    task->setTemperature(26);
    task->setWind(WeektimingInfo::kWindHigh);
    task->processCommandArray();
    task->setTime(std::string("22:15"));
    task->setPeriodArray(Texts{"6", "7"});
    EXPECT_TRUE(answerOf([&] { manager->setWeektiming(*task); }).succeed);
    auto requests = requestsTo("weektiming/set_weektiming");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].element, "set_weektiming");
    EXPECT_EQ(requests[0].field("session"), *accounts.sessionOf("alice"));
    // Points into the first recorded request, so it must not be used once the requests variable is
    // assigned again further down.
    const StandinField* sent = nullptr;
    for (const auto& field : requests[0].fields)
        if (field.name == "task")
            sent = &field;
    ASSERT_TRUE(sent);
    // Collecting into a map makes the order of the elements irrelevant. Comparing the whole map
    // also shows that a new task is sent without a taskid. Repeat and status were not set in this
    // test, so they come with the newly built task.
    std::map<std::string, std::string> fields;
    for (const auto& child : sent->children)
        fields[child.name] = child.text;
    EXPECT_EQ(fields, (std::map<std::string, std::string>{
                          {"mac", "AABBCCDDEE01,AABBCCDDEE02"},
                          {"time", "22:15"},
                          {"command", "20e001:30e002,20e004:30e0W2,20e007:30e0M2,20e002:5054,END"},
                          {"repeat", "Y"},
                          {"period", "6,7"},
                          {"status", "START"}}));

    // The service's copy comes back with an id; saving it again sends that id.
    auto fetched = answerOf([&] { manager->getWeektiming(); }).list;
    ASSERT_TRUE(fetched);
    ASSERT_EQ(fetched->size(), 1u);
    auto stored = fetched->front();
    ASSERT_TRUE(stored->taskId());
    // The temperature is readable without a call to parseCommandArray here, so the fetch has
    // already turned the command text into values.
    EXPECT_EQ(stored->temperature(), 26);
    stored->setRepeat(std::string("N"));
    // An empty list is not the same as an unset period: it sends a period element with empty text,
    // which is how an earlier choice of days is cleared.
    stored->setPeriodArray(Texts{});
    standin.clearRequests();
    EXPECT_TRUE(answerOf([&] { manager->setWeektiming(*stored); }).succeed);
    requests = requestsTo("weektiming/set_weektiming");
    ASSERT_EQ(requests.size(), 1u);
    for (const auto& field : requests[0].fields)
        if (field.name == "task") {
            EXPECT_EQ(field.child("taskid"), *stored->taskId());
            EXPECT_EQ(field.child("period"), "");
            // Comparing the text with "" doesn't show that the element was there, so its presence
            // is checked by name as well.
            EXPECT_TRUE(std::any_of(field.children.begin(), field.children.end(),
                                    [](const StandinField& f) { return f.name == "period"; }));
        }
    const auto tasks = weekTimings.tasks("alice");
    // Still one task, so the save with an id replaced the stored one instead of adding a second.
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].repeat, "N");

    // Switching sends only the id and the wanted state.
    stored->setStatus(std::string("STOP"));
    standin.clearRequests();
    EXPECT_TRUE(answerOf([&] { manager->changeWeektimingStatus(*stored); }).succeed);
    requests = requestsTo("weektiming/change_weektiming_status");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].element, "change_weektiming_status");
    for (const auto& field : requests[0].fields)
        if (field.name == "task") {
            // The count keeps the rest of the task, such as its time and commands, out of a switch
            // request.
            ASSERT_EQ(field.children.size(), 2u);
            EXPECT_EQ(field.child("taskid"), *stored->taskId());
            EXPECT_EQ(field.child("status"), "STOP");
        }
    EXPECT_EQ(weekTimings.tasks("alice")[0].status, "STOP");

    standin.clearRequests();
    EXPECT_TRUE(answerOf([&] { manager->deleteWeektiming(*stored->taskId()); }).succeed);
    requests = requestsTo("weektiming/del_weektiming");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].element, "del_weektiming");
    EXPECT_EQ(requests[0].field("taskid"), *stored->taskId());
    EXPECT_TRUE(weekTimings.tasks("alice").empty());
    // A second delete names a task the service no longer has.
    const auto again = answerOf([&] { manager->deleteWeektiming(*stored->taskId()); });
    EXPECT_FALSE(again.succeed);
    EXPECT_EQ(again.error, "ERROR_SERVER");
}

TEST_F(WeektimingManagerTest, TaskWithoutPeriodOrUnitsIsSentAsItStands)
{
    // Built directly and not through newWeektimingInfo, so it has no units, commands, period or
    // id. Time, repeat and status are enough for the client to send it, and the refusal comes from
    // the service.
    WeektimingInfo task;
    task.setTime(std::string("08:00"));
    task.setRepeat(std::string("Y"));
    task.setStatus(std::string("START"));
    const auto answer = answerOf([&] { manager->setWeektiming(task); });
    EXPECT_FALSE(answer.succeed);
    EXPECT_EQ(answer.error, "ERROR_BIND_NULL");
    const auto requests = requestsTo("weektiming/set_weektiming");
    ASSERT_EQ(requests.size(), 1u);
    for (const auto& field : requests[0].fields)
        if (field.name == "task") {
            std::vector<std::string> names;
            for (const auto& child : field.children)
                names.push_back(child.name);
            std::sort(names.begin(), names.end());
            // Unset values are treated in two ways: units and commands go out as empty elements,
            // while the period and the id are left out altogether. Sorting the names first keeps
            // the check independent of the element order.
            EXPECT_EQ(names, (std::vector<std::string>{"command", "mac", "repeat", "status", "time"}));
            EXPECT_EQ(field.child("mac"), "");
            EXPECT_EQ(field.child("command"), "");
        }
}

// A save without a time, a change without an id and status, and a delete with an empty id are
// stopped in the client. The delegate still hears a failure for each, on the main thread, so a
// caller waiting for an answer isn't left hanging.
TEST_F(WeektimingManagerTest, IncompleteRequestsAreNotSent)
{
    WeektimingInfo noTime;
    noTime.setRepeat(std::string("Y"));
    noTime.setStatus(std::string("START"));
    auto answer = answerOf([&] { manager->setWeektiming(noTime); });
    EXPECT_FALSE(answer.succeed);
    EXPECT_EQ(answer.error, "ERROR_SERVER");
    WeektimingInfo noStatus;
    answer = answerOf([&] { manager->changeWeektimingStatus(noStatus); });
    EXPECT_FALSE(answer.succeed);
    answer = answerOf([&] { manager->deleteWeektiming(""); });
    EXPECT_FALSE(answer.succeed);
    EXPECT_EQ(answer.error, "ERROR_SERVER");
    // Only the later requests that each answer was checked against reached the service.
    EXPECT_EQ(standin.requestCount(), requestsTo("test/marker").size());
}

TEST_F(WeektimingManagerTest, SessionLeftOutWithoutAUser)
{
    // Undoes the login made in SetUp. The fetch through the delegate is still sent, only without
    // its session element, and the service's refusal is passed on. The background fetch behaves
    // differently and sends nothing in this state.
    resetUsers();
    const auto answer = answerOf([&] { manager->getWeektiming(); });
    EXPECT_FALSE(answer.succeed);
    EXPECT_EQ(answer.error, "ERROR_SESSION_VOID");
    const auto requests = requestsTo("weektiming/get_weektiming");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].hasField("session"));
}

TEST_F(WeektimingManagerTest, AnswersGoToTheDelegateSetWhenTheyArrive)
{
    // An answer the delegate does not implement is dropped.
    auto fetchOnly = std::make_shared<FetchOnlyDelegate>();
    manager->setDelegate(fetchOnly);
    // This answer has no override to land in. The fetch after it shows that the manager goes on
    // working, and its count of 1 that the delete's answer wasn't taken for a fetch.
    manager->deleteWeektiming("T404");
    manager->getWeektiming();
    ASSERT_TRUE(pump([&] { return fetchOnly->fetches == 1; }));
    // Both the delete and the fetch must have reached the service before the later request is
    // made, or that request would prove nothing about the delete's answer.
    ASSERT_TRUE(standin.waitForRequests(2, std::chrono::seconds(30)));
    ASSERT_TRUE(laterRequestAnswered());
    EXPECT_EQ(fetchOnly->fetches, 1);

    // A delegate that went away hears nothing, and nothing breaks.
    {
        // The only owner is this block, so the delegate is destroyed at its closing brace while
        // the manager still has it set. From then on delegate() gives null.
        auto gone = std::make_shared<RecordingTimerDelegate>();
        manager->setDelegate(gone);
    }
    // Clears the earlier requests so that the wait for one request below means this fetch.
    standin.clearRequests();
    manager->getWeektiming();
    ASSERT_TRUE(standin.waitForRequests(1, std::chrono::seconds(30)));
    ASSERT_TRUE(laterRequestAnswered());
    EXPECT_EQ(manager->delegate(), nullptr);
}

// ---- The blocking fetch of the powered-on page.

TEST_F(WeektimingManagerTest, BackgroundFetchCallsItsBlockOnlyAfterERROR_OK)
{
    weekTimings.addTask("alice", storedTask("T1", "00000033"));
    std::vector<std::optional<List>> calls;
    bool onMain = false;
    // The handler keeps references to the locals above, so no call to it may still be pending when
    // the test returns.
    auto handler = [&](const std::optional<List>& list) {
        calls.push_back(list);
        onMain = MainQueue::isMainThread();
    };
    // Goes through a static function and a handler, so no delegate is involved, and the answer
    // must still arrive on the main thread.
    WeektimingManager::fetchWeektimingCompletionHandler(handler);
    ASSERT_TRUE(pump([&] { return !calls.empty(); }));
    EXPECT_TRUE(onMain);
    ASSERT_TRUE(calls[0]);
    ASSERT_EQ(calls[0]->size(), 1u);
    EXPECT_EQ(calls[0]->at(0)->deviceType(), 1);
    EXPECT_TRUE(calls[0]->at(0)->powerOn() == false);  // a purifier task ignores the AC entries

    // The fetch reads the error of whatever element stands at the root.
    standin.scriptOnce("weektiming/get_weektiming", StandinReply::ok().inElement("any_result"));
    calls.clear();
    WeektimingManager::fetchWeektimingCompletionHandler(handler);
    ASSERT_TRUE(pump([&] { return !calls.empty(); }));
    EXPECT_FALSE(calls[0]);

    // No tasks: the block hears none.
    standin.scriptOnce("weektiming/get_weektiming", StandinReply::ok());
    calls.clear();
    WeektimingManager::fetchWeektimingCompletionHandler(handler);
    ASSERT_TRUE(pump([&] { return !calls.empty(); }));
    EXPECT_FALSE(calls[0]);

    // Failures never call the block.
    const std::string noError = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><get_weektiming_result><tasklist>"
                                "<task><taskid>T1</taskid></task></tasklist></get_weektiming_result>";
    for (auto reply : {StandinReply::sessionVoid(), StandinReply::drop(), StandinReply::nullText(),
                       StandinReply::raw(noError)}) {
        standin.clearRequests();
        standin.script("weektiming/get_weektiming", reply);
        calls.clear();
        WeektimingManager::fetchWeektimingCompletionHandler(handler);
        ASSERT_TRUE(standin.waitForRequests(1, std::chrono::seconds(30)));
        // The fetch ends on the queue's worker, which may still be asking: a request dropped on
        // a reused connection is asked once more on a new one.
        GlobalQueue::shutdown();
        ASSERT_TRUE(laterRequestAnswered());
        EXPECT_TRUE(calls.empty());
    }
    standin.clearScripts();

    // Without a session nothing is sent.
    standin.clearRequests();
    // There are two ways to have no session: a user whose session is empty, and no user at all.
    // The first needs the login, so it has to come before resetUsers.
    User::getLoginUser()->setSession("");
    WeektimingManager::fetchWeektimingCompletionHandler(handler);
    resetUsers();
    WeektimingManager::fetchWeektimingCompletionHandler(handler);
    ASSERT_TRUE(laterRequestAnswered());
    EXPECT_EQ(standin.requestCount(), 1u);  // only the later request
    EXPECT_EQ(requestsTo("test/marker").size(), 1u);
    EXPECT_TRUE(calls.empty());
}

// A burst of asks (one per pushed "Timer:" text) while a fetch is out: one request out and one
// waiting, whatever the burst's size; the waiting one goes after the first has ended, so the
// last ask's handler sees the tasks as they stood after the burst.
TEST_F(WeektimingManagerTest, ABurstOfFetchesSendsOneRequestOutAndOneAfterIt)
{
    weekTimings.addTask("alice", storedTask("T1", "00000033"));
    // Counts the replies made, each then held by the gate until it is released.
    const auto original = standin.operation("weektiming/get_weektiming");
    ASSERT_TRUE(original);
    // The counter is raised while this thread is blocked waiting for it, so it has to be atomic.
    // Sharing its ownership lets the operation go on using it even after the test body has ended.
    auto made = std::make_shared<std::atomic<int>>(0);
    standin.addOperation("weektiming/get_weektiming", [original, made](const RecordedRequest& request) {
        // The reply is made before the count goes up, so a count of 1 means the first reply's task
        // list is already fixed.
        auto reply = original(request);
        made->fetch_add(1);
        return reply;
    });
    // Set after the counting operation is in place, so that a reply is counted when it is made,
    // even while the gate keeps it from going out.
    const auto gate = ReplyGate::holdAnswersTo(standin, "weektiming/get_weektiming");
    ASSERT_TRUE(gate);
    standin.clearRequests();
    // Static, because the last handler uses it as a map key by reference without capturing it.
    static constexpr int kAsks = 500;
    std::map<int, size_t> answered;  // ask → tasks its handler saw
    for (int ask = 0; ask < kAsks; ++ask) {
        WeektimingManager::fetchWeektimingCompletionHandler([&answered, ask](const std::optional<List>& list) {
            answered[ask] = list ? list->size() : 0;
        });
        // The rest of the burst starts only once the first reply exists. Asks 1 to 499 therefore
        // all arrive while that request is out, and each takes the waiting place from the one
        // before it.
        if (ask == 0) {
            ASSERT_TRUE(waitUntil([&made] { return made->load() == 1; }));
        }
    }
    // Too late for the first reply, which was made with T1 only, but in time for the waiting
    // request, which isn't sent before the gate opens.
    weekTimings.addTask("alice", storedTask("T2", "00000002"));  // pushed while the first is out
    gate->release();
    ASSERT_TRUE(pump([&] { return answered.count(kAsks - 1) == 1; }));
    // Once the worker has ended, no third request can follow, so the count below is final.
    GlobalQueue::shutdown();
    EXPECT_EQ(requestsTo("weektiming/get_weektiming").size(), 2u);
    // Of the 500 asks only the first and the last are answered: ask 0 sees one task and ask 499
    // sees two. The handlers of the 498 between them are dropped without a call, so a caller can't
    // count on hearing back for every ask.
    EXPECT_EQ(answered, (std::map<int, size_t>{{0, 1}, {kAsks - 1, 2}}));

    // The slot is free again: the next ask is sent at once.
    WeektimingManager::fetchWeektimingCompletionHandler([&answered](const std::optional<List>& list) {
        // The key 500 is one past the last ask of the burst, so this answer can't be mistaken for
        // one of those.
        answered[kAsks] = list ? list->size() : 0;
    });
    ASSERT_TRUE(pump([&] { return answered.count(kAsks) == 1; }));
    EXPECT_EQ(requestsTo("weektiming/get_weektiming").size(), 3u);
}

}  // namespace
