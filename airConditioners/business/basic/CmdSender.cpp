#include "CmdSender.h"

#include "CommandText.h"
#include "GroupCommandIssueDelegate.h"
#include "LinkTimings.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/SerialNumbers.h"
#include "protocol/WireBytes.h"
#include "util/Log.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

namespace {

// Codes a command takes over from the unit's current state, in this order.
constexpr const char* kSettableCodes[] = {"20e002", "20e007", "20e004", "20e001", "20e005", "20e006", "20e00a",
                                          "20e00d", "20e00c", "20e00b", "20e00o", "20e00q", "20e00e"};
constexpr const char* kAccessCodes[] = {"20e001", "20e002", "20e004", "20e007"};
constexpr auto kBetweenSends = std::chrono::milliseconds(1);

constexpr const char* kModeCode = "20e007";
constexpr const char* kWindCode = "20e004";
constexpr const char* kSetTempCode = "20e002";
constexpr const char* kSmartMode = "30e0M1";
constexpr const char* kFanMode = "30e0M4";
constexpr const char* kAutoWind = "30e0W6";
constexpr const char* kLowWind = "30e0W4";
constexpr const char* kCompanionTemp = "24";

constexpr const char* kStatusQueryTexts[] = {"60e0ZZ,END", "0000ZZ,END"};
constexpr const char* kKeepAliveTexts[] = {"20e0ZW,END", "0000ZW,END"};
constexpr const char* kStopAlarmTexts[] = {"20e0ZX,END", "0000ZX,END"};

bool isOneOf(const std::string& text, const auto& texts)
{
    for (const char* t : texts)
        if (text == t)
            return true;
    return false;
}

// Commands the unit object sends on its own: they never displace a user's command still to
// be sent, they go out after it.
enum class Kind { user, statusQuery, keepAlive, stopAlarm };

Kind kindOf(const Instructor& command)
{
    const std::string& text = command.m_Cmd();
    if (isOneOf(text, kStatusQueryTexts))
        return Kind::statusQuery;
    if (isOneOf(text, kKeepAliveTexts))
        return Kind::keepAlive;
    if (isOneOf(text, kStopAlarmTexts))
        return Kind::stopAlarm;
    return Kind::user;
}

// Whether `incoming` waits behind the pending `current` instead of replacing it.
bool goesAfter(Kind current, Kind incoming)
{
    if (incoming == Kind::user)
        return false;
    if (current == Kind::user || current == Kind::stopAlarm)
        return true;
    // A keep-alive never displaces a status query: the query's answer keeps the link too,
    // but the keep-alive is what the heart check waits for.
    return current == Kind::statusQuery && incoming == Kind::keepAlive;
}

void applyFanCompanions(std::string& text)
{
    const auto wind = commandtext::valueOf(text, kWindCode);
    if (!wind || commandtext::equalsIgnoringCase(*wind, kAutoWind))
        commandtext::setEntry(text, kWindCode, kLowWind);
    commandtext::setEntry(text, kSetTempCode, kCompanionTemp);
}

}  // namespace

struct CmdSender::State {
    mutable std::mutex mutex;
    std::condition_variable_any wake;
    std::optional<Instructor> current;
    // The unit's own commands that came while a command was still to be sent, in the order
    // they came, at most one of each kind (the newest). They go out after it and leave the
    // awaited serial number alone, so the answer to the command before them still counts.
    std::deque<Instructor> afterCurrent;
    // Counts the commands made current: a send's success clears only the command it sent,
    // not a newer one with the same serial number (keep-alives and queries share theirs).
    uint64_t generation = 0;
    // A send in progress: on the thread that issued the command, or on the command thread.
    // While either runs, nothing else is sent to the unit.
    bool sendingAtOnce = false;
    bool threadSending = false;
    // A message sent in part on the issuing thread; the command thread writes the rest first.
    bool restPending = false;
    std::weak_ptr<GroupCommandIssueDelegate> delegate;
    std::atomic<int32_t> waitSN{0};
    // Commands are taken: from StartCommandProcess to StopAndRelease.
    std::atomic<bool> running{false};
    // The command thread is made when work is left for it and ends after idling, so that a
    // home of many units, most of them quiet, does not hold a thread for each. Under the mutex.
    std::jthread thread;
    bool threadAlive = false;

    bool hasThreadWorkLocked() const
    {
        return restPending || (current && current->cnt() >= 1) || !afterCurrent.empty();
    }
    // Makes the command thread when none runs; with the mutex held.
    static void ensureThreadLocked(const std::shared_ptr<State>& state);
};

void CmdSender::State::ensureThreadLocked(const std::shared_ptr<State>& state)
{
    if (!state->running.load() || state->threadAlive)
        return;
    // One that ended after idling: it no longer needs the mutex.
    if (state->thread.joinable())
        state->thread.join();
    try {
        state->thread = std::jthread(&CmdSender::CommandProcess, state);
        state->threadAlive = true;
    } catch (const std::system_error& e) {
        // The process is out of threads: the command waits for the next one issued.
        Log::error("CmdSender: no thread for the unit's commands (%s)", e.what());
    }
}

