/*
 * Stores alarms from eight threads at once while another thread keeps counting the same table and
 * one more fills the help messages, then checks that no row and no query was lost. The threads
 * share the database and three atomics: two failure counters and the flag that keeps the reader
 * going. Once all are joined, the main thread compares the row totals, then each writer's count
 * per MAC.
 */
#include "StorageTest.h"

#include "storage/AlarmTbl.h"
#include "storage/DeviceTable.h"
#include "storage/FaultCodeTable.h"
#include "storage/HelpMsgTble.h"

#include <atomic>
#include <thread>

namespace {

constexpr int kWriters = 8;
constexpr int kAlarmsPerWriter = 200;
// With i running from 0 to 199, i / 100 gives parts 0 and 1, so the final check reads two MACs per
// writer; the two limits must change together.
constexpr int kAlarmsPerMac = 100;

// The storable (not reserved) fault codes.
std::vector<std::string> storableCodes()
{
    std::vector<std::string> codes;
    for (int number = 0; number < FaultCodeTable::kAlarmCount; ++number) {
        const auto code = FaultCodeTable::codeOf(number);
        if (!FaultCodeTable::isReserved(code))
            codes.push_back(code);
    }
    return codes;
}

std::string macOf(int writer, int part)
{
    char text[16];
    std::snprintf(text, sizeof text, "A0B0C0D0%02X%02X", writer, part);
    return text;
}

}  // namespace

using ConcurrentWritersTest = StorageTest;

TEST_F(ConcurrentWritersTest, EightThreadsStoringTwoHundredAlarmsEachLoseNone)
{
    const auto codes = storableCodes();
    ASSERT_GE(codes.size(), static_cast<size_t>(kAlarmsPerMac));
    std::atomic<int> failures{0};
    std::atomic<int> failedQueries{0};
    std::atomic<bool> writing{true};
    std::vector<std::thread> threads;
    for (int writer = 0; writer < kWriters; ++writer) {
        threads.emplace_back([&, writer] {
            for (int i = 0; i < kAlarmsPerWriter; ++i) {
                // Items 0 and 100 share a code but differ in MAC, so no writer repeats a pair and
                // 8 * 200 = 1600 rows must remain.
                if (!AlarmTbl::addAlarmInfo(codes[static_cast<size_t>(i % kAlarmsPerMac)],
                                            macOf(writer, i / kAlarmsPerMac), "unit"))
                    ++failures;
            }
        });
    }
    // Readers and other tables' writers at the same time, as the screens and the manager do.
    std::thread reader([&] {
        while (writing) {
            // A query that meets a writer's lock waits instead of coming back short.
            auto operation = TableOperation::open();
            const auto counted = operation ? operation->selectData("select count(*) from Alarm") : std::nullopt;
            if (!counted || counted->size() != 1)
                ++failedQueries;
        }
    });
    std::thread messages([&] {
        for (int i = 0; i < 100; ++i) {
            if (!HelpMsgTble::addAlarmInfo("message " + std::to_string(i), "t", "alice"))
                ++failures;
        }
    });
    for (auto& thread : threads)
        thread.join();
    messages.join();
    // Cleared after the writers are joined, so the reader queries until they are done; joining it
    // before this would wait forever.
    writing = false;
    reader.join();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(failedQueries, 0);
    EXPECT_EQ(rows("select count(*) from Alarm"), (TableOperation::Rows{{std::to_string(kWriters * kAlarmsPerWriter)}}));
    EXPECT_EQ(rows("select count(*) from HelpMsgTbl"), (TableOperation::Rows{{"100"}}));
    for (int writer = 0; writer < kWriters; ++writer) {
        const auto counts = AlarmTbl::getAlarmSummer({macOf(writer, 0), macOf(writer, 1)});
        ASSERT_TRUE(counts);
        EXPECT_EQ(counts->at(macOf(writer, 0)), std::to_string(kAlarmsPerMac));
        EXPECT_EQ(counts->at(macOf(writer, 1)), std::to_string(kAlarmsPerMac));
    }
}
