#include "TableOperation.h"

#include "DatabaseSalvage.h"

#include "util/AppPaths.h"
#include "util/Log.h"
#include "util/StorageFull.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A write the disk has no room for: the user hears of it once, whichever table noticed.
void noticeRefusedWrite(int rc)
{
    // SQLite turns the system's ENOSPC into SQLITE_FULL.
    if ((rc & 0xff) == SQLITE_FULL)
        StorageFull::noticeFull();
}

constexpr int kCopyBufferSize = 64 * 1024;

bool fileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool copyContents(int from, int to)
{
    char buffer[kCopyBufferSize];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += put;
        }
    }
}

// Copies the shipped file next to the target under a temporary name; that name, empty on
// failure. Threads racing on a first start each copy their own.
std::string copyNextTo(const std::string& source, const std::string& target)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return {};
    std::string temporary = target + ".XXXXXX";
    const int out = ::mkostemp(temporary.data(), O_CLOEXEC);   // mode 0600
    if (out < 0) {
        StorageFull::noticeWriteError(errno);
        ::close(in);
        return {};
    }
    bool ok = copyContents(in, out) && ::fsync(out) == 0;
    const int error = errno;
    ::close(in);
    ok = ::close(out) == 0 && ok;
    if (!ok) {
        StorageFull::noticeWriteError(error);
        ::unlink(temporary.c_str());
        return {};
    }
    return temporary;
}

// Links a finished copy into place, so that no thread ever sees a half-made database and
// no thread replaces another's copy; the temporary name goes either way.
bool linkIntoPlace(const std::string& temporary, const std::string& target)
{
    bool ok = ::link(temporary.c_str(), target.c_str()) == 0 || errno == EEXIST;
    ::unlink(temporary.c_str());
    return ok && fileExists(target);
}

bool installCopy(const std::string& source, const std::string& target)
{
    const std::string temporary = copyNextTo(source, target);
    return !temporary.empty() && linkIntoPlace(temporary, target);
}

// A fresh copy of the shipped file holding what could still be read of the user's own rows
// in the damaged file at `damaged`, under a temporary name; empty when none could be made.
std::string salvagedCopy(const std::string& source, const std::string& damaged, const std::string& target)
{
    const std::string temporary = copyNextTo(source, target);
    if (temporary.empty())
        return {};
    const DatabaseSalvage::Result salvage = DatabaseSalvage::copyReadableRows(damaged, temporary);
    if (salvage.status == DatabaseSalvage::Result::Status::FreshUnwritable) {
        // Whatever was half written is dropped: the user starts from the shipped copy.
        Log::error("the rows of the damaged database could not be kept; a fresh one is made");
        ::unlink(temporary.c_str());
        return copyNextTo(source, target);
    }
    Log::warn("%zu rows of the damaged database were kept%s", salvage.rowsCopied,
              salvage.rowsLost ? "; some could not be read" : "");
    return temporary;
}

// Whether the file name is one copyNextTo makes for the target (its name, a dot and the six
// letters or digits mkostemp puts in), or a journal file of such a copy.
bool isTemporaryCopyName(std::string name, const std::string& targetName)
{
    for (const std::string suffix : {"-journal", "-wal", "-shm"})
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            name.resize(name.size() - suffix.size());
            break;
        }
    constexpr std::size_t kUniqueLetters = 6;
    if (name.size() != targetName.size() + 1 + kUniqueLetters || name.compare(0, targetName.size(), targetName) != 0
        || name[targetName.size()] != '.')
        return false;
    for (std::size_t i = targetName.size() + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// Removes the half-made copies a start that was ended before its copy went into place left
// beside the target. Only the first check of the path in this process does it, before any
// copy of its own: the data folder is this process's alone.
void removeLeftoverCopies(const std::string& target)
{
    const std::filesystem::path path(target);
    const std::string targetName = path.filename().string();
    std::error_code error;
    std::vector<std::filesystem::path> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error))
        if (isTemporaryCopyName(entry.path().filename().string(), targetName))
            leftovers.push_back(entry.path());
    for (const auto& leftover : leftovers) {
        if (std::filesystem::remove(leftover, error))
            Log::warn("a half-made copy of the database left by an earlier start was removed");
    }
}

std::mutex g_installMutex;
std::set<std::string> g_checkedPaths;  // guarded by g_installMutex
std::string g_movedAsideDatabase;     // guarded by g_installMutex

// Whether SQLite reads the file as a sound database: it opens, its schema reads and the
// quick check of its pages finds nothing wrong. A file locked by another connection for
// longer than the busy time-out counts as sound: it is in use, not damaged.
bool databaseIsSound(const std::string& path)
{
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const int code = database ? sqlite3_errcode(database) : SQLITE_NOMEM;
        sqlite3_close(database);
        return code != SQLITE_CORRUPT && code != SQLITE_NOTADB;
    }
    sqlite3_busy_timeout(database, TableOperation::kBusyTimeoutMilliseconds);
    sqlite3_stmt* check = nullptr;
    bool sound = false;
    int code = sqlite3_prepare_v2(database, "PRAGMA quick_check", -1, &check, nullptr);
    if (code == SQLITE_OK) {
        code = sqlite3_step(check);
        if (code == SQLITE_ROW) {
            const auto* first = sqlite3_column_text(check, 0);
            sound = first && std::string(reinterpret_cast<const char*>(first)) == "ok";
        }
    }
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        sound = true;
    sqlite3_finalize(check);
    sqlite3_close(database);
    return sound;
}

