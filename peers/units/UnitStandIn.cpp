/*
 * Serves UDP searches and TCP links from one polling thread and keeps the unit's state as a block
 * of status bytes. serveClient() reads one message, records it and passes it to answerCommand() or
 * answerSpecial(). A command frame changes m_status in applyFrame(), and the new state goes back
 * as a status frame inside a report message. Other threads script, observe and send at the same
 * time, so m_mutex guards the state, the log and the link list, and keeps messages on a link from
 * mixing. start() opens the sockets before the thread runs; stop() joins the thread before closing
 * them.
 */
#include "UnitStandIn.h"

#include "StandInWire.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr uint32_t kCommand = 10004;
constexpr uint32_t kReport = 10005;
constexpr uint32_t kRelayLogin = 10009;
constexpr uint32_t kStopAlarm = 24038;
constexpr uint32_t kAlarmQuery = 24031;
constexpr uint32_t kKeepAlive = 24050;
constexpr uint32_t kStatusQuery = 24013;
constexpr uint32_t kKeepAliveAnswer = 24051;
constexpr uint32_t kIdentity = 26901;
constexpr uint32_t kInformation = 26100;
// The largest payload taken from a link; it also caps the keep-alive body that can be scripted.
constexpr size_t kMaxPayload = 10240;
constexpr int kPollMs = 50;
constexpr int kClientReadTimeoutSeconds = 2;
constexpr size_t kIdentitySize = 64;
constexpr size_t kInformationSize = 292;
// The long header: id in bytes 0 to 3, MAC from 40, sn in 72 to 75 and payload length in 76 to 79,
// all numbers big-endian.
constexpr size_t kLinkHeaderSize = 80;
constexpr size_t kLinkMacAt = 40;
constexpr size_t kLinkMacRoom = 32;
constexpr size_t kLinkLengthAt = 76;
constexpr int kRelayAnswerSeconds = 2;
constexpr size_t kMaxPlaceBytes = 64;

// These ids come with a short header of 16 bytes, with sn at 8 and the length at 12. They may also
// arrive inside the payload of a kCommand message.
bool isSpecial(uint32_t id)
{
    return id == kStopAlarm || id == kAlarmQuery || id == kKeepAlive || id == kStatusQuery;
}

// Adds the bytes from "from" up to, but not including, "to", modulo 256.
uint8_t sum(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    uint8_t s = 0;
    for (size_t i = from; i < to; ++i)
        s = uint8_t(s + bytes[i]);
    return s;
}

// Starts a frame: FF FF L 00 00 00 00, mask 00 01, frame type, class, command.
std::vector<uint8_t> frameHead(uint8_t type, uint8_t cls, uint8_t command, size_t dataBytes)
{
    // The length byte counts what follows it, checksum included: 24 data bytes give 34, in a frame
    // of 12 + 24 + 1 = 37 bytes. It holds at most 245 data bytes.
    std::vector<uint8_t> f = {0xFF, 0xFF, uint8_t(10 + dataBytes), 0, 0, 0, 0, 0x00, 0x01, type, cls, command};
    return f;
}

// Must come last: it sums all bytes after the FF FF start, so a later change would break the
// checksum.
void closeChecksum(std::vector<uint8_t>& f)
{
    f.push_back(sum(f, 2, f.size()));
}

void setBit(uint8_t& byte, int bit, bool on)
{
    if (on)
        byte = uint8_t(byte | (1u << bit));
    else
        byte = uint8_t(byte & ~(1u << bit));
}

}  // namespace

UnitStandIn::UnitStandIn(Config config) : m_config(std::move(config))
{
    // A unit that is on, cooling at 26 degrees with medium wind, up-down swing and lock.
    m_status = {0x00, 0x1B, 0x01, 0x3A, 0x00, 0x05, 0x00, 0x23, 0x00, 0x00, 0x00, 0x01,
                0x00, 0x01, 0x00, 0x01, 0x80, 0x01, 0x00, 0x00, 0x37, 0x2D, 0x00, 0x0A};
}