CmdSender::CmdSender() : m_state(std::make_shared<State>()) {}

CmdSender::~CmdSender()
{
    StopAndRelease();
}

void CmdSender::setDelegate(std::weak_ptr<GroupCommandIssueDelegate> delegate)
{
    std::lock_guard lock(m_state->mutex);
    m_state->delegate = std::move(delegate);
}

void CmdSender::StartCommandProcess()
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->running.exchange(true))
        return;
    if (m_state->hasThreadWorkLocked())
        State::ensureThreadLocked(m_state);
}

void CmdSender::CommandProcess(std::stop_token stop, std::shared_ptr<State> state)
{
    Log::debug("CommandProcess Start");
    while (!stop.stop_requested()) {
        std::unique_lock lock(state->mutex);
        const bool work = state->wake.wait_for(lock, stop, LinkTimings::unitCommandThreadIdle(), [&] {
            return !state->sendingAtOnce && state->hasThreadWorkLocked();
        });
        if (!work) {
            // Idle, or stopped: the next command that leaves work for a thread makes one again.
            state->threadAlive = false;
            return;
        }
        const bool rest = state->restPending;
        state->restPending = false;
        if (!rest && !(state->current && state->current->cnt() >= 1)) {
            state->current = std::move(state->afterCurrent.front());
            state->afterCurrent.pop_front();
            ++state->generation;
        }
        std::optional<Instructor> copy;
        if (!rest) {
            state->current->setCnt(static_cast<uint8_t>(state->current->cnt() - 1));
            copy.emplace(*state->current);
        }
        const uint64_t taken = state->generation;
        std::shared_ptr<GroupCommandIssueDelegate> delegate = state->delegate.lock();
        state->threadSending = true;
        lock.unlock();

        int result = unitproto::result::failed;
        if (!stop.stop_requested() && delegate)
            result = rest ? delegate->finishPartlySent() : delegate->execGroupOper(*copy);
        // Dropping the reference may end the unit itself; from here on only the state is used.
        delegate.reset();
        {
            std::lock_guard relock(state->mutex);
            state->threadSending = false;
            // A command sent in part keeps its second send until its rest is out too.
            if (result == 0 && state->current && state->generation == taken)
                state->current->setCnt(0);
        }
        if (stop.stop_requested())
            break;
        if (result != 0)
            Log::info("CmdSender: failed to send cmd.");
        std::this_thread::sleep_for(kBetweenSends);
    }
    std::lock_guard lock(state->mutex);
    state->threadAlive = false;
}

void CmdSender::issueCommand(const Instructor& command)
{
    // The unit may end during its own send below: only the state is used after it.
    const std::shared_ptr<State> state = m_state;
    std::shared_ptr<GroupCommandIssueDelegate> delegate;
    std::optional<Instructor> atOnce;
    uint64_t taken = 0;
    bool threadHasWork = true;
    {
        std::lock_guard lock(state->mutex);
        // Only the newest command counts, except that the unit's own queries, keep-alives and
        // alarm stops never displace a command still to be sent: they go out after it.
        const bool pending = state->current && state->current->cnt() >= 1;
        const Kind incoming = kindOf(command);
        if (pending && goesAfter(kindOf(*state->current), incoming)) {
            auto& queued = state->afterCurrent;
            std::erase_if(queued, [&](const Instructor& q) { return kindOf(q) == incoming; });
            queued.push_back(command);
        } else {
            state->current.emplace(command);
            state->afterCurrent.clear();
            ++state->generation;
            if (command.cmdSN() != unitproto::serial::kKeepWaiting)
                state->waitSN.store(command.cmdSN());
            // Nothing else in hand: this thread makes the first send itself, which spares the
            // command thread's wake-up. A send in progress keeps the order on the thread.
            const bool sending = state->sendingAtOnce || state->threadSending || state->restPending;
            if (!pending && !sending && state->running.load())
                delegate = state->delegate.lock();
            if (delegate) {
                state->current->setCnt(static_cast<uint8_t>(state->current->cnt() - 1));
                state->sendingAtOnce = true;
                taken = state->generation;
                atOnce.emplace(*state->current);
            }
        }
    }
    if (atOnce) {
        const auto sent = delegate->sendAtOnce(*atOnce);
        delegate.reset();
        std::lock_guard lock(state->mutex);
        state->sendingAtOnce = false;
        if (sent == GroupCommandIssueDelegate::ImmediateSend::partlySent)
            state->restPending = true;
        else if (state->current && state->generation == taken)
            state->current->setCnt(sent == GroupCommandIssueDelegate::ImmediateSend::sent
                                       ? 0
                                       : static_cast<uint8_t>(state->current->cnt() + 1));
        // A command sent whole here leaves the command thread nothing to do: it is not woken
        // (a wake-up per unit of a group command only takes a processor from the sends).
        threadHasWork = state->restPending || (state->current && state->current->cnt() >= 1) || !state->afterCurrent.empty();
    }
    if (threadHasWork) {
        {
            std::lock_guard lock(state->mutex);
            if (state->hasThreadWorkLocked())
                State::ensureThreadLocked(state);
        }
        state->wake.notify_all();
    }
}

