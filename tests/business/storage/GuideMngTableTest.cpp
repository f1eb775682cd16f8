/*
 * Exercises the first-use flags kept in FuncGroupSts, one row per function. Flags are set and read
 * by index through GuideMngTable, while raw SQL on the same table checks what was stored. A flag
 * is due while isFirst equals one, and setUsed stores the opposite of its argument.
 */
#include "StorageTest.h"

#include "storage/GuideMngTable.h"

using GuideMngTableTest = StorageTest;

TEST_F(GuideMngTableTest, FreshInstallHasEveryGuidanceDue)
{
    for (int index = 0; index < GuideMngTable::kFlagCount; ++index)
        EXPECT_TRUE(GuideMngTable::isFirstUse(index)) << index;
    // Names are compared exactly as the table spells them, since other statements look rows up by
    // that text.
    EXPECT_EQ(rows("select FuncName from FuncGroupSts where isFirst = 1 order by rowid"),
              (TableOperation::Rows{{"Lancher"}, {"AirConMatch"}, {"Controler"}, {"Group"}, {"SleepCurve"},
                                    {"Power"}, {"Bind"}}));
}

TEST_F(GuideMngTableTest, MarkingOneFlagLeavesTheOthers)
{
    ASSERT_TRUE(GuideMngTable::setUsed(GuideMngTable::kLauncher, true));
    EXPECT_FALSE(GuideMngTable::isFirstUse(GuideMngTable::kLauncher));
    EXPECT_TRUE(GuideMngTable::isFirstUse(GuideMngTable::kController));
    ASSERT_TRUE(GuideMngTable::setUsed(GuideMngTable::kController, true));
    EXPECT_FALSE(GuideMngTable::isFirstUse(GuideMngTable::kController));
    ASSERT_TRUE(GuideMngTable::setUsed(GuideMngTable::kController, false));
    EXPECT_TRUE(GuideMngTable::isFirstUse(GuideMngTable::kController));
    // typeof catches a flag written as the text '0', which would print the same.
    EXPECT_EQ(rows("select isFirst, typeof(isFirst) from FuncGroupSts where FuncName = 'Lancher'"),
              (TableOperation::Rows{{"0", "integer"}}));
}

TEST_F(GuideMngTableTest, IndexesOutsideTheTableNameNoFunction)
{
    // Seven functions use indexes 0 to 6, so -1 and 7 are the nearest values outside.
    for (int index : {-1, 7, 100}) {
        EXPECT_FALSE(GuideMngTable::isFirstUse(index)) << index;
        EXPECT_FALSE(GuideMngTable::setUsed(index, true)) << index;
    }
    EXPECT_EQ(rows("select count(*) from FuncGroupSts where isFirst = 1"), (TableOperation::Rows{{"7"}}));
}

TEST_F(GuideMngTableTest, StoredValuesReadAsDueOnlyWhenTheyAreOne)
{
    struct Case {
        std::string literal;
        bool due;
    };
    // Due means equal to one, not merely nonzero: 2 reads as used, while the text '1' still
    // counts.
    for (const auto& c : std::vector<Case>{{"'1'", true}, {"1", true}, {"0", false}, {"2", false}, {"'yes'", false}}) {
        run("update FuncGroupSts set isFirst = " + c.literal + " where FuncName = 'Power'");
        EXPECT_EQ(GuideMngTable::isFirstUse(GuideMngTable::kPower), c.due) << c.literal;
    }
}

TEST_F(GuideMngTableTest, FunctionWithoutARowReadsNoAndWritingItStillSucceeds)
{
    run("delete from FuncGroupSts where FuncName = 'Bind'");
    EXPECT_FALSE(GuideMngTable::isFirstUse(GuideMngTable::kBind));
    // An update that matches no row is still a success. The next read shows that no row was
    // inserted, because false would have made it due.
    EXPECT_TRUE(GuideMngTable::setUsed(GuideMngTable::kBind, false));
    EXPECT_FALSE(GuideMngTable::isFirstUse(GuideMngTable::kBind));
}
