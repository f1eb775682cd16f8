/*
 * Looks up a geocoded place by title in Location_2 and answers with a flat list of strings.
 * getLocationInfoByCityName picks the place name, and nodeIdsWithTitle finds its nodes, opening
 * the connection on first use. A hit on a node that is not an end node restarts the search with
 * the district. A failed open or prepare yields no ids, so the caller sees the same answer as for
 * an unknown place.
 */
#include "SQLiteClass.h"

#include "CityTable.h"
#include "TableOperation.h"

#include "util/Log.h"
#include "util/StringAdditions.h"

#include <sqlite3.h>

namespace {

constexpr std::string_view kCitySuffix = "市";

// A Chinese locality names its city with a final "市" that the tree's titles leave out.
std::string searchTextOf(const std::string& locality)
{
    // The text must be longer than the suffix, so a locality that is only "市" stays whole; "北京市"
    // becomes "北京".
    if (locality.size() > kCitySuffix.size() && std::string_view(locality).ends_with(kCitySuffix))
        return locality.substr(0, locality.size() - kCitySuffix.size());
    return locality;
}

}  // namespace

SQLiteClass::~SQLiteClass()
{
    sqlite3_close(m_dataBase);
}

bool SQLiteClass::openDatabase()
{
    if (m_dataBase)
        return true;
    if (!TableOperation::readyDatabaseFile())
        return false;
    if (sqlite3_open_v2(TableOperation::databasePath().c_str(), &m_dataBase, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        Log::error("Failed to open database");
        // sqlite3_open_v2 can leave a handle behind even when it fails; it is closed, and the null
        // pointer lets the next lookup try again.
        sqlite3_close(m_dataBase);
        m_dataBase = nullptr;
        return false;
    }
    sqlite3_busy_timeout(m_dataBase, TableOperation::kBusyTimeoutMilliseconds);
    return true;
}

// Titles compare whole, ignoring the case of ASCII letters; a name from the geocoder is
// a value, never a pattern.
std::vector<std::string> SQLiteClass::nodeIdsWithTitle(const std::string& title)
{
    std::vector<std::string> ids;
    if (!openDatabase())
        return ids;
    const char* statement = StringAdditions::isChineseInterface()
        ? "SELECT nodeId FROM Location_2 WHERE nodeTitle = ? COLLATE NOCASE"
        : "SELECT nodeId FROM Location_2 WHERE nodeTitleEn = ? COLLATE NOCASE";
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(m_dataBase, statement, -1, &prepared, nullptr) != SQLITE_OK) {
        Log::error("%s", sqlite3_errmsg(m_dataBase));
        sqlite3_finalize(prepared);
        return ids;
    }
    sqlite3_bind_text(prepared, 1, title.data(), static_cast<int>(title.size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(prepared)) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(prepared, 0);
        ids.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    if (rc != SQLITE_DONE)
        Log::error("%s", sqlite3_errmsg(m_dataBase));
    sqlite3_finalize(prepared);
    return ids;
}

std::optional<std::vector<std::string>> SQLiteClass::getLocationInfoByCityName(const Placemark& placemark)
{
    const std::string place = placemark.locality.empty() ? placemark.administrativeArea : placemark.locality;
    std::vector<std::string> result;
    for (auto& id : nodeIdsWithTitle(searchTextOf(place))) {
        result.push_back(std::move(id));
        result.emplace_back();   // the province id's place, always empty
    }
    for (const auto& entry : result) {
        // The first id that is not an end node decides: the ids gathered so far are dropped and
        // the districts are the answer instead. If there is no such id, the gathered list is kept.
        if (entry.empty() || CityTable::isEndNode(entry))
            continue;
        // A province or municipality: the district names the node.
        if (placemark.subLocality.empty())
            return std::nullopt;
        std::vector<std::string> districts;
        for (auto& id : nodeIdsWithTitle(placemark.subLocality)) {
            districts.push_back(std::move(id));
            districts.emplace_back();
        }
        // The display name keeps the suffix that the search dropped: "北京市" and "朝阳区" give
        // "北京市朝阳区".
        districts.push_back(place + placemark.subLocality);
        return districts;
    }
    result.push_back(place);
    return result;
}
