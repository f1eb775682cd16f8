#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The app's user defaults (NSUserDefaults): small typed values kept in
// <data directory>/userdefaults.json, written owner-only on every change.
class UserDefaults {
public:
    static UserDefaults& standard();

    std::optional<std::string> string(const std::string& key) const;
    void setString(const std::string& key, const std::string& value);
    std::optional<long long> integer(const std::string& key) const;
    void setInteger(const std::string& key, long long value);
    std::optional<double> real(const std::string& key) const;
    void setReal(const std::string& key, double value);
    std::optional<bool> boolean(const std::string& key) const;
    void setBoolean(const std::string& key, bool value);
    std::vector<std::string> stringArray(const std::string& key) const;
    void setStringArray(const std::string& key, const std::vector<std::string>& value);
    void remove(const std::string& key);

    // Reads the file again (tests that point XDG_DATA_HOME elsewhere call it).
    void reload();

    UserDefaults();
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

private:
    struct Store;
    void save() const;
    mutable std::mutex m_mutex;
    Store* m_store;
};
