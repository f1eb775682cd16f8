/*
 * Builds the SOAP requests of the week-timer operations, sends them, and turns the XML replies
 * into delegate calls or a completion handler. An operation joins the session with its own fields
 * and sends the body tagged with a command; httpRequestDidFinish and httpRequestError use that tag
 * to choose the answer. List replies are parsed on the global queue and answered on the main
 * queue, where a counter drops stale ones. The completion-handler fetch takes another way: a
 * blocking request behind a process-wide slot with its own mutex, using neither the delegate nor
 * the counter.
 */
#include "WeektimingManager.h"

#include "WeektimingManagerDelegate.h"
#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/HttpConnectClass.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "network/RequestData.h"
#include "network/User.h"
#include "network/XmlDocument.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/MainQueue.h"

#include <optional>
#include <utility>

namespace {

constexpr const char* kGetPath = "weektiming/get_weektiming";
constexpr const char* kSetPath = "weektiming/set_weektiming";
constexpr const char* kChangeStatusPath = "weektiming/change_weektiming_status";
constexpr const char* kDeletePath = "weektiming/del_weektiming";

constexpr const char* kCodeOk = "ERROR_OK";
// Stands for a missing value: a whole reply with this text counts as a failure, and so does the
// error text of a save.
constexpr const char* kNullText = "(null)";
// The only key a single request's reply arrives under.
constexpr const char* kReplyKey = "0";

// Task kinds as the service names them.
constexpr const char* kAirConditionerCatalog = "00000002";
constexpr const char* kAirPurifierCatalog = "00000033";

// Puts a comma between items but none at the ends: {"1","2"} gives "1,2", and an empty list gives
// an empty string. Items are not escaped, so one that holds a comma would come back from
// splitAtCommas as two.
std::string joined(const std::vector<std::string>& items)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += ',';
        out += items[i];
    }
    return out;
}

// Keeps empty pieces, so "1,,2" gives "1", "" and "2", and "1," gives "1" and "". An empty text
// gives one empty item, not an empty list, so joining an empty list and splitting the result
// doesn't return the empty list.
std::vector<std::string> splitAtCommas(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}

// The root fields every request carries: the session, left out when nobody is logged in.
FieldMap sessionFields()
{
    FieldMap fields;
    if (const auto user = User::getLoginUser())
        fields.set("session", user->session());
    return fields;
}

std::string requestBody(const char* command, const char* path, const FieldMap& fields)
{
    return PacketBuilder::getSOAPRequestPack(command, fields, operationAddress(path));
}

// Doubles as the test for a known command: the answer methods drop a request whose tag gives null
// here. A new operation needs its entry here, or its replies are ignored.
const char* pathOf(const std::string& command)
{
    if (command == WeektimingManager::kGetCommand)
        return kGetPath;
    if (command == WeektimingManager::kSetCommand)
        return kSetPath;
    if (command == WeektimingManager::kChangeStatusCommand)
        return kChangeStatusPath;
    if (command == WeektimingManager::kDeleteCommand)
        return kDeletePath;
    return nullptr;
}

// The first error text of the result element; none when there is no such element.
std::optional<std::string> firstErrorText(const std::string& reply, const char* resultElement)
{
    const auto document = XmlDocument::fromText(reply);
    // The leading "//" finds the result element at any depth, so whatever envelope surrounds it
    // doesn't matter.
    const auto texts = XmlDocument::ChangeNodeArray(
        document.nodesForXPath(std::string("//") + resultElement + "/error"));
    if (texts.empty())
        return std::nullopt;
    return texts.front();
}

// Tells an absent child (none) from one that is present, whose text is returned as it is; when a
// name occurs more than once, the first wins.
std::optional<std::string> childValue(const XmlElement& element, const char* name)
{
    const auto children = element.elementsForName(name);
    if (children.empty())
        return std::nullopt;
    return children.front().stringValue();
}

// Absent scalar fields are passed on as none, while the setters of the three comma-separated lists
// are called just when their element exists. A type matching neither catalog leaves the device
// type as WeektimingInfo initialises it.
WeektimingInfo::Ptr taskOf(const XmlElement& element)
{
    auto task = std::make_shared<WeektimingInfo>();
    task->setTaskId(childValue(element, "taskid"));
    if (const auto mac = childValue(element, "mac"))
        task->setMacArray(splitAtCommas(*mac));
    task->setTime(childValue(element, "time"));
    if (const auto command = childValue(element, "command"))
        task->setCommandArray(splitAtCommas(*command));
    task->setRepeat(childValue(element, "repeat"));
    if (const auto period = childValue(element, "period"))
        task->setPeriodArray(splitAtCommas(*period));
    task->setDt(childValue(element, "dt"));
    task->setStatus(childValue(element, "status"));
    const auto type = childValue(element, "type");
    if (type && *type == kAirPurifierCatalog)
        task->setDeviceType(WeektimingInfo::kAirPurifier);
    else if (type && *type == kAirConditionerCatalog)
        task->setDeviceType(WeektimingInfo::kAirConditioner);
    return task;
}

}  // namespace

