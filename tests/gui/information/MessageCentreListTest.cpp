// The message centre's rows against the real local store: read by key a page at a time, far
// rows as right as near ones, a bounded number of pages held, deletions that keep the rows
// around them, and rows gone from the store since the refresh.
#include "StorageTest.h"

#include "MessageCentreList.h"

#include "storage/AlarmInfo.h"
#include "storage/HelpMsgTble.h"

#include <cstdio>

namespace {

constexpr const char* kAccount = "alice";
const std::vector<std::string> kUnits = {"A0B1C2D3E401", "A0B1C2D3E402"};
constexpr int kAlarms = 3;
constexpr int kMessages = 300;

std::string messageId(int index)
{
    char id[16];
    std::snprintf(id, sizeof id, "L%04d", index);
    return id;
}

class MessageCentreListTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        loginAs(kAccount);
        setUnitMacs(kUnits);
        for (int i = 0; i < kAlarms; ++i)
            ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e00" + std::to_string(i + 1), kUnits[std::size_t(i % 2)], "Room " + std::to_string(i)));
        for (int i = 0; i < kMessages; ++i)
            ASSERT_TRUE(HelpMsgTble::addContent("Notice " + std::to_string(i) + ",entry " + std::to_string(i), "", kAccount,
                                                messageId(i)));
    }
    // The text the row of the i-th stored message shows, "" for a row with no message.
    std::string entryAt(int row)
    {
        const auto message = list.messageAt(row);
        return message ? message->msgContent() : std::string();
    }

    MessageCentreList list;
};

TEST_F(MessageCentreListTest, RowsFarDownAreTheStoresOwnInOrderWithTheirUnreadMarksAndFewPagesHeld)
{
    ASSERT_TRUE(HelpMsgTble::setRead(messageId(250), kAccount));
    list.refresh();
    ASSERT_EQ(list.alarmCount(), kAlarms);
    ASSERT_EQ(list.count(), kAlarms + kMessages);
    // Alarms first, then messages; each row of the other kind reads nothing.
    EXPECT_EQ(list.alarmAt(1).value_or(AlarmTbl{}).DevName(), "Room 1");
    EXPECT_FALSE(list.messageAt(1));
    EXPECT_FALSE(list.alarmAt(kAlarms));
    EXPECT_FALSE(list.messageAt(list.count()));
    // Scrolled through to the end and back to the top, as a finger does.
    for (int row = kAlarms; row < list.count(); ++row) {
        ASSERT_EQ(entryAt(row), "entry " + std::to_string(row - kAlarms)) << row;
        EXPECT_EQ(list.messageAt(row)->readSts(), row - kAlarms == 250) << row;
    }
    EXPECT_LE(list.pagesHeld(), MessageCentreList::kPagesKept * 2);
    for (int row = list.count() - 1; row >= kAlarms; --row)
        ASSERT_EQ(entryAt(row), "entry " + std::to_string(row - kAlarms)) << row;
    // A jump far down without passing the rows in between.
    EXPECT_EQ(entryAt(kAlarms + 277), "entry 277");
    EXPECT_EQ(list.messageAt(kAlarms + 277)->msgTitle(), "Notice 277");
    EXPECT_LE(list.pagesHeld(), MessageCentreList::kPagesKept * 2);
    EXPECT_FALSE(list.foundRowsGone());
}

TEST_F(MessageCentreListTest, DeletingARowFarDownMovesOnlyTheRowsAfterItUpOne)
{
    list.refresh();
    const int deleted = kAlarms + 200;
    // The rows on screen around it were read before the deletion.
    for (int row = deleted - 5; row <= deleted + 5; ++row)
        ASSERT_EQ(entryAt(row), "entry " + std::to_string(row - kAlarms));
    EXPECT_FALSE(list.deleteMessage(1));  // alarms stay
    ASSERT_TRUE(list.deleteMessage(deleted));
    EXPECT_EQ(list.count(), kAlarms + kMessages - 1);
    EXPECT_EQ(entryAt(deleted - 1), "entry 199");
    EXPECT_EQ(entryAt(deleted), "entry 201");
    EXPECT_EQ(entryAt(list.count() - 1), "entry 299");
    EXPECT_EQ(entryAt(kAlarms), "entry 0");
    EXPECT_EQ(rows("select count(*) from HelpMsgTbl where msgID = ?", {messageId(200)}), (TableOperation::Rows{{"0"}}));
    // A refresh reads the same list the deletion left.
    list.refresh();
    EXPECT_EQ(list.count(), kAlarms + kMessages - 1);
    EXPECT_EQ(entryAt(deleted), "entry 201");
    EXPECT_FALSE(list.foundRowsGone());
}

TEST_F(MessageCentreListTest, ARowGoneFromTheStoreSinceTheRefreshReadsAsNothingAndAsksForARefresh)
{
    list.refresh();
    EXPECT_EQ(entryAt(kAlarms), "entry 0");  // the first page is held, the far one not yet
    ASSERT_TRUE(HelpMsgTble::delAlarmInfo(messageId(280), kAccount));
    run("update Alarm set reso = '1' where errcode = '50e001'");
    EXPECT_EQ(entryAt(kAlarms + 279), "entry 279");
    EXPECT_EQ(entryAt(kAlarms + 280), "");
    EXPECT_EQ(entryAt(kAlarms + 281), "entry 281");
    EXPECT_TRUE(list.foundRowsGone());
    list.refresh();
    EXPECT_FALSE(list.foundRowsGone());
    EXPECT_EQ(list.alarmCount(), kAlarms - 1);
    EXPECT_EQ(entryAt(kAlarms - 1 + 280), "entry 281");
    EXPECT_FALSE(list.foundRowsGone());
}

TEST_F(MessageCentreListTest, WithoutALoginOnlyTheDemoUnitsAlarmsAndForTheDemoAccountNoMessages)
{
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e002", AlarmInfo::kDemoMac, "Demo"));
    logout();
    list.refresh();
    EXPECT_EQ(list.alarmCount(), 1);
    EXPECT_EQ(list.messageCount(), 0);
    EXPECT_EQ(list.alarmAt(0).value_or(AlarmTbl{}).DevName(), "Demo");
    ASSERT_TRUE(HelpMsgTble::addContent("Demo,hidden", "", "NorvoVirtual", "D0001"));
    loginAs("NorvoVirtual");
    list.refresh();
    EXPECT_EQ(list.messageCount(), 0);
}

}  // namespace
