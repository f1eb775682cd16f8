#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct _setting_r_st;
struct _setting_w_st;

// The exchange with a new unit's module while it runs its own access point: its identity
// and the access points it sees (26001), then the home Wi-Fi settings (26003).

// Where the module answers on its own access point, and the cloud it is told to reach when
// the configuration names none. The caller fills it from its settings.
struct ModuleEndpoint {
    std::string host;
    int port = 0;
    std::string defaultCloudHost;
    int defaultRelayPort = 0;  // 0 or less: the relay's standard port
};

// 0 with a new record, 40001 (no reference, too many access points), 40005 (no connection
// to the module), 40006 (the exchange broke).
int get_devInfo(_setting_r_st** info, const ModuleEndpoint& module);
// 0 when the module accepted, 40001 (no record, no connection, refused), 40006 (send failed).
int config_dev(_setting_w_st* settings, const ModuleEndpoint& module);
int free_devInfo(_setting_r_st* info);

namespace unitproto {

inline constexpr uint32_t kModuleInfoRequest = 26001;
inline constexpr uint32_t kModuleConfig = 26003;
inline constexpr size_t kModuleHeaderSize = 16;
inline constexpr size_t kModuleInfoBodySize = 284;
inline constexpr size_t kModuleConfigBodySize = 652;
inline constexpr size_t kModuleApEntrySize = 36;
inline constexpr int kMaxAccessPoints = 1000;
inline constexpr char kDefaultModuleTypeId[] = "0000000000000000C040000000041410";
inline constexpr char kDefaultModuleName[] = "Norvo-zAC";

void buildModuleHeader(uint8_t* out, uint32_t id, uint32_t bodyLength);
// Reads the information reply (header, body, access-point list) from a socket into info.
int readModuleInfo(int fd, _setting_r_st* info);
// Header and body of the configuration message: kModuleHeaderSize + kModuleConfigBodySize bytes.
// An empty host or a port of 0 or less in settings gives the module's defaults.
void buildConfigMessage(const _setting_w_st& settings, const ModuleEndpoint& module, uint8_t* out);

}  // namespace unitproto