// The function-local static makes creation thread-safe. The instance has to live in a shared_ptr,
// because shared_from_this and weak_from_this are used for queued work and as the request's
// delegate.
std::shared_ptr<WeektimingManager> WeektimingManager::shareManager()
{
    static const std::shared_ptr<WeektimingManager> instance = std::make_shared<WeektimingManager>(Token{});
    return instance;
}

// Token is private, so outside code can't name it to build a second manager, yet the constructor
// stays public as make_shared requires.
WeektimingManager::WeektimingManager(Token) {}

WeektimingManager::~WeektimingManager() = default;

// Returns an owning pointer, so the listener can't be destroyed while an answer is being delivered
// to it. The lock is released on return, before the caller uses the listener; a listener may
// therefore call setDelegate from inside an answer without deadlock.
std::shared_ptr<WeektimingManagerDelegate> WeektimingManager::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegate.lock();
}

void WeektimingManager::setDelegate(std::weak_ptr<WeektimingManagerDelegate> delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
}

// ---- Operations.

void WeektimingManager::send(const char* command, const std::string& body)
{
    auto request = HttpConnectClass::requestDataWithAsynchronous(operationAddress(pathOf(command)), body,
                                                                 weak_from_this());
    // The tag is the one thing that ties a reply to its operation; without it pathOf finds no
    // match and the answer is dropped.
    if (request)
        request->setCommand(command);
}

void WeektimingManager::getWeektiming()
{
    send(kGetCommand, requestBody(kGetCommand, kGetPath, sessionFields()));
}

void WeektimingManager::setWeektiming(const WeektimingInfo& task)
{
    // These three are dereferenced below without another test, so the check has to come first.
    if (!task.time() || !task.repeat() || !task.status()) {
        Log::warn("%s: the task lacks its time, repeat or status, not sent", __func__);
        answerFailureLater(kSetCommand);
        return;
    }
    FieldMap fields = sessionFields();
    FieldMap taskFields;
    // The id is left out when the task has none, whereas "mac" and "command" are sent even when
    // absent, as empty text. "period" is left out like the id.
    if (task.taskId())
        taskFields.set("taskid", *task.taskId());
    taskFields.set("mac", task.macArray() ? joined(*task.macArray()) : std::string());
    taskFields.set("time", *task.time());
    taskFields.set("command", task.commandArray() ? joined(*task.commandArray()) : std::string());
    taskFields.set("repeat", *task.repeat());
    if (task.periodArray())
        taskFields.set("period", joined(*task.periodArray()));
    taskFields.set("status", *task.status());
    fields.set("task", std::move(taskFields));
    send(kSetCommand, requestBody(kSetCommand, kSetPath, fields));
}

void WeektimingManager::changeWeektimingStatus(const WeektimingInfo& task)
{
    if (!task.status()) {
        Log::warn("%s: the task has no status, not sent", __func__);
        answerFailureLater(kChangeStatusCommand);
        return;
    }
    FieldMap fields = sessionFields();
    FieldMap taskFields;
    if (task.taskId())
        taskFields.set("taskid", *task.taskId());
    taskFields.set("status", *task.status());
    fields.set("task", std::move(taskFields));
    send(kChangeStatusCommand, requestBody(kChangeStatusCommand, kChangeStatusPath, fields));
}

// The id goes directly among the root fields, not inside a "task" element as a save and a status
// switch have it.
void WeektimingManager::deleteWeektiming(const std::string& taskId)
{
    if (taskId.empty()) {
        Log::warn("%s: no task id, not sent", __func__);
        answerFailureLater(kDeleteCommand);
        return;
    }
    FieldMap fields = sessionFields();
    fields.set("taskid", taskId);
    send(kDeleteCommand, requestBody(kDeleteCommand, kDeletePath, fields));
}

// ---- Answers.

