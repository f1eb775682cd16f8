/*
 * Turns command texts and attribute entries into wire messages, sends them to a unit directly or
 * through a relay server, and reads the messages that come back. A command is parsed into entries,
 * built as a serial frame or a special message, given the headers its route needs and then written
 * to the socket. Reading goes the other way: the first four bytes hold the message id, which
 * decides how long the header is and what becomes of the body. A device's socket and serial number
 * are reached through atomic loads and stores, as they may be used from several threads. Only
 * lengths separate messages in the stream, so one that is sent or read in part puts everything
 * after it out of step.
 */
#include "UnitLink.h"

#include "AttributeCodes.h"
#include "ProtocolTypes.h"
#include "SerialFrames.h"
#include "SocketOps.h"
#include "WireBytes.h"
#include "util/Log.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace unitproto;

namespace {

constexpr int kSendTimeoutSeconds = 3;
constexpr int kReadTimeoutMs = 10'000;
constexpr int kConnectTimeoutMs = 30'000;
constexpr int kRelayLoginTimeoutSeconds = 3;
constexpr size_t kSessionBytes = 32;
constexpr size_t kMacFieldBytes = 32;
constexpr size_t kRelayMacBytes = 12;
constexpr size_t kSpecialMacBytes = 16;
// The 48 bytes are the session field (32) followed by the MAC field (16). The alarm query has a
// longer payload with its MAC at another offset, see get_special_oper_buf.
constexpr size_t kSpecialPayload = 48;
constexpr size_t kAlarmQueryPayload = 88;
constexpr size_t kKeepAliveMacOffset = 32;
constexpr size_t kKeepAliveMacBytes = 16;

// Only printable characters of a MAC field reach the log.
std::string printableMac(const char* mac, size_t size)
{
    // The text ends at the first zero byte or at size, so a field filled to its last byte needs no
    // terminator. Spaces, control characters and bytes from 0x7f up become '?', which keeps a
    // received MAC from breaking a log line.
    std::string text;
    for (size_t i = 0; i < size && mac[i]; ++i)
        text += (mac[i] > ' ' && mac[i] < 0x7f) ? mac[i] : '?';
    return text;
}

void logMessage(const char* what, uint32_t id, uint32_t sn, uint32_t length, const char* mac, size_t macSize)
{
    Log::debug("%s: id %u sn %u length %u mac %s", what, id, sn, length, printableMac(mac, macSize).c_str());
}

int writeMessage(int fd, const uint8_t* data, size_t size)
{
    // This replaces both time-outs of the socket and they stay in force afterwards. The report
    // reader is unaffected, because it waits with poll against its own deadline and receives with
    // MSG_DONTWAIT.
    set_sock_timeout(fd, kSendTimeoutSeconds, kSendTimeoutSeconds);
    const long written = sock_write_all(fd, data, size);
    return written == static_cast<long>(size) ? result::ok : result::failed;
}

uint32_t specialIdFor(const char* code)
{
    // Characters 3 to 5 of the code select the message. A code shorter than six characters gives
    // an empty tail and ends, like "0ZZ" and any other tail, at the status query.
    const std::string_view tail(code + 3, fieldLength(code, sizeof(_attr_st::code)) >= 6 ? 3 : 0);
    if (tail == "0ZX")
        return kSpecialStopAlarm;
    if (tail == "0ZY")
        return kSpecialAlarmQuery;
    if (tail == "0ZW")
        return kSpecialKeepAlive;
    return kSpecialStatusQuery;
}

// Unlike specialIdFor, which has a fallback, this accepts only the four known tails. frameCommand
// relies on that to keep ordinary attribute codes out of the special path.
bool isSpecialCode(const _attr_st& entry)
{
    if (fieldLength(entry.code, sizeof entry.code) < 6)
        return false;
    const std::string_view tail(entry.code + 3, 3);
    return tail == "0ZX" || tail == "0ZY" || tail == "0ZZ" || tail == "0ZW";
}

using ReadClock = std::chrono::steady_clock;

// What is left of a message's read bound (at least 0).
int msLeft(ReadClock::time_point deadline)
{
    // An expired deadline gives 0, and sock_read_all_within then returns -1 without reading, so
    // running out of time is reported as a read error.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ReadClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

long readWithin(int fd, void* buffer, size_t n, ReadClock::time_point deadline)
{
    return sock_read_all_within(fd, buffer, n, msLeft(deadline));
}

// Reads exactly n bytes: ok, readError on a failing read, badReport when the stream ended short.
int readExactly(int fd, void* buffer, size_t n, ReadClock::time_point deadline)
{
    const long got = readWithin(fd, buffer, n, deadline);
    if (got < 0)
        return result::readError;
    return got == static_cast<long>(n) ? result::ok : result::badReport;
}

// A declared length over the cap: the bytes that follow cannot be told apart from the next
// header, and skipping them would let a peer hold the reader for gigabytes. Nothing of the
// stream can be trusted any more, so the link counts as failed and its caller drops it.
int overTheCap(const char* what, uint32_t id, uint32_t length)
{
    Log::warn("%s: message %u declares %u bytes, over the %d-byte cap: link dropped", what, id, length,
              kMaxMessageSize);
    return result::readError;
}

}  // namespace

namespace unitproto {

// The fields lie at fixed offsets: id at 0, session at 8 to 39, MAC at 40 to 71, sn at 72 and body
// length at 76. The initial memset pads short fields with zeros and leaves a null session or mac
// blank. macBytes is capped at 32 so that the MAC cannot run into sn; a field that is completely
// filled has no terminator.
void buildLinkHeader(uint8_t* out, uint32_t id, const char* session, const char* mac, size_t macBytes,
                     uint32_t sn, uint32_t length)
{
    std::memset(out, 0, kLinkHeaderSize);
    putU32(out, id);
    if (session)
        std::memcpy(out + 8, session, fieldLength(session, kSessionBytes));
    if (mac)
        std::memcpy(out + 40, mac, fieldLength(mac, macBytes < kMacFieldBytes ? macBytes : kMacFieldBytes));
    putU32(out + 72, sn);
    putU32(out + 76, length);
}

// The struct holds plain integers, and std::atomic_ref makes single accesses atomic. That works
// only if concurrent users go through these helpers too. The const_cast is there because
// atomic_ref needs a non-const object; nothing is written through it.
int32_t loadFd(const _dev_st& dev)
{
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(dev.fd)).load();
}

void storeFd(_dev_st& dev, int32_t fd)
{
    std::atomic_ref<int32_t>(dev.fd).store(fd);
}

int32_t loadSn(const _dev_st& dev)
{
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(dev.sn)).load();
}

