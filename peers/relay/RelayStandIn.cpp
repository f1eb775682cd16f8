/*
 * Plays a relay between apps and units: apps connect over TCP, and their commands are passed on to
 * the unit whose MAC the message names. One thread in run() polls the listening socket, the app
 * connections and the links to units, and reads from them. Other threads set behaviour, push
 * messages and read the records under m_mutex. m_writeMutex keeps messages whole on a socket and,
 * where both are needed, is taken before m_mutex. m_upstreams is used without a lock by the
 * serving thread, and stop() clears it after joining that thread.
 */
#include "RelayStandIn.h"

#include "StandInWire.h"
#include "UnitStandIn.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Messages with this id have the short header of kSpecialHeaderSize bytes. In both kinds of header
// the payload length is the last four bytes.
constexpr uint32_t kKeepAliveAnswer = 24051;
constexpr size_t kSpecialHeaderSize = 16;
// A message that announces a longer payload is taken as broken: its connection is closed before
// memory is set aside for the length it claims.
constexpr uint32_t kMaxPayload = 10240;
constexpr int kIdlePollMs = 200;
constexpr int kReadTimeoutSeconds = 2;
// Header fields by byte: id at 0, session at 8, MAC at 40, serial number at 72, payload length at
// 76. The two text fields take 32 bytes each, so 8 + 32 = 40 and 40 + 32 = 72.
constexpr size_t kSessionAt = 8;
constexpr size_t kMacAt = 40;
constexpr size_t kFieldSize = 32;
constexpr size_t kPushPrefix = 8;

// A text that fills its 32 bytes has no terminating zero, so the search for the end stops at the
// field size.
std::string fieldText(const uint8_t* field)
{
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, kFieldSize));
}

// Limits both directions: a receive or send on the socket that makes no progress for two seconds
// fails. Without this, a peer that stops in the middle of a message would hold up the serving
// thread and with it the other connections.
void setReadTimeout(int fd)
{
    timeval t{kReadTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
}

// Takes an IPv4 address in dotted form; a host name gives -1 like a failed connection. On success
// the caller owns the descriptor.
int connectTo(const std::string& address, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    setReadTimeout(fd);
    return fd;
}

}  // namespace

RelayStandIn::RelayStandIn() : RelayStandIn(Config{}) {}

RelayStandIn::RelayStandIn(Config config) : m_config(std::move(config)) {}

RelayStandIn::~RelayStandIn()
{
    stop();
}

// The vector starts zeroed, so the session field, which is not written here, stays empty. With a
// payload of 12 bytes the length field says 12 and the message is kHeaderSize + 12 bytes long.
std::vector<uint8_t> RelayStandIn::linkMessage(uint32_t id, const std::string& mac, uint32_t sn,
                                               const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> m(kHeaderSize + payload.size(), 0);
    standin::put32(m.data(), id);
    standin::putText(m, kMacAt, mac, kFieldSize);
    standin::put32(m.data() + 72, sn);
    standin::put32(m.data() + 76, uint32_t(payload.size()));
    std::copy(payload.begin(), payload.end(), m.begin() + kHeaderSize);
    return m;
}

bool RelayStandIn::start()
{
    m_listenFd = standin::bindSocket(SOCK_STREAM, m_config.address, m_config.port);
    if (m_listenFd < 0)
        return false;
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
    // The port is read back from the socket, as the system chooses one when the bound port is 0.
    m_port = ntohs(bound.sin_port);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Started last, because run() uses both descriptors from its first round.
    m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
    return true;
}

void RelayStandIn::stop()
{
    // The stop request comes before the wake, so the thread finds it as soon as poll returns.
    // Descriptors are closed after the join, when the thread can no longer be polling or reading
    // them.
    if (m_thread.joinable()) {
        m_thread.request_stop();
        wake();
        m_thread.join();
    }
    std::lock_guard write(m_writeMutex);
    std::lock_guard lock(m_mutex);
    for (auto& client : m_clients)
        ::close(client.fd);
    m_clients.clear();
    for (auto& [mac, upstream] : m_upstreams)
        if (upstream.fd >= 0)
            ::close(upstream.fd);
    m_upstreams.clear();
    m_pendingLogins.clear();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    // With the descriptors at -1 and the lists empty, a second stop(), such as the destructor's,
    // finds nothing to close.
    m_listenFd = m_wakeFd = -1;
}

