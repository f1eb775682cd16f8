/*
 * Answers framed requests over TCP, one connection at a time: start() binds the socket and
 * launches run(), which passes each accepted connection to serve(). The script settings and
 * counters are shared with the calling threads under m_mutex, and m_changed wakes both the wait
 * methods and an answer that is being held. An accepted configuration goes from serve() to
 * becomeUnit(), which builds and starts a UnitStandIn from the message body; the result is sent
 * next, and then the unit logs in at the relay. stop() must wake and join the thread before it
 * closes the socket and ends that unit.
 */
#include "ModuleStandIn.h"

#include "StandInWire.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr uint32_t kInfoRequest = 26001;
constexpr uint32_t kInfoAnswer = 26002;
constexpr uint32_t kConfig = 26003;
constexpr uint32_t kConfigAnswer = 26004;
// Both directions use this header: the message id in bytes 0 to 3 and the body length in bytes 12
// to 15, big-endian.
constexpr size_t kHeader = 16;
// The fixed part of the information answer. The access point entries follow it and are not counted
// in the announced length: two entries make 16 + 284 + 72 = 372 bytes on the wire.
constexpr size_t kInfoBody = 284;
constexpr size_t kMaxBody = 4096;
constexpr int kPollMs = 50;
constexpr int kReadTimeoutSeconds = 2;
constexpr uint32_t kRefusedResult = 1;
// Configuration body: where the type id and the nickname sit.
constexpr size_t kConfigTypeId = 64;
constexpr size_t kConfigNickname = 96;
constexpr size_t kConfigTextField = 32;
// ... and the relay server the unit is to report to: its host and its port.
constexpr size_t kConfigRelayHost = 516;
constexpr size_t kConfigRelayHostField = 64;
constexpr size_t kConfigRelayPort = 580;

// Reads a zero-padded text field. The text ends at the first NUL, or fills the whole field when
// there is none; a body too short for the field gives an empty string.
std::string bodyText(const std::vector<uint8_t>& body, size_t offset, size_t size = kConfigTextField)
{
    if (body.size() < offset + size)
        return {};
    std::string text(reinterpret_cast<const char*>(body.data() + offset), size);
    return text.substr(0, text.find('\0'));
}

std::vector<uint8_t> header(uint32_t id, uint32_t length)
{
    std::vector<uint8_t> h(kHeader, 0);
    standin::put32(h.data(), id);
    standin::put32(h.data() + 12, length);
    return h;
}

}  // namespace

ModuleStandIn::ModuleStandIn(Config config) : m_config(std::move(config)) {}

ModuleStandIn::~ModuleStandIn()
{
    stop();
}

bool ModuleStandIn::start()
{
    {
        // Cleared so that held answers wait again after an earlier stop().
        std::lock_guard lock(m_mutex);
        m_stopping = false;
    }
    m_listenFd = standin::bindSocket(SOCK_STREAM, m_config.address, m_config.port);
    if (m_listenFd < 0)
        return false;
    m_thread = std::jthread([this](std::stop_token token) { run(token); });
    return true;
}

void ModuleStandIn::stop()
{
    {
        // A serve() asleep on a held answer does not see the thread's stop token. Without this
        // flag and wake-up the join below would wait for ever.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
    // Closed only after the join, because run() polls this descriptor until it ends.
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = -1;
    std::unique_ptr<UnitStandIn> unit;
    {
        std::lock_guard lock(m_mutex);
        // Taken out under the lock but stopped outside it, since stopping joins the unit's own
        // thread. The unit is destroyed on return, so pointers from configuredUnit() end here.
        unit = std::move(m_unit);
    }
    if (unit)
        unit->stop();
}

void ModuleStandIn::run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        pollfd p{m_listenFd, POLLIN, 0};
        // A timeout or an interrupted poll only leads back to the stop check, so an idle thread
        // ends within about 50 ms.
        if (::poll(&p, 1, kPollMs) <= 0)
            continue;
        const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // A client that falls silent makes a read fail after two seconds. Otherwise it would block
        // this only thread, and with it stop() and the next client.
        timeval t{kReadTimeoutSeconds, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
        serve(client);
        ::close(client);
    }
}