UnitStandIn::~UnitStandIn()
{
    stop();
}

bool UnitStandIn::start()
{
    m_listenFd = standin::bindSocket(SOCK_STREAM, m_config.address, m_config.unitPort);
    if (m_listenFd < 0)
        return false;
    // Accepted links take the listening socket's buffer size.
    if (m_config.receiveBufferBytes > 0)
        ::setsockopt(m_listenFd, SOL_SOCKET, SO_RCVBUF, &m_config.receiveBufferBytes, sizeof m_config.receiveBufferBytes);
    if (!m_config.acceptLinks) {
        // An accept queue of one place, taken by the stand-in's own connection: the
        // kernel drops every further connection request.
        sockaddr_in self{};
        self.sin_family = AF_INET;
        self.sin_port = htons(uint16_t(m_config.unitPort));
        ::inet_pton(AF_INET, m_config.address.c_str(), &self.sin_addr);
        // This end of the connection is never read or written; it only has to stay open to keep
        // the place taken.
        m_queueFillerFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The second listen() shrinks the queue to a backlog of 0, where Linux still admits one
        // connection. It has to come before the connect that fills that place.
        if (::listen(m_listenFd, 0) != 0 || m_queueFillerFd < 0 ||
            ::connect(m_queueFillerFd, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0)
            return false;
    }
    // A port of 0 or less switches the search off. Otherwise two sockets are needed, because one
    // bound to the unit's own address does not get datagrams sent to the broadcast address.
    if (m_config.discoveryPort > 0) {
        m_ownUdpFd = standin::bindSocket(SOCK_DGRAM, m_config.address, m_config.discoveryPort);
        m_broadcastUdpFd = standin::bindSocket(SOCK_DGRAM, m_config.broadcastAddress, m_config.discoveryPort);
        if (m_ownUdpFd < 0 || m_broadcastUdpFd < 0) {
            // Closes whatever was opened so far, the listening socket included.
            stop();
            return false;
        }
    }
    m_thread = std::jthread([this](std::stop_token token) { run(token); });
    return true;
}

// The join comes before the lock, because the thread needs the lock to finish its round.
// Descriptors are reset to -1, so a second call, as from the destructor, does nothing more.
void UnitStandIn::stop()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
    std::lock_guard lock(m_mutex);
    for (int fd : m_clients)
        ::close(fd);
    m_clients.clear();
    for (int* fd : {&m_listenFd, &m_queueFillerFd, &m_ownUdpFd, &m_broadcastUdpFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void UnitStandIn::run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        // Rebuilt each round, since links come and go and reading can be switched off.
        std::vector<pollfd> fds;
        // The listening socket keeps slot 0 even when links are not accepted: poll() skips a
        // negative descriptor and reports no events for it.
        fds.push_back({m_config.acceptLinks ? m_listenFd : -1, POLLIN, 0});
        if (m_ownUdpFd >= 0)
            fds.push_back({m_ownUdpFd, POLLIN, 0});
        if (m_broadcastUdpFd >= 0)
            fds.push_back({m_broadcastUdpFd, POLLIN, 0});
        // Marks where the links begin: 3 with both UDP sockets open, 1 with none.
        const size_t firstClient = fds.size();
        {
            std::lock_guard lock(m_mutex);
            // With reading off the links stay open and listed but their data stays in the kernel,
            // so a busy sender fills the buffers and stalls. Reports can still be sent to them.
            if (m_reading)
                for (int fd : m_clients)
                    fds.push_back({fd, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), kPollMs) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // Bounds the wait for the rest of a half-sent message, which would otherwise hold
                // up the other links and stop().
                timeval t{kClientReadTimeoutSeconds, 0};
                ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
                std::lock_guard lock(m_mutex);
                // Not in this round's poll set; its first message is read in the next round.
                m_clients.push_back(client);
                m_changed.notify_all();
            }
        }
        for (size_t i = 1; i < firstClient; ++i)
            if (fds[i].revents & POLLIN)
                serveDiscovery(fds[i].fd);
        // Hang-ups and errors go the same way as data: the read in serveClient() fails and closes
        // the link. Links are closed only on this thread after the accept above, so a descriptor
        // in the set still means the same link.
        for (size_t i = firstClient; i < fds.size(); ++i)
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                serveClient(fds[i].fd);
    }
}