// Adds one to the eventfd, which makes the poll in run() return at once instead of at its timeout.
void RelayStandIn::wake()
{
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t put = ::write(m_wakeFd, &one, sizeof one);
    }
}

// ---- Behaviour.

void RelayStandIn::setLoginAnswer(LoginAnswer answer, std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_loginAnswer = answer;
    // Logins already waiting keep the due time they were given; the new delay counts for those
    // that arrive later.
    m_loginDelay = delay;
}

void RelayStandIn::addUnit(const std::string& mac, const std::string& address, int port)
{
    std::lock_guard lock(m_mutex);
    m_routes[mac] = {address, port};
}

void RelayStandIn::removeUnit(const std::string& mac)
{
    std::lock_guard lock(m_mutex);
    // Later commands to this unit go nowhere. A link already open to it stays, and what the unit
    // still sends on it is passed on.
    m_routes.erase(mac);
}

void RelayStandIn::setRefuseClients(bool refuse)
{
    std::lock_guard lock(m_mutex);
    // Connections already open are kept. A refused one is still accepted and counted, then closed
    // at once.
    m_refuseClients = refuse;
}

// The payload is eight zero bytes, the text and a closing zero: "abc" makes 8 + 3 + 1 = 12 bytes.
std::vector<uint8_t> RelayStandIn::pushMessage(const std::string& text)
{
    std::vector<uint8_t> body(kPushPrefix, 0);
    body.insert(body.end(), text.begin(), text.end());
    body.push_back(0);
    return linkMessage(kPush, "", 0, body);
}

bool RelayStandIn::pushText(const std::string& text)
{
    return writeToClients(pushMessage(text));
}

// Sends the body as it is, without the prefix and closing zero that pushMessage adds.
bool RelayStandIn::pushBody(const std::vector<uint8_t>& body)
{
    return writeToClients(linkMessage(kPush, "", 0, body));
}

bool RelayStandIn::sendReport(const std::string& mac, uint32_t sn, const std::vector<uint8_t>& frame)
{
    return writeToClients(linkMessage(kReport, mac, sn, frame));
}

// The bytes go out without a header, so a test can send broken or partial messages.
bool RelayStandIn::sendRaw(const std::vector<uint8_t>& bytes)
{
    return writeToClients(bytes);
}

bool RelayStandIn::sendUrgent(uint8_t byte)
{
    // MSG_OOB sends the byte as TCP urgent data, outside the normal stream; MSG_NOSIGNAL turns a
    // closed peer into an error instead of SIGPIPE.
    return writeToClients([byte](int fd) { return ::send(fd, &byte, 1, MSG_OOB | MSG_NOSIGNAL) == 1; });
}

void RelayStandIn::dropConnections()
{
    std::lock_guard lock(m_mutex);
    // The serving thread sees the end of the stream and closes them.
    for (auto& client : m_clients)
        ::shutdown(client.fd, SHUT_RDWR);
    // Late answers still waiting are dropped with the connections they were meant for.
    m_pendingLogins.clear();
}

bool RelayStandIn::writeToClients(const std::vector<uint8_t>& bytes)
{
    return writeToClients([&bytes](int fd) { return standin::writeFull(fd, bytes.data(), bytes.size()); });
}

bool RelayStandIn::writeToClients(const std::function<bool(int fd)>& write)
{
    // Held through all the writes: closeClient needs the same mutex, so none of the copied
    // descriptors can be closed, and its number reused, before its turn. m_mutex is held just for
    // the copy, so a slow client does not block the observers.
    std::lock_guard writing(m_writeMutex);
    std::vector<int> fds;
    {
        std::lock_guard lock(m_mutex);
        for (auto& client : m_clients)
            fds.push_back(client.fd);
    }
    // With no client connected the result is false, since nobody got the message.
    bool all = !fds.empty();
    for (int fd : fds)
        all = write(fd) && all;
    return all;
}

