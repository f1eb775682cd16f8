// The local "SleepCurve" table of the shipped database.
#include "storage/SleepCurveTable.h"
#include "storage/TableOperation.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = SleepCurveTable::Rows;

// Each test starts from a reset environment, so the exact row lists below hold only rows the test
// itself saved. Within one test the rows pile up, and later checks depend on earlier saves.
class SleepCurveTableTest : public ::testing::Test {
protected:
    void SetUp() override { TestEnvironment::reset(); }

    // Reads the table directly, across all accounts, which the per-account getters can't do.
    // Sorting by userid and then CurveID makes the comparison independent of insertion order, so
    // alice's rows come before bob's.
    static Rows all()
    {
        auto operation = TableOperation::open();
        EXPECT_TRUE(operation);
        return operation->selectData("select * from SleepCurve order by userid, CurveID").value_or(Rows{});
    }
};

TEST_F(SleepCurveTableTest, ShippedTableHasTheSevenColumnsInOrder)
{
    auto operation = TableOperation::open();
    ASSERT_TRUE(operation);
    // cid is the column's position in the table. Rows come back as plain lists of text read by
    // index, and the raw insert further down names no columns, so both depend on this order.
    const auto columns = operation->selectData("select name from pragma_table_info('SleepCurve') order by cid");
    ASSERT_TRUE(columns);
    std::vector<std::string> names;
    for (const auto& row : *columns)
        names.push_back(row[0]);
    EXPECT_EQ(names, (std::vector<std::string>{"CurveID", "CurveName", "CurveData", "execDay", "CurveType", "userid",
                                               "customID"}));
}

TEST_F(SleepCurveTableTest, SaveLookUpAndListPerAccount)
{
    // The argument order isn't the column order: the day list is passed sixth but is stored
    // fourth, as execDay, and the type passed fourth comes back fifth, as the text "1".
    EXPECT_TRUE(SleepCurveTable::save2Local("C1", "Mine", "22:00,26,22:30,25", 1, "alice", "1,2", "C1"));
    EXPECT_TRUE(SleepCurveTable::save2Local("S1", "Shop", "22:00, 26", 0, "alice", "6,7", "C2"));
    // S1 is now saved for two accounts. The account is part of a row's identity, so bob's copy
    // neither replaces alice's nor shows up in her lists. The empty name and day list are
    // accepted.
    EXPECT_TRUE(SleepCurveTable::save2Local("S1", "", "22:00, 26", 0, "bob", "", "C9"));

    EXPECT_TRUE(SleepCurveTable::isExistInLocal("C1", "alice"));
    EXPECT_TRUE(SleepCurveTable::isExistInLocal("S1", "bob"));
    EXPECT_FALSE(SleepCurveTable::isExistInLocal("C1", "bob"));
    EXPECT_FALSE(SleepCurveTable::isExistInLocal("C1", ""));
    // An empty account name is refused, not looked up, even where a row carries one.
    {
        // This row has to go in by raw SQL because save2Local refuses an empty account. The
        // doubled quote is SQL escaping, so the stored name is Nobody's.
        auto operation = TableOperation::open();
        ASSERT_TRUE(operation);
        ASSERT_TRUE(operation->dealData("insert into SleepCurve values ('C1', 'Nobody''s', '22:00,25', '', 1, '', 'C1')"));
    }
    EXPECT_FALSE(SleepCurveTable::isExistInLocal("C1", ""));

    EXPECT_EQ(SleepCurveTable::getAllLocalCurvesOfUser("alice"),
              (Rows{{"C1", "Mine", "22:00,26,22:30,25", "1,2", "1", "alice", "C1"},
                    {"S1", "Shop", "22:00, 26", "6,7", "0", "alice", "C2"}}));
    // Only rows with type 0 count as shop curves. C1 was saved with type 1, so it is in alice's
    // full list but not here.
    EXPECT_EQ(SleepCurveTable::getAllCurveFromShop("alice"),
              (Rows{{"S1", "Shop", "22:00, 26", "6,7", "0", "alice", "C2"}}));
    // An account without rows yields an empty optional, not an empty list, so callers must test
    // the result before reading it.
    EXPECT_FALSE(SleepCurveTable::getAllCurveFromShop("carol"));
    EXPECT_FALSE(SleepCurveTable::getAllLocalCurvesOfUser("carol"));

    // A second download of the same system curve replaces its mark.
    EXPECT_TRUE(SleepCurveTable::save2Local("S1", "Shop", "22:00, 27", 0, "alice", "6,7", "C3"));
    // Still one row: the same curve and account overwrite the old data (26 becomes 27) and
    // customID (C2 becomes C3) instead of adding a second row.
    EXPECT_EQ(SleepCurveTable::getAllCurveFromShop("alice"),
              (Rows{{"S1", "Shop", "22:00, 27", "6,7", "0", "alice", "C3"}}));
}

