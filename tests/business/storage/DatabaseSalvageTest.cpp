// A damaged database keeps what still reads: the user's rows are copied into the fresh
// database that takes its place, the shipped tables come from the shipped copy, and the
// damaged file is kept as it was found.
#include "StorageTest.h"

#include "storage/CityTable.h"
#include "storage/Device.h"
#include "storage/DeviceTable.h"
#include "storage/GuideMngTable.h"
#include "storage/TableOperation.h"
#include "storage/UserTable.h"

#include "util/AppPaths.h"
#include "util/Log.h"
#include "TestEnvironment.h"

#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string bytesOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), {});
}

// A connection of the test's own, straight to a file.
class RawDatabase {
public:
    explicit RawDatabase(const std::string& path)
    {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_database, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << path;
    }
    ~RawDatabase() { sqlite3_close(m_database); }
    void exec(const std::string& statement)
    {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(m_database, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << statement << ": " << (error ? error : "");
        sqlite3_free(error);
    }
    std::vector<std::vector<std::string>> rows(const std::string& statement)
    {
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt* query = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_database, statement.c_str(), -1, &query, nullptr), SQLITE_OK) << statement;
        while (query && sqlite3_step(query) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(query); ++i) {
                const auto* text = sqlite3_column_text(query, i);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(query);
        return out;
    }
    int number(const std::string& statement) { return std::stoi(rows(statement).at(0).at(0)); }

private:
    sqlite3* m_database = nullptr;
};

// The page of the file that holds the start of a table's tree, and the page size.
struct PageSpot {
    int page = 0;
    int size = 0;
};

PageSpot rootPageOf(RawDatabase& database, const std::string& table)
{
    return {database.number("SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'"),
            database.number("PRAGMA page_size")};
}

std::string readPage(const std::string& path, PageSpot spot)
{
    std::ifstream file(path, std::ios::binary);
    file.seekg(std::streamoff(spot.page - 1) * spot.size);
    std::string page(static_cast<size_t>(spot.size), '\0');
    file.read(page.data(), spot.size);
    return page;
}

// Overwrites the page's header with bytes no page type has: SQLite no longer reads the page.
void damagePage(const std::string& path, PageSpot spot)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(spot.page - 1) * spot.size);
    const std::string noise(16, '\xff');
    file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
}

// The children of an interior page of a table's tree: each child's page and the largest rowid
// it holds (the last child's bound is the largest rowid of the table).
struct Child {
    int page;
    std::int64_t maxRowid;
};

std::uint64_t readVarint(const std::string& bytes, size_t& at)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 9; ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(at++));
        if (i == 8)
            return (value << 8) | byte;
        value = (value << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            break;
    }
    return value;
}

int bigEndian(const std::string& bytes, size_t at, int width)
{
    int value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<size_t>(i)));
    return value;
}

std::vector<Child> childrenOf(const std::string& page, std::int64_t lastRowid)
{
    std::vector<Child> children;
    EXPECT_EQ(static_cast<unsigned char>(page.at(0)), 0x05) << "an interior page of a table's tree";
    const int cells = bigEndian(page, 3, 2);
    for (int i = 0; i < cells; ++i) {
        size_t at = static_cast<size_t>(bigEndian(page, 12 + static_cast<size_t>(2 * i), 2));
        const int child = bigEndian(page, at, 4);
        at += 4;
        children.push_back({child, static_cast<std::int64_t>(readVarint(page, at))});
    }
    children.push_back({bigEndian(page, 8, 4), lastRowid});
    return children;
}

// The names in the database's folder besides the database itself, its journal files and the
// damaged copies kept aside.
std::vector<std::string> strayFilesBeside(const std::string& database)
{
    const std::string name = fs::path(database).filename().string();
    std::vector<std::string> stray;
    for (const auto& entry : fs::directory_iterator(fs::path(database).parent_path())) {
        const std::string other = entry.path().filename().string();
        const bool own = other == name || other == name + "-wal" || other == name + "-shm" || other == name + "-journal"
                         || other.starts_with(name + ".damaged-");
        if (!own)
            stray.push_back(other);
    }
    return stray;
}