// ---- Observations.

std::vector<RelayStandIn::Received> RelayStandIn::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::vector<RelayStandIn::Received> RelayStandIn::receivedWithId(uint32_t id) const
{
    std::vector<Received> out;
    // received() takes the lock and returns a copy, so this method must not lock m_mutex itself.
    for (auto& message : received())
        if (message.id == id)
            out.push_back(message);
    return out;
}

int RelayStandIn::loginCount() const
{
    std::lock_guard lock(m_mutex);
    return m_logins;
}

int RelayStandIn::acceptedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_accepted;
}

int RelayStandIn::openClientCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_clients.size());
}

void RelayStandIn::clearReceived()
{
    std::lock_guard lock(m_mutex);
    // The count of accepted connections is not reset, as it also numbers the connections.
    m_received.clear();
    m_logins = 0;
}

// The condition is checked without the lock, because conditions such as loginCount() take it
// themselves. A change between the check and the wait would go unnoticed, so each wait ends after
// 10 ms and the condition is checked again. Even with a wait of zero it is checked once.
bool RelayStandIn::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds wait) const
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(10));
    }
    return true;
}

bool RelayStandIn::waitForLogins(int n, std::chrono::milliseconds wait) const
{
    return waitUntil([&] { return loginCount() >= n; }, wait);
}

bool RelayStandIn::waitForCommands(size_t n, std::chrono::milliseconds wait) const
{
    // Commands are recorded before they are routed, so those for an unknown unit count as well.
    return waitUntil([&] { return receivedWithId(kCommand).size() >= n; }, wait);
}

bool RelayStandIn::waitForOpenClients(int n, std::chrono::milliseconds wait) const
{
    // Needs the exact number, unlike the two waits above, so it can also wait for 0, when the
    // clients have gone.
    return waitUntil([&] { return openClientCount() == n; }, wait);
}

// ---- Serving thread.

void RelayStandIn::run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        std::vector<pollfd> watch;
        watch.push_back({m_wakeFd, POLLIN, 0});
        watch.push_back({m_listenFd, POLLIN, 0});
        // A copy, because serving a client may remove it from m_clients. The places in it match
        // those in watch: 0 is the wake descriptor, 1 the listening socket, then the clients, then
        // the units. With three clients the first unit is at 2 + 3 = 5.
        std::vector<Client> clients;
        int timeout = kIdlePollMs;
        {
            std::lock_guard lock(m_mutex);
            clients = m_clients;
            const auto now = std::chrono::steady_clock::now();
            for (auto& pending : m_pendingLogins) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(pending.due - now).count();
                // Sleeps no longer than until the next late answer: one due in 50 ms lowers the
                // 200 to 50, and one overdue gives 0.
                timeout = std::clamp(int(left), 0, timeout);
            }
        }
        for (auto& client : clients)
            watch.push_back({client.fd, POLLIN, 0});
        std::vector<std::string> upstreamMacs;
        for (auto& [mac, upstream] : m_upstreams) {
            if (upstream.fd >= 0) {
                watch.push_back({upstream.fd, POLLIN, 0});
                upstreamMacs.push_back(mac);
            }
        }
        const int rc = ::poll(watch.data(), watch.size(), timeout);
        // A poll interrupted by a signal does not end the thread; the round goes on and still
        // answers the logins that are due.
        if (rc < 0 && errno != EINTR)
            break;
        if (stop.stop_requested())
            break;
        if (watch[0].revents) {
            // Reading sets the counter back to zero; otherwise each following poll would return at
            // once.
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(m_wakeFd, &count, sizeof count);
        }

        std::vector<PendingLogin> due;
        {
            std::lock_guard lock(m_mutex);
            const auto now = std::chrono::steady_clock::now();
            // Logins not yet due move to the front in their old order, and the rest are taken out.
            // They are answered after this block because answerLogin takes m_writeMutex and then
            // m_mutex, and holding m_mutex here would break that order.
            auto split = std::stable_partition(m_pendingLogins.begin(), m_pendingLogins.end(),
                                               [&](const PendingLogin& p) { return p.due > now; });
            due.assign(split, m_pendingLogins.end());
            m_pendingLogins.erase(split, m_pendingLogins.end());
        }
        for (auto& pending : due)
            answerLogin(pending.clientFd, pending.sn);

        if (watch[1].revents & POLLIN)
            acceptClient();
        for (size_t i = 0; i < clients.size(); ++i)
            if (watch[2 + i].revents)
                serveClient(clients[i].fd, clients[i].number);
        for (size_t i = 0; i < upstreamMacs.size(); ++i)
            if (watch[2 + clients.size() + i].revents)
                forwardFromUnit(upstreamMacs[i]);
    }
}

