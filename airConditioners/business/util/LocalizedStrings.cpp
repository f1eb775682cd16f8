/*
 * Finds interface texts by key in tables that are read from JSON files on first use and cached
 * until reload(). A lookup picks the table for the language, searches it, then searches the
 * English one. One mutex covers both loading and searching, so a first lookup reads its files
 * while other lookups wait.
 */
#include "LocalizedStrings.h"

#include "AppPaths.h"
#include "Log.h"
#include "StringAdditions.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <map>
#include <optional>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

constexpr const char* kEnglishTable = "en";
constexpr const char* kStringsFolder = "strings";

using Table = std::map<std::string, std::string>;

struct Cache {
    std::mutex mutex;
    std::map<std::string, Table> tables;
};

// Built on the first call, so a lookup made during static initialization still finds a constructed
// cache.
Cache& cache()
{
    static Cache instance;
    return instance;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    // The size check comes first because std::equal reads as many characters of b as a has. The
    // casts matter since std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The table folder that serves an interface language; unknown languages read English.
std::string tableOf(const std::string& language)
{
    // Codes match as a whole, not by prefix: "ES-mx" reads "es", but "es-AR" is not listed and
    // reads English.
    static const std::vector<std::pair<std::string, std::string>> tables = {
        {"zh-Hans", "zh-Hans"}, {"en", "en"}, {"it", "it"}, {"ru", "ru"},
        {"es", "es"}, {"es-MX", "es"}, {"fr", "fr"},
    };
    for (const auto& [code, table] : tables)
        if (equalsIgnoringCase(code, language))
            return table;
    return kEnglishTable;
}

// Merges every JSON file of the table's folder; each key may be defined in one file only.
Table loadTable(const std::string& table)
{
    Table merged;
    const std::string folder = AppPaths::resourcePath(std::string(kStringsFolder) + "/" + table);
    if (folder.empty()) {
        Log::error("LocalizedStrings: no string table \"%s\"", table.c_str());
        return merged;
    }
    std::vector<std::filesystem::path> files;
    // With an error code, a folder that cannot be opened gives an empty listing instead of an
    // exception.
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error))
        if (item.path().extension() == ".json")
            files.push_back(item.path());
    std::sort(files.begin(), files.end());  // a fixed order decides which duplicate wins
    std::map<std::string, std::string> origin;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        // The false argument turns parse errors into a discarded value instead of an exception.
        // That value is not an object, so a malformed or empty file is reported below and the
        // remaining files still load.
        const auto json = nlohmann::json::parse(buffer.str(), nullptr, false);
        if (!json.is_object()) {
            Log::error("LocalizedStrings: %s is not a JSON object", file.c_str());
            continue;
        }
        for (const auto& [key, value] : json.items()) {
            if (!value.is_string()) {
                Log::error("LocalizedStrings: %s: \"%s\" is not a text", file.c_str(), key.c_str());
                continue;
            }
            // The first file in sorted order keeps the key: if a.json and b.json both define "ok",
            // the text from a.json stays and the second is logged.
            if (const auto it = origin.find(key); it != origin.end()) {
                Log::error("LocalizedStrings: \"%s\" is defined in both %s and %s of table %s", key.c_str(),
                           it->second.c_str(), file.filename().c_str(), table.c_str());
                continue;
            }
            origin[key] = file.filename().string();
            merged[key] = value.get<std::string>();
        }
    }
    return merged;
}

// The caller must hold the cache's mutex. A table that failed to load is cached empty, so its
// files are not tried again before reload(). The reference stays valid when other tables are
// added, since std::map does not move its entries.
const Table& tableLocked(Cache& c, const std::string& table)
{
    auto it = c.tables.find(table);
    if (it == c.tables.end())
        it = c.tables.emplace(table, loadTable(table)).first;
    return it->second;
}

// Returns a copy, because a reference into a table would dangle once reload() clears the cache.
std::optional<std::string> lookup(const std::string& key, const std::string& language)
{
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    const Table& current = tableLocked(c, tableOf(language));
    if (auto it = current.find(key); it != current.end())
        return it->second;
    // Loaded only when the first table lacks the key; current stays usable meanwhile.
    const Table& english = tableLocked(c, kEnglishTable);
    if (auto it = english.find(key); it != english.end())
        return it->second;
    return std::nullopt;
}

}  // namespace

std::string LocalizedStrings::text(const std::string& key)
{
    return textForLanguage(key, StringAdditions::currentLanguage());
}

std::string LocalizedStrings::textForLanguage(const std::string& key, const std::string& language)
{
    // Only a missing key falls back to its own name; an empty text in a table is returned as it
    // is.
    return lookup(key, language).value_or(key);
}

bool LocalizedStrings::has(const std::string& key)
{
    return lookup(key, StringAdditions::currentLanguage()).has_value();
}

void LocalizedStrings::reload()
{
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    c.tables.clear();
}