// The damaged copies kept aside beside the database (without their journal files).
std::vector<std::string> keptAside(const std::string& database)
{
    const std::string prefix = fs::path(database).filename().string() + ".damaged-";
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(fs::path(database).parent_path())) {
        const std::string other = entry.path().filename().string();
        const bool journal = other.ends_with("-wal") || other.ends_with("-shm") || other.ends_with("-journal");
        if (other.starts_with(prefix) && !journal)
            kept.push_back(entry.path().string());
    }
    return kept;
}

// A start of the app in a process of its own: the first table operation, which finds the
// damaged database, then the end of the process.
class StartInChild {
public:
    StartInChild()
    {
        m_child = ::fork();
        if (m_child == 0) {
            // Nothing the parent's threads may hold is needed here: not even the log.
            Log::setLevel(Log::Level::Off);
            TableOperation::readyDatabaseFile();
            ::_exit(0);
        }
        EXPECT_GT(m_child, 0);
    }
    ~StartInChild() { kill(); }
    StartInChild(const StartInChild&) = delete;
    StartInChild& operator=(const StartInChild&) = delete;

    // Whether the start ended of itself, waiting for it at most `bound`.
    bool endsWithin(std::chrono::seconds bound)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (m_child > 0) {
            int status = 0;
            if (::waitpid(m_child, &status, WNOHANG) == m_child) {
                m_child = -1;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Ends the start where it is, as a user ends an app that does not come up, or a power cut.
    void kill()
    {
        if (m_child <= 0)
            return;
        ::kill(m_child, SIGKILL);
        int status = 0;
        ::waitpid(m_child, &status, 0);
        m_child = -1;
    }

private:
    pid_t m_child = -1;
};

// Time enough for any start on a busy machine; a start that is not over by then never ends.
constexpr std::chrono::seconds kStartBound{120};

class DatabaseSalvageTest : public StorageTest {
protected:
    // The shipped database, used on a phone for a while, at the database path of a data folder
    // not used yet in this process; every write is in the main file when it returns.
    std::string usedDatabase(const std::string& folder, const std::function<void(RawDatabase&)>& use)
    {
        m_dataHome.to(TestEnvironment::tempRoot() + "/" + folder);
        const std::string path = TableOperation::databasePath();
        fs::create_directories(fs::path(path).parent_path());
        fs::copy_file(AppPaths::resourcePath(TableOperation::kDatabaseFileName), path);
        {
            RawDatabase database(path);
            use(database);
        }
        EXPECT_FALSE(fs::exists(path + "-wal"));
        return path;
    }

    // A used database whose "user" is no table any more but a view over a query without end,
    // with its account's two units, damaged elsewhere (a page of the city table) so that the
    // start takes it for damaged.
    std::string databaseWithAnEndlessView(const std::string& folder)
    {
        const std::string path = usedDatabase(folder, [](RawDatabase& database) {
            database.exec("INSERT INTO device VALUES ('A0B1C2D3E401', 'G1', 'Living', 'Living room', "
                          "'0000000000000000C040000000041410', '00000002', '', '101010100', 'alice01', 1)");
            database.exec("INSERT INTO device VALUES ('A0B1C2D3E402', 'SYSGRPID', 'My Home', 'Bedroom', "
                          "'0000000000000000C040000000041410', '00000002', '', '101280101', 'alice01', 1)");
            database.exec("DROP TABLE user");
            database.exec("CREATE VIEW user AS WITH RECURSIVE counter(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM counter) "
                          "SELECT n AS rowid, 'alice' || n AS username, '1' AS usrtype FROM counter");
        });
        RawDatabase database(path);
        damagePage(path, rootPageOf(database, "CITYSTABLE"));
        EXPECT_NE(database.rows("PRAGMA quick_check").at(0).at(0), "ok") << "the fixture is damaged";
        return path;
    }

    // The units of the account, as the app reads them.
    static std::set<std::string> unitsOfAlice()
    {
        std::set<std::string> macs;
        if (const auto units = DeviceTable::getAllBindDeviceOfUser("alice01"))
            for (const Device& unit : *units)
                macs.insert(unit.mac());
        return macs;
    }

    DataHomeSwitch m_dataHome;
};

}  // namespace

// One page of the shipped city table is damaged: the account, its units, its first-use marks and
// messages still read from the kept copy and are there after the start; the cities come back
// whole from the shipped copy.
TEST_F(DatabaseSalvageTest, ADamagedCityPageKeepsTheAccountAndUnitsAndRestoresTheCities)
{
    const std::string path = usedDatabase("damaged-city", [](RawDatabase& database) {
        database.exec("INSERT INTO user (username, usrtype, rights, isremember, isauto, islast, recvmsg, ctrlmode, "
                      "server, port) VALUES ('alice01', '1', '20e001,20e002', '1', '1', '1', '1', '0', "
                      "'relay.example', '56801')");
        database.exec("INSERT INTO device VALUES ('A0B1C2D3E401', 'G1', 'Living', 'Living room', "
                      "'0000000000000000C040000000041410', '00000002', '', '101010100', 'alice01', 1)");
        database.exec("INSERT INTO device VALUES ('A0B1C2D3E402', 'SYSGRPID', 'My Home', 'Bedroom', "
                      "'0000000000000000C040000000041410', '00000002', '', '101280101', 'alice01', 1)");
        database.exec("UPDATE FuncGroupSts SET isFirst = 0 WHERE FuncName IN ('Lancher', 'Controler')");
        database.exec("INSERT INTO HelpMsgTbl (msgID, msgContent, user, datetime, readsts) "
                      "VALUES ('M0001', 'Filter due', 'alice01', '12/01/2026 08:00', '1')");
    });
    RawDatabase shipped(AppPaths::resourcePath(TableOperation::kDatabaseFileName));
    const auto shippedCities = shipped.rows("SELECT CityID, CityName, ProvinceID, FirstLetter FROM CITYSTABLE ORDER BY CityID");
    ASSERT_FALSE(shippedCities.empty());
    {
        RawDatabase database(path);
        damagePage(path, rootPageOf(database, "CITYSTABLE"));
        EXPECT_NE(database.rows("PRAGMA quick_check").at(0).at(0), "ok") << "the fixture is damaged";
    }
    const std::string damagedBytes = bytesOf(path);

    // The start's first table operation.
    const auto account = UserTable::initWithUsrName("alice01");
    const std::string aside = TableOperation::takeMovedAsideDatabase();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(bytesOf(aside), damagedBytes) << "the damaged copy is kept as it was";

    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(UserTable::getAllUsrName(), std::vector<std::string>{"alice01"});
    ASSERT_TRUE(UserTable::getServerOf("alice01").has_value());
    EXPECT_EQ(UserTable::getServerOf("alice01")->host, "relay.example");
    const auto units = DeviceTable::getAllBindDeviceOfUser("alice01");
    ASSERT_TRUE(units.has_value());
    std::set<std::string> macs;
    for (const Device& unit : *units)
        macs.insert(unit.mac());
    EXPECT_EQ(macs, (std::set<std::string>{"A0B1C2D3E401", "A0B1C2D3E402"}));
    EXPECT_FALSE(GuideMngTable::isFirstUse(GuideMngTable::kLauncher));
    EXPECT_FALSE(GuideMngTable::isFirstUse(GuideMngTable::kController));
    EXPECT_TRUE(GuideMngTable::isFirstUse(GuideMngTable::kGroup));
    EXPECT_EQ(rows("SELECT msgContent, readsts FROM HelpMsgTbl WHERE user = 'alice01'"),
              (TableOperation::Rows{{"Filter due", "1"}}));

    EXPECT_EQ(rows("SELECT CityID, CityName, ProvinceID, FirstLetter FROM CITYSTABLE ORDER BY CityID"), shippedCities);
    setLanguage("zh-Hans");
    const auto beijing = CityTable::getCityByPronvinceid("10101");
    EXPECT_EQ(beijing.size(), 3u);
    EXPECT_EQ(rows("PRAGMA quick_check"), (TableOperation::Rows{{"ok"}}));
}

// A damaged page inside a user table: the rows on that page are lost, every row before and
// after it is kept.
TEST_F(DatabaseSalvageTest, RowsOnADamagedPageOfAUserTableAreSteppedOverAndTheRestKept)
{
    constexpr int kMessages = 400;
    const std::string path = usedDatabase("damaged-messages", [&](RawDatabase& database) {
        database.exec("BEGIN");
        for (int i = 1; i <= kMessages; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "m%04d", i);
            database.exec("INSERT INTO HelpMsgTbl (rowid, msgID, msgContent, user, datetime) VALUES (" + std::to_string(i)
                          + ", '" + id + "', '" + std::string(300, 'x') + "', 'alice01', '12/01/2026 08:00')");
        }
        database.exec("COMMIT");
    });
    std::vector<Child> children;
    {
        RawDatabase database(path);
        const PageSpot root = rootPageOf(database, "HelpMsgTbl");
        children = childrenOf(readPage(path, root), kMessages);
        ASSERT_GE(children.size(), 5u);
        damagePage(path, {children[children.size() / 2].page, root.size});
    }
    const std::int64_t firstLost = children[children.size() / 2 - 1].maxRowid + 1;
    const std::int64_t lastLost = children[children.size() / 2].maxRowid;
    std::vector<std::vector<std::string>> kept;
    for (int i = 1; i <= kMessages; ++i) {
        if (i >= firstLost && i <= lastLost)
            continue;
        char id[16];
        std::snprintf(id, sizeof id, "m%04d", i);
        kept.push_back({id});
    }