bool CmdSender::isWaitingFor(int32_t sn) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->current.has_value() && m_state->waitSN.load() == sn;
}

bool CmdSender::idle() const
{
    std::lock_guard lock(m_state->mutex);
    return (!m_state->current || m_state->current->cnt() == 0) && m_state->afterCurrent.empty()
           && !m_state->sendingAtOnce && !m_state->threadSending && !m_state->restPending;
}

void CmdSender::StopAndRelease()
{
    std::jthread thread;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->running.store(false);
        thread = std::move(m_state->thread);
        if (thread.joinable())
            thread.request_stop();
    }
    if (!thread.joinable())
        return;
    m_state->wake.notify_all();
    // The last owner of the unit may be its own command thread; it ends by itself then.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

std::optional<Instructor> CmdSender::m_cmd() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->current;
}

int32_t CmdSender::waitSN() const
{
    return m_state->waitSN.load();
}

void CmdSender::setWaitSN(int32_t sn)
{
    m_state->waitSN.store(sn);
}

bool CmdSender::thread() const
{
    return m_state->running.load();
}

bool CmdSender::canSet(const _attr_st& entry)
{
    const std::string_view code(entry.code, strnlen(entry.code, sizeof entry.code));
    bool settable = false;
    for (const char* c : kSettableCodes)
        settable = settable || code == c;
    if (Log::isEnabled(Log::Level::Debug))
        Log::debug("canSet %.*s? %s", static_cast<int>(code.size()), code.data(), settable ? "YES" : "NO");
    return settable;
}

bool CmdSender::isAccessCommand(const std::string& code)
{
    for (const char* c : kAccessCodes)
        if (code == c)
            return true;
    return false;
}

std::string CmdSender::getOrigAttrString(const _dev_st* dev)
{
    std::string text;
    if (!dev)
        return text;
    const int count = dev->attr_num < 0 ? 0 : std::min<int>(dev->attr_num, unitproto::kRecordAttrCapacity);
    // Built in place: the command's text is made on the way to every send.
    text.reserve(commandtext::kMaxTextLength);
    for (int i = 0; i < count; ++i) {
        const _attr_st& entry = dev->attrs[i];
        if (!canSet(entry))
            continue;
        const std::string_view code(entry.code, strnlen(entry.code, sizeof entry.code));
        const std::string_view value(entry.value, strnlen(entry.value, sizeof entry.value));
        if (text.size() + code.size() + value.size() + 2 > commandtext::kMaxTextLength)
            break;
        text.append(code).append(1, ':').append(value).append(1, ',');
    }
    return text;
}

std::optional<Instructor> CmdSender::getNewCommand(const _dev_st* dev, const std::optional<std::string>& code,
                                                   const std::optional<std::string>& value, int32_t sn)
{
    if (!code || code->empty() || *code == "(null)") {
        Log::info("getNewCommand: invalid parameter");
        return std::nullopt;
    }
    const int32_t serial = sn > 0 ? sn : Instructor::snForCommand(*code);
    std::string text = getOrigAttrString(dev);
    const bool hasValue = value && *value != "(null)";
    const size_t at = commandtext::findEntry(text, *code);
    if (at == std::string::npos)
        text += hasValue ? *code + ":" + *value + "," : *code + ",";
    else
        commandtext::replaceValue(text, at, *code, hasValue ? *value : std::string());

    if (*code == kModeCode && hasValue && *value == kSmartMode) {
        commandtext::setEntry(text, kWindCode, kAutoWind);
        commandtext::setEntry(text, kSetTempCode, kCompanionTemp);
    } else if (*code == kModeCode && hasValue && *value == kFanMode) {
        applyFanCompanions(text);
    }
    text += commandtext::kEnd;
    Instructor command(std::move(text), serial);
    command.setBAcceCmd(isAccessCommand(*code));
    return command;
}

Instructor CmdSender::getNewCommand(const _dev_st* dev, const AttributeValues& commands, int32_t sn)
{
    std::string text = getOrigAttrString(dev);
    for (const auto& [code, value] : commands) {
        if (code == kModeCode && value == kFanMode)
            applyFanCompanions(text);
        setCommandIntoAttr(text, code, value);
    }
    text += commandtext::kEnd;
    return Instructor(std::move(text), sn > 0 ? sn : unitproto::serial::random());
}

bool CmdSender::setCommandIntoAttr(std::string& text, const std::string& code, const std::string& value)
{
    const size_t at = commandtext::findEntry(text, code);
    if (at == std::string::npos) {
        text += code + ":" + value + ",";
        Log::debug("setCommandIntoAttr: appended %s", code.c_str());
        return true;
    }
    if (text.find(',', at) == std::string::npos) {
        Log::info("setCommandIntoAttr: entry %s has no end", code.c_str());
        return false;
    }
    commandtext::replaceValue(text, at, code, value);
    Log::debug("setCommandIntoAttr: replaced %s", code.c_str());
    return true;
}
