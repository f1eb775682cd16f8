// Prints p50 and p99 of AlarmTbl::addAlarmInfo and of listing 200 bound units, each with
// a baseline of the same statement on one connection kept open, and the failure count of
// eight threads storing 200 alarms each (must be 0). Runs in a temporary data directory.
#include "storage/AlarmTbl.h"
#include "storage/Device.h"
#include "storage/DeviceTable.h"
#include "storage/FaultCodeTable.h"
#include "storage/TableOperation.h"

#include "util/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The sample counts fix which sorted sample is reported: of 2000 alarms p99 is index 1979, of 300
// listings it is index 296.
constexpr int kAlarmSamples = 2000;
constexpr int kListSamples = 300;
constexpr int kBoundUnits = 200;
constexpr int kWriters = 8;
constexpr int kAlarmsPerWriter = 200;
// A writer's first 100 alarms go to one MAC and its next 100 to a second, so no writer repeats a
// code on the same MAC.
constexpr int kAlarmsPerMac = 100;

struct Percentiles {
    double p50 = 0;
    double p99 = 0;
};

// Times each call separately and passes it the sample's index, so the callback can vary its data.
// There must be at least one sample, as the percentile lookup subtracts one from an unsigned size.
Percentiles measure(int samples, const std::function<void(int)>& run)
{
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const auto start = Clock::now();
        run(i);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    // Takes a real sample without interpolating, the index being cut to a whole number: for 2000
    // samples p50 is 0.50 * 1999 = 999.5, so index 999.
    auto at = [&](double q) { return micros[static_cast<size_t>(q * (micros.size() - 1))]; };
    return {at(0.50), at(0.99)};
}

// Each ratio is the measured value over its baseline, so 1.00 means no cost beyond the bare
// statement and 2.00 twice its time.
void report(const char* name, Percentiles value, Percentiles baseline)
{
    std::printf("%-34s p50 %9.1f us  p99 %9.1f us   baseline p50 %8.1f us  p99 %8.1f us   ratio p50 %5.2f  p99 %5.2f\n",
                name, value.p50, value.p99, baseline.p50, baseline.p99, value.p50 / baseline.p50,
                value.p99 / baseline.p99);
}

// Reserved codes are left out. The result must not be empty, since callers take an index modulo
// its size, and the concurrent writers index entries 0 to 99 directly.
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

// Builds a 12-digit MAC whose last two bytes are a and b: macOf(3, 10) gives B0B1B2B3030A. Each
// phase passes its own a, which keeps their rows apart; b repeats after 255.
std::string macOf(int a, int b)
{
    char text[16];
    std::snprintf(text, sizeof text, "B0B1B2B3%02X%02X", a & 0xff, b & 0xff);
    return text;
}

// The same statement on one connection kept open for the whole run (same durability
// setting as the app's connections), prepared each time.
struct RawConnection {
    sqlite3* db = nullptr;
    RawConnection()
    {
        sqlite3_open(TableOperation::databasePath().c_str(), &db);
        // SQLite keeps this setting per connection, so it has to be made on each one opened.
        sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    }
    ~RawConnection() { sqlite3_close(db); }
    void run(const char* sql, const std::vector<std::string>& values, bool readRows)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        // SQLite numbers parameters from 1, hence the i + 1 in the bind.
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::string> cells;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            if (!readRows)
                continue;
            // Copying every cell into a string gives the baseline a cost for reading rows as well
            // as stepping over them; a NULL cell becomes an empty string.
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const auto* text = sqlite3_column_text(statement, c);
                cells.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        sqlite3_finalize(statement);
    }
};

}  // namespace

int main()
{
    std::string root = (std::filesystem::temp_directory_path() / "norvo-air-bench-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so from here root names the directory really
    // created.
    if (!mkdtemp(root.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    // Both variables must be set before the first storage call, or the database could be looked
    // for outside the temporary directory.
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    Log::setLevel(Log::Level::Error);
    if (!TableOperation::readyDatabaseFile()) {
        std::fprintf(stderr, "cannot install the database\n");
        return 1;
    }
    const auto codes = storableCodes();

    // Storing an alarm.
    const Percentiles addAlarm = measure(kAlarmSamples, [&](int i) {
        // The remainder picks the code and the quotient the MAC, so pairs do not repeat: with 100
        // codes, sample 250 would use code 50 and the MAC ending in 0102.
        AlarmTbl::addAlarmInfo(codes[static_cast<size_t>(i) % codes.size()], macOf(1, i / static_cast<int>(codes.size())),
                               "bench unit");
    });
    Percentiles addBaseline;
    {
        // The inner block closes this connection before the next phase is measured.
        RawConnection raw;
        addBaseline = measure(kAlarmSamples, [&](int i) {
            raw.run("insert or replace into Alarm (errcode, errmsg, devmac, devname, reporttime, read, reso) "
                    "values(?, ?, ?, ?, ?, '0', '0')",
                    {codes[static_cast<size_t>(i) % codes.size()], "text",
                     macOf(2, i / static_cast<int>(codes.size())), "bench unit", "01/01/2025 00:00"},
                    false);
        });
    }
    report("addAlarmInfo", addAlarm, addBaseline);

    // Listing 200 bound units of one account.
    for (int i = 0; i < kBoundUnits; ++i) {
        Device device;
        device.setMac(macOf(3, i));
        device.setName("Unit " + std::to_string(i));
        device.setType("01c1200240008100c100000000000000");
        device.setCatalog("00000002");
        // The remainder spreads the 200 units evenly over five groups of 40.
        device.setGrpID("group" + std::to_string(i % 5));
        device.setGrpName("Room " + std::to_string(i % 5));
        device.setCityid("101010100");
        device.setBBinded(true);
        DeviceTable::updateDataWithServerData(device, "bench");
    }
    size_t listed = 0;
    const Percentiles list = measure(kListSamples, [&](int) {
        const auto devices = DeviceTable::getAllBindDeviceOfUser("bench");
        // Holds the count of the latest sample only, with 0 for a missing result; the exit code
        // depends on it.
        listed = devices ? devices->size() : 0;
    });
    Percentiles listBaseline;
    {
        RawConnection raw;
        listBaseline = measure(kListSamples, [&](int) {
            raw.run("select * from device where userid = ? order by GroupID", {"bench"}, true);
        });
    }
    report("getAllBindDeviceOfUser (200 units)", list, listBaseline);
    if (listed != static_cast<size_t>(kBoundUnits))
        std::printf("listing gave %zu units instead of %d\n", listed, kBoundUnits);

    // Eight concurrent writers.
    std::atomic<int> failures{0};
    const auto start = Clock::now();
    std::vector<std::thread> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        // The writer number is captured by value because the loop changes it while earlier threads
        // run. The rest is captured by reference and outlives the threads, which are joined below.
        writers.emplace_back([&, writer] {
            for (int i = 0; i < kAlarmsPerWriter; ++i) {
                if (!AlarmTbl::addAlarmInfo(codes[static_cast<size_t>(i % kAlarmsPerMac)],
                                            macOf(0x40 + writer, i / kAlarmsPerMac), "unit"))
                    ++failures;
            }
        });
    }
    // Joining comes before the clock and the failure count are read, so both cover all the
    // writers' work.
    for (auto& thread : writers)
        thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("concurrent writers: %d threads x %d alarms, %d failed, %.2f s\n", kWriters, kAlarmsPerWriter,
                failures.load(), seconds);

    std::filesystem::remove_all(root);
    // Only failed stores or a wrong listing count make the run fail; slow timings do not.
    return failures == 0 && listed == static_cast<size_t>(kBoundUnits) ? 0 : 1;
}