    EXPECT_EQ(rows("SELECT msgID FROM HelpMsgTbl WHERE user = 'alice01' ORDER BY msgID"), kept);
    EXPECT_FALSE(TableOperation::takeMovedAsideDatabase().empty());
    EXPECT_LT(kept.size(), size_t(kMessages));
}

// A damaged file that names a view "user", whose query never ends: the start still ends. The
// view is not read, the units are kept, the damaged file is kept as it was found, and no
// copy is left behind.
TEST_F(DatabaseSalvageTest, AUserTableTurnedIntoAnEndlessViewDoesNotHoldTheStart)
{
    const std::string path = databaseWithAnEndlessView("endless-view");
    const std::string damagedBytes = bytesOf(path);

    StartInChild start;
    ASSERT_TRUE(start.endsWithin(kStartBound)) << "the start never ends";

    const auto kept = keptAside(path);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(bytesOf(kept[0]), damagedBytes) << "the damaged copy is kept as it was";
    EXPECT_EQ(strayFilesBeside(path), std::vector<std::string>{});
    // The next start uses the fresh database: a table of accounts again, the units kept.
    EXPECT_EQ(unitsOfAlice(), (std::set<std::string>{"A0B1C2D3E401", "A0B1C2D3E402"}));
    EXPECT_EQ(rows("SELECT type FROM sqlite_master WHERE name = 'user'"), (TableOperation::Rows{{"table"}}));
    EXPECT_TRUE(UserTable::getAllUsrName().empty());
    EXPECT_EQ(rows("PRAGMA quick_check"), (TableOperation::Rows{{"ok"}}));
}

