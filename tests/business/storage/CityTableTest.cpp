/*
 * Checks the location data: the tree of places, the flat province and city tables, and the lookup
 * from a geocoded place to a node id. Most tests set an interface language first, since it decides
 * which title or table is read. In the tree, the start of a node id also matters, because local
 * titles are shown only inside the subtree that belongs to the language. Expected ids and counts
 * depend on the location data that the base fixture provides.
 */
#include "StorageTest.h"

#include "storage/CityTable.h"
#include "storage/LocationNode.h"
#include "storage/SQLiteClass.h"

#include "util/StringAdditions.h"
#include "util/UserDefaults.h"

namespace {

// Keeps the order of the nodes, so comparing ids also checks the sorting.
std::vector<std::string> idsOf(const std::vector<LocationNode>& nodes)
{
    std::vector<std::string> ids;
    for (const auto& node : nodes)
        ids.push_back(node.nodeId());
    return ids;
}

}  // namespace

using CityTableTest = StorageTest;

TEST_F(CityTableTest, TreeReadsRootsChildrenAndEndNodes)
{
    EXPECT_EQ(idsOf(CityTable::rootNodes()), (std::vector<std::string>{"0"}));
    // Ordered by English title without regard to case.
    EXPECT_EQ(idsOf(CityTable::nodesWithParentId("20401")), (std::vector<std::string>{"2040101", "2040102"}));
    // Sorting by title puts 101010300 before 101010200, so ids cannot be used to predict the
    // order.
    EXPECT_EQ(idsOf(CityTable::nodesWithParentId("10101")),
              (std::vector<std::string>{"101010100", "101010300", "101010200"}));
    EXPECT_TRUE(CityTable::nodesWithParentId("101010100").empty());
    EXPECT_TRUE(CityTable::isEndNode("101010100"));
    // An id that does not exist has no children and counts as an end node, so a true answer does
    // not prove that the node is there.
    EXPECT_TRUE(CityTable::isEndNode("no-such-node"));
    EXPECT_FALSE(CityTable::isEndNode("10101"));
}

TEST_F(CityTableTest, CountriesListChinaFirst)
{
    // After China the countries follow their English titles: France, Italy, Russia, Spain. That is
    // why 208 comes before 206.
    EXPECT_EQ(idsOf(CityTable::nodesForCountry()), (std::vector<std::string>{"101", "202", "204", "208", "206"}));
    // With the row for China gone, the remaining countries must still be listed in the same order.
    run("delete from Location_2 where nodeId = '101'");
    EXPECT_EQ(idsOf(CityTable::nodesForCountry()), (std::vector<std::string>{"202", "204", "208", "206"}));
}

TEST_F(CityTableTest, NodesCarryCapitalisedTitles)
{
    const auto countries = CityTable::nodesForCountry();
    const auto russia = std::find_if(countries.begin(), countries.end(),
                                     [](const LocationNode& node) { return node.nodeId() == "208"; });
    // Fatal, since the iterator is dereferenced right below.
    ASSERT_NE(russia, countries.end());
    EXPECT_EQ(russia->title(), "俄罗斯");
    EXPECT_EQ(russia->titleEn(), "Russia");
    EXPECT_EQ(russia->titleLocal(), "Россия");
    EXPECT_EQ(russia->parentId(), "");
    EXPECT_EQ(russia->level(), 0);
    EXPECT_FALSE(russia->isEnd());
}

