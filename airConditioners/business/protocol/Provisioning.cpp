/*
 * Exchanges fixed-layout messages over TCP with a unit's module that runs its own access point.
 * get_devInfo asks for the module's identity and reads the answer and its access-point list into a
 * new record, which the caller later hands to free_devInfo. config_dev sends the Wi-Fi settings in
 * one message and waits for a four-byte result. Each of the two opens its own connection and
 * closes it on return, so no state is kept between calls.
 */
#include "Provisioning.h"

#include "ProtocolTypes.h"
#include "SocketOps.h"
#include "UnitLink.h"
#include "WireBytes.h"
#include "util/Log.h"

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

using namespace unitproto;

namespace {

constexpr int kInfoTimeoutSeconds = 20;
constexpr int kConfigTimeoutSeconds = 5;
constexpr size_t kResultSize = 4;
constexpr size_t kMaxCloudHostLength = 31;

// Information body offsets.
constexpr size_t kInfoTypeId = 4, kInfoMac = 40, kInfoAddress = 56, kInfoApCount = 88, kInfoName = 92,
                 kInfoRoom = 156, kInfoPassword = 220;
// Configuration body offsets.
constexpr size_t kCfgExtra = 0, kCfgTypeId = 64, kCfgNickname = 96, kCfgSsid = 288, kCfgWifiPass = 320,
                 kCfgDhcp = 384, kCfgAddress = 388, kCfgGateway = 420, kCfgMask = 452, kCfgDns = 484,
                 kCfgHost = 516, kCfgPort = 580;

// Copies a record text into the body only when it is not empty; its place stays zero otherwise.
void putText(uint8_t* body, size_t offset, size_t size, const char* text, size_t fieldSize)
{
    // The smaller size bounds both the read of the text and the write to the body, so a long text
    // cannot run into the next field's place.
    const size_t n = fieldLength(text, fieldSize < size ? fieldSize : size);
    if (n > 0)
        std::memcpy(body + offset, text, n);
}

// Closes the socket at whichever return is taken after it is declared, so the error paths need no
// close of their own.
struct SocketCloser {
    int fd;
    ~SocketCloser()
    {
        if (fd > 0)
            ::close(fd);
    }
};

}  // namespace

namespace unitproto {

void buildModuleHeader(uint8_t* out, uint32_t id, uint32_t bodyLength)
{
    // Bytes 4..11 are not written below and go out as zero.
    std::memset(out, 0, kModuleHeaderSize);
    putU32(out, id);
    putU32(out + 12, bodyLength);
}

// Leaves info partly filled when it fails midway; get_devInfo then drops the whole record.
int readModuleInfo(int fd, _setting_r_st* info)
{
    if (!info)
        return result::failed;
    uint8_t header[kModuleHeaderSize];
    if (sock_read_all(fd, header, sizeof header) != static_cast<long>(sizeof header))
        return result::moduleExchange;
    // The body offsets hold only for a 284-byte body, so another length is refused before any of
    // it is read.
    if (getU32(header + 12) != kModuleInfoBodySize)
        return result::moduleExchange;
    uint8_t body[kModuleInfoBodySize];
    if (sock_read_all(fd, body, sizeof body) != static_cast<long>(sizeof body))
        return result::moduleExchange;

    const auto* text = reinterpret_cast<const char*>(body);
    // A first byte of 0x00 or 0xFF counts as no id, and the default takes its place.
    if (body[kInfoTypeId] == 0x00 || body[kInfoTypeId] == 0xFF)
        setTextField(info->type_id, kDefaultModuleTypeId);
    else
        copyTextField(info->type_id, text + kInfoTypeId, 32);
    copyTextField(info->mac, text + kInfoMac, 12);
    copyTextField(info->ip, text + kInfoAddress, 16);
    if (body[kInfoName] == 0xFF)
        setTextField(info->name, kDefaultModuleName);
    else
        copyTextField(info->name, text + kInfoName, 32);
    copyTextField(info->room, text + kInfoRoom, 32);
    copyTextField(info->password, text + kInfoPassword, 64);
    if (info->password[0])
        Log::addSecret(fieldText(info->password));

    // The count comes from the module, so it is checked before the list is allocated: 1000 entries
    // pass, 1001 fail.
    const uint32_t count = getU32(body + kInfoApCount);
    if (count > static_cast<uint32_t>(kMaxAccessPoints))
        return result::failed;
    info->ap_list.assign(count, _ap_st{});
    for (uint32_t i = 0; i < count; ++i) {
        // Entries follow the body one after another, each with 32 bytes of name and 4 of signal.
        uint8_t entry[kModuleApEntrySize];
        if (sock_read_all(fd, entry, sizeof entry) != static_cast<long>(sizeof entry))
            return result::moduleExchange;
        copyTextField(info->ap_list[i].ssid, reinterpret_cast<const char*>(entry), 32);
        info->ap_list[i].signal = static_cast<int32_t>(getU32(entry + 32));
    }
    info->ap_count = static_cast<int32_t>(count);
    return result::ok;
}

// out must hold 668 bytes, 16 of header and 652 of body. The body is cleared first because putText
// leaves the places of empty texts untouched.
void buildConfigMessage(const _setting_w_st& s, const ModuleEndpoint& module, uint8_t* out)
{
    buildModuleHeader(out, kModuleConfig, kModuleConfigBodySize);
    uint8_t* body = out + kModuleHeaderSize;
    std::memset(body, 0, kModuleConfigBodySize);
    putText(body, kCfgExtra, 32, s.extra, sizeof s.extra);
    putText(body, kCfgTypeId, 32, s.type_id, sizeof s.type_id);
    putText(body, kCfgNickname, 32, s.nickname, sizeof s.nickname);
    putText(body, kCfgSsid, 32, s.ssid, sizeof s.ssid);
    putText(body, kCfgWifiPass, 32, s.wifi_pass, sizeof s.wifi_pass);
    putU32(body + kCfgDhcp, s.dhcp ? 1 : 0);
    putText(body, kCfgAddress, 16, s.ip, sizeof s.ip);
    putText(body, kCfgGateway, 16, s.gw, sizeof s.gw);
    putText(body, kCfgMask, 16, s.mask, sizeof s.mask);
    putText(body, kCfgDns, 16, s.dns, sizeof s.dns);
    if (s.server_host[0]) {
        putText(body, kCfgHost, 64, s.server_host, sizeof s.server_host);
    } else {
        std::string host = module.defaultCloudHost;
        // Only the default host is cut to 31 characters; one from the settings is bounded by its
        // 64-byte field.
        if (host.size() > kMaxCloudHostLength)
            host.resize(kMaxCloudHostLength);
        putText(body, kCfgHost, 64, host.c_str(), host.size());
    }
    // The first port above 0 wins: the one in the settings, then the module's, then the relay's
    // standard port.
    const int port = s.server_port > 0 ? s.server_port : module.defaultRelayPort;
    putU32(body + kCfgPort, static_cast<uint32_t>(port > 0 ? port : kDefaultRelayPort));
}

}  // namespace unitproto