void RelayStandIn::acceptClient()
{
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    setReadTimeout(fd);
    std::lock_guard lock(m_mutex);
    // Refused connections use up a number too: after one refusal the next client is number 2.
    ++m_accepted;
    if (m_refuseClients) {
        ::close(fd);
    } else {
        m_clients.push_back({fd, m_accepted});
    }
    m_changed.notify_all();
}

// Reads one whole message, records it and acts on it. A closed stream, a timeout or an excessive
// length ends the connection, since the start of the next message could not be found again.
void RelayStandIn::serveClient(int fd, int number)
{
    uint8_t head[kHeaderSize];
    if (!standin::readFull(fd, head, kHeaderSize)) {
        closeClient(fd);
        return;
    }
    Received message;
    message.connection = number;
    message.id = standin::get32(head);
    message.session = fieldText(head + kSessionAt);
    message.mac = fieldText(head + kMacAt);
    message.sn = standin::get32(head + 72);
    const uint32_t length = standin::get32(head + 76);
    if (length > kMaxPayload) {
        closeClient(fd);
        return;
    }
    message.payload.resize(length);
    if (length > 0 && !standin::readFull(fd, message.payload.data(), length)) {
        closeClient(fd);
        return;
    }
    message.bytes.assign(head, head + kHeaderSize);
    message.bytes.insert(message.bytes.end(), message.payload.begin(), message.payload.end());

    // A unit that comes online says where its link is reached; an app's login names no unit.
    if (message.id == kLogin && !message.mac.empty()) {
        comeOnline(fd, message);
        return;
    }
    LoginAnswer answer = LoginAnswer::Immediate;
    {
        std::lock_guard lock(m_mutex);
        m_received.push_back(message);
        if (message.id == kLogin) {
            ++m_logins;
            answer = m_loginAnswer;
            // An answer setting other than Immediate or Late leaves the login recorded and counted
            // but unanswered.
            if (answer == LoginAnswer::Late)
                m_pendingLogins.push_back({std::chrono::steady_clock::now() + m_loginDelay, fd, message.sn});
        }
        m_changed.notify_all();
    }
    if (message.id == kLogin && answer == LoginAnswer::Immediate)
        answerLogin(fd, message.sn);
    else if (message.id == kCommand)
        route(fd, message);
}

// Takes the unit's address from its login and makes it the route for later commands. The login is
// recorded but does not count in loginCount(). Without a readable place the old route stays and no
// answer is sent.
void RelayStandIn::comeOnline(int fd, const Received& message)
{
    const auto place = UnitStandIn::placeInRelayLogin(message.payload);
    {
        std::lock_guard lock(m_mutex);
        m_received.push_back(message);
        if (place)
            m_routes[message.mac] = *place;
        m_changed.notify_all();
    }
    // A link to the unit's former place is let go; the next command opens one to the new.
    if (auto upstream = m_upstreams.find(message.mac); place && upstream != m_upstreams.end()) {
        if (upstream->second.fd >= 0)
            ::close(upstream->second.fd);
        m_upstreams.erase(upstream);
    }
    if (place)
        answerLogin(fd, message.sn);
    // The unit's own connection carries nothing more: it gets none of the apps' messages.
    closeClient(fd);
}

