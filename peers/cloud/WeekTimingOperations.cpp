/*
 * Keeps each user's week timers in memory and serves listing, storing, switching and deleting
 * them. The constructor registers four handlers, each holding a share of one State. A request goes
 * through withUser, which leaves the session check to withSessionUser and gets the user name for
 * the operation. The operation then works on that user's vector in the task map. addTask and tasks
 * reach the same map from outside under the same mutex, so a task added there can be listed,
 * changed or deleted by requests.
 */
#include "WeekTimingOperations.h"

#include "AccountOperations.h"
#include "CloudStandin.h"
#include "SessionUser.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace cloudstandin {

namespace {

constexpr const char* kBindNull = "ERROR_BIND_NULL";
constexpr const char* kServer = "ERROR_SERVER";
constexpr const char* kParam = "ERROR_PARAM";
constexpr const char* kAirConditionerCatalog = "00000002";
constexpr const char* kAirPurifierCatalog = "00000033";
// Purifier commands begin with its attribute prefix.
constexpr const char* kPurifierPrefix = "2210";

// Returns the first field of that name, or null when there is none, so callers can tell a missing
// element from an empty one. The pointer leads into the given vector and holds only while that
// vector is unchanged.
const StandinField* child(const std::vector<StandinField>& fields, const std::string& name)
{
    for (const auto& field : fields)
        if (field.name == name)
            return &field;
    return nullptr;
}

StandinField taskField(const WeekTimingOperations::Task& task)
{
    std::vector<StandinField> fields{{"taskid", task.taskid}, {"mac", task.mac},       {"time", task.time},
                                     {"command", task.command}, {"repeat", task.repeat}};
    if (task.period)
        fields.emplace_back("period", *task.period);
    fields.emplace_back("dt", task.dt);
    fields.emplace_back("status", task.status);
    if (task.type)
        fields.emplace_back("type", *task.type);
    return StandinField("task", std::move(fields));
}

// The comparison is exact: "start" in small letters or an empty status is refused.
bool validStatus(const std::string& status)
{
    return status == "START" || status == "STOP";
}

}  // namespace

struct WeekTimingOperations::State {
    const AccountOperations& accounts;
    mutable std::mutex mutex;
    std::map<std::string, std::vector<Task>> tasks;  // user -> tasks
    int nextId = 1;
    int changes = 0;

    explicit State(const AccountOperations& accountOperations) : accounts(accountOperations) {}

    // A stamp of the last change, as the service sends one with each task.
    std::string stamp() { return "2026-01-01 00:00:" + std::to_string(++changes); }

    // Call with the mutex held. The pointer leads into the user's vector, so adding or erasing a
    // task of that user ends its use. An unknown user gets an empty entry in the map, and the
    // result is null.
    Task* findLocked(const std::string& user, const std::string& id)
    {
        auto& own = tasks[user];
        const auto found = std::find_if(own.begin(), own.end(), [&](const Task& t) { return t.taskid == id; });
        return found == own.end() ? nullptr : &*found;
    }

    // The operations passed in touch the map without locking it themselves; they rely on the mutex
    // handed on here.
    template <typename Operation>
    StandinReply withUser(const RecordedRequest& request, Operation operation)
    {
        return withSessionUser(accounts, mutex, request, operation);
    }

    StandinReply get(const RecordedRequest& request)
    {
        return withUser(request, [&](const std::string& user) {
            std::vector<StandinField> list;
            // Tasks are listed in the order they were added. A user without tasks gets an empty
            // list, not a refusal.
            for (const auto& task : tasks[user])
                list.push_back(taskField(task));
            return StandinReply::ok({StandinField("tasklist", std::move(list))});
        });
    }