void UnitStandIn::serveDiscovery(int fd)
{
    uint8_t buffer[1024];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // Does not block, so a datagram that is gone after poll() cannot stall the thread.
    const ssize_t got = ::recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
    // A search is "Norvo" followed by the id in bytes 5 to 8, hence at least 9 bytes. Anything
    // else is ignored and not counted.
    if (got < 9 || std::memcmp(buffer, "Norvo", 5) != 0 || standin::get32(buffer + 5) != kIdentity)
        return;
    int seen = 0;
    {
        std::lock_guard lock(m_mutex);
        // Counted even when no answer follows. With answerOnce the first request sees 1 and is
        // answered, the second sees 2 and is not.
        seen = ++m_discoveryRequests;
        m_changed.notify_all();
    }
    if (!m_config.answerDiscovery || (m_config.answerOnce && seen > 1))
        return;

    std::vector<uint8_t> identity(kIdentitySize, 0);
    standin::putText(identity, 0, "Norvo", 5);
    standin::put32(identity.data() + 5, kIdentity);
    standin::putText(identity, 21, m_config.mac, 12);

    // A zero-filled record with text at fixed places; longer texts are cut to their field, so they
    // never run into the next one.
    std::vector<uint8_t> info(kInformationSize, 0);
    standin::putText(info, 0, "Norvo", 5);
    standin::put32(info.data() + 5, kInformation);
    standin::putText(info, 21, m_config.mac, 12);
    standin::putText(info, 37, m_config.typeId, 32);
    standin::putText(info, 69, m_config.nickname, 32);
    standin::putText(info, 133, m_config.room, 32);
    standin::putText(info, 229, m_config.advertisedAddress.empty() ? m_config.address : m_config.advertisedAddress, 32);

    // Answers go from the unit's own address to the asker's discovery port.
    sockaddr_in to = from;
    to.sin_port = htons(uint16_t(m_config.discoveryPort));
    auto send = [&](const std::vector<uint8_t>& d) {
        ::sendto(m_ownUdpFd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    };
    // The order of the two datagrams is scriptable, so that a searcher can be tried with either
    // one first. Without sendInformation only the identity goes out.
    if (m_config.informationFirst && m_config.sendInformation)
        send(info);
    send(identity);
    if (!m_config.informationFirst && m_config.sendInformation)
        send(info);
}

// Reads exactly one message per call; if more is waiting, the next poll() reports the link again.
// The first 4 bytes decide how long the header is.
void UnitStandIn::serveClient(int fd)
{
    uint8_t head[80];
    if (!standin::readFull(fd, head, 4)) {
        closeClient(fd);
        return;
    }
    const uint32_t id = standin::get32(head);
    std::vector<uint8_t> message;
    std::vector<uint8_t> payload;
    uint32_t sn = 0;
    if (id == kCommand || id == kRelayLogin) {
        if (!standin::readFull(fd, head + 4, 76)) {
            closeClient(fd);
            return;
        }
        sn = standin::get32(head + 72);
        const uint32_t length = standin::get32(head + 76);
        // Beyond this the payload is not read, so the start of the next message is unknown and the
        // link has to be closed.
        if (length > kMaxPayload) {
            closeClient(fd);
            return;
        }
        payload.resize(length);
        if (length > 0 && !standin::readFull(fd, payload.data(), length)) {
            closeClient(fd);
            return;
        }
        message.assign(head, head + 80);
    } else if (isSpecial(id)) {
        if (!standin::readFull(fd, head + 4, 12)) {
            closeClient(fd);
            return;
        }
        // In the short header sn and the length sit at 8 and 12 instead of 72 and 76.
        sn = standin::get32(head + 8);
        const uint32_t length = standin::get32(head + 12);
        if (length > kMaxPayload) {
            closeClient(fd);
            return;
        }
        payload.resize(length);
        if (length > 0 && !standin::readFull(fd, payload.data(), length)) {
            closeClient(fd);
            return;
        }
        message.assign(head, head + 16);
    } else {
        // An unknown id gives no way to tell the message's length, so just its 4 bytes are
        // recorded and the link ends.
        record(std::vector<uint8_t>(head, head + 4));
        closeClient(fd);
        return;
    }
    message.insert(message.end(), payload.begin(), payload.end());
    // Recorded before the drop and silent switches are looked at, so messages that get no answer
    // show up in the log as well.
    record(message);

    bool drop = false;
    bool silent = false;
    {
        std::lock_guard lock(m_mutex);
        drop = m_dropNext;
        // Works once: the message that meets the flag clears it, whichever link it came from.
        m_dropNext = false;
        silent = m_silent;
    }
    if (drop) {
        closeClient(fd);
        return;
    }
    // A relay login is logged but gets no answer, and its link stays open.
    if (silent || id == kRelayLogin)
        return;
    if (isSpecial(id)) {
        answerSpecial(fd, id, sn);
    } else if (payload.size() >= 2 && payload[0] == 0xFF && payload[1] == 0xFF) {
        // A payload that starts with FF FF is a control frame and is answered under the sn of the
        // outer header.
        answerCommand(fd, sn, payload);
    } else if (payload.size() >= 16 && isSpecial(standin::get32(payload.data()))) {
        // A short message wrapped in a command is answered under its own sn, from byte 8 of the
        // payload, not that of the outer header.
        answerSpecial(fd, standin::get32(payload.data()), standin::get32(payload.data() + 8));
    }
}

void UnitStandIn::answerCommand(int fd, uint32_t sn, const std::vector<uint8_t>& frame)
{
    bool refuse = false;
    {
        std::lock_guard lock(m_mutex);
        refuse = m_refuse;
    }
    // A refused frame is not looked at at all: the state stays and m_frameErrors does not grow.
    const bool applied = !refuse && applyFrame(frame);
    std::vector<uint8_t> answer;
    if (applied) {
        answer = statusFrame();
    } else {
        // A fixed frame without data: the length byte is 10 for 13 bytes in all, and the checksum
        // is 0A + 01 + 03 = 0E. It answers refused, malformed and unknown commands alike.
        answer = {0xFF, 0xFF, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x0E};
    }
    const std::vector<uint8_t> message = reportMessage(sn, answer);
    // Held while writing, so that a report sent from another thread cannot land in the middle of
    // this message.
    std::lock_guard lock(m_mutex);
    standin::writeFull(fd, message.data(), message.size());
}

void UnitStandIn::answerSpecial(int fd, uint32_t id, uint32_t sn)
{
    std::vector<uint8_t> message;
    if (id == kStatusQuery) {
        message = reportMessage(sn, statusFrame());
    } else if (id == kAlarmQuery) {
        std::vector<uint8_t> bits;
        {
            std::lock_guard lock(m_mutex);
            // With no bits scripted the alarm frame still carries one byte, 00.
            bits = m_alarmBits.empty() ? std::vector<uint8_t>{0x00} : m_alarmBits;
        }
        message = reportMessage(sn, alarmFrame(bits));
    } else if (id == kKeepAlive) {
        uint32_t length = 0;
        {
            std::lock_guard lock(m_mutex);
            length = m_keepAliveBodyLength;
        }
        // Header and body start as zeros, and a length of 0 sends the header alone. With a
        // 12-character MAC, a body of 40 bytes carries its first 8 characters and one of 44
        // carries it whole.
        message.assign(16 + length, 0);
        standin::put32(message.data(), kKeepAliveAnswer);
        standin::put32(message.data() + 8, sn);
        standin::put32(message.data() + 12, length);
        // The MAC sits at body bytes 32..47; a short body holds what fits.
        for (size_t i = 0; i < m_config.mac.size() && i < 16 && 32 + i < length; ++i)
            message[16 + 32 + i] = uint8_t(m_config.mac[i]);
    } else {
        return;  // stopping the alarm sound has no answer
    }
    std::lock_guard lock(m_mutex);
    standin::writeFull(fd, message.data(), message.size());
}

// Returns true when the frame was carried out, even if no byte changed. False means malformed,
// which counts in m_frameErrors, or a command this unit does not know, which does not.
bool UnitStandIn::applyFrame(const std::vector<uint8_t>& raw)
{
    // Checksum over the bytes as sent (inserted 55 bytes included), then drop the escapes.
    if (raw.size() < 13 || raw[raw.size() - 1] != sum(raw, 2, raw.size() - 1)) {
        std::lock_guard lock(m_mutex);
        ++m_frameErrors;
        return false;
    }
    // The FF FF start is copied as it is; after it, each FF 55 becomes a single FF.
    std::vector<uint8_t> f = {raw[0], raw[1]};
    for (size_t i = 2; i + 1 < raw.size(); ++i) {
        f.push_back(raw[i]);
        // The bound on i + 2 keeps the checksum out of this: after a final data byte FF, a
        // checksum that happens to be 55 is not taken for an inserted byte.
        if (raw[i] == 0xFF && i + 2 < raw.size() && raw[i + 1] == 0x55)
            ++i;
    }
    f.push_back(raw.back());
    // The length byte describes the frame without inserted bytes, so it can be checked only now.
    if (f.size() != size_t(f[2]) + 3) {
        std::lock_guard lock(m_mutex);
        ++m_frameErrors;
        return false;
    }
    const uint8_t cls = f[10];
    const uint8_t command = f[11];
    // Data starts at index 12, so this is the second data byte. It exists from 15 bytes on (12 + 2
    // + checksum); shorter frames give 0.
    const uint8_t value = f.size() >= 15 ? f[13] : 0;
    std::lock_guard lock(m_mutex);
    StatusData& d = m_status;
    // Sets many values at once. The 37 bytes hold 24 data bytes laid out like the status, so f[12
    // + k] belongs to d[k]: f[23] goes to d[11].
    if (command == 0x5F && cls == 0x4D && f.size() == 37) {
        if (isPurifier()) {
            d[3] = f[15];
            d[9] = f[21];
            d[11] = f[23];
            d[13] = f[25];
            d[15] = f[27];
            setBit(d[16], 7, f[28] & 0x80);
            setBit(d[17], 0, f[29] & 0x01);
            setBit(d[17], 6, f[29] & 0x40);
        } else {
            d[11] = f[23];
            d[13] = f[25];
            // Takes just the two low bits from the frame: 0x05 with a frame byte of 0x02 becomes
            // 0x06. The masks below likewise keep status bits that the frame does not control.
            d[15] = uint8_t((d[15] & ~0x03) | (f[27] & 0x03));
            d[16] = uint8_t((d[16] & 0x0F) | (f[28] & 0xF0));
            d[17] = uint8_t((d[17] & 0x30) | (f[29] & 0x4F));
            setBit(d[19], 0, f[31] & 0x01);
            d[20] = f[32];
            // Zeroed whatever the frame carries, as the single command 0x01 does when it sets
            // d[23].
            d[22] = 0;
            d[23] = f[35];
        }
        return true;
    }
    // Has to return before the general switch, because the same numbers mean other things here:
    // 0x05 clears bit 7 of byte 16, while below it sets bit 1 of byte 17.
    if (isPurifier()) {
        if (cls == 0x4D) {
            switch (command) {
            case 0x02: setBit(d[17], 0, true); return true;
            case 0x03: setBit(d[17], 0, false); return true;
            case 0x04: d[9] = value; return true;
            case 0x05: setBit(d[16], 7, false); return true;
            case 0x06: setBit(d[16], 7, true); return true;
            case 0x07: setBit(d[17], 6, false); return true;
            case 0x08: setBit(d[17], 6, true); return true;
            case 0x0B: d[3] = value; return true;
            case 0x0E: d[15] = value; return true;
            default: return false;
            }
        }
        if (cls == 0x5D && command == 0x07) { d[13] = value; return true; }
        if (cls == 0x5D && command == 0x08) { d[11] = value; return true; }
        return false;
    }
    if (cls == 0x5D) {
        switch (command) {
        case 0x01: d[22] = 0; d[23] = value; return true;
        case 0x07: d[13] = value; return true;
        case 0x08: d[11] = value; return true;
        default: return false;
        }
    }
    if (cls != 0x4D)
        return false;
    switch (command) {
    case 0x02: setBit(d[17], 0, true); return true;
    case 0x03: setBit(d[17], 0, false); return true;
    // Here the value decides: 0 clears the bit and anything else sets it. Most other commands in
    // this switch come in pairs, one to set and one to clear.
    case 0x22: setBit(d[15], 0, value); return true;
    case 0x23: setBit(d[15], 1, value); return true;
    // Does the work of 0x22 and 0x23 together, with one value for both bits.
    case 0x24: setBit(d[15], 0, value); setBit(d[15], 1, value); return true;
    case 0x26: setBit(d[17], 2, true); return true;
    case 0x05: setBit(d[17], 1, true); return true;
    case 0x04: setBit(d[17], 1, false); return true;
    case 0x09: setBit(d[17], 3, true); return true;
    case 0x08: setBit(d[17], 3, false); return true;
    case 0x1F: setBit(d[19], 0, true); return true;
    case 0x1E: setBit(d[19], 0, false); return true;
    case 0x1D: setBit(d[17], 6, true); return true;
    case 0x1C: setBit(d[17], 6, false); return true;
    case 0x19: setBit(d[16], 7, true); return true;
    case 0x18: setBit(d[16], 7, false); return true;
    case 0x27: setBit(d[16], 4, true); return true;
    case 0x28: setBit(d[16], 4, false); return true;
    default: return false;
    }
}

std::vector<uint8_t> UnitStandIn::statusFrameOf(const StatusData& data)
{
    std::vector<uint8_t> f = frameHead(0x02, 0x6D, 0x01, data.size());
    const size_t headLength = f.size();
    f.resize(headLength + data.size());
    std::copy(data.begin(), data.end(), f.begin() + static_cast<std::ptrdiff_t>(headLength));
    closeChecksum(f);
    return f;
}

std::vector<uint8_t> UnitStandIn::statusFrame() const
{
    // statusData() takes the lock and returns a copy, so the caller must not hold m_mutex.
    return statusFrameOf(statusData());
}

std::vector<uint8_t> UnitStandIn::alarmFrame(const std::vector<uint8_t>& bits) const
{
    std::vector<uint8_t> f = frameHead(0x02, 0x0F, 0x5A, bits.size());
    f.insert(f.end(), bits.begin(), bits.end());
    closeChecksum(f);
    return f;
}

// Wraps a frame in the long header. The sn of a request is repeated here, so the asker can match
// the answer; a 37-byte status frame makes a message of 117 bytes.
std::vector<uint8_t> UnitStandIn::reportMessage(uint32_t sn, const std::vector<uint8_t>& frame) const
{
    std::vector<uint8_t> m(80, 0);
    standin::put32(m.data(), kReport);
    standin::putText(m, 40, m_config.mac, 32);
    standin::put32(m.data() + 72, sn);
    standin::put32(m.data() + 76, uint32_t(frame.size()));
    m.insert(m.end(), frame.begin(), frame.end());
    return m;
}

void UnitStandIn::closeClient(int fd)
{
    std::lock_guard lock(m_mutex);
    // Closes only a descriptor that is still listed, so a repeated call cannot close a number that
    // was given out again.
    auto it = std::find(m_clients.begin(), m_clients.end(), fd);
    if (it != m_clients.end()) {
        m_clients.erase(it);
        ::close(fd);
    }
    m_changed.notify_all();
}

void UnitStandIn::record(std::vector<uint8_t> message)
{
    // Taken before the lock, so that waiting for it does not shift the arrival time.
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_mutex);
    m_received.push_back(std::move(message));
    // Both lists grow together under one lock, so receivedAt(i) belongs to entry i of
    // receivedMessages().
    m_receivedAt.push_back(now);
    m_changed.notify_all();
}

