#pragma once

#include <map>
#include <mutex>
#include <string>

// The app's settings: hosts, ports, addresses, accounts and credentials that a user or
// a test may point elsewhere. Read from $XDG_CONFIG_HOME/norvo-air/settings.ini (INI,
// one section per peer); every key has a built-in default. Tests override keys in memory.
class Settings {
public:
    static Settings& shared();

    // Re-reads the settings file (also drops in-memory overrides). A file that cannot be read
    // as settings (not a regular file, too large, not INI) is left as it is and its values
    // unused; fileProblem() then names it.
    void reload();
    // What kept the settings file from being read at the last reload, with the file's path;
    // empty when it was read or there is none.
    std::string fileProblem() const;
    // Text of section/key: an override, else the file's value, else the built-in default,
    // else the fallback.
    std::string text(const std::string& section, const std::string& key,
                     const std::string& fallback = {}) const;
    int integer(const std::string& section, const std::string& key, int fallback = 0) const;
    // In-memory override, for tests and the run command's stand-ins.
    void set(const std::string& section, const std::string& key, const std::string& value);

    // The named settings, with the built-in defaults listed in the README.
    std::string cloudHost() const;          // [cloud] host
    int cloudPort() const;                  // [cloud] port = 80 (443 when the scheme is https and no port is set)
    std::string cloudScheme() const;        // [cloud] scheme = http (or https)
    std::string cloudBaseAddress() const;   // scheme://host[:port] (port left out when default)
    int relayDefaultPort() const;           // [relay] default_port = 56801
    int unitPort() const;                   // [unit] port = 56800
    std::string modulePassword() const;     // [unit] module_password = 780915
    int discoveryPort() const;              // [discovery] port = 7083
    std::string discoveryBroadcastAddress() const;  // [discovery] broadcast_address = 255.255.255.255
    std::string moduleHost() const;         // [module] host = 192.168.0.1
    int modulePort() const;                 // [module] port = 56797
    std::string demoAccountName() const;    // [demo] account = NorvoVirtual
    std::string demoAccountPassword() const;// [demo] password = 780915
    std::string interfaceLanguage() const;  // [interface] language = (from LANG)
    std::string wifiInterface() const;      // [device] wifi_interface = wlan0

    Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

private:
    // Whether an override or the settings file gives the key (built-in defaults do not count).
    bool isConfigured(const std::string& section, const std::string& key) const;

    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_fileValues;   // "section/key" -> value
    std::map<std::string, std::string> m_overrides;
    std::string m_fileProblem;
};
