#pragma once

#include <optional>
#include <string>
#include <vector>

class LocationNode;

// Reads of the place tree "Location_2" for the place pickers and name lookups, and of
// the older flat province and city tables.
class CityTable {
public:
    static constexpr const char* kWorldNodeId = "0";
    static constexpr const char* kChinaNodeId = "101";

    struct Province {
        std::string provinceId;
        std::string provinceName;
    };
    struct City {
        std::string cityId;
        std::string cityName;
        std::string cityFirst;
    };

    static std::vector<LocationNode> rootNodes();
    static std::vector<LocationNode> nodesWithParentId(const std::string& parentId);
    // true when no node has the id as its parent (also for an id that names no node).
    static bool isEndNode(const std::string& nodeId);
    // The countries, China first.
    static std::vector<LocationNode> nodesForCountry();
    // The node's title for the interface language; empty when there is no such node.
    static std::string locationNameByCode(const std::string& nodeId);
    static std::string firstCapitalString(const std::string& text);

    static std::vector<Province> getAllProvince();
    static std::vector<City> getCityByPronvinceid(const std::string& provinceId);
    static std::optional<std::string> getCityNameByCode(const std::string& cityId);
};
