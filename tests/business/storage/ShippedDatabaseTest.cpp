#include "StorageTest.h"

#include "util/AppPaths.h"

// The file the app ships, read through the copy the first operation installs.
using ShippedDatabaseTest = StorageTest;

TEST_F(ShippedDatabaseTest, TablesHoldTheirColumnsInOrder)
{
    struct Case {
        std::string table;
        std::vector<std::string> columns;
    };
    const std::vector<Case> cases = {
        {"user", {"username", "passwd", "usrtype", "rights", "isremember", "isauto", "islast", "recvmsg", "ctrlmode",
                  "server", "port"}},
        {"device", {"mac", "GroupID", "GroupName", "devname", "devtype", "devcatalog", "provinceid", "cityid",
                    "userid", "bindsts"}},
        {"FuncGroupSts", {"FuncName", "isFirst"}},
        {"Alarm", {"errcode", "errmsg", "devmac", "devname", "reporttime", "read", "reso"}},
        {"HelpMsgTbl", {"msgID", "msgContent", "user", "datetime", "readsts", "icon"}},
        {"Location_2", {"nodeId", "nodeTitle", "nodeTitleEn", "parentId", "nodeLevel", "isEnd", "nodeTitleLocal"}},
        {"PROVINCETABLE", {"ProvinceID", "ProvinceName"}},
        {"PROVINCETABLE_EN", {"ProvinceID", "ProvinceName"}},
        {"CITYSTABLE", {"CityID", "CityName", "ProvinceID", "FirstLetter"}},
        {"CITYTABLE_EN", {"CityID", "CityName", "ProvinceID", "FirstLetter"}},
    };
    for (const auto& c : cases) {
        TableOperation::Rows expected;
        for (size_t i = 0; i < c.columns.size(); ++i)
            expected.push_back({std::to_string(i), c.columns[i]});
        EXPECT_EQ(rows("select cid, name from pragma_table_info(?) order by cid", {c.table}), expected) << c.table;
    }
}

TEST_F(ShippedDatabaseTest, KeysAndTypesServeTheStatements)
{
    // bindsts: the text '1' the server sync binds equals the integer 1 other statements use.
    run("insert into device (mac, userid, bindsts) values ('AABBCCDDEEFF', 'u', ?)", {std::string("1")});
    EXPECT_EQ(rows("select count(*) from device where userid = 'u' and bindsts = 1"), (TableOperation::Rows{{"1"}}));
    // One row per unit and code; codes differ by letter case.
    run("insert or replace into Alarm (errcode, devmac) values ('50e00a', 'M'), ('50e00A', 'M'), ('50e00a', 'M')");
    EXPECT_EQ(rows("select count(*) from Alarm"), (TableOperation::Rows{{"2"}}));
    // One row per account and message id.
    run("insert or replace into HelpMsgTbl (msgID, user) values ('M1', 'a'), ('M1', 'b'), ('M1', 'a')");
    EXPECT_EQ(rows("select count(*), min(icon) from HelpMsgTbl"), (TableOperation::Rows{{"2", "icon"}}));
}

TEST_F(ShippedDatabaseTest, PlaceTreeHasTheCountriesAndIdForms)
{
    EXPECT_EQ(rows("select nodeId from Location_2 where parentId = '0' order by nodeId"),
              (TableOperation::Rows{{"101"}, {"202"}, {"204"}, {"206"}, {"208"}}));
    // Chinese city ids are the nine-digit weather codes.
    EXPECT_EQ(rows("select count(*) from Location_2 where nodeId like '101%' and isEnd = 1 and length(nodeId) <> 9"),
              (TableOperation::Rows{{"0"}}));
    // Every node but the root has a parent in the tree, and every node has all three titles' columns filled
    // where it must.
    EXPECT_EQ(rows("select count(*) from Location_2 n where parentId is not null and not exists "
                   "(select 1 from Location_2 p where p.nodeId = n.parentId)"),
              (TableOperation::Rows{{"0"}}));
    EXPECT_EQ(rows("select count(*) from Location_2 where nodeTitle is null or nodeTitleEn is null"),
              (TableOperation::Rows{{"0"}}));
    // The flat city lists name the same cities in both languages.
    EXPECT_EQ(rows("select count(*) from CITYSTABLE c join CITYTABLE_EN e using (CityID)"),
              rows("select count(*) from CITYSTABLE"));
    EXPECT_EQ(rows("select count(*) from CITYSTABLE c join Location_2 l on l.nodeId = c.CityID"),
              rows("select count(*) from CITYSTABLE"));
}

TEST_F(ShippedDatabaseTest, ShippedFileStartsWithOnlyTheDemoAccountsUnit)
{
    for (const std::string table : {"user", "Alarm", "HelpMsgTbl"})
        EXPECT_EQ(rows("select count(*) from " + table), (TableOperation::Rows{{"0"}})) << table;
    // The demo start builds its air conditioner from this row.
    EXPECT_EQ(rows("select mac, userid, bindsts, devtype from device"),
              (TableOperation::Rows{{"FFFFFFFFFFFF", "NorvoVirtual", "1", "00000000000000008080000000041410"}}));
    EXPECT_FALSE(AppPaths::resourcePath("rozevuz.sqlite").empty());
}