int get_devInfo(_setting_r_st** info, const ModuleEndpoint& module)
{
    if (!info)
        return result::failed;
    *info = nullptr;
    // The record stays owned here until the exchange succeeds, so *info is still null when a later
    // step fails.
    auto record = std::make_unique<_setting_r_st>();
    const int fd = tcp_connect_ip(module.host.c_str(), module.port);
    if (fd <= 0) {
        Log::info("get_devInfo: no connection to the module");
        return result::noModule;
    }
    SocketCloser closer{fd};
    set_sock_timeout(fd, kInfoTimeoutSeconds, kInfoTimeoutSeconds);

    uint8_t request[kModuleHeaderSize];
    buildModuleHeader(request, kModuleInfoRequest, 0);
    sock_write_all(fd, request, sizeof request);  // the module may miss the first one
    // Only this second copy has to go out in full; the result of the first write is ignored.
    if (sock_write_all(fd, request, sizeof request) != static_cast<long>(sizeof request))
        return result::moduleExchange;

    const int rc = readModuleInfo(fd, record.get());
    if (rc != result::ok) {
        Log::info("get_devInfo: exchange failed (%d)", rc);
        return rc;
    }
    Log::info("get_devInfo: module %s, %d access points", fieldText(record->mac).c_str(), record->ap_count);
    *info = record.release();
    return result::ok;
}

int config_dev(_setting_w_st* settings, const ModuleEndpoint& module)
{
    if (!settings)
        return result::failed;
    // Registered before connecting, so the log knows the password before any later line is
    // written.
    if (settings->wifi_pass[0])
        Log::addSecret(fieldText(settings->wifi_pass));
    const int fd = tcp_connect_ip(module.host.c_str(), module.port);
    if (fd <= 0) {
        Log::info("config_dev: no connection to the module");
        return result::failed;
    }
    SocketCloser closer{fd};
    set_sock_timeout(fd, kConfigTimeoutSeconds, kConfigTimeoutSeconds);

    uint8_t message[kModuleHeaderSize + kModuleConfigBodySize];
    buildConfigMessage(*settings, module, message);
    if (sock_write_all(fd, message, kModuleHeaderSize) != static_cast<long>(kModuleHeaderSize) ||
        sock_write_all(fd, message + kModuleHeaderSize, kModuleConfigBodySize) !=
            static_cast<long>(kModuleConfigBodySize)) {
        Log::info("config_dev: sending the configuration failed");
        return result::moduleExchange;
    }
    // The reply is 20 bytes, a header and the result; only the result is looked at.
    uint8_t reply[kModuleHeaderSize + kResultSize];
    if (sock_read_all(fd, reply, sizeof reply) != static_cast<long>(sizeof reply)) {
        Log::info("config_dev: no result from the module");
        return result::failed;
    }
    const uint32_t moduleResult = getU32(reply + kModuleHeaderSize);
    Log::info("config_dev: module result %u", moduleResult);
    return moduleResult == 0 ? result::ok : result::failed;
}

int free_devInfo(_setting_r_st* info)
{
    if (!info)
        return result::failed;
    // Matches the make_unique in get_devInfo; the access-point list goes with the record.
    delete info;
    return result::ok;
}