void RelayStandIn::answerLogin(int clientFd, uint32_t sn)
{
    const auto answer = linkMessage(kLogin, "", sn, {});
    std::lock_guard write(m_writeMutex);
    std::lock_guard lock(m_mutex);
    // A client may have gone since its login was queued; the answer is then dropped.
    const bool open = std::any_of(m_clients.begin(), m_clients.end(), [&](const Client& c) { return c.fd == clientFd; });
    if (open)
        standin::writeFull(clientFd, answer.data(), answer.size());
}

void RelayStandIn::route(int clientFd, const Received& message)
{
    std::pair<std::string, int> target;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_routes.find(message.mac);
        if (it == m_routes.end())
            return;  // no such unit online: the command is recorded and goes nowhere
        target = it->second;
    }
    Upstream& upstream = m_upstreams[message.mac];
    // The service's own commands leave the unit's answers with the app that asked last.
    if (message.sn != kServiceSerial)
        upstream.clientFd = clientFd;
    // A link kept from an earlier command may have been closed by the unit, which shows when the
    // write fails. The second attempt opens a new link and sends the whole message again. A failed
    // connect is not tried again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (upstream.fd < 0)
            upstream.fd = connectTo(target.first, target.second);
        if (upstream.fd < 0)
            return;
        if (standin::writeFull(upstream.fd, message.bytes.data(), message.bytes.size()))
            return;
        ::close(upstream.fd);
        upstream.fd = -1;
    }
}

// Reads one message from a unit and passes it on unchanged. The id comes first because it decides
// the header size, and so where the length is: at 16 - 4 = 12 in the short header, otherwise in
// the last four bytes of kHeaderSize.
void RelayStandIn::forwardFromUnit(const std::string& mac)
{
    Upstream& upstream = m_upstreams[mac];
    std::vector<uint8_t> message(4);
    bool ok = standin::readFull(upstream.fd, message.data(), 4);
    const uint32_t id = ok ? standin::get32(message.data()) : 0;
    if (ok) {
        const size_t headerSize = id == kKeepAliveAnswer ? kSpecialHeaderSize : kHeaderSize;
        message.resize(headerSize);
        ok = standin::readFull(upstream.fd, message.data() + 4, headerSize - 4);
        const uint32_t length = ok ? standin::get32(message.data() + headerSize - 4) : 0;
        ok = ok && length <= kMaxPayload;
        if (ok && length > 0) {
            message.resize(headerSize + length);
            ok = standin::readFull(upstream.fd, message.data() + headerSize, length);
        }
    }
    if (!ok) {
        ::close(upstream.fd);
        // The entry stays with its link marked closed, so run() stops polling it and the next
        // command connects again.
        upstream.fd = -1;
        return;
    }
    // What the service set on a unit is news to every app watching it.
    if (message.size() >= kHeaderSize && id != kKeepAliveAnswer && standin::get32(message.data() + 72) == kServiceSerial) {
        // writeToClients takes both mutexes itself, so it is called before they are locked below.
        writeToClients(message);
        return;
    }
    std::lock_guard write(m_writeMutex);
    std::lock_guard lock(m_mutex);
    const bool open = std::any_of(m_clients.begin(), m_clients.end(), [&](const Client& c) { return c.fd == upstream.clientFd; });
    if (open)
        standin::writeFull(upstream.clientFd, message.data(), message.size());
}

void RelayStandIn::closeClient(int fd)
{
    // Waits for a write in progress to finish, so the descriptor is not closed under it.
    std::lock_guard write(m_writeMutex);
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_clients.begin(), m_clients.end(), [&](const Client& c) { return c.fd == fd; });
    if (it != m_clients.end()) {
        m_clients.erase(it);
        ::close(fd);
    }
    // The system may give the same descriptor number to the next connection, which would then
    // receive the late answer of this one.
    std::erase_if(m_pendingLogins, [&](const PendingLogin& p) { return p.clientFd == fd; });
    m_changed.notify_all();
}