void UnitStandIn::setRefuseCommands(bool refuse)
{
    std::lock_guard lock(m_mutex);
    m_refuse = refuse;
}

void UnitStandIn::setSilent(bool silent)
{
    std::lock_guard lock(m_mutex);
    // Messages are still read and recorded, just not answered.
    m_silent = silent;
}

void UnitStandIn::setReading(bool reading)
{
    std::lock_guard lock(m_mutex);
    m_reading = reading;
}

void UnitStandIn::setDropOnNextMessage(bool drop)
{
    std::lock_guard lock(m_mutex);
    m_dropNext = drop;
}

void UnitStandIn::setKeepAliveBodyLength(uint32_t length)
{
    std::lock_guard lock(m_mutex);
    // Capped because the answer is allocated with this length.
    m_keepAliveBodyLength = std::min<uint32_t>(length, kMaxPayload);
}

void UnitStandIn::setAlarmBits(std::vector<uint8_t> bits)
{
    std::lock_guard lock(m_mutex);
    // Used for later alarm queries; nothing is sent now. sendAlarmReport() sends bits of its own
    // and leaves these alone.
    m_alarmBits = std::move(bits);
}

void UnitStandIn::setStatusData(const StatusData& data)
{
    std::lock_guard lock(m_mutex);
    m_status = data;
}