// One connection: requests until the app closes, the configuration is answered, or a
// scripted failure ends it.
void ModuleStandIn::serve(int fd)
{
    bool answeredInfo = false;
    for (;;) {
        uint8_t h[kHeader];
        if (!standin::readFull(fd, h, sizeof h))
            return;
        const uint32_t id = standin::get32(h);
        const uint32_t length = standin::get32(h + 12);
        // Checked before the body is allocated, so a wild length costs no memory and just ends the
        // connection.
        if (length > kMaxBody)
            return;
        std::vector<uint8_t> body(length);
        if (length > 0 && !standin::readFull(fd, body.data(), length))
            return;
        if (id == kInfoRequest) {
            InfoReply reply;
            bool accessPointMode;
            {
                // The script is copied once, so a setter called meanwhile affects the next request
                // and not this one.
                std::lock_guard lock(m_mutex);
                ++m_infoRequests;
                reply = m_infoReply;
                accessPointMode = m_accessPointMode;
                m_changed.notify_all();
            }
            // The request is already counted here, so waitForInfoRequests() also sees requests
            // that get no answer.
            if (reply == InfoReply::Close || !accessPointMode)
                return;
            // Two requests on one connection raise m_infoRequests by 2 but m_infoExchanges by 1.
            if (answeredInfo)
                continue;  // the app asks twice; one answer serves both
            answeredInfo = true;
            {
                // A held answer waits until the test lets it go (or the stand-in stops).
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return !m_holdInfoAnswers || m_stopping; });
                ++m_infoExchanges;
            }
            const std::vector<uint8_t> answer = infoReply(reply);
            standin::writeFull(fd, answer.data(), answer.size());
            if (reply == InfoReply::TruncatedList)
                return;
        } else if (id == kConfig) {
            uint32_t result;
            bool closeFirst;
            {
                std::lock_guard lock(m_mutex);
                // After a configuration was accepted the module is gone: the message is neither
                // stored nor counted.
                if (!m_accessPointMode)
                    return;
                // Stored before the result is chosen, so refused and cut-off configurations can be
                // inspected too.
                m_configHeader.assign(h, h + kHeader);
                m_configBody = body;
                ++m_configMessages;
                result = m_configResult;
                // Only a result of 0 uses up a refusal. With two refusals set, the first two
                // configurations get 1 and the third gets 0; a scripted failure leaves the count
                // as it is.
                if (result == 0 && m_refuseConfigurations > 0) {
                    --m_refuseConfigurations;
                    result = kRefusedResult;
                }
                closeFirst = m_closeBeforeResult;
            }
            // Called without the lock, because becomeUnit() takes it itself. It also runs before
            // the answer is written, so a unit that starts is already listening when the app reads
            // the result.
            UnitStandIn* unit = !closeFirst && result == 0 ? becomeUnit(body) : nullptr;
            m_changed.notify_all();
            if (closeFirst)
                return;
            std::vector<uint8_t> answer = header(kConfigAnswer, 4);
            answer.resize(kHeader + 4);
            standin::put32(answer.data() + kHeader, result);
            // Sent ahead of the relay login, which can block for seconds and would delay the app.
            standin::writeFull(fd, answer.data(), answer.size());
            // Configured, the unit reports to the relay server it was given, as a real one
            // does, so that commands through the relay reach it too.
            if (unit && body.size() >= kConfigRelayPort + 4)
                unit->comeOnlineAtRelay(bodyText(body, kConfigRelayHost, kConfigRelayHostField),
                                        int(standin::get32(body.data() + kConfigRelayPort)));
            return;
        } else {
            return;
        }
    }
}

// Builds the whole answer as header, fixed body and one entry per access point. Only the access
// points and the MAC switch can change after construction, so only they are read under the lock.
std::vector<uint8_t> ModuleStandIn::infoReply(InfoReply reply) const
{
    std::vector<std::pair<std::string, int32_t>> aps;
    {
        std::lock_guard lock(m_mutex);
        aps = m_config.accessPoints;
    }
    // The wrong length is announced and also sent: 300 bytes, the last 16 of them zero.
    uint32_t announced = reply == InfoReply::WrongBodyLength ? 300 : uint32_t(kInfoBody);
    std::vector<uint8_t> out = header(kInfoAnswer, announced);
    std::vector<uint8_t> body(reply == InfoReply::WrongBodyLength ? 300 : kInfoBody, 0);
    standin::putText(body, 4, m_config.typeId, 32);
    if (m_config.typeIdStartsWithZero)
        body[4] = 0x00;
    bool withoutMac;
    {
        std::lock_guard lock(m_mutex);
        withoutMac = m_withoutMac;
    }
    if (!withoutMac)
        standin::putText(body, 40, m_config.mac, 12);
    standin::putText(body, 56, m_config.ip, 16);
    uint32_t count = uint32_t(aps.size());
    // Only the count changes here; the entries sent below stay those of the list.
    if (reply == InfoReply::TooManyAccessPoints)
        count = 1001;
    // Two more than are sent, 4 for a list of 2, so a reader meets the end of the stream inside
    // the list.
    if (reply == InfoReply::TruncatedList)
        count = uint32_t(aps.size()) + 2;
    standin::put32(body.data() + 88, count);
    standin::putText(body, 92, m_config.name, 32);
    // FF can begin no UTF-8 character, so the name is not valid UTF-8.
    if (m_config.nameIsFF)
        body[92] = 0xFF;
    standin::putText(body, 156, m_config.room, 32);
    standin::putText(body, 220, m_config.password, 64);
    out.insert(out.end(), body.begin(), body.end());
    for (const auto& [ssid, signal] : aps) {
        // An entry is a zero-padded name of up to 32 bytes and the signal in two's complement: -40
        // goes out as FF FF FF D8.
        std::vector<uint8_t> entry(36, 0);
        standin::putText(entry, 0, ssid, 32);
        standin::put32(entry.data() + 32, uint32_t(signal));
        out.insert(out.end(), entry.begin(), entry.end());
    }
    return out;
}