void storeSn(_dev_st& dev, int32_t sn)
{
    std::atomic_ref<int32_t>(dev.sn).store(sn);
}

}  // namespace unitproto

int login_dev(_dev_st* dev, int port, int connectMs)
{
    if (!dev)
        return result::failed;
    const int old = loadFd(*dev);
    if (old > 0)
        ::close(old);
    // The field shows "no socket" while the connect runs, which can take up to connectMs, so a
    // sender does not pick up the number of the closed socket. A failed connect stores -1, which
    // means the same.
    storeFd(*dev, 0);
    const std::string ip = fieldText(dev->ip);
    const int fd = tcp_connect_ip_within(ip.c_str(), port, connectMs);
    storeFd(*dev, fd);
    if (fd <= 0) {
        Log::info("login_dev: [%s] cannot connect", printableMac(dev->mac, sizeof dev->mac).c_str());
        return result::failed;
    }
    return result::ok;
}

int connect_server(int* fd, const char* host, const char* session, const char* mac, int port)
{
    return connect_server(fd, host, session, mac, port, kConnectTimeoutMs);
}

int connect_server(int* fd, const char* host, const char* session, const char* mac, int port, int connectMs)
{
    return connect_server(fd, host, session, mac, port, connectMs, -1);
}

int connect_server(int* fd, const char* host, const char* session, const char* mac, int port, int connectMs,
                   int cancelFd)
{
    if (!fd)
        return result::failed;
    // Done before connecting because tcp_connect_host_within refuses a default port below 1. A
    // valid port written in host still takes precedence.
    if (port < 1)
        port = kDefaultRelayPort;
    // A socket that is already open is reused: the login goes out on it again, host and session
    // are not checked, and its time-outs stay as they are. A failed connect leaves -1 in *fd.
    if (*fd <= 0) {
        if (!host || !*host || !session)
            return result::failed;
        const int connected = tcp_connect_host_within(host, port, connectMs, cancelFd);
        *fd = connected;
        if (connected < 1)
            return result::failed;
        set_sock_timeout(connected, kRelayLoginTimeoutSeconds, kRelayLoginTimeoutSeconds);
    }
    uint8_t header[kLinkHeaderSize];
    buildLinkHeader(header, kMsgRelayLogin, session, mac, kMacFieldBytes, 0, 0);
    logMessage("connect_server", kMsgRelayLogin, 0, 0, mac ? mac : "", mac ? kMacFieldBytes : 0);
    // Only the request is sent here. The answer arrives through get_report_dev as relayAnswer. If
    // the write fails, the socket is closed and *fd set to 0, so the next call connects afresh.
    const long written = sock_write_all(*fd, header, sizeof header);
    if (written < 0) {
        ::close(*fd);
        *fd = 0;
        return result::failed;
    }
    return written == static_cast<long>(sizeof header) ? result::ok : result::failed;
}