TEST_F(CityTableTest, FirstCapitalString)
{
    // Only the first character changes, and it may take several bytes in UTF-8, as in "île" or
    // "москва". Characters without case, such as digits and Chinese, stay as they are.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""}, {"rome", "Rome"}, {"Rome", "Rome"}, {"île", "Île"}, {"москва", "Москва"},
        {"北京", "北京"}, {"a b", "A b"}, {"1st", "1st"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(CityTable::firstCapitalString(input), expected) << input;
}

TEST_F(CityTableTest, TitlesFollowTheInterfaceLanguage)
{
    struct Case {
        std::string language;
        std::string nodeId;
        std::string expected;
    };
    // Simplified Chinese reads the Chinese title, whatever the case of the language tag. Otherwise
    // the local title appears only if the id starts with the country of the language: 202 for fr,
    // 204 for it, 206 for es, 208 for ru. So "it" shows Milano for 2040201 but Seville for
    // 2060301. The tag must match exactly here, so es-MX gets English, and an unknown id gives an
    // empty string.
    const std::vector<Case> cases = {
        {"zh-Hans", "2040201", "米兰"},
        {"ZH-HANS", "101280101", "广州"},
        {"zh-Hant", "101280101", "Guangzhou"},
        {"it", "2040201", "Milano"},
        {"it", "101280101", "Guangzhou"},
        {"it", "2060301", "Seville"},
        {"it", "2040102", "Tivoli"},   // Italian node without a local title: English
        {"es", "2060301", "Sevilla"},
        {"es-MX", "2060301", "Seville"},
        {"fr", "20203", "Bretagne"},
        {"ru", "2080101", "Москва"},
        {"en", "2080101", "Moscow"},
        // A country outside the subtree of the interface language keeps its English title;
        // its own country node is the subtree's first.
        {"fr", "101", "China"},
        {"fr", "208", "Russia"},
        {"ru", "202", "France"},
        {"ru", "101", "China"},
        {"es", "204", "Italy"},
        {"it", "206", "Spain"},
        {"it", "204", "Italia"},
        {"ru", "208", "Россия"},
        {"es-MX", "206", "Spain"},
        {"en", "no-such-node", ""},
    };
    for (const auto& c : cases) {
        setLanguage(c.language);
        EXPECT_EQ(CityTable::locationNameByCode(c.nodeId), c.expected) << c.language << " " << c.nodeId;
    }
}

TEST_F(CityTableTest, PrefixCountsOnlyAtTheStartOfTheId)
{
    setLanguage("it");
    LocationNode node;
    // 1204 contains 204, but not at the start, so Italian shows the English title; 2041 does start
    // with it and gets the local one. The node is filled by hand, so no stored row is involved.
    node.setNodeId("1204");
    node.setTitleEn("English");
    node.setTitleLocal("Locale");
    EXPECT_EQ(node.localizedTitle(), "English");
    node.setNodeId("2041");
    EXPECT_EQ(node.localizedTitle(), "Locale");
}

TEST_F(CityTableTest, InterfaceLanguageComesFromTheAppleLanguagesDefaultFirst)
{
    setLanguage("en");
    // Two languages are stored and the first one, ru, wins. The id 2080201 starts with 208, so the
    // Russian title is used.
    UserDefaults::standard().setStringArray(StringAdditions::kLanguagesKey, {"ru", "en"});
    EXPECT_EQ(CityTable::locationNameByCode("2080201"), "Санкт-петербург");
}

TEST_F(CityTableTest, FlatProvinceAndCityTables)
{
    struct Case {
        std::string language;
        std::string province;
        std::string city;
    };
    // There are only two sets of names here: Chinese for Simplified Chinese and English for
    // everything else, French included. The ids and the first letter are the same in both.
    for (const auto& c : std::vector<Case>{{"zh-Hans", "广东", "深圳"}, {"en", "Guangdong", "Shenzhen"},
                                           {"fr", "Guangdong", "Shenzhen"}}) {
        setLanguage(c.language);
        const auto provinces = CityTable::getAllProvince();
        ASSERT_EQ(provinces.size(), 8u);
        const auto guangdong = std::find_if(provinces.begin(), provinces.end(),
                                            [](const auto& p) { return p.provinceId == "10128"; });
        ASSERT_NE(guangdong, provinces.end());
        EXPECT_EQ(guangdong->provinceName, c.province);
        const auto cities = CityTable::getCityByPronvinceid("10128");
        // The size is settled before cities[1] is read; that index also relies on the order in
        // which the cities are returned.
        ASSERT_EQ(cities.size(), 3u);
        EXPECT_EQ(cities[1].cityId, "101280601");
        EXPECT_EQ(cities[1].cityName, c.city);
        EXPECT_EQ(cities[1].cityFirst, "S");
        EXPECT_EQ(CityTable::getCityNameByCode("101280601"), c.city);
    }
    // An unknown province gives an empty list, an unknown city an empty optional.
    EXPECT_TRUE(CityTable::getCityByPronvinceid("99999").empty());
    EXPECT_FALSE(CityTable::getCityNameByCode("99999"));
    // An empty code is refused before any lookup, even where a row carries an empty code.
    run("insert into CITYTABLE_EN (CityID, CityName, ProvinceID, FirstLetter) values ('', 'Nowhere', '10128', 'N')");
    // Both tables get such a row, so neither language can pass merely because its table has
    // nothing to find.
    run("insert into CITYSTABLE (CityID, CityName, ProvinceID, FirstLetter) values ('', 'Nowhere', '10128', 'N')");
    for (const auto* language : {"en", "zh-Hans"}) {
        setLanguage(language);
        EXPECT_FALSE(CityTable::getCityNameByCode("")) << language;
    }
}

TEST_F(CityTableTest, GeocodedPlacesMapToNodeIds)
{
    using Result = std::optional<std::vector<std::string>>;
    // A match gives three entries: the node id, an empty string and the place as the caller wrote
    // it. Without a match the place is the only entry, and when no place can be settled on there
    // is no result at all.
    struct Case {
        std::string language;
        SQLiteClass::Placemark placemark;
        Result expected;
    };
    // Each placemark lists the locality, the administrative area and the district. Beijing alone
    // gives no result, while Beijing with a district is looked up by the district and reported as
    // both names joined. Read as LIKE patterns, "%" would match any title and "Mila_" would match
    // Milan, so these must come back unmatched.
    const std::vector<Case> cases = {
        // Three characters ending in "市": the final "市" goes.
        {"zh-Hans", {"广州市", "广东省", "天河区"}, Result{{"101280101", "", "广州市"}}},
        // Longer names lose only the final "市" too.
        {"zh-Hans", {"乌鲁木齐市", "新疆", ""}, Result{{"101130101", "", "乌鲁木齐市"}}},
        {"zh-Hans", {"石家庄市", "河北省", ""}, Result{{"101090101", "", "石家庄市"}}},
        // No locality: the administrative area.
        {"zh-Hans", {"", "苏州", ""}, Result{{"101190401", "", "苏州"}}},
        // A municipality names a node with children: the district decides.
        {"zh-Hans", {"北京市", "北京市", "海淀"}, Result{{"101010200", "", "北京市海淀"}}},
        {"zh-Hans", {"北京市", "北京市", ""}, std::nullopt},
        {"zh-Hans", {"北京市", "北京市", "无名区"}, Result{{"北京市无名区"}}},
        // English titles compare without regard to ASCII case.
        {"en", {"MILAN", "Lombardy", ""}, Result{{"2040201", "", "MILAN"}}},
        {"it", {"rome", "Lazio", ""}, Result{{"2040101", "", "rome"}}},
        // No match: the place alone.
        {"en", {"Atlantis", "", ""}, Result{{"Atlantis"}}},
        // Wildcards are plain characters.
        {"en", {"%", "", ""}, Result{{"%"}}},
        {"en", {"Mila_", "", ""}, Result{{"Mila_"}}},
        {"zh-Hans", {"%市", "", ""}, Result{{"%市"}}},
    };
    for (const auto& c : cases) {
        setLanguage(c.language);
        // A new object for each case keeps the cases independent; reuse of one object is tested
        // separately below.
        SQLiteClass lookup;
        EXPECT_EQ(lookup.getLocationInfoByCityName(c.placemark), c.expected)
            << c.language << " " << c.placemark.locality << "/" << c.placemark.administrativeArea;
    }
}

// The second answer must hold only its own three entries, with nothing left over from the first
// lookup.
TEST_F(CityTableTest, OneLookupObjectServesSeveralLookups)
{
    setLanguage("en");
    SQLiteClass lookup;
    EXPECT_EQ(lookup.getLocationInfoByCityName({"Paris", "", ""}), (std::vector<std::string>{"2020101", "", "Paris"}));
    EXPECT_EQ(lookup.getLocationInfoByCityName({"Nice", "", ""}), (std::vector<std::string>{"2020202", "", "Nice"}));
}