UnitStandIn::StatusData UnitStandIn::statusData() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

bool UnitStandIn::sendStatusReport(uint32_t sn)
{
    return sendRaw(reportMessage(sn, statusFrame()));
}

bool UnitStandIn::sendAlarmReport(const std::vector<uint8_t>& bits, uint32_t sn)
{
    return sendRaw(reportMessage(sn, alarmFrame(bits)));
}

// Sends to every open link and returns true when at least one took all the bytes; with no links it
// returns false.
bool UnitStandIn::sendRaw(const std::vector<uint8_t>& bytes)
{
    std::lock_guard lock(m_mutex);
    bool sent = false;
    for (int fd : m_clients)
        sent = standin::writeFull(fd, bytes.data(), bytes.size()) || sent;
    return sent;
}

void UnitStandIn::dropConnections()
{
    // The serving thread closes them when it sees the end of the stream.
    std::lock_guard lock(m_mutex);
    // Shut down but not closed, as the polling thread still uses the descriptors. The links count
    // as connections until that thread gets to them, which it does not do while reading is off.
    for (int fd : m_clients)
        ::shutdown(fd, SHUT_RDWR);
}

std::vector<std::vector<uint8_t>> UnitStandIn::receivedMessages() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::optional<std::chrono::steady_clock::time_point> UnitStandIn::receivedAt(size_t index) const
{
    std::lock_guard lock(m_mutex);
    // An index past the log gives no time, also when nothing has arrived yet.
    if (index >= m_receivedAt.size())
        return std::nullopt;
    return m_receivedAt[index];
}