namespace unitproto {

// The target points into dev's own mac and session arrays instead of copying them, so dev must
// outlive it.
CommandTarget targetOf(const _dev_st& dev)
{
    CommandTarget target;
    target.mac = dev.mac;
    target.session = dev.session;
    target.purifier = isPurifierType(dev.type_id, sizeof dev.type_id);
    target.direct = dev.direct != 0;
    return target;
}

// A refusal is shown by empty bytes, which callers have to check; sn and the printable MAC are
// filled in either way. The sn travels in the headers, not in the serial frame.
FramedCommand frameCommand(const char* text, const CommandTarget& target, int32_t sn, const char* index)
{
    FramedCommand command;
    command.sn = sn;
    if (target.mac)
        command.mac = printableMac(target.mac, kMacFieldBytes);
    _attr_st entries[kOperListCapacity];
    std::memset(entries, 0, sizeof entries);
    int count = 0;
    parse_oper_list(text, entries, &count);
    if (count < 1)
        return command;
    // A special code is recognised only when it stands alone. Within a longer list it goes to the
    // group builder like any other entry.
    if (count == 1 && isSpecialCode(entries[0])) {
        uint8_t message[kSpecialBufferSize];
        int length = 0;
        get_special_oper_buf(&entries[0], target.mac, target.session, message, &length, sn, target.direct ? 1 : 0);
        if (length > 0) {
            command.id = specialIdFor(entries[0].code);
            command.bytes.assign(message, message + length);
        }
        return command;
    }

    uint8_t frame[kFrameBufferSize];
    int frameLength = 0;
    int refused = 1;
    // Purifiers and air conditioners have separate builders, and only the latter take index.
    // Several entries share one group frame, while a single entry goes through the builder for its
    // code.
    if (count > 1)
        refused = target.purifier ? set_cl_e_group_cmd(entries, count, frame, &frameLength)
                                  : set_ac_group_cmd(entries, count, frame, &frameLength, index);
    else
        refused = target.purifier ? get_cl_e_exeoper_buf(entries[0].code, entries[0].value, frame, &frameLength)
                                  : get_ac_exeoper_buf(entries[0].code, entries[0].value, frame, &frameLength, index);
    if (refused != 0 || frameLength <= 0)
        return command;
    if (kLinkHeaderSize + static_cast<size_t>(frameLength) > static_cast<size_t>(kMaxMessageSize))
        return command;
    command.id = kMsgCommand;
    command.bytes.resize(kLinkHeaderSize + static_cast<size_t>(frameLength));
    buildLinkHeader(command.bytes.data(), kMsgCommand, target.session, target.mac, kMacFieldBytes,
                    static_cast<uint32_t>(sn), static_cast<uint32_t>(frameLength));
    std::memcpy(command.bytes.data() + kLinkHeaderSize, frame, static_cast<size_t>(frameLength));
    return command;
}

int writeCommand(int fd, const FramedCommand& command)
{
    if (command.bytes.empty())
        return result::failed;
    Log::debug("send: id %u sn %d length %zu mac %s", command.id, command.sn, command.bytes.size(), command.mac.c_str());
    return writeMessage(fd, command.bytes.data(), command.bytes.size());
}

// The result can be smaller than the message: 50 of 120 bytes leaves 70 unsent. Those have to go
// out before any other message on this socket, or the receiver would take the next header for the
// missing part.
long writeCommandNow(int fd, const FramedCommand& command)
{
    if (command.bytes.empty())
        return -1;
    Log::debug("send now: id %u sn %d length %zu mac %s", command.id, command.sn, command.bytes.size(),
               command.mac.c_str());
    return sock_write_now(fd, command.bytes.data(), command.bytes.size());
}

int writeRest(int fd, const std::vector<uint8_t>& rest)
{
    // Nothing left over counts as success, whereas writeCommand treats empty bytes as a refused
    // command. The bytes go out as they are, with no header added.
    if (rest.empty())
        return result::ok;
    return writeMessage(fd, rest.data(), rest.size());
}

}  // namespace unitproto

