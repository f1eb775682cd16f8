#pragma once

#include <optional>
#include <string>
#include <vector>

struct sqlite3;

// Maps a place the reverse geocoder found to node ids of the place tree. Keeps its own
// connection to the database, opened at the first lookup; one thread at a time.
class SQLiteClass {
public:
    // What the lookup reads of a reverse-geocoded placemark.
    struct Placemark {
        std::string locality;
        std::string administrativeArea;
        std::string subLocality;
    };

    SQLiteClass() = default;
    ~SQLiteClass();
    SQLiteClass(const SQLiteClass&) = delete;
    SQLiteClass& operator=(const SQLiteClass&) = delete;

    // For a city that matches one end node: [node id, "" (province), display name];
    // for a locality whose node has children: the ids matching the sub-locality, each
    // followed by "", then locality + sub-locality (nullopt without a sub-locality);
    // for a place that matches nothing: [display name].
    std::optional<std::vector<std::string>> getLocationInfoByCityName(const Placemark& placemark);

private:
    bool openDatabase();
    std::vector<std::string> nodeIdsWithTitle(const std::string& title);

    sqlite3* m_dataBase = nullptr;
};