int UnitStandIn::connectionCount() const
{
    std::lock_guard lock(m_mutex);
    // Counts accepted links; the connection that fills the accept queue is not among them.
    return int(m_clients.size());
}

int UnitStandIn::discoveryRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_discoveryRequests;
}

int UnitStandIn::frameErrors() const
{
    std::lock_guard lock(m_mutex);
    return m_frameErrors;
}

bool UnitStandIn::waitForMessages(size_t n, std::chrono::milliseconds wait) const
{
    std::unique_lock lock(m_mutex);
    // Counts all messages since construction, so give the total wanted and not the number of new
    // ones.
    return m_changed.wait_for(lock, wait, [&] { return m_received.size() >= n; });
}

bool UnitStandIn::waitForConnections(int n, std::chrono::milliseconds wait) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, wait, [&] { return int(m_clients.size()) >= n; });
}

std::vector<uint8_t> UnitStandIn::relayLoginMessage(const std::string& mac, const std::string& address, int port)
{
    const std::string place = address + ":" + std::to_string(port);
    std::vector<uint8_t> message(kLinkHeaderSize + place.size(), 0);
    standin::put32(message.data(), kRelayLogin);
    standin::putText(message, kLinkMacAt, mac, kLinkMacRoom);
    standin::put32(message.data() + kLinkLengthAt, uint32_t(place.size()));
    std::copy(place.begin(), place.end(), message.begin() + kLinkHeaderSize);
    return message;
}

