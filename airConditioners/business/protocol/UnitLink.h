#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct _attr_st;
struct _dev_st;
struct _report_st;

// Links to units: the direct TCP link, the relay link's login, sending command texts and
// special operations behind the 80-byte link header, and reading one message.

// Connects to the unit's address on port (the caller's unit port setting), the connect
// bounded by connectMs.
int login_dev(_dev_st* dev, int port, int connectMs);
int connect_server(int* fd, const char* host, const char* session, const char* mac, int port);
// The same with a new connection's connect bounded by connectMs.
int connect_server(int* fd, const char* host, const char* session, const char* mac, int port, int connectMs);
// The same, the connect given up at once when cancelFd is or becomes readable.
int connect_server(int* fd, const char* host, const char* session, const char* mac, int port, int connectMs,
                   int cancelFd);
int exe_oper(_dev_st* dev, int sn, const char* index);
int exe_multi_oper(_dev_st* dev, int count, const _attr_st* entries, const char* index);
int exe_special_oper(_dev_st* dev, const _attr_st* entry);
// out holds unitproto::kSpecialBufferSize bytes.
int get_special_oper_buf(const _attr_st* entry, const char* mac, const char* session, uint8_t* out, int* len,
                         int sn, int direct);
int get_report_dev(_report_st* report);
// Reads one message within totalMs however its bytes trickle in; readError when it ran out,
// and when a message declares more than kMaxMessageSize bytes (the stream's framing is lost:
// the caller drops the link). A relay answer's body, if any, is read and dropped.
int get_report_dev(_report_st* report, int totalMs);

namespace unitproto {

inline constexpr uint32_t kMsgCommand = 10004;
inline constexpr uint32_t kMsgUnitReport = 10005;
inline constexpr uint32_t kMsgPushText = 10008;
inline constexpr uint32_t kMsgRelayLogin = 10009;
inline constexpr uint32_t kMsgKeepAliveAnswer = 24051;
inline constexpr uint32_t kSpecialStopAlarm = 24038;
inline constexpr uint32_t kSpecialAlarmQuery = 24031;
inline constexpr uint32_t kSpecialKeepAlive = 24050;
inline constexpr uint32_t kSpecialStatusQuery = 24013;
inline constexpr size_t kLinkHeaderSize = 80;
inline constexpr size_t kSpecialHeaderSize = 16;
inline constexpr size_t kSpecialBufferSize = 256;
inline constexpr int kDefaultRelayPort = 56801;

// Writes the 80-byte link header; at most macBytes of the MAC text are copied.
void buildLinkHeader(uint8_t* out, uint32_t id, const char* session, const char* mac, size_t macBytes,
                     uint32_t sn, uint32_t length);

// Who a command goes to, as its messages name it. mac and session point to 32-byte text
// fields (read bounded, as the record's are).
struct CommandTarget {
    const char* mac = nullptr;
    const char* session = nullptr;
    bool purifier = false;
    bool direct = false;  // a special operation on a direct link goes without the link header
};

// A command parsed and framed once: the whole message a link writes, and what the log says
// of it. No bytes when no frame carries the command.
struct FramedCommand {
    uint32_t id = 0;
    int32_t sn = 0;
    std::string mac;
    std::vector<uint8_t> bytes;
};

CommandTarget targetOf(const _dev_st& dev);
// Parses the command text ("code:value,...,END") and frames it, with the serial number sn.
FramedCommand frameCommand(const char* text, const CommandTarget& target, int32_t sn, const char* index);
// Writes one framed message whole, within the send bound: ok or failed.
int writeCommand(int fd, const FramedCommand& command);
// Writes what the socket takes of a framed message without waiting: the bytes written (0 when
// there is no room), or -1 when the link failed.
long writeCommandNow(int fd, const FramedCommand& command);
// Writes the rest of a message whole, within the send bound: ok or failed.
int writeRest(int fd, const std::vector<uint8_t>& rest);

// The record's socket and serial number are shared by a unit's command and report threads.
int32_t loadFd(const _dev_st& dev);
void storeFd(_dev_st& dev, int32_t fd);
int32_t loadSn(const _dev_st& dev);
void storeSn(_dev_st& dev, int32_t sn);

}  // namespace unitproto
