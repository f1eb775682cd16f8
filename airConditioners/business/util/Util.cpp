/*
 * Gathers small helpers over the app's stored data and the device's facts. The push token lives in
 * a property list that is read again on each use, while the vendor identifier is kept in the user
 * defaults. Device facts come from one replaceable provider, made when first asked for; the MAC,
 * the network name, the model name and the device's log lines are built on it. The digit
 * converters and the version comparison depend on their arguments alone.
 */
#include "Util.h"

#include "AppPaths.h"
#include "DeviceInfoProvider.h"
#include "Log.h"
#include "PropertyList.h"
#include "SystemDeviceInfoProvider.h"
#include "UserDefaults.h"

#include <glib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

constexpr const char* kSysInfoResource = "sysInfo.plist";
constexpr const char* kSysInfoDocument = "sysInfo.plist";
constexpr const char* kDeviceTokenKey = "devToken";
constexpr const char* kVendorIdentifierKey = "vendorIdentifier";
constexpr const char* kApplicationName = "Norvo Air";
constexpr const char* kRuleLine = "--------------------------------------------------";
constexpr std::size_t kMacLength = 6;
constexpr std::size_t kBitsPerHexDigit = 4;

#ifndef AIR_APP_VERSION
// Used only when the build does not define the version itself.
#define AIR_APP_VERSION "0.0.0"
#endif

// Guards the pointer g_provider, not the provider: its methods are called after the lock has been
// released.
std::mutex g_providerMutex;
std::shared_ptr<DeviceInfoProvider> g_provider;

// Documents copy first, then the shipped resource, then an empty list.
PropertyList readSysInfo()
{
    if (auto list = PropertyList::fromFile(AppPaths::documentPath(kSysInfoDocument)))
        return std::move(*list);
    const std::string shipped = AppPaths::resourcePath(kSysInfoResource);
    if (!shipped.empty())
        if (auto list = PropertyList::fromFile(shipped))
            return std::move(*list);
    return PropertyList();
}

