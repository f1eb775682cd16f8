/*
 * Answers lookups of section/key settings from three layers: in-memory overrides, the values of
 * the last settings file read, then a built-in table. reload fills the file layer and clears the
 * overrides; the constructor calls it, so an object is ready once built. text does the layered
 * lookup, integer parses its result, and the named getters pass fixed keys to these two, the cloud
 * ones adding rules about scheme and port. One mutex guards the two maps and the file problem; it
 * is not recursive, so no method may call another locking one while holding it.
 */
#include "Settings.h"

#include "AppPaths.h"
#include "Log.h"

#include <glib.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <charconv>
#include <cstdlib>
#include <set>

namespace {

constexpr const char* kSettingsFileName = "settings.ini";
constexpr const char* kHttp = "http";
constexpr const char* kHttps = "https";
constexpr int kHttpDefaultPort = 80;
constexpr int kHttpsDefaultPort = 443;

// Built-in defaults, "section/key" -> value.
const std::map<std::string, std::string>& builtInDefaults()
{
    static const std::map<std::string, std::string> defaults = {
        {"cloud/host", "cloud.norvo-air.example"},
        {"cloud/port", "80"},
        {"cloud/scheme", kHttp},
        {"relay/default_port", "56801"},
        {"unit/port", "56800"},
        {"unit/module_password", "780915"},
        {"discovery/port", "7083"},
        {"discovery/broadcast_address", "255.255.255.255"},
        {"module/host", "192.168.0.1"},
        {"module/port", "56797"},
        {"demo/account", "NorvoVirtual"},
        {"demo/password", "780915"},
        {"interface/language", ""},
        {"device/wifi_interface", "wlan0"},
        {"device/wifi_name", ""},
        {"device/wifi_settings_command", ""},
        {"module/ssid", "Norvo-zAC"},
        {"module/leave_timeout", "60"},
        {"setup/default_city_id", "101010100"},
        {"setup/default_city_name", "Beijing"},
    };
    return defaults;
}

std::string joinKey(const std::string& section, const std::string& key)
{
    return section + "/" + key;
}

// Accepts a whole decimal integer with blanks around it: " 80 " gives 80, while "80x", an empty
// text and a number beyond int fail. from_chars takes no leading plus, so one is skipped first.
// value may change even on failure ("80x" leaves 80 in it), so callers must look at the result.
bool parseInt(const std::string& text, int& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1])))
        --end;
    if (begin < end && *begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, value);
    return begin < end && result.ec == std::errc() && result.ptr == end;
}

std::string lower(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The interface language of a POSIX locale name such as "zh_CN.UTF-8" or "es_MX@euro".
std::string languageOfLocale(const std::string& locale)
{
    // Cuts off encoding and modifier first: "zh_CN.UTF-8" becomes "zh_CN", then language "zh" and
    // territory "CN", which gives "zh-Hans". The territory is compared as written, in upper case.
    // An unlisted pair such as "zh_TW", the locale "C" and an empty name end at "en".
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    const std::string language = lower(name.substr(0, name.find('_')));
    const std::string territory = name.find('_') == std::string::npos ? "" : name.substr(name.find('_') + 1);
    if (language == "zh" && (territory == "CN" || territory == "SG"))
        return "zh-Hans";
    if (language == "es")
        return territory == "MX" ? "es-MX" : "es";
    if (language == "en" || language == "it" || language == "ru" || language == "fr")
        return language;
    return "en";
}

// Follows the POSIX order, where LC_ALL beats LC_MESSAGES and LANG comes last; a variable set to
// an empty text counts as unset.
std::string localeFromEnvironment()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return {};
}

}  // namespace

Settings& Settings::shared()
{
    static Settings instance;
    return instance;
}

Settings::Settings()
{
    reload();
}