// A start ended while it salvages a damaged file (the user gave up on it, the power went)
// loses nothing: the next start finds the damaged file in its place, salvages it again and
// removes the half-made copies that ended starts left.
TEST_F(DatabaseSalvageTest, AStartEndedWhileItSalvagesLosesNothingAndLeavesNoCopy)
{
    const std::string path = databaseWithAnEndlessView("ended-salvage");
    const std::string damagedBytes = bytesOf(path);
    {
        StartInChild start;
        // The half-made copy beside the database shows that the salvage is under way (or it is
        // over already: a damaged copy kept aside).
        const auto deadline = std::chrono::steady_clock::now() + kStartBound;
        while (strayFilesBeside(path).empty() && keptAside(path).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        start.kill();
    }
    ASSERT_TRUE(fs::exists(path)) << "a database stays in place, damaged or salvaged";
    // A copy another start ended before it went into place left, whatever this one left.
    std::ofstream(fs::path(path).parent_path() / (fs::path(path).filename().string() + ".Xy12Zq")) << "half";

    // The next start.
    EXPECT_EQ(unitsOfAlice(), (std::set<std::string>{"A0B1C2D3E401", "A0B1C2D3E402"}));
    const auto kept = keptAside(path);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(bytesOf(kept[0]), damagedBytes) << "the damaged copy is kept as it was";
    EXPECT_EQ(strayFilesBeside(path), std::vector<std::string>{});
}