// The most names tried for the damaged copies of one second.
constexpr int kMaxAsideNames = 100;

// Keeps the damaged file under a time-stamped name beside it and moves its journal files to
// that name too. The file stays at its own path as well (a second name of the same file), so
// a start ended now still finds it there; its replacement then takes the path in one step.
// Returns the name it is kept under, empty on failure.
std::string keepAside(const std::string& path)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string aside = path + ".damaged-" + stamp;
    for (int attempt = 2; ::link(path.c_str(), aside.c_str()) != 0; ++attempt) {
        if (errno != EEXIST || attempt > kMaxAsideNames)
            return {};
        aside = path + ".damaged-" + stamp + "." + std::to_string(attempt);
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        ::rename((path + suffix).c_str(), (aside + suffix).c_str());
    return aside;
}

// One connection held for the life of the process and never used for statements. While it
// is open no operation's connection is the file's last one, so closing a connection neither
// checkpoints nor drops the write-ahead log and its index, and the next connection need not
// rebuild them. Re-anchored when the file in place is a different one (a new install).
// Never destroyed: threads may still run table operations while the process exits, and
// the log left then is taken up by the next start.
class WalAnchor {
public:
    static WalAnchor& shared()
    {
        static auto* anchor = new WalAnchor;
        return *anchor;
    }

    void hold(const std::string& path)
    {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0)
            return;
        std::lock_guard lock(m_mutex);
        if (m_database && info.st_dev == m_device && info.st_ino == m_inode)
            return;
        sqlite3_close(m_database);
        m_database = nullptr;
        if (sqlite3_open_v2(path.c_str(), &m_database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK) {
            sqlite3_close(m_database);
            m_database = nullptr;
            return;
        }
        sqlite3_busy_timeout(m_database, TableOperation::kBusyTimeoutMilliseconds);
        // A first read maps the log's index; the connection keeps it after the read ends.
        sqlite3_exec(m_database, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        m_device = info.st_dev;
        m_inode = info.st_ino;
    }

private:
    std::mutex m_mutex;
    sqlite3* m_database = nullptr;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};


// Binds the parameters; false (after logging) when one has a kind SQL does not take.
bool bindParams(sqlite3_stmt* statement, const TableOperation::Params& params)
{
    int index = 1;
    for (const auto& value : params) {
        int rc = SQLITE_OK;
        if (const auto* text = std::get_if<std::string>(&value))
            rc = sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                                   SQLITE_TRANSIENT);
        else if (const auto* number = std::get_if<int>(&value))
            rc = sqlite3_bind_int(statement, index, *number);
        else if (const auto* wide = std::get_if<long long>(&value))
            rc = sqlite3_bind_int64(statement, index, *wide);
        else if (const auto* flag = std::get_if<bool>(&value))
            rc = sqlite3_bind_int(statement, index, *flag ? 1 : 0);
        else if (const auto* fraction = std::get_if<double>(&value))
            rc = sqlite3_bind_int(statement, index, static_cast<int>(std::trunc(*fraction)));
        else if (std::holds_alternative<std::monostate>(value))
            rc = sqlite3_bind_null(statement, index);
        else {
            Log::error("type not supported yet");
            return false;
        }
        if (rc != SQLITE_OK && rc != SQLITE_RANGE)   // a surplus value has no placeholder
            return false;
        ++index;
    }
    return true;
}

}  // namespace

std::string TableOperation::databasePath()
{
    return AppPaths::documentPath(kDatabaseFileName);
}

namespace {

// Puts a fresh database, holding what still reads of the damaged one, in the damaged one's
// place, and keeps the damaged file (with its journal files) aside. The damaged file stays
// at its path until its replacement is whole: a start ended half-way finds it there again.
bool replaceDamaged(const std::string& target)
{
    const std::string source = AppPaths::resourcePath(TableOperation::kDatabaseFileName);
    const std::string fresh = source.empty() ? std::string() : salvagedCopy(source, target, target);
    const std::string damaged = keepAside(target);
    if (damaged.empty()) {
        Log::error("the database %s is damaged and cannot be moved aside", target.c_str());
        if (!fresh.empty())
            ::unlink(fresh.c_str());
        return fileExists(target);
    }
    g_movedAsideDatabase = damaged;
    Log::warn("the database was damaged: moved aside to %s; a fresh one is made", damaged.c_str());
    if (!fresh.empty() && ::rename(fresh.c_str(), target.c_str()) == 0)
        return true;
    // No fresh copy could be made: the path is left free, and the next table operation tries
    // again with the shipped copy.
    if (!fresh.empty())
        ::unlink(fresh.c_str());
    ::unlink(target.c_str());
    return false;
}

}  // namespace