namespace {

// A settings file is a few hundred bytes; anything far larger is no settings file.
constexpr off_t kMaxSettingsFileBytes = 256 * 1024;

// The file's text, or the reason it cannot be had. A path that is not a regular file (a
// FIFO, a device, a folder) is refused without reading it, so it can never block the start.
bool readSettingsFile(const std::string& path, std::string& contents, std::string& problem)
{
    // O_NONBLOCK keeps open from waiting for a writer when the path is a FIFO. The checks below
    // use the open descriptor, so they describe the same file that is then read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A missing file is normal: it returns false with problem left empty, so reload logs
        // nothing and the defaults apply.
        if (errno != ENOENT)
            problem = std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = false;
    if (::fstat(fd, &info) != 0)
        problem = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        problem = "not a regular file";
    else if (info.st_size > kMaxSettingsFileBytes)
        problem = "larger than a settings file can be";
    else {
        contents.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < contents.size()) {
            const ssize_t got = ::read(fd, contents.data() + done, contents.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        contents.resize(done);
        ok = true;
    }
    ::close(fd);
    return ok;
}

}  // namespace

void Settings::reload()
{
    // Everything is gathered in locals without the lock, so lookups from other threads keep
    // getting the old values while the file is read.
    std::map<std::string, std::string> values;
    const std::string path = AppPaths::configDirectory() + "/" + kSettingsFileName;
    std::string contents;
    std::string problem;
    if (readSettingsFile(path, contents, problem)) {
        GKeyFile* file = g_key_file_new();
        GError* error = nullptr;
        if (g_key_file_load_from_data(file, contents.data(), contents.size(), G_KEY_FILE_NONE, &error)) {
            gsize groupCount = 0;
            gchar** groups = g_key_file_get_groups(file, &groupCount);
            for (gsize g = 0; g < groupCount; ++g) {
                gsize keyCount = 0;
                gchar** keys = g_key_file_get_keys(file, groups[g], &keyCount, nullptr);
                for (gsize k = 0; keys && k < keyCount; ++k) {
                    // Null means GLib could not interpret the value; the key is then left out and
                    // falls to its default.
                    gchar* value = g_key_file_get_string(file, groups[g], keys[k], nullptr);
                    if (value)
                        values[joinKey(groups[g], keys[k])] = value;
                    g_free(value);
                }
                g_strfreev(keys);
            }
            g_strfreev(groups);
        } else {
            problem = error->message;
            g_error_free(error);
        }
        g_key_file_free(file);
    }
    if (!problem.empty()) {
        Log::warn("Settings: cannot read %s: %s; using built-in defaults", path.c_str(), problem.c_str());
        problem = path + ": " + problem;
    }

    // The new values, the cleared overrides and the problem text take effect together under one
    // lock.
    std::lock_guard lock(m_mutex);
    m_fileValues = std::move(values);
    m_overrides.clear();
    m_fileProblem = std::move(problem);
}

std::string Settings::fileProblem() const
{
    std::lock_guard lock(m_mutex);
    return m_fileProblem;
}

std::string Settings::text(const std::string& section, const std::string& key, const std::string& fallback) const
{
    const std::string joined = joinKey(section, key);
    {
        // The lock covers the two maps only; the built-in table does not change after its first
        // use. An entry that is present but empty still wins: an empty override hides the file's
        // value and the default.
        std::lock_guard lock(m_mutex);
        if (auto it = m_overrides.find(joined); it != m_overrides.end())
            return it->second;
        if (auto it = m_fileValues.find(joined); it != m_fileValues.end())
            return it->second;
    }
    const auto& defaults = builtInDefaults();
    if (auto it = defaults.find(joined); it != defaults.end())
        return it->second;
    return fallback;
}

int Settings::integer(const std::string& section, const std::string& key, int fallback) const
{
    // No fallback is passed, so an unknown key gives an empty text, which fails to parse. With the
    // cloud port set to "abc", a warning is logged and the table's "80" is parsed instead; an
    // empty value takes the same path without a warning. fallback is reached when the table has no
    // usable number.
    const std::string value = text(section, key);
    int number = 0;
    if (parseInt(value, number))
        return number;
    const auto& defaults = builtInDefaults();
    if (auto it = defaults.find(joinKey(section, key)); it != defaults.end()) {
        if (!value.empty())
            Log::warn("Settings: [%s] %s is not a number, using the default", section.c_str(), key.c_str());
        if (parseInt(it->second, number))
            return number;
    }
    return fallback;
}

void Settings::set(const std::string& section, const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    m_overrides[joinKey(section, key)] = value;
}

std::string Settings::cloudHost() const { return text("cloud", "host"); }

int Settings::cloudPort() const
{
    // An https setup that names no port means the https port, not the http default.
    if (!isConfigured("cloud", "port"))
        return cloudScheme() == kHttps ? kHttpsDefaultPort : kHttpDefaultPort;
    return integer("cloud", "port");
}

// text cannot tell a configured value from a built-in one; this can, which cloudPort needs since
// cloud/port has a default.
bool Settings::isConfigured(const std::string& section, const std::string& key) const
{
    const std::string joined = joinKey(section, key);
    std::lock_guard lock(m_mutex);
    return m_overrides.count(joined) != 0 || m_fileValues.count(joined) != 0;
}

std::string Settings::cloudScheme() const
{
    // Case does not matter: "HTTPS" is taken as https. Anything else, such as "ftp", is answered
    // with http.
    const std::string scheme = lower(text("cloud", "scheme"));
    if (scheme == kHttp || scheme == kHttps)
        return scheme;
    // Warn once per unusable value rather than on every request.
    static std::mutex warnedMutex;
    static std::set<std::string> warned;
    {
        std::lock_guard lock(warnedMutex);
        if (warned.insert(scheme).second)
            Log::warn("Settings: [cloud] scheme \"%s\" is not http or https, using http", scheme.c_str());
    }
    return kHttp;
}

std::string Settings::cloudBaseAddress() const
{
    const std::string scheme = cloudScheme();
    // The colon test comes first, so front is not called on an empty host. A literal that already
    // has its brackets is kept as it is.
    std::string host = cloudHost();
    // An IPv6 literal needs brackets in an address.
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    const int port = cloudPort();
    // Compared with the default of the scheme in use: https on 443 leaves the port out, https on
    // 80 appends ":80".
    const int defaultPort = scheme == kHttps ? kHttpsDefaultPort : kHttpDefaultPort;
    std::string address = scheme + "://" + host;
    if (port != defaultPort)
        address += ":" + std::to_string(port);
    return address;
}

int Settings::relayDefaultPort() const { return integer("relay", "default_port"); }

int Settings::unitPort() const { return integer("unit", "port"); }

std::string Settings::modulePassword() const
{
    // The password is registered with the log as a secret before the caller gets it and could pass
    // it on.
    std::string password = text("unit", "module_password");
    Log::addSecret(password);
    return password;
}

int Settings::discoveryPort() const { return integer("discovery", "port"); }

std::string Settings::discoveryBroadcastAddress() const { return text("discovery", "broadcast_address"); }

std::string Settings::moduleHost() const { return text("module", "host"); }

int Settings::modulePort() const { return integer("module", "port"); }

std::string Settings::demoAccountName() const { return text("demo", "account"); }

std::string Settings::demoAccountPassword() const
{
    std::string password = text("demo", "password");
    Log::addSecret(password);
    return password;
}

std::string Settings::interfaceLanguage() const
{
    const std::string configured = text("interface", "language");
    if (!configured.empty())
        return configured;
    return languageOfLocale(localeFromEnvironment());
}

std::string Settings::wifiInterface() const { return text("device", "wifi_interface"); }