TEST_F(SleepCurveTableTest, SaveRefusesMissingKeys)
{
    const struct {
        const char* id;
        const char* data;
        const char* user;
    } cases[] = {{"", "22:00,25", "alice"}, {"C1", "", "alice"}, {"C1", "22:00,25", ""}};
    // Each case blanks one of id, data and user and keeps the other two valid, so the refusal can
    // be pinned to that field. The table must stay empty after each try.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("id '") + c.id + "', data '" + c.data + "', user '" + c.user + "'");
        EXPECT_FALSE(SleepCurveTable::save2Local(c.id, "n", c.data, 1, c.user, "", "C1"));
        EXPECT_TRUE(all().empty());
    }
}

TEST_F(SleepCurveTableTest, DeleteByCustomIdRemovesTheCopyAndItsMark)
{
    SleepCurveTable::save2Local("C2", "Copy", "22:00,26", 1, "alice", "6,7", "C2");
    SleepCurveTable::save2Local("S1", "Shop", "22:00, 26", 0, "alice", "6,7", "C2");
    SleepCurveTable::save2Local("C5", "Other", "22:00,26", 1, "alice", "", "C5");
    SleepCurveTable::save2Local("C2", "Copy", "22:00,26", 1, "bob", "", "C2");
    // The match is on customID within one account. S1 goes together with C2 because it carries
    // customID C2, while C5 and bob's own C2 stay.
    EXPECT_TRUE(SleepCurveTable::delCurveFromLocal("C2", "alice"));
    EXPECT_EQ(all(), (Rows{{"C5", "Other", "22:00,26", "", "1", "alice", "C5"},
                           {"C2", "Copy", "22:00,26", "", "1", "bob", "C2"}}));
    // Deleting something that has no row still counts as success.
    EXPECT_TRUE(SleepCurveTable::delCurveFromLocal("nothing", "alice"));
}

TEST_F(SleepCurveTableTest, UpdateChangesOnlyTheGivenFields)
{
    const struct {
        const char* name;
        std::optional<std::string> newName;
        std::optional<std::string> newData;
        bool result;
        Rows expected;
    } cases[] = {
        {"both", "B", "23:00,24", true, {{"C1", "B", "23:00,24", "1,2", "1", "alice", "C1"}}},
        {"data only (empty name)", "", "23:00,24", true, {{"C1", "A", "23:00,24", "1,2", "1", "alice", "C1"}}},
        {"name only (no data)", "B", std::nullopt, true, {{"C1", "B", "22:00,26", "1,2", "1", "alice", "C1"}}},
        {"both empty", "", "", false, {{"C1", "A", "22:00,26", "1,2", "1", "alice", "C1"}}},
        {"both absent", std::nullopt, std::nullopt, false, {{"C1", "A", "22:00,26", "1,2", "1", "alice", "C1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Saving again overwrites what the previous case changed, so each case starts from name A
        // and data 22:00,26, and the table holds a single row.
        SleepCurveTable::save2Local("C1", "A", "22:00,26", 1, "alice", "1,2", "C1");
        // An empty text and an absent value both mean "leave this field alone". With name "" and
        // data 23:00,24 only the data changes; with nothing usable in either, the call returns
        // false and the row stays as it was.
        EXPECT_EQ(SleepCurveTable::updateSleepCurve("C1", c.newName, c.newData, "alice"), c.result);
        EXPECT_EQ(all(), c.expected);
    }
    // Another account's row of the same curve is not touched.
    SleepCurveTable::save2Local("C1", "A", "22:00,26", 1, "bob", "", "C1");
    EXPECT_TRUE(SleepCurveTable::updateSleepCurve("C1", std::string("Z"), std::nullopt, "alice"));
    EXPECT_EQ(SleepCurveTable::getAllLocalCurvesOfUser("bob")->front()[1], "A");
}

TEST_F(SleepCurveTableTest, ValuesAreBoundNotSpliced)
{
    // Spliced into a statement, this text would end the quoted value and start a second statement.
    // It goes through every text argument of save, lookup and delete, and the lookup only succeeds
    // if it was stored character for character.
    const std::string hostile = "x'); drop table SleepCurve; --";
    EXPECT_TRUE(SleepCurveTable::save2Local(hostile, hostile, hostile, 1, hostile, hostile, hostile));
    EXPECT_TRUE(SleepCurveTable::isExistInLocal(hostile, hostile));
    EXPECT_TRUE(SleepCurveTable::delCurveFromLocal(hostile, hostile));
    EXPECT_TRUE(all().empty());
}

}  // namespace