bool TableOperation::readyDatabaseFile()
{
    const std::string target = databasePath();
    std::lock_guard lock(g_installMutex);
    if (g_checkedPaths.insert(target).second) {
        removeLeftoverCopies(target);
        if (fileExists(target) && !databaseIsSound(target))
            return replaceDamaged(target);
    }
    if (fileExists(target))
        return true;
    const std::string source = AppPaths::resourcePath(kDatabaseFileName);
    if (source.empty())
        return false;
    return installCopy(source, target);
}

std::string TableOperation::takeMovedAsideDatabase()
{
    std::lock_guard lock(g_installMutex);
    return std::exchange(g_movedAsideDatabase, std::string());
}

std::unique_ptr<TableOperation> TableOperation::open()
{
    if (!readyDatabaseFile())
        return nullptr;
    std::string path = databasePath();
    WalAnchor::shared().hold(path);
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        sqlite3_close(database);
        Log::error("Failed to open database");
        return nullptr;
    }
    // Report threads, workers and the main thread write at once: wait for a lock rather
    // than lose the write.
    sqlite3_busy_timeout(database, kBusyTimeoutMilliseconds);
    // With write-ahead logging a crash can lose the last commits but never corrupts the
    // file; the data is a cache of the server's and the units' reports.
    sqlite3_exec(database, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    return std::unique_ptr<TableOperation>(new TableOperation(std::move(path), database));
}

TableOperation::TableOperation(std::string path, sqlite3* database)
    : m_path(std::move(path)), m_database(database)
{
}

TableOperation::~TableOperation()
{
    sqlite3_close(m_database);
}

std::optional<TableOperation::Rows> TableOperation::selectData(const std::string& statement)
{
    return selectData(statement, Params{});
}

std::optional<TableOperation::Rows> TableOperation::selectData(const std::string& statement, int)
{
    return selectData(statement, Params{});
}

std::optional<TableOperation::Rows> TableOperation::selectData(const std::string& statement,
                                                               const Params& params)
{
    Log::debug("%s\n\n SQL:%s", m_path.c_str(), statement.c_str());
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(m_database, statement.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
        Log::error("Error: failed to prepare");
        sqlite3_finalize(prepared);
        return std::nullopt;
    }
    if (!bindParams(prepared, params)) {
        sqlite3_finalize(prepared);
        return std::nullopt;
    }
    Rows rows;
    const int columns = sqlite3_column_count(prepared);
    int rc;
    while ((rc = sqlite3_step(prepared)) == SQLITE_ROW) {
        Row row;
        row.reserve(static_cast<size_t>(columns));
        for (int column = 0; column < columns; ++column) {
            const auto* text = sqlite3_column_text(prepared, column);
            const int length = sqlite3_column_bytes(prepared, column);
            row.emplace_back(text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length))
                                  : std::string());
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        Log::error("query ended early: %s", sqlite3_errmsg(m_database));
    sqlite3_finalize(prepared);
    return rows;
}

std::optional<std::vector<long long>> TableOperation::selectKeys(const std::string& statement,
                                                                const Params& params)
{
    Log::debug("%s\n\n SQL:%s", m_path.c_str(), statement.c_str());
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(m_database, statement.c_str(), -1, &prepared, nullptr) != SQLITE_OK
        || !bindParams(prepared, params)) {
        Log::error("Error: failed to prepare");
        sqlite3_finalize(prepared);
        return std::nullopt;
    }
    std::vector<long long> keys;
    int rc;
    while ((rc = sqlite3_step(prepared)) == SQLITE_ROW)
        keys.push_back(sqlite3_column_int64(prepared, 0));
    if (rc != SQLITE_DONE)
        Log::error("query ended early: %s", sqlite3_errmsg(m_database));
    sqlite3_finalize(prepared);
    return keys;
}

bool TableOperation::dealData(const std::string& statement, const Params& params)
{
    Log::debug("SQL: %s", statement.c_str());
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(m_database, statement.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
        Log::error("Error: failed to prepare");
        sqlite3_finalize(prepared);
        return false;
    }
    Log::debug("param match start");
    if (!bindParams(prepared, params)) {
        sqlite3_finalize(prepared);
        return false;
    }
    Log::debug("param match end");
    const int rc = sqlite3_step(prepared);
    sqlite3_finalize(prepared);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
        return true;
    Log::error("Error: failed to insert into the database (%s)", sqlite3_errstr(rc));
    noticeRefusedWrite(rc);
    return false;
}

void TableOperation::updateCommand(const std::string& statement)
{
    char* message = nullptr;
    if (const int rc = sqlite3_exec(m_database, statement.c_str(), nullptr, nullptr, &message); rc != SQLITE_OK) {
        Log::error("update value Error: %s", message ? message : "unknown");
        sqlite3_free(message);
        noticeRefusedWrite(rc);
        return;
    }
    Log::debug("Successfully update value into table");
}
