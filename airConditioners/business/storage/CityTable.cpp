/*
 * Reads the location tree and the province and city lists from the database, with a new select for
 * each call and no cache. Tree rows pass through nodesFrom, which turns them into LocationNode
 * values with capitalised titles. Province and city lookups choose a Chinese or an English table
 * by the interface language at the time of the call. In lists and name lookups a failed query
 * looks the same as one without matches.
 */
#include "CityTable.h"

#include "LocationNode.h"
#include "TableOperation.h"

#include "util/Log.h"
#include "util/StringAdditions.h"

#include <glib.h>

#include <algorithm>

namespace {

// Positions in a select * row of Location_2, so they depend on that table's column order.
enum Column { kNodeId = 0, kTitle = 1, kTitleEn = 2, kTitleLocal = 6 };

std::optional<TableOperation::Rows> query(const std::string& statement, const TableOperation::Params& params = {})
{
    auto operation = TableOperation::open();
    if (!operation)
        return std::nullopt;
    return operation->selectData(statement, params);
}

std::vector<LocationNode> nodesFrom(const std::optional<TableOperation::Rows>& rows)
{
    std::vector<LocationNode> nodes;
    if (!rows)
        return nodes;
    for (const auto& row : *rows) {
        // The first three columns are required. The local title at index 6 is optional and stays
        // unset when the row is shorter.
        if (row.size() <= kTitleEn)
            continue;
        LocationNode node;
        node.setNodeId(row[kNodeId]);
        node.setTitle(row[kTitle]);
        node.setTitleEn(CityTable::firstCapitalString(row[kTitleEn]));
        if (row.size() > kTitleLocal)
            node.setTitleLocal(CityTable::firstCapitalString(row[kTitleLocal]));
        nodes.push_back(std::move(node));
    }
    return nodes;
}

void logPreferredLanguage()
{
    Log::debug("Preferred Language:%s", StringAdditions::currentLanguage().c_str());
}

}  // namespace

std::vector<LocationNode> CityTable::rootNodes()
{
    return nodesFrom(query("select * FROM Location_2 WHERE parentId IS NULL ORDER BY nodeTitleEn COLLATE NOCASE"));
}

std::vector<LocationNode> CityTable::nodesWithParentId(const std::string& parentId)
{
    return nodesFrom(
        query("select * FROM Location_2 WHERE parentId = ? ORDER BY nodeTitleEn COLLATE NOCASE", {parentId}));
}

bool CityTable::isEndNode(const std::string& nodeId)
{
    const auto rows = query("select nodeId FROM Location_2 WHERE parentId = ? LIMIT 1", {nodeId});
    // One child row is enough to decide. A failed query also answers true, so the node then counts
    // as having no children.
    return !rows || rows->empty();
}

std::vector<LocationNode> CityTable::nodesForCountry()
{
    auto nodes = nodesWithParentId(kWorldNodeId);
    const auto china = std::find_if(nodes.begin(), nodes.end(),
                                    [](const LocationNode& node) { return node.nodeId() == kChinaNodeId; });
    // Moves China to the front and shifts the nodes before it by one, keeping the title order of
    // the others: A, B, China, D becomes China, A, B, D. The check matters because china + 1 would
    // pass the end when nothing was found.
    if (china != nodes.end())
        std::rotate(nodes.begin(), china, china + 1);
    return nodes;
}

std::string CityTable::locationNameByCode(const std::string& nodeId)
{
    const auto nodes = nodesFrom(query("select * FROM Location_2 WHERE nodeId = ? LIMIT 1", {nodeId}));
    return nodes.empty() ? std::string() : nodes.front().localizedTitle();
}

std::string CityTable::firstCapitalString(const std::string& text)
{
    // The GLib calls below need valid UTF-8, so an invalid text is returned unchanged. Since the
    // length is given, a zero byte inside the text counts as invalid too.
    if (text.empty() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return text;
    const gunichar first = g_utf8_get_char(text.c_str());
    const char* rest = g_utf8_next_char(text.c_str());
    // g_unichar_to_utf8 writes up to 6 bytes and no terminator, hence the explicit length below.
    // The capital may take a different number of bytes than the small letter, so the text is
    // rebuilt and not changed in place: "élan" becomes "Élan".
    char upper[8] = {};
    const gint length = g_unichar_to_utf8(g_unichar_toupper(first), upper);
    return std::string(upper, static_cast<size_t>(length)) + rest;
}

std::vector<CityTable::Province> CityTable::getAllProvince()
{
    logPreferredLanguage();
    const auto rows = query(StringAdditions::isChineseInterface() ? "SELECT * FROM PROVINCETABLE;"
                                                                  : "SELECT * FROM PROVINCETABLE_EN;");
    std::vector<Province> provinces;
    if (rows) {
        for (const auto& row : *rows) {
            if (row.size() >= 2)
                provinces.push_back({row[0], row[1]});
        }
    }
    return provinces;
}

std::vector<CityTable::City> CityTable::getCityByPronvinceid(const std::string& provinceId)
{
    logPreferredLanguage();
    // Both statements name the same three columns in the same order, so the loop below reads
    // either table alike.
    const auto rows = query(StringAdditions::isChineseInterface()
                                ? "SELECT CityID, CityName, FirstLetter FROM CITYSTABLE WHERE ProvinceID = ?"
                                : "SELECT CityID, CityName, FirstLetter FROM CITYTABLE_EN WHERE ProvinceID = ?",
                            {provinceId});
    std::vector<City> cities;
    if (rows) {
        for (const auto& row : *rows)
            cities.push_back({row[0], row[1], row[2]});
    }
    return cities;
}

std::optional<std::string> CityTable::getCityNameByCode(const std::string& cityId)
{
    logPreferredLanguage();
    if (cityId.empty()) {
        Log::warn("getCityNameByCode: can't get city name because citycode is nil");
        return std::nullopt;
    }
    const auto rows = query(StringAdditions::isChineseInterface()
                                ? "SELECT CityName FROM CITYSTABLE WHERE CityID = ? LIMIT 1"
                                : "SELECT CityName FROM CITYTABLE_EN WHERE CityID = ? LIMIT 1",
                            {cityId});
    // Unlike locationNameByCode, which returns an empty text, an unknown code gives nullopt here.
    if (!rows || rows->empty())
        return std::nullopt;
    return rows->front()[0];
}
