/*
 * Holds one JSON object in memory and mirrors it to a file in the documents directory. Getters
 * look only at the copy in memory and treat a value of an unsuitable type like a missing key.
 * Setters change that copy and write the whole file again before they release the mutex, so memory
 * and file change in the same order. Reloading replaces the copy with what the file holds.
 */
#include "UserDefaults.h"

#include "AppPaths.h"
#include "Log.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace {
constexpr const char* kFileName = "userdefaults.json";
}

// Defined here, so the header does not need the JSON library. The value must stay an object,
// because the setters assign by key.
struct UserDefaults::Store {
    nlohmann::json values = nlohmann::json::object();
};

UserDefaults& UserDefaults::standard()
{
    // Made on first use, and only once even if several threads arrive together.
    static UserDefaults instance;
    return instance;
}

UserDefaults::UserDefaults()
    : m_store(new Store)
{
    // Needs the store to exist already, as it puts the values into it.
    reload();
}

UserDefaults::~UserDefaults()
{
    delete m_store;
}

void UserDefaults::reload()
{
    const std::string path = AppPaths::documentPath(kFileName);
    nlohmann::json values = nlohmann::json::object();
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::stringstream buffer;
        buffer << in.rdbuf();
        // With exceptions turned off, broken text gives a discarded value. That is not an object
        // either, so it ends up in the same branch as a file that holds, say, an array.
        values = nlohmann::json::parse(buffer.str(), nullptr, false);
        if (!values.is_object()) {
            Log::warn("UserDefaults: %s is not a JSON object, starting empty", path.c_str());
            values = nlohmann::json::object();
        }
    }
    // Reading and parsing are done by now, so other threads wait only for the exchange. A missing
    // file leaves the empty object made above.
    std::lock_guard lock(m_mutex);
    m_store->values = std::move(values);
}

// Writes all values, not just the changed one. Bytes that are not UTF-8 are written as replacement
// characters, where the strict handler would throw out of the setter.
void UserDefaults::save() const
{
    // Called with m_mutex held, so writes reach the file in the order they were made.
    const std::string contents = m_store->values.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    // After a failed write the new value stays in memory and goes out with the next save that
    // succeeds.
    if (!AppPaths::writeFileAtomically(AppPaths::documentPath(kFileName), contents))
        Log::error("UserDefaults: cannot save the user defaults");
}

std::optional<std::string> UserDefaults::string(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_store->values.find(key);
    if (it == m_store->values.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

void UserDefaults::setString(const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    m_store->values[key] = value;
    save();
}

std::optional<long long> UserDefaults::integer(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_store->values.find(key);
    // Only a number stored as an integer counts: 3 is found, 3.0 is absent here, and real()
    // accepts both.
    if (it == m_store->values.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<long long>();
}

void UserDefaults::setInteger(const std::string& key, long long value)
{
    std::lock_guard lock(m_mutex);
    m_store->values[key] = value;
    save();
}

std::optional<double> UserDefaults::real(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_store->values.find(key);
    if (it == m_store->values.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

void UserDefaults::setReal(const std::string& key, double value)
{
    std::lock_guard lock(m_mutex);
    m_store->values[key] = value;
    save();
}

std::optional<bool> UserDefaults::boolean(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_store->values.find(key);
    if (it == m_store->values.end())
        return std::nullopt;
    if (it->is_boolean())
        return it->get<bool>();
    // Numbers are accepted too: 0 is false, 1 or 0.5 is true. A text such as "true" is absent.
    if (it->is_number())
        return it->get<double>() != 0.0;
    return std::nullopt;
}

void UserDefaults::setBoolean(const std::string& key, bool value)
{
    std::lock_guard lock(m_mutex);
    m_store->values[key] = value;
    save();
}

std::vector<std::string> UserDefaults::stringArray(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> result;
    const auto it = m_store->values.find(key);
    if (it == m_store->values.end() || !it->is_array())
        return result;
    // Entries that are not texts are skipped and the others keep their order: ["en", 5, "de"]
    // gives "en" and "de".
    for (const auto& item : *it)
        if (item.is_string())
            result.push_back(item.get<std::string>());
    return result;
}

void UserDefaults::setStringArray(const std::string& key, const std::vector<std::string>& value)
{
    std::lock_guard lock(m_mutex);
    m_store->values[key] = value;
    save();
}

void UserDefaults::remove(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    // The file is left alone when the key was not there.
    if (m_store->values.erase(key) > 0)
        save();
}