// The reverse of relayLoginMessage(), but it takes the body without the 80-byte header.
std::optional<std::pair<std::string, int>> UnitStandIn::placeInRelayLogin(const std::vector<uint8_t>& body)
{
    if (body.empty() || body.size() > kMaxPlaceBytes)
        return std::nullopt;
    const std::string place(body.begin(), body.end());
    const auto colon = place.rfind(':');
    // Needs an address before the last colon and one to five characters after it.
    if (colon == std::string::npos || colon == 0 || colon + 1 == place.size() || colon + 6 < place.size())
        return std::nullopt;
    int port = 0;
    for (size_t i = colon + 1; i < place.size(); ++i) {
        if (place[i] < '0' || place[i] > '9')
            return std::nullopt;
        // Five digits reach at most 99999, so the sum cannot overflow before the range check
        // below.
        port = port * 10 + (place[i] - '0');
    }
    in_addr address{};
    if (port < 1 || port > 65535 || ::inet_pton(AF_INET, place.substr(0, colon).c_str(), &address) != 1)
        return std::nullopt;
    return std::make_pair(place.substr(0, colon), port);
}

// Returns true once the relay has answered the login. The link is closed either way, since the
// login names the address and port where the unit itself takes commands.
bool UnitStandIn::comeOnlineAtRelay(const std::string& host, int port) const
{
    sockaddr_in relay{};
    relay.sin_family = AF_INET;
    relay.sin_port = htons(uint16_t(port));
    // Stand-ins talk to loopback only, whatever a configuration names.
    if (port < 1 || port > 65535 || ::inet_pton(AF_INET, host.c_str(), &relay.sin_addr) != 1
        || (ntohl(relay.sin_addr.s_addr) >> 24) != 127)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Without these limits a relay that accepts but never answers would block the caller for good.
    timeval wait{kRelayAnswerSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    const auto login = relayLoginMessage(m_config.mac, m_config.address, m_config.unitPort);
    uint8_t answer[kLinkHeaderSize];
    // Each step runs only if the one before succeeded. The answer counts when a full 80-byte
    // header arrives that starts with the login id again.
    const bool online = ::connect(fd, reinterpret_cast<sockaddr*>(&relay), sizeof relay) == 0
                        && standin::writeFull(fd, login.data(), login.size())
                        && standin::readFull(fd, answer, sizeof answer) && standin::get32(answer) == kRelayLogin;
    ::close(fd);
    return online;
}