void ModuleStandIn::holdInfoAnswers(bool hold)
{
    std::lock_guard lock(m_mutex);
    m_holdInfoAnswers = hold;
    // Wakes an answer that is being held, so that it rechecks the switch.
    m_changed.notify_all();
}

void ModuleStandIn::setInfoReply(InfoReply reply)
{
    std::lock_guard lock(m_mutex);
    m_infoReply = reply;
}

void ModuleStandIn::setConfigResult(uint32_t result)
{
    std::lock_guard lock(m_mutex);
    m_configResult = result;
}

void ModuleStandIn::setCloseBeforeConfigResult(bool close)
{
    std::lock_guard lock(m_mutex);
    m_closeBeforeResult = close;
}

int ModuleStandIn::infoRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_infoRequests;
}

bool ModuleStandIn::waitForInfoRequests(int n, std::chrono::milliseconds wait) const
{
    std::unique_lock lock(m_mutex);
    // Counts from construction, so it returns at once when n requests came earlier, and false
    // after the timeout.
    return m_changed.wait_for(lock, wait, [&] { return m_infoRequests >= n; });
}

std::vector<uint8_t> ModuleStandIn::lastConfigBody() const
{
    std::lock_guard lock(m_mutex);
    return m_configBody;
}

std::vector<uint8_t> ModuleStandIn::lastConfigHeader() const
{
    std::lock_guard lock(m_mutex);
    return m_configHeader;
}

bool ModuleStandIn::waitForConfig(std::chrono::milliseconds wait) const
{
    std::unique_lock lock(m_mutex);
    // The stored body is never cleared, so this waits for the first non-empty one only; for later
    // messages use waitForConfigMessages().
    return m_changed.wait_for(lock, wait, [&] { return !m_configBody.empty(); });
}

// Leaves access-point mode in every case, but returns null when no unit address is set, a unit
// exists already or the new one cannot start.
UnitStandIn* ModuleStandIn::becomeUnit(const std::vector<uint8_t>& configBody)
{
    std::lock_guard lock(m_mutex);
    m_accessPointMode = false;
    if (m_config.unitAddress.empty() || m_unit)
        return nullptr;
    UnitStandIn::Config config;
    config.address = m_config.unitAddress;
    config.unitPort = m_config.unitPort;
    config.discoveryPort = m_config.discoveryPort;
    config.broadcastAddress = m_config.broadcastAddress;
    config.mac = m_config.mac;
    const std::string typeId = bodyText(configBody, kConfigTypeId);
    // An empty field keeps the type id that UnitStandIn::Config starts with; the nickname is taken
    // over even when empty.
    if (!typeId.empty())
        config.typeId = typeId;
    config.nickname = bodyText(configBody, kConfigNickname);
    config.room = m_config.room;
    auto unit = std::make_unique<UnitStandIn>(config);
    // Started before it is published and under the lock, so waitForConfiguredUnit() cannot hand
    // out a unit that is not yet running.
    if (unit->start())
        m_unit = std::move(unit);
    // The unit lives until stop(), which joins the thread that uses this first.
    return m_unit.get();
}

void ModuleStandIn::setAccessPoints(std::vector<std::pair<std::string, int32_t>> accessPoints)
{
    std::lock_guard lock(m_mutex);
    m_config.accessPoints = std::move(accessPoints);
}

void ModuleStandIn::setAnswerWithoutMac(bool without)
{
    std::lock_guard lock(m_mutex);
    m_withoutMac = without;
}

void ModuleStandIn::setRefuseConfigurations(int count)
{
    std::lock_guard lock(m_mutex);
    m_refuseConfigurations = count;
}

int ModuleStandIn::infoExchanges() const
{
    std::lock_guard lock(m_mutex);
    return m_infoExchanges;
}

int ModuleStandIn::configMessages() const
{
    std::lock_guard lock(m_mutex);
    return m_configMessages;
}

bool ModuleStandIn::waitForConfigMessages(int n, std::chrono::milliseconds wait) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, wait, [&] { return m_configMessages >= n; });
}

UnitStandIn* ModuleStandIn::configuredUnit() const
{
    std::lock_guard lock(m_mutex);
    return m_unit.get();
}

bool ModuleStandIn::waitForConfiguredUnit(std::chrono::milliseconds wait) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, wait, [&] { return m_unit != nullptr; });
}