    StandinReply set(const RecordedRequest& request)
    {
        return withUser(request, [&](const std::string& user) {
            // The checks come before the first write to a task, so a refused request leaves the
            // stored tasks as they were. The unit is checked ahead of the time: a task lacking
            // both gets ERROR_BIND_NULL.
            const StandinField* task = child(request.fields, "task");
            if (!task)
                return StandinReply::code(kParam, std::string("no task"));
            if (task->child("mac").empty())
                return StandinReply::code(kBindNull, std::string("the task names no unit"));
            if (task->child("time").empty() || !validStatus(task->child("status")))
                return StandinReply::code(kParam, std::string("the task needs a time and a status"));
            Task* stored = nullptr;
            // The presence of the element decides, not its text: with a taskid, even an empty one,
            // this changes an existing task; without it a task is added.
            if (child(task->children, "taskid")) {
                stored = findLocked(user, task->child("taskid"));
                if (!stored)
                    return StandinReply::code(kServer, std::string("no such task"));
            } else {
                tasks[user].push_back(Task{});
                stored = &tasks[user].back();
                // The counter is shared by the users and never goes back: after T1 and T2,
                // deleting T2 still makes the next one T3.
                stored->taskid = "T" + std::to_string(nextId++);
            }
            stored->mac = task->child("mac");
            stored->time = task->child("time");
            stored->command = task->child("command");
            stored->repeat = task->child("repeat");
            // A change replaces the whole task except its id, so a request without a period clears
            // one stored before.
            stored->period = child(task->children, "period") ? std::optional(task->child("period")) : std::nullopt;
            stored->status = task->child("status");
            // The type follows from the start of the command and is not read from the request:
            // "22101" gives 00000033, while "12210" or an empty command gives 00000002.
            stored->type = stored->command.rfind(kPurifierPrefix, 0) == 0 ? kAirPurifierCatalog : kAirConditionerCatalog;
            stored->dt = stamp();
            return StandinReply::ok();
        });
    }

    StandinReply changeStatus(const RecordedRequest& request)
    {
        return withUser(request, [&](const std::string& user) {
            const StandinField* task = child(request.fields, "task");
            if (!task || !validStatus(task->child("status")))
                return StandinReply::code(kParam, std::string("the task needs a status"));
            Task* stored = findLocked(user, task->child("taskid"));
            if (!stored)
                return StandinReply::code(kServer, std::string("no such task"));
            stored->status = task->child("status");
            stored->dt = stamp();
            return StandinReply::ok();
        });
    }

    StandinReply remove(const RecordedRequest& request)
    {
        return withUser(request, [&](const std::string& user) {
            auto& own = tasks[user];
            const std::string id = request.field("taskid");
            const auto found = std::find_if(own.begin(), own.end(), [&](const Task& t) { return t.taskid == id; });
            if (found == own.end())
                return StandinReply::code(kServer, std::string("no such task"));
            own.erase(found);
            return StandinReply::ok();
        });
    }
};

WeekTimingOperations::WeekTimingOperations(CloudStandin& standin, const AccountOperations& accounts)
    : m_standin(standin)
    , m_state(std::make_shared<State>(accounts))
{
    auto state = m_state;
    standin.addOperation(kGetPath, [state](const RecordedRequest& r) { return state->get(r); });
    standin.addOperation(kSetPath, [state](const RecordedRequest& r) { return state->set(r); });
    standin.addOperation(kChangeStatusPath, [state](const RecordedRequest& r) { return state->changeStatus(r); });
    standin.addOperation(kDeletePath, [state](const RecordedRequest& r) { return state->remove(r); });
}

WeekTimingOperations::~WeekTimingOperations()
{
    for (const char* path : {kGetPath, kSetPath, kChangeStatusPath, kDeletePath})
        m_standin.removeOperation(path);
}

void WeekTimingOperations::addTask(const std::string& user, Task task)
{
    std::lock_guard lock(m_state->mutex);
    // The task is stored as given, without the checks, new id or stamp that set() applies.
    m_state->tasks[user].push_back(std::move(task));
}

std::vector<WeekTimingOperations::Task> WeekTimingOperations::tasks(const std::string& user) const
{
    std::lock_guard lock(m_state->mutex);
    // Indexing would add an empty entry for an unknown user, so the lookup uses find. The caller
    // gets a copy made under the lock.
    const auto found = m_state->tasks.find(user);
    return found == m_state->tasks.end() ? std::vector<Task>{} : found->second;
}

}  // namespace cloudstandin