void WeektimingManager::httpRequestDidFinish(RequestData& request, const std::map<std::string, std::string>& data)
{
    const std::string command = request.command();
    // Tags of other requests end here without an answer, which also lets the last branch below
    // take the delete reply without testing for it.
    if (!pathOf(command))
        return;
    const auto entry = data.find(kReplyKey);
    // A missing entry, an empty text and "(null)" are all treated like a transport failure, so the
    // readers below start from a reply with some text in it.
    if (entry == data.end() || entry->second.empty() || entry->second == kNullText) {
        answerFailure(command);
        return;
    }
    const std::string& reply = entry->second;
    if (command == kGetCommand)
        readGetReplyOffMainThread(reply);
    else if (command == kSetCommand)
        parseSetWeektimingResult(reply);
    else if (command == kChangeStatusCommand)
        parseChangeWeektimingStatusResult(reply);
    else
        parseDeleteWeektimingResult(reply);
}

void WeektimingManager::httpRequestError(RequestData& request, int code, const std::string&)
{
    const std::string command = request.command();
    if (!pathOf(command))
        return;
    Log::info("%s: %s failed (%d)", __func__, command.c_str(), code);
    answerFailure(command);
}

// A fetch and a save pass the error as a plain string, the other two as an optional that is filled
// here. The counter moves before the listener is looked up, so an older list still being read is
// dropped even if a listener is set in the meantime.
void WeektimingManager::answerFailure(const std::string& command)
{
    if (command == kGetCommand)
        ++m_getReplies;  // a fetch's reply still being read answers nothing after this one
    const auto listener = delegate();
    if (!listener)
        return;
    if (command == kGetCommand)
        listener->weektimingManagerGetWeektimingSucceed(*this, false, std::nullopt, kErrorServer);
    else if (command == kSetCommand)
        listener->weektimingManagerSetWeektimingSucceed(*this, false, kErrorServer);
    else if (command == kChangeStatusCommand)
        listener->weektimingManagerChangeWeektimingStatusSucceed(*this, false, std::string(kErrorServer));
    else if (command == kDeleteCommand)
        listener->weektimingManagerDeleteWeektimingSucceed(*this, false, std::string(kErrorServer));
}

void WeektimingManager::answerFailureLater(const std::string& command)
{
    // The strong reference keeps the manager alive until the answer has run, and the command is
    // captured as a string of its own. Queueing it lets the calling operation finish before the
    // delegate is told, as with a real reply.
    MainQueue::async([self = shared_from_this(), command] { self->answerFailure(command); });
}

// Touches no member, which is what allows it to run on the global queue. Without an error element
// the answer stays at its defaults: failed, no list, empty error. The list is read just for
// "ERROR_OK", and can still be none when the reply holds no task.
WeektimingManager::GetAnswer WeektimingManager::readGetWeektimingReply(const std::string& reply)
{
    const auto document = XmlDocument::fromText(reply);
    const auto texts = XmlDocument::ChangeNodeArray(document.nodesForXPath("//get_weektiming_result/error"));
    GetAnswer answer;
    if (!texts.empty()) {
        answer.error = texts.front();
        answer.succeed = answer.error == kCodeOk;
        if (answer.succeed)
            answer.list = taskListOfDocument(document);
    }
    return answer;
}

void WeektimingManager::answerGet(const GetAnswer& answer)
{
    if (const auto listener = delegate())
        listener->weektimingManagerGetWeektimingSucceed(*this, answer.succeed, answer.list, answer.error);
}

// Reads and answers on the calling thread without touching the counter, so the staleness check
// doesn't apply here.
void WeektimingManager::parseGetWeektimingResult(const std::string& reply)
{
    answerGet(readGetWeektimingReply(reply));
}

void WeektimingManager::readGetReplyOffMainThread(std::string reply)
{
    // The client's one transfer thread serves every request, so the reading goes to the global
    // queue rather than holding it up. A reply read after a newer one arrived answers nothing.
    const std::uint64_t stamp = ++m_getReplies;
    // A weak reference, so pending parsing doesn't keep the manager alive; the lock on the main
    // queue decides whether anyone is left to answer.
    std::weak_ptr<WeektimingManager> weak = weak_from_this();
    GlobalQueue::async([weak, stamp, reply = std::move(reply)] {
        auto answer = std::make_shared<const GetAnswer>(readGetWeektimingReply(reply));
        MainQueue::async([weak, stamp, answer] {
            const auto manager = weak.lock();
            if (manager && stamp == manager->m_getReplies)
                manager->answerGet(*answer);
        });
    });
}

void WeektimingManager::parseSetWeektimingResult(const std::string& reply)
{
    auto error = firstErrorText(reply, "set_weektiming_result");
    // A save reports a string, not an optional, so a missing or "(null)" error text becomes
    // "ERROR_SERVER", and the dereferences below always have a value.
    if (!error || *error == kNullText)
        error = kErrorServer;
    if (const auto listener = delegate())
        listener->weektimingManagerSetWeektimingSucceed(*this, *error == kCodeOk, *error);
}