// The serial number comes from the caller, and dev->sn is neither read nor changed. Without an
// open socket the write fails, since the socket functions refuse values of 0 or less.
int exe_oper(_dev_st* dev, int sn, const char* index)
{
    if (!dev)
        return result::failed;
    const FramedCommand command = frameCommand(dev->cmd, targetOf(*dev), sn, index);
    if (command.bytes.empty())
        return result::failed;
    return writeCommand(loadFd(*dev), command);
}

int exe_multi_oper(_dev_st* dev, int count, const _attr_st* entries, const char* index)
{
    if (!dev)
        return result::failed;
    uint8_t frame[kFrameBufferSize];
    int frameLength = 0;
    const int refused = isPurifierType(dev->type_id, sizeof dev->type_id)
                            ? set_cl_e_group_cmd(entries, count, frame, &frameLength)
                            : set_ac_group_cmd(entries, count, frame, &frameLength, index);
    if (refused != 0 || frameLength <= 0)
        return result::failed;
    if (kLinkHeaderSize + static_cast<size_t>(frameLength) > static_cast<size_t>(kMaxMessageSize))
        return result::failed;
    // The serial number stored in the device is used for one message: it is reset to 0 after the
    // write, whether or not that succeeded. A frame refused above leaves it in place.
    const int32_t sn = loadSn(*dev);
    uint8_t message[kLinkHeaderSize + kFrameBufferSize];
    buildLinkHeader(message, kMsgCommand, dev->session, dev->mac, kMacFieldBytes, static_cast<uint32_t>(sn),
                    static_cast<uint32_t>(frameLength));
    std::memcpy(message + kLinkHeaderSize, frame, frameLength);
    logMessage("exe_multi_oper", kMsgCommand, sn, frameLength, dev->mac, sizeof dev->mac);
    const int rc = writeMessage(loadFd(*dev), message, kLinkHeaderSize + frameLength);
    storeSn(*dev, 0);
    return rc;
}

int exe_special_oper(_dev_st* dev, const _attr_st* entry)
{
    if (!dev || !entry)
        return result::failed;
    uint8_t message[kSpecialBufferSize];
    int length = 0;
    const int32_t sn = loadSn(*dev);
    get_special_oper_buf(entry, dev->mac, dev->session, message, &length, sn, dev->direct);
    // Cleared as soon as the message is built, so a failed send does not keep the number for the
    // next command.
    storeSn(*dev, 0);
    if (length < 1)
        return result::failed;
    logMessage("exe_special_oper", specialIdFor(entry->code), sn, length, dev->mac, sizeof dev->mac);
    return writeMessage(loadFd(*dev), message, static_cast<size_t>(length));
}

// The return value is 0 in every case; *len tells whether a message was built, and stays 0 when
// entry or out is null. For the relay route, out must have room for the link header, the special
// header and up to 88 payload bytes.
int get_special_oper_buf(const _attr_st* entry, const char* mac, const char* session, uint8_t* out, int* len,
                         int sn, int direct)
{
    if (!len)
        return 0;
    *len = 0;
    if (!entry || !out)
        return 0;
    const uint32_t id = specialIdFor(entry->code);
    const size_t payloadSize = id == kSpecialAlarmQuery ? kAlarmQueryPayload : kSpecialPayload;
    // In the alarm query the session takes payload bytes 0 to 31, the MAC 36 to 51 and the number
    // written below 52 to 55. The other messages put the MAC straight after the session, at 32 to
    // 47.
    const size_t macAt = id == kSpecialAlarmQuery ? 36 : 32;

    uint8_t special[kSpecialHeaderSize + kAlarmQueryPayload] = {};
    putU32(special, id);
    putU32(special + 8, static_cast<uint32_t>(sn));
    putU32(special + 12, static_cast<uint32_t>(payloadSize));
    uint8_t* payload = special + kSpecialHeaderSize;
    if (session)
        std::memcpy(payload, session, fieldLength(session, kSessionBytes));
    if (mac)
        std::memcpy(payload + macAt, mac, fieldLength(mac, kSpecialMacBytes));
    if (id == kSpecialAlarmQuery)
        putU32(payload + 52, 1);
    const size_t specialSize = kSpecialHeaderSize + payloadSize;

    // A direct link carries the special message alone. Through the relay it becomes the body of an
    // ordinary command: the link header repeats the serial number, gives the size of special
    // header plus payload as its length, and holds at most 12 MAC bytes, where the payload holds
    // up to 16.
    if (direct) {
        std::memcpy(out, special, specialSize);
        *len = static_cast<int>(specialSize);
    } else {
        buildLinkHeader(out, kMsgCommand, session, mac, kRelayMacBytes, static_cast<uint32_t>(sn),
                        static_cast<uint32_t>(specialSize));
        std::memcpy(out + kLinkHeaderSize, special, specialSize);
        *len = static_cast<int>(kLinkHeaderSize + specialSize);
    }
    return 0;
}

