#pragma once

#include <cstdint>
#include <vector>

// Records and result codes of the unit protocol library. The records are plain structs
// with the fixed text fields the wire and the unit objects expect. A text field holds its
// text zero-filled; a text that is exactly as long as the field fills it without a
// terminating zero, so every reader uses a bounded read (unitproto::fieldText).

// One attribute: six-character code and its value text.
struct _attr_st {
    char code[8];
    char value[16];
};

// One alarm code ("50e001", "521001", ...).
struct _alarm_st {
    char code[8];
};

// One unit, as found by discovery or made for a unit known only from the server list.
struct _dev_st {
    int32_t lan;              // 1 when the unit answered the discovery
    int32_t direct;           // 1 while fd is a direct connection to the unit
    uint8_t local_login;      // set together with direct; not read by the library
    int32_t fd;               // socket of the unit's link; 0 or less when there is none
    char mac[32];
    char ip[32];
    char dev_pass[32];        // kept for the unit object; never sent by the library
    char session[32];
    char type_id[32];
    char nickname[32];
    char room[32];
    const char* cmd;          // command text to send next; owned by the caller
    int32_t sn;               // serial number of the command sent or of the last report
    int32_t report_kind;      // 0 status report, 1 alarm report
    int32_t report_index;     // indoor unit 1..16 of the last report, 0 when none
    int32_t attr_num;
    _attr_st attrs[32];
    int32_t alarm_num;
    _alarm_st alarms[200];
    _dev_st* next;            // next unit of the discovery list
};

// Result of a LAN search; owns the chained records.
struct _dev_list_st {
    int32_t count;
    _dev_st* first;
};

// One message read from a unit link or the relay link.
struct _report_st {
    char mac[32];
    int32_t fd;               // set by the caller before reading
    int32_t len;              // payload length
    int32_t sn;
    std::vector<uint8_t> body;  // payload plus one zero byte; emptied by parse_report_dev
};

// One access point seen by a module in access-point mode.
struct _ap_st {
    char ssid[32];
    int32_t signal;
};

// What a module in access-point mode says about itself.
struct _setting_r_st {
    char type_id[32];
    int32_t fd;
    char mac[16];
    int32_t dhcp;
    char ip[16];
    char mask[16];
    char gw[16];
    char dns[16];
    char name[32];
    char room[32];
    char password[64];
    int32_t ap_count;
    std::vector<_ap_st> ap_list;
};

// The configuration sent to a module in access-point mode.
struct _setting_w_st {
    char type_id[32];
    int32_t fd;
    int32_t dhcp;             // non-zero for DHCP
    char ip[16];
    char mask[16];
    char gw[16];
    char dns[16];
    char nickname[32];
    char extra[32];           // sent as body bytes 0..31
    char dev_pass[64];        // not sent
    char ssid[32];
    char wifi_pass[64];
    char server_host[64];
    int32_t server_port;
};

// The user's Wi-Fi settings as the setup screens keep them.
struct _conf_info_ {
    char ap_sid[32];
    char ap_pass[32];
    uint8_t useDHCP;
    char ip[16];
    char mask[16];
    char gw[16];
    char dns[16];
    char passWord[64];
    char domain[64];
    int32_t port;
};

namespace unitproto {

// Result codes of the library; every failure kind has its own.
namespace result {
inline constexpr int ok = 0;
inline constexpr int failed = 40001;            // missing argument, no connection, refused frame, short write
inline constexpr int noModule = 40005;          // cannot reach a module in access-point mode
inline constexpr int moduleExchange = 40006;    // the access-point-mode exchange broke
inline constexpr int badReport = 40016;         // bad or empty message or report
inline constexpr int refused = 40017;           // the unit refused the command
inline constexpr int sessionInvalid = 40019;    // tested by callers; never returned here
inline constexpr int readError = 40020;         // no report record, or the link failed or lost its framing
inline constexpr int bindFailed = 40021;        // the discovery socket cannot be bound
}  // namespace result

// get_report_dev's kinds of message.
namespace message_kind {
inline constexpr int pushText = 1;        // 10008 from the relay server
inline constexpr int unitReport = 2;      // 10005
inline constexpr int keepAliveAnswer = 3; // 24051
inline constexpr int relayAnswer = 4;     // 10009
}  // namespace message_kind

inline constexpr int kRecordAttrCapacity = 32;
inline constexpr int kRecordAlarmCapacity = 200;
inline constexpr int kOperListCapacity = 100;
inline constexpr int kFrameBufferSize = 128;
inline constexpr int kMaxMessageSize = 10240;
inline constexpr char kPurifierTypeId[] = "01c12002400081084040000000000000";

}  // namespace unitproto