// NSString's intValue: optional blanks and sign, then leading digits; 0 when none; clamped.
long long intValue(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Stops before the product can overflow. The remaining digits are ignored, so two version
        // parts that are both beyond the range compare as equal.
        if (value > (LLONG_MAX - (text[i] - '0')) / 10) {
            value = LLONG_MAX;
            break;
        }
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

std::vector<std::string> splitAtDots(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // There is always one part more than there are dots: "1.2." gives "1", "2" and "", and an
    // empty text gives one empty part.
    for (;;) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

std::string vendorIdentifier()
{
    // Like the platform's per-vendor identifier: random, made once, kept with the app's data.
    auto& defaults = UserDefaults::standard();
    // An empty stored text counts as none, so a new identifier is made and stored in its place.
    if (auto stored = defaults.string(kVendorIdentifierKey); stored && !stored->empty())
        return *stored;
    // GLib allocates this text for the caller, so it is copied and then released with g_free.
    gchar* uuid = g_uuid_string_random();
    std::string identifier(uuid);
    g_free(uuid);
    defaults.setString(kVendorIdentifierKey, identifier);
    return identifier;
}

}  // namespace

void Util::saveDeviceToken(const std::string& token)
{
    // Comes before the file work, so the log has been given the token by the time the failure
    // message below can be written.
    Log::addSecret(token);
    // The whole list is read, changed and written back, which carries the other entries along. The
    // first save starts from the shipped list and creates the documents copy, which readSysInfo
    // prefers from then on.
    PropertyList list = readSysInfo();
    list.setString(kDeviceTokenKey, token);
    if (!AppPaths::writeFileAtomically(AppPaths::documentPath(kSysInfoDocument), list.toXml()))
        Log::error("%s: the push token could not be stored", __func__);
}

std::optional<std::string> Util::getDeviceToken()
{
    auto token = readSysInfo().string(kDeviceTokenKey);
    // The token may have been stored by an earlier run, so the log is given it here as well.
    if (token)
        Log::addSecret(*token);
    return token;
}

std::optional<std::string> Util::convertChar2Binary(char hexDigit)
{
    int value;
    if (hexDigit >= '0' && hexDigit <= '9')
        value = hexDigit - '0';
    else if (hexDigit >= 'A' && hexDigit <= 'F')
        value = hexDigit - 'A' + 10;
    else if (hexDigit >= 'a' && hexDigit <= 'f')
        value = hexDigit - 'a' + 10;
    else
        return std::nullopt;
    std::string bits(kBitsPerHexDigit, '0');
    // Tests the bits from the highest down: for 'A', which is 10, i = 0 tests 8 and i = 2 tests 2,
    // giving "1010".
    for (std::size_t i = 0; i < kBitsPerHexDigit; ++i)
        if (value & (1 << (kBitsPerHexDigit - 1 - i)))
            bits[i] = '1';
    return bits;
}

std::optional<std::string> Util::convertHex2Binary(const std::string& hex)
{
    if (hex.empty()) {
        Log::warn("param is empty, can't convert hex to binary");
        return std::nullopt;
    }
    std::string binary;
    binary.reserve(hex.size() * kBitsPerHexDigit);
    // Skipping leaves no trace: "1G2" gives "00010010", and a text without a single hexadecimal
    // digit gives an empty text, not an absent one.
    for (const char c : hex)
        if (auto bits = convertChar2Binary(c))
            binary += *bits;
    return binary;
}

std::optional<std::string> Util::convertBinary2Hex(const std::string& binary)
{
    if (binary.empty()) {
        Log::warn("param is empty, can't convert hex to binary");
        return std::nullopt;
    }
    // Nothing is padded: "101" is refused and not read as "0101".
    if (binary.size() % kBitsPerHexDigit != 0) {
        Log::warn("lenth of binary is incorrect");
        return std::nullopt;
    }
    static constexpr char kHexDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(binary.size() / kBitsPerHexDigit);
    for (std::size_t i = 0; i < binary.size(); i += kBitsPerHexDigit) {
        int value = 0;
        for (std::size_t j = 0; j < kBitsPerHexDigit; ++j) {
            const char c = binary[i + j];
            // One wrong character gives up the whole result, unlike convertHex2Binary, which
            // passes over it.
            if (c != '0' && c != '1') {
                Log::warn("binary text holds a character other than 0 or 1");
                return std::nullopt;
            }
            // Shifts the digits in from the left: for "1011" the value runs 1, 2, 5, 11 and the
            // digit is 'b'.
            value = value * 2 + (c - '0');
        }
        hex += kHexDigits[value];
    }
    return hex;
}

std::optional<std::string> Util::getLocalMACAddress()
{
    const auto address = deviceInfoProvider()->wifiHardwareAddress();
    // The provider can be replaced, so the length is checked here too; six bytes are what make the
    // text 12 digits long.
    if (!address || address->size() != kMacLength)
        return std::nullopt;
    std::string text;
    // Holds two digits and the terminator. The zero-padded format turns 0x0A into "0A", so no byte
    // shortens the text.
    char byte[3];
    for (const unsigned char b : *address) {
        std::snprintf(byte, sizeof byte, "%02X", b);
        text += byte;
    }
    return text;
}

bool Util::isIos7OrLater()
{
    // Screens ask this to pick the modern layout (no status bar inset, flat styles); every
    // system this app runs on is past that generation, so the answer is always yes.
    return true;
}

std::optional<std::map<std::string, std::string>> Util::fetchSSIDInfo()
{
    const auto name = deviceInfoProvider()->wifiNetworkName();
    // An empty name is treated like no network at all.
    if (!name || name->empty())
        return std::nullopt;
    return std::map<std::string, std::string>{{"SSID", *name}};
}

std::optional<std::string> Util::getSSID()
{
    const auto info = fetchSSIDInfo();
    if (!info)
        return std::nullopt;
    const auto it = info->find("SSID");
    if (it == info->end())
        return std::nullopt;
    const std::string& ssid = it->second;
    // Given a length, the check also fails on a zero byte inside the name. Such a name takes the
    // bytewise path and keeps its full length, where the C string further down would end at that
    // byte.
    if (!g_utf8_validate(ssid.data(), static_cast<gssize>(ssid.size()), nullptr)) {
        // A network name is raw bytes; lower only the ASCII letters of one that is not UTF-8.
        std::string text = ssid;
        for (auto& c : text)
            c = g_ascii_tolower(c);
        return text;
    }
    // Lowering can change the number of bytes, so GLib returns a newly allocated text, which is
    // freed once copied.
    gchar* lowered = g_utf8_strdown(ssid.data(), static_cast<gssize>(ssid.size()));
    std::string text(lowered);
    g_free(lowered);
    return text;
}

bool Util::isVersion(const std::string& version, const std::string& greaterThanVersion)
{
    const auto first = splitAtDots(version);
    const auto second = splitAtDots(greaterThanVersion);
    const std::size_t count = std::max(first.size(), second.size());
    for (std::size_t i = 0; i < count; ++i) {
        // A part that one side lacks counts as 0: "1.0.1" against "1" is decided at the third
        // part, 1 against 0.
        const long long a = i < first.size() ? intValue(first[i]) : 0;
        const long long b = i < second.size() ? intValue(second[i]) : 0;
        if (a != b)
            return a > b;
    }
    // Reached when the parts are all equal in value. The text with more parts then counts as
    // greater, so "1.0" is above "1", while "1.0" against itself is false.
    return second.size() < first.size();
}

void Util::deviceString()
{
    const auto provider = deviceInfoProvider();
    const std::string machine = provider->machineIdentifier();
    Log::info("%s", kRuleLine);
    Log::info("name: %s", provider->deviceName().c_str());
    Log::info("model: %s", machine.c_str());
    Log::info("localizedModel: %s", correspondVersion().c_str());
    Log::info("systemName: %s", provider->systemName().c_str());
    Log::info("systemVersion: %s", provider->systemVersion().c_str());
    // On a first run this call also creates the identifier and stores it.
    Log::info("identifierForVendor: %s", vendorIdentifier().c_str());
    Log::info("%s", kRuleLine);
}

void Util::appString()
{
    Log::info("%s", kRuleLine);
    Log::info("app name: %s", kApplicationName);
    Log::info("app version: %s", AIR_APP_VERSION);
    Log::info("app build: %s", AIR_APP_VERSION);
    Log::info("%s", kRuleLine);
}

std::string Util::getDeviceVersionInfo()
{
    return deviceInfoProvider()->machineIdentifier();
}

std::string Util::correspondVersion()
{
    static const std::map<std::string, std::string> kModels = {
        {"i386", "Simulator"},      {"x86_64", "Simulator"},   {"iPhone1,1", "iPhone 1"},
        {"iPhone1,2", "iPhone 3"},  {"iPhone2,1", "iPhone 3S"}, {"iPhone3,1", "iPhone 4"},
        {"iPhone3,2", "iPhone 4"},  {"iPhone4,1", "iPhone 4S"}, {"iPhone5,1", "iPhone 5"},
        {"iPhone5,2", "iPhone 5"},  {"iPhone5,3", "iPhone 5C"}, {"iPhone5,4", "iPhone 5C"},
        {"iPhone6,1", "iPhone 5S"}, {"iPhone6,2", "iPhone 5S"}, {"iPod1,1", "iPod Touch 1"},
        {"iPod2,1", "iPod Touch 2"}, {"iPod3,1", "iPod Touch 3"}, {"iPod4,1", "iPod Touch 4"},
        {"iPod5,1", "iPod Touch 5"}, {"iPad1,1", "iPad 1"},      {"iPad2,1", "iPad 2"},
        {"iPad2,2", "iPad 2"},      {"iPad2,3", "iPad 2"},      {"iPad2,4", "iPad 2"},
        {"iPad2,5", "iPad Mini"},   {"iPad2,6", "iPad Mini"},   {"iPad2,7", "iPad Mini"},
        {"iPad3,1", "iPad 3"},      {"iPad3,2", "iPad 3"},      {"iPad3,3", "iPad 3"},
        {"iPad3,4", "iPad 3"},      {"iPad3,5", "iPad 3"},      {"iPad3,6", "iPad 3"},
    };
    const std::string machine = getDeviceVersionInfo();
    const auto it = kModels.find(machine);
    // A machine the table does not know keeps its raw identifier: "aarch64" is returned as it is,
    // while "x86_64" becomes "Simulator".
    return it == kModels.end() ? machine : it->second;
}

void Util::setDeviceInfoProvider(std::shared_ptr<DeviceInfoProvider> provider)
{
    // A caller still working with the former provider keeps it alive through its own shared
    // pointer.
    std::lock_guard lock(g_providerMutex);
    g_provider = std::move(provider);
}

std::shared_ptr<DeviceInfoProvider> Util::deviceInfoProvider()
{
    std::lock_guard lock(g_providerMutex);
    // Also the place where a nullptr given to setDeviceInfoProvider turns into the system's
    // provider, at the next request. Testing and making under one lock means that threads arriving
    // together get the same object.
    if (!g_provider)
        g_provider = std::make_shared<SystemDeviceInfoProvider>();
    return g_provider;
}

bool isSystemVersion4()
{
    // With the system's provider this text is the kernel release from uname, such as "4.19.0".
    return Util::deviceInfoProvider()->systemVersion().starts_with("4");
}