void WeektimingManager::parseChangeWeektimingStatusResult(const std::string& reply)
{
    // Unlike a save, a missing error element is passed on as none with a failed result, so the
    // listener can tell it from an error the service named. The delete reader does the same.
    const auto error = firstErrorText(reply, "change_weektiming_status_result");
    if (const auto listener = delegate())
        listener->weektimingManagerChangeWeektimingStatusSucceed(*this, error && *error == kCodeOk, error);
}

void WeektimingManager::parseDeleteWeektimingResult(const std::string& reply)
{
    const auto error = firstErrorText(reply, "del_weektiming_result");
    if (const auto listener = delegate())
        listener->weektimingManagerDeleteWeektimingSucceed(*this, error && *error == kCodeOk, error);
}

// Returns none rather than an empty list when the root, the "tasklist" or its tasks are missing,
// so a list that is present holds at least one task. Tasks keep the order of the document.
std::optional<WeektimingManager::List> WeektimingManager::taskListOfDocument(const XmlDocument& document)
{
    const auto root = document.rootElement();
    if (!root)
        return std::nullopt;
    const auto lists = root->elementsForName("tasklist");
    if (lists.empty())
        return std::nullopt;
    const auto tasks = lists.front().elementsForName("task");
    if (tasks.empty())
        return std::nullopt;
    List out;
    for (const auto& element : tasks)
        out.push_back(taskOf(element));
    return out;
}

// ---- The fetch for the powered-on page.

namespace {

// The powered-on page's fetch: one request out at a time and one waiting. A burst of asks (one
// per pushed "Timer:" text) costs two requests, the waiting one sent after the one out has
// ended, so that its answer holds every change pushed before the last ask.
struct FetchSlot {
    std::mutex mutex;
    bool running = false;
    std::optional<WeektimingManager::CompletionHandler> waiting;  // the newest ask's
};

FetchSlot& fetchSlot()
{
    static FetchSlot slot;
    return slot;
}

// The waiting ask, which now runs; or none, and the slot is free.
std::optional<WeektimingManager::CompletionHandler> takeWaitingFetch()
{
    auto& slot = fetchSlot();
    std::lock_guard lock(slot.mutex);
    // The exchange empties the slot as it takes the handler; a plain move would leave the optional
    // engaged, and the same ask would be run again.
    auto next = std::exchange(slot.waiting, std::nullopt);
    // Running stays true while the slot passes to the next ask, under the same lock, so a new ask
    // can't slip in between and start a second request.
    slot.running = next.has_value();
    return next;
}

}  // namespace

void WeektimingManager::fetchWeektimingCompletionHandler(CompletionHandler handler)
{
    {
        auto& slot = fetchSlot();
        std::lock_guard lock(slot.mutex);
        if (slot.running) {
            slot.waiting = std::move(handler);
            return;
        }
        slot.running = true;
    }
    // Called after the lock is released: without a session runFetch calls takeWaitingFetch, which
    // locks the same mutex and would deadlock.
    runFetch(std::move(handler));
}

void WeektimingManager::runFetch(CompletionHandler handler)
{
    std::string session;
    // An ask without a session is dropped without running its handler, but the slot must not stay
    // taken. The loop therefore takes the next waiting ask and looks up the user again, or frees
    // the slot by finding none and returns.
    for (;;) {
        if (const auto user = User::getLoginUser())
            session = user->session();
        if (!session.empty())
            break;
        auto next = takeWaitingFetch();
        if (!next)
            return;
        handler = std::move(*next);
    }
    const std::string address = operationAddress(kGetPath);
    std::string body = PacketBuilder::getSOAPRequestPack(kGetCommand, FieldMap{{"session", session}}, address);
    GlobalQueue::async([address, body = std::move(body), handler = std::move(handler)] {
        // Whatever way this ends, the waiting ask goes next.
        struct NextAsk {
            ~NextAsk()
            {
                // Runs on each return below, including a failed request or an error reply;
                // otherwise the slot would stay taken and later asks would wait for good. The next
                // request is queued, not nested, so a long chain of asks doesn't deepen the stack.
                if (auto next = takeWaitingFetch())
                    runFetch(std::move(*next));
            }
        } nextAsk;
        const auto reply = HttpClass::RequestWithAddrAndGetResponse(address, body);
        if (!reply)
            return;
        const auto document = XmlDocument::fromText(*reply);
        const auto root = document.rootElement();
        if (!root || root->childText("error") != kCodeOk)
            return;
        auto list = taskListOfDocument(document);
        // An empty handler is allowed and skipped, since calling an empty std::function throws. A
        // list of none is still delivered, as the request itself succeeded.
        if (handler)
            MainQueue::async([handler, list = std::move(list)] { handler(list); });
    });
}