int get_report_dev(_report_st* report)
{
    return get_report_dev(report, kReadTimeoutMs);
}

int get_report_dev(_report_st* report, int totalMs)
{
    if (!report)
        return result::readError;
    const int fd = report->fd;
    // Clearing first means a failed read cannot leave the previous message's body behind. The mac
    // and sn fields keep their old values until a new header or body supplies others.
    report->body.clear();
    report->len = 0;
    // One bound for the whole message: a peer that trickles bytes cannot stretch it.
    const auto deadline = ReadClock::now() + std::chrono::milliseconds(totalMs > 0 ? totalMs : 0);

    uint8_t header[kLinkHeaderSize];
    // The id is read on its own because a keep-alive answer has a shorter header than the other
    // messages. Asking for a full link header at once would swallow part of its body or wait for
    // bytes that never come.
    const long got = readWithin(fd, header, 4, deadline);
    if (got < 0)
        return result::readError;
    if (got == 0)
        return result::readError;  // the peer closed the link: a failed link, not a bad message
    if (got != 4)
        return result::badReport;
    const uint32_t id = getU32(header);

    if (id == kMsgKeepAliveAnswer) {
        if (const int rc = readExactly(fd, header + 4, kSpecialHeaderSize - 4, deadline); rc != result::ok)
            return rc;
        const uint32_t sn = getU32(header + 8);
        const uint32_t length = getU32(header + 12);
        logMessage("get_report_dev", id, sn, length, "", 0);
        // The length is checked before the vector is allocated, so the declared size cannot force
        // a huge allocation.
        if (length > static_cast<uint32_t>(kMaxMessageSize))
            return overTheCap("get_report_dev", id, length);
        if (length > 0) {
            std::vector<uint8_t> body(length);
            if (const int rc = readExactly(fd, body.data(), length, deadline); rc != result::ok)
                return rc;
            // Only a body long enough to hold the MAC names it.
            if (length >= kKeepAliveMacOffset + kKeepAliveMacBytes) {
                // The body needs at least 32 + 16 = 48 bytes for this. The field is cleared first
                // so that nothing of a longer earlier MAC remains behind the 16 copied bytes. A
                // shorter body still updates sn; an empty one changes neither.
                std::memset(report->mac, 0, sizeof report->mac);
                std::memcpy(report->mac, body.data() + kKeepAliveMacOffset, kKeepAliveMacBytes);
            }
            report->sn = static_cast<int32_t>(sn);
        }
        return message_kind::keepAliveAnswer;
    }

    if (const int rc = readExactly(fd, header + 4, kLinkHeaderSize - 4, deadline); rc != result::ok)
        return rc;
    std::memcpy(report->mac, header + 40, sizeof report->mac);
    const uint32_t sn = getU32(header + 72);
    const uint32_t length = getU32(header + 76);
    report->sn = static_cast<int32_t>(sn);
    logMessage("get_report_dev", id, sn, length, report->mac, sizeof report->mac);

    if (length > static_cast<uint32_t>(kMaxMessageSize))
        return overTheCap("get_report_dev", id, length);
    if (id == kMsgRelayLogin) {
        // The answer is the header alone; a body the server adds anyway is read and dropped, so
        // that its bytes are never taken for the messages after it.
        if (length > 0) {
            std::vector<uint8_t> ignored(length);
            if (const int rc = readExactly(fd, ignored.data(), length, deadline); rc != result::ok)
                return rc;
        }
        return message_kind::relayAnswer;
    }

    // The extra zero byte ends the body, so it can be read as text; report->len does not count it.
    std::vector<uint8_t> body(static_cast<size_t>(length) + 1, 0);
    const long bodyGot = readWithin(fd, body.data(), length, deadline);
    if (bodyGot < 0)
        return result::readError;
    // For these messages a length of 0 is a bad report too, as is a stream that ends before the
    // declared length.
    if (bodyGot == 0 || bodyGot != static_cast<long>(length))
        return result::badReport;
    if (id == kMsgUnitReport || id == kMsgPushText) {
        report->body = std::move(body);
        report->len = static_cast<int32_t>(length);
        return id == kMsgUnitReport ? message_kind::unitReport : message_kind::pushText;
    }
    // A message with an unknown id is refused only after its body has been read, so the next call
    // starts at a header again.
    return result::badReport;
}
