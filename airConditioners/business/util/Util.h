#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

class DeviceInfoProvider;

// Shared helpers: the stored push token, hexadecimal and binary digit texts, the Wi-Fi MAC
// and network name, version tests and the device's model name.
class Util {
public:
    // Keeps the push token under "devToken" in Documents/sysInfo.plist (owner-only).
    static void saveDeviceToken(const std::string& token);
    static std::optional<std::string> getDeviceToken();

    // Four binary digits of one hexadecimal digit, most significant first; absent otherwise.
    static std::optional<std::string> convertChar2Binary(char hexDigit);
    // Each hexadecimal digit becomes four binary digits, other characters are skipped;
    // absent (and logged) for the empty text.
    static std::optional<std::string> convertHex2Binary(const std::string& hex);
    // Each group of four binary digits becomes one lower-case hexadecimal digit; absent
    // (and logged) for the empty text, a length not a multiple of 4, or other characters.
    static std::optional<std::string> convertBinary2Hex(const std::string& binary);

    // The Wi-Fi interface's MAC as 12 upper-case hexadecimal digits.
    static std::optional<std::string> getLocalMACAddress();
    static bool isIos7OrLater();
    // Information about the current Wi-Fi network ("SSID"), absent when not joined.
    static std::optional<std::map<std::string, std::string>> fetchSSIDInfo();
    // The current Wi-Fi network's name in lower case.
    static std::optional<std::string> getSSID();
    // Dotted versions compared part by part as integers ("2.10" > "2.9", "1.0" > "1").
    static bool isVersion(const std::string& version, const std::string& greaterThanVersion);

    // Write the device's and the application's facts to the log.
    static void deviceString();
    static void appString();

    static std::string getDeviceVersionInfo();  // the machine identifier
    static std::string correspondVersion();     // the model name sent at login

    // Replaces the source of device facts (tests); nullptr restores the system's.
    static void setDeviceInfoProvider(std::shared_ptr<DeviceInfoProvider> provider);
    static std::shared_ptr<DeviceInfoProvider> deviceInfoProvider();
};

// Whether the system version text begins with "4".
bool isSystemVersion4();
