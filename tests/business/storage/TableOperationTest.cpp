/*
 * Exercises TableOperation against a real SQLite file: putting the shipped database in place,
 * binding values, reporting failures, locking between connections and replacing unreadable files.
 * Each test runs in the StorageTest fixture, and the first open() on a data folder copies or
 * checks the database there. Most tests then write through dealData or the fixture's run, and read
 * back with selectData or rows, which uses a separate connection and so sees only what reached the
 * file. Since a path is checked at its first use only, tests that prepare a file themselves must
 * do so before opening that path, or switch XDG_DATA_HOME to a new folder.
 */
#include "StorageTest.h"

#include "storage/TableOperation.h"

#include "util/AppPaths.h"
#include "util/NotificationCenter.h"
#include "util/StorageFull.h"
#include "TestEnvironment.h"

#include <sqlite3.h>

#include <chrono>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Returns the permission bits alone. When stat fails, the zeroed struct yields mode 0, so the
// caller's comparison with 0600 or 0700 fails as well as the check here.
int modeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return static_cast<int>(info.st_mode & 0777);
}

// Points the resource lookup at a folder of the test's own for the life of the object.
class ResourceFolder {
public:
    ResourceFolder() : m_path(TestEnvironment::tempRoot() + "/resources")
    {
        // The folder has to exist before a test copies a file into it, and the root set next stays
        // in force until the destructor clears it.
        fs::create_directories(m_path);
        AppPaths::setFirstResourceRoot(m_path);
    }
    ~ResourceFolder()
    {
        // The override is cleared before the folder is deleted, so the lookup does not keep
        // pointing at a path that is gone.
        AppPaths::setFirstResourceRoot({});
        fs::remove_all(m_path);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace

TEST_F(StorageTest, FirstOperationCopiesTheShippedFileIntoTheDataDirectory)
{
    const std::string target = AppPaths::dataDirectory() + "/rozevuz.sqlite";
    // Proves that the fixture did not install the file itself; otherwise the checks below could
    // pass without open() copying anything.
    ASSERT_FALSE(fs::exists(target));
    auto operation = TableOperation::open();
    ASSERT_TRUE(operation);
    EXPECT_EQ(operation->path(), target);
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(modeOf(target), 0600);
    EXPECT_EQ(modeOf(AppPaths::dataDirectory()), 0700);
    const auto users = operation->selectData("select count(*) from user");
    ASSERT_TRUE(users);
    // selectData gives rows of text columns inside an optional, so a count is read as the string
    // in the first column of the first row. The shipped user table starts empty.
    EXPECT_EQ((*users)[0][0], "0");
    // No temporary copy is left behind; the log files are the database's own.
    for (const auto& entry : fs::directory_iterator(AppPaths::dataDirectory())) {
        const auto name = entry.path().filename().string();
        if (name.starts_with("rozevuz.sqlite")) {
            EXPECT_TRUE(name == "rozevuz.sqlite" || name == "rozevuz.sqlite-wal" || name == "rozevuz.sqlite-shm")
                << name;
        }
    }
    // Dropping the operation closes the connection, at which point SQLite may fold its write-ahead
    // log into the main file. The mode is checked again to show it outlives that.
    operation.reset();
    EXPECT_EQ(modeOf(target), 0600);
}

TEST_F(StorageTest, LaterStartsKeepTheDataDirectoryCopyEvenWhenTheResourceChanged)
{
    run("insert into user (username) values (?)", {std::string("kept")});
    // From here until the end of the test this folder comes first in the resource lookup, so a
    // renewed install would take its file from here.
    ResourceFolder resources;
    // A "newer" shipped file without that row.
    fs::copy_file(TableOperation::databasePath(), resources.path() + "/rozevuz.sqlite");
    {
        auto operation = TableOperation::open();
        ASSERT_TRUE(operation);
        ASSERT_TRUE(operation->dealData("delete from user"));
    }
    run("insert into user (username) values (?)", {std::string("mine")});
    // One row named mine shows that the later operations kept working on the same data directory
    // file: the delete took effect there and the insert followed it.
    EXPECT_EQ(rows("select username from user"), (TableOperation::Rows{{"mine"}}));
}

TEST_F(StorageTest, FileThatCannotBePutInPlaceGivesNoConnectionAndTheNextOperationTriesAgain)
{
    // A directory at the file's path makes the install fail. It is left empty, which lets the
    // plain fs::remove below delete it.
    fs::create_directories(TableOperation::databasePath());   // a folder where the file belongs
    EXPECT_FALSE(TableOperation::open());
    fs::remove(TableOperation::databasePath());
    // The failed attempt must not be remembered for the path: once the obstacle is gone, the same
    // call in the same process succeeds.
    EXPECT_TRUE(TableOperation::open());
}

// A file already in the data directory is never lost: one SQLite cannot read is kept whole
// beside the fresh database that takes its place.
TEST_F(StorageTest, FileAlreadyInTheDataDirectoryIsNeverLost)
{
    // The file must be written before the first open() on this path, because that is when an
    // existing file is examined.
    fs::create_directories(AppPaths::dataDirectory());
    {
        std::FILE* file = std::fopen(TableOperation::databasePath().c_str(), "w");
        ASSERT_TRUE(file);
        std::fputs("not a database, but the user's file", file);
        std::fclose(file);
    }
    auto operation = TableOperation::open();
    ASSERT_TRUE(operation);
    EXPECT_TRUE(operation->selectData("select * from user"));
    const std::string kept = TableOperation::takeMovedAsideDatabase();
    ASSERT_FALSE(kept.empty());
    // The text written above is 35 bytes long, so an equal size means the file was neither cut
    // short nor overwritten by the new database.
    EXPECT_EQ(fs::file_size(kept), 35u);
}

TEST_F(StorageTest, ADatabaseWithoutRoomTellsTheUserOnceAndKeepsItsRows)
{
    // The notice is given once per process state, so the state is reset first to make this test
    // independent of earlier ones, and again at the end for later ones.
    StorageFull::resetForTests();
    std::atomic<int> notices{0};
    // The address of the counter serves as the observer's key. The lambda refers to a local
    // variable, so the observer has to be removed by that key before the test returns.
    NotificationCenter::defaultCenter().addObserver(StorageFull::kNotificationName, &notices,
                                                    [&](const Notification&) { ++notices; });
    auto operation = TableOperation::open();
    ASSERT_TRUE(operation);
    // This row goes in before the page count is read, so the limit set from that count already
    // includes the space it takes.
    ASSERT_TRUE(operation->dealData("insert into Alarm (errcode, devmac) values ('50e001', 'AABBCCDDEEFF')"));
    const auto pages = operation->selectData("pragma page_count");
    // SQLite applies max_page_count per connection, so the limit and the inserts that should hit
    // it must go through this same operation.
    ASSERT_TRUE(pages && pages->size() == 1);
    // The file may not grow past its present size: the next big rows find no room, as on a full disk.
    operation->updateCommand("pragma max_page_count = " + pages->front().front());
    int refused = 0;
    // Each row carries 64 KiB of text, which needs new pages that the limit forbids. All 20
    // inserts are refused, yet the observer is called once: the first refusal tells the user and
    // the other 19 stay silent.
    for (int i = 0; i < 20; ++i)
        if (!operation->dealData("insert into Alarm (errcode, devmac) values (?, ?)",
                                 {std::string(64 * 1024, 'x'), std::string("AABBCCDDEEFF")}))
            ++refused;
    EXPECT_EQ(refused, 20);
    EXPECT_EQ(notices.load(), 1);
    EXPECT_EQ(rows("select errcode from Alarm"), (TableOperation::Rows{{"50e001"}}));
    NotificationCenter::defaultCenter().removeObserversOf(&notices);
    StorageFull::resetForTests();
}

TEST_F(StorageTest, RowsReadNullAsEmptyAndNumbersAsDecimalText)
{
    // The columns mix text, NULL, an integer literal and a real one, so one row covers each
    // conversion to text: NULL becomes an empty string, 12 becomes "12" and 1.5 becomes "1.5".
    run("insert into Alarm (errcode, errmsg, devmac, devname, reporttime) values (?, NULL, ?, 12, 1.5)",
        {std::string("50e001"), std::string("AABBCCDDEEFF")});
    EXPECT_EQ(rows("select errcode, errmsg, devname, reporttime from Alarm"),
              (TableOperation::Rows{{"50e001", "", "12", "1.5"}}));
    // This row comes with the shipped database, so the check also shows that its contents were
    // copied along with its tables.
    EXPECT_EQ(rows("select isFirst from FuncGroupSts where FuncName = 'Lancher'"), (TableOperation::Rows{{"1"}}));
}

TEST_F(StorageTest, ValuesBindByKind)
{
    struct Case {
        TableOperation::Value value;
        std::string stored;
        std::string type;
    };
    // Doubles are cut towards zero when bound, not rounded or floored: 2.9 gives 2 and -2.9 gives
    // -2, where rounding would give 3 and -3. The value 5000000000 does not fit in 32 bits and
    // would come back changed if it were narrowed.
    const std::vector<Case> cases = {
        {std::string("text"), "text", "text"},
        {std::string("中文"), "中文", "text"},
        {42, "42", "integer"},
        {7LL, "7", "integer"},
        {5000000000LL, "5000000000", "integer"},  // row keys bind whole
        {true, "1", "integer"},
        {false, "0", "integer"},
        {2.9, "2", "integer"},
        {-2.9, "-2", "integer"},
        {std::monostate{}, "", "null"},
    };
    // Both uses of ?1 refer to the same bound value, so a single parameter returns its text and
    // the type SQLite gave it. The type matters because rows turns everything into text, where the
    // number 42 and the string "42" look alike.
    for (const auto& c : cases)
        EXPECT_EQ(rows("select ?1, typeof(?1)", {c.value}), (TableOperation::Rows{{c.stored, c.type}})) << c.stored;
}

TEST_F(StorageTest, MissingValuesStayNullAndAnEmptyListBindsNothing)
{
    // Three placeholders receive one value. SQLite treats unbound parameters as NULL, and "is
    // null" is asked in the query because rows would show NULL and an empty string alike.
    run("insert into user (username, passwd, usrtype) values (?, ?, ?)", {std::string("short")});
    EXPECT_EQ(rows("select username, passwd is null, usrtype is null from user"),
              (TableOperation::Rows{{"short", "1", "1"}}));
    auto operation = TableOperation::open();
    ASSERT_TRUE(operation);
    // Without parameters the statement runs as written and touches every row, which here is the
    // single one inserted above.
    EXPECT_TRUE(operation->dealData("update user set rights = 'x'"));
    EXPECT_EQ(operation->selectData("select rights from user", 1), (TableOperation::Rows{{"x"}}));
}

TEST_F(StorageTest, UnsupportedValueFailsTheStatementAndLeavesTheRow)
{
    run("insert into user (username, rights) values ('a', 'old')");
    {
        auto operation = TableOperation::open();
        ASSERT_TRUE(operation);
        // Bytes is one of the kinds a Value can hold, so this compiles and is only refused when
        // the statement is bound. Writes report that as false and queries as no result.
        const TableOperation::Bytes bytes{1, 2, 3};
        EXPECT_FALSE(operation->dealData("update user set rights = ? where username = 'a'", {bytes}));
        EXPECT_FALSE(operation->selectData("select * from user where rights = ?", {bytes}));
        // The connection still works after the failure.
        EXPECT_TRUE(operation->dealData("update user set usrtype = '2' where username = 'a'"));
    }
    // The rights are still old, so the refused update did not run with a NULL in place of the
    // value, while usrtype 2 comes from the update made after it.
    EXPECT_EQ(rows("select rights, usrtype from user"), (TableOperation::Rows{{"old", "2"}}));
}

TEST_F(StorageTest, FailedStatementsReportFailureAndTheSequenceGoesOn)
{
    auto operation = TableOperation::open();
    ASSERT_TRUE(operation);
    EXPECT_TRUE(operation->dealData("insert into user (username) values (?)", {std::string("dup")}));
    // The table accepts a username once. The duplicate is refused, and the earlier row and the
    // connection remain usable for the insert of next.
    EXPECT_FALSE(operation->dealData("insert into user (username) values (?)", {std::string("dup")}));
    EXPECT_FALSE(operation->dealData("insert into nosuchtable values (1)"));
    EXPECT_TRUE(operation->dealData("insert into user (username) values (?)", {std::string("next")}));
    EXPECT_EQ(operation->selectData("select username from user order by username"),
              (TableOperation::Rows{{"dup"}, {"next"}}));
}

TEST_F(StorageTest, QueryWithoutRowsIsEmptyAndUnpreparableQueryIsNone)
{
    auto operation = TableOperation::open();
    ASSERT_TRUE(operation);
    const auto none = operation->selectData("select * from user where username = ?", {std::string("nobody")});
    // An empty optional means that the query could not run, while a present but empty list means
    // that it ran and matched nothing. Callers must test the optional before they look at the
    // rows.
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_FALSE(operation->selectData("select nosuchcolumn from user"));
}

// The fixed-text update returns nothing: its log line is the only report of a failure, so
// the line is what is checked, with the connection going on to the next command.
TEST_F(StorageTest, UpdateCommandLogsAFailureAndTheConnectionGoesOn)
{
    auto operation = TableOperation::open();
    ASSERT_TRUE(operation);
    operation->updateCommand("update nosuchtable set x = 1");
    // The line is a fixed prefix followed by SQLite's own error text, so this also checks that the
    // cause is passed on.
    EXPECT_TRUE(logged("update value Error: no such table: nosuchtable"));
    operation->updateCommand("update FuncGroupSts set isFirst = 0 where FuncName = 'Bind'");
    EXPECT_EQ(rows("select isFirst from FuncGroupSts where FuncName = 'Bind'"), (TableOperation::Rows{{"0"}}));
}

TEST_F(StorageTest, WriterWaitsForAnotherConnectionsLockInsteadOfFailing)
{
    // Puts the database in place first, because sqlite3_open on a missing path would create an
    // empty file instead of using the shipped one.
    ASSERT_TRUE(TableOperation::readyDatabaseFile());
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(TableOperation::databasePath().c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The lock is released about 300 ms later from another thread, so the insert below starts
    // while it is held and succeeds only if the connection waits instead of returning busy at
    // once.
    std::thread release([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    });
    auto operation = TableOperation::open();
    ASSERT_TRUE(operation);
    EXPECT_TRUE(operation->dealData("insert into user (username) values (?)", {std::string("patient")}));
    // The thread still uses the raw connection for its commit, so it must have finished before the
    // handle is closed.
    release.join();
    sqlite3_close(holder);
    EXPECT_EQ(rows("select username from user"), (TableOperation::Rows{{"patient"}}));
}

TEST_F(StorageTest, ThreadsRacingOnAFreshInstallShareOneCopy)
{
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        // The loop index is captured by value, since it changes while the threads run, and gives
        // each one a distinct name, racer0 to racer7. Failures are counted in an atomic and
        // checked on the main thread.
        threads.emplace_back([t, &failures] {
            auto operation = TableOperation::open();
            if (!operation || !operation->dealData("insert into user (username) values (?)",
                                                   {"racer" + std::to_string(t)}))
                ++failures;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    // Eight rows mean that every thread wrote to the same file. A second copy laid over the first
    // during the race would have lost some of them.
    EXPECT_EQ(rows("select count(*) from user"), (TableOperation::Rows{{"8"}}));
}

// A database file that SQLite cannot read as a sound database is moved aside, kept whole for
// the user, and a fresh copy of the shipped file takes its place; the move is told once.
TEST_F(StorageTest, ADamagedDatabaseIsMovedAsideAndAFreshOneMade)
{
    struct Damage {
        const char* name;
        std::function<void(const std::string& path)> damage;
    };
    // The damage cases start from the real shipped file, so its location must be known before they
    // run; an empty path means the resource was not found.
    const std::string shipped = AppPaths::resourcePath(TableOperation::kDatabaseFileName);
    ASSERT_FALSE(shipped.empty());
    const Damage cases[] = {
        {"text instead of a database", [](const std::string& path) { std::ofstream(path) << "not a database at all"; }},
        {"the shipped file cut in half",
         [&](const std::string& path) {
             fs::copy_file(shipped, path, fs::copy_options::overwrite_existing);
             fs::resize_file(path, fs::file_size(path) / 2);
         }},
        {"pages overwritten after the header",
         [&](const std::string& path) {
             fs::copy_file(shipped, path, fs::copy_options::overwrite_existing);
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             // The noise covers bytes 4096 to 12287. The file header lies before that and stays
             // valid, so a check that looked only at the header would accept this file.
             file.seekp(4096);
             const std::string noise(8192, '\x5a');
             file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
         }},
    };
    DataHomeSwitch dataHome;
    for (const Damage& damage : cases) {
        // The index of the case, found by pointer difference, names the folder: data-0, data-1 and
        // data-2.
        SCOPED_TRACE(damage.name);
        // Each case on a data folder of its own: a path is checked at its first use only.
        dataHome.to(TestEnvironment::tempRoot() + "/data-" + std::to_string(&damage - cases));
        const std::string path = TableOperation::databasePath();
        damage.damage(path);
        // The damaged bytes are read before open(), which moves the file away, and are compared
        // later with the file that was set aside.
        std::ifstream damagedFile(path, std::ios::binary);
        const std::string damagedBytes((std::istreambuf_iterator<char>(damagedFile)), {});

        auto operation = TableOperation::open();
        ASSERT_TRUE(operation);
        EXPECT_TRUE(operation->dealData("insert into user (username) values (?)", {std::string("fresh")}));
        const auto users = operation->selectData("select username from user");
        ASSERT_TRUE(users);
        // One row named fresh shows that the replacement began with an empty user table and
        // accepts writes.
        ASSERT_EQ(users->size(), 1u);
        operation.reset();

        const std::string aside = TableOperation::takeMovedAsideDatabase();
        ASSERT_FALSE(aside.empty());
        // Staying in the same folder keeps the moved file beside the new database, where the user
        // can find it.
        EXPECT_EQ(fs::path(aside).parent_path(), fs::path(path).parent_path());
        std::ifstream keptFile(aside, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(keptFile)), {}), damagedBytes);
        // Taking the path also clears it, so a second call returns an empty string and the move is
        // not announced twice.
        EXPECT_EQ(TableOperation::takeMovedAsideDatabase(), "");
    }
}

TEST_F(StorageTest, ASoundDatabaseIsKeptAsItIs)
{
    run("insert into user (username) values (?)", {std::string("kept")});
    const std::string folder = TestEnvironment::tempRoot() + "/sound";
    // The data directory is the norvo-air folder below XDG_DATA_HOME. The path is spelled out
    // because databasePath() still refers to the old folder until the switch below.
    fs::create_directories(folder + "/norvo-air");
    // The row may still be in the write-ahead log: the copy takes both files, as a sound
    // database left by a running app is.
    for (const char* suffix : {"", "-wal"})
        if (fs::exists(TableOperation::databasePath() + suffix))
            fs::copy_file(TableOperation::databasePath() + suffix, folder + "/norvo-air/rozevuz.sqlite" + suffix);
    DataHomeSwitch dataHome;
    // The switch comes after the copying, since the source paths above depend on the old value.
    // The open() that follows is then the first use of the new path and runs the check on the
    // copied file.
    dataHome.to(folder);
    auto operation = TableOperation::open();
    ASSERT_TRUE(operation);
    EXPECT_EQ(TableOperation::takeMovedAsideDatabase(), "");
    const auto users = operation->selectData("select username from user");
    ASSERT_TRUE(users);
    ASSERT_EQ(users->size(), 1u);
    EXPECT_EQ((*users)[0][0], "kept");
}
