#include "DatabaseSalvage.h"

#include "util/Log.h"
#include "util/StorageFull.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr std::int64_t kFirstRowid = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kLastRowid = std::numeric_limits<std::int64_t>::max();

class Connection {
public:
    Connection(const std::string& path, int flags)
    {
        if (sqlite3_open_v2(path.c_str(), &m_database, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close(m_database);
            m_database = nullptr;
        }
    }
    ~Connection() { sqlite3_close(m_database); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* get() const { return m_database; }

private:
    sqlite3* m_database = nullptr;
};

// Counts the instructions SQLite runs on the damaged file's connection for the table being
// read, and interrupts the statement that runs past the table's share: whatever the damaged
// schema makes a statement do, it ends.
class InstructionBudget {
public:
    // SQLite calls back after this many instructions.
    static constexpr int kCallbackInterval = 1000;

    explicit InstructionBudget(sqlite3* database) : m_database(database)
    {
        if (m_database)
            sqlite3_progress_handler(m_database, kCallbackInterval, &InstructionBudget::spend, this);
    }
    ~InstructionBudget()
    {
        if (m_database)
            sqlite3_progress_handler(m_database, 0, nullptr, nullptr);
    }
    InstructionBudget(const InstructionBudget&) = delete;
    InstructionBudget& operator=(const InstructionBudget&) = delete;

    // A new table: the whole share again.
    void restart() { m_spent = 0; }
    bool exhausted() const { return m_spent >= DatabaseSalvage::kMaxInstructionsPerTable; }

private:
    static int spend(void* budget)
    {
        auto* self = static_cast<InstructionBudget*>(budget);
        self->m_spent += kCallbackInterval;
        return self->exhausted() ? 1 : 0;
    }

    sqlite3* m_database;
    long long m_spent = 0;
};

class Statement {
public:
    Statement(sqlite3* database, const std::string& text)
    {
        if (database && sqlite3_prepare_v2(database, text.c_str(), -1, &m_statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

std::string quoted(const std::string& name)
{
    std::string text = "\"";
    for (const char c : name) {
        text += c;
        if (c == '"')
            text += '"';
    }
    return text + "\"";
}

// Whether the damaged file's schema gives the name to a table of its own rows: not a view,
// whose query runs when it is read and may never end, nor a virtual or shadow table.
bool isPlainTable(sqlite3* database, const char* name)
{
    Statement query(database, "SELECT type FROM pragma_table_list(?1) WHERE schema = 'main'");
    if (!query.get())
        return false;
    sqlite3_bind_text(query.get(), 1, name, -1, SQLITE_STATIC);
    if (sqlite3_step(query.get()) != SQLITE_ROW)
        return false;
    const auto* type = sqlite3_column_text(query.get(), 0);
    return type && std::string(reinterpret_cast<const char*>(type)) == "table";
}

// The table's column names in their order; empty when the table is missing or its
// definition does not read.
std::vector<std::string> columnsOf(sqlite3* database, const char* table)
{
    std::vector<std::string> names;
    Statement query(database, "SELECT name FROM pragma_table_info(?1) ORDER BY cid");
    if (!query.get())
        return names;
    sqlite3_bind_text(query.get(), 1, table, -1, SQLITE_STATIC);
    while (sqlite3_step(query.get()) == SQLITE_ROW)
        if (const auto* name = sqlite3_column_text(query.get(), 0))
            names.emplace_back(reinterpret_cast<const char*>(name));
    return names;
}

// Reads a damaged table's rows in rowid order from a lower bound on. A seek that lands on a
// damaged page fails; the next readable rowid past it is found by seeking ever further, then
// back by halves, so a damaged page costs a few dozen seeks however many rows it held.
class RowReader {
public:
    RowReader(sqlite3_stmt* query, std::size_t seekBudget) : m_query(query), m_seeksLeft(seekBudget) {}

    // Positions the query at the first row with a rowid of at least `from`; the result of
    // the first step (SQLITE_ROW, SQLITE_DONE or an error).
    int seek(std::int64_t from)
    {
        sqlite3_reset(m_query);
        sqlite3_bind_int64(m_query, 1, from);
        return sqlite3_step(m_query);
    }

    // The smallest rowid from which a seek reads again, at or past `failed`, where a read
    // failed; none when the seeks are spent or nothing from there on reads.
    std::optional<std::int64_t> nextReadableFrom(std::int64_t failed)
    {
        // A walk from row to row can fail where a seek passes (a damaged link between pages).
        if (!spendSeek())
            return std::nullopt;
        if (reads(failed))
            return failed;
        const auto distance = [](std::int64_t low, std::int64_t high) {
            return static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
        };
        const auto ahead = [](std::int64_t from, std::uint64_t steps) {
            return static_cast<std::int64_t>(static_cast<std::uint64_t>(from) + steps);
        };
        // Ever further until a seek reads: `bad` fails, `good` reads.
        std::int64_t bad = failed;
        std::optional<std::int64_t> good;
        for (std::uint64_t gap = 1; spendSeek(); gap *= 2) {
            const std::int64_t probe = gap > distance(failed, kLastRowid) ? kLastRowid : ahead(failed, gap);
            if (reads(probe)) {
                good = probe;
                break;
            }
            if (probe == kLastRowid)
                return std::nullopt;
            bad = probe;
        }
        if (!good)
            return std::nullopt;
        // Back by halves to the first rowid that reads, so no readable row is passed over.
        std::int64_t high = *good;
        while (distance(bad, high) > 1 && spendSeek()) {
            const std::int64_t middle = ahead(bad, distance(bad, high) / 2);
            if (reads(middle))
                high = middle;
            else
                bad = middle;
        }
        return high;
    }

private:
    bool spendSeek()
    {
        if (m_seeksLeft == 0)
            return false;
        --m_seeksLeft;
        return true;
    }
    bool reads(std::int64_t from)
    {
        const int rc = seek(from);
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }

    sqlite3_stmt* m_query;
    std::size_t m_seeksLeft;
};

enum class CopyOutcome { Whole, Partial, FreshUnwritable };

CopyOutcome copyTable(sqlite3* damaged, InstructionBudget& budget, sqlite3* fresh, const char* table,
                      std::size_t& rowsCopied)
{
    const std::vector<std::string> freshColumns = columnsOf(fresh, table);
    if (freshColumns.empty())
        return CopyOutcome::Whole;  // not a table this version keeps: nothing to restore
    budget.restart();
    if (!isPlainTable(damaged, table)) {
        Log::warn("salvage: %s of the damaged database is not a table that reads; its rows are not read", table);
        return CopyOutcome::Partial;
    }
    const std::vector<std::string> oldColumns = columnsOf(damaged, table);
    std::vector<std::string> columns;
    for (const auto& name : freshColumns)
        if (std::find(oldColumns.begin(), oldColumns.end(), name) != oldColumns.end())
            columns.push_back(name);
    if (columns.empty()) {
        Log::warn("salvage: the table %s of the damaged database cannot be read", table);
        return CopyOutcome::Partial;
    }
    std::string list;
    std::string placeholders;
    for (const auto& name : columns) {
        list += (list.empty() ? "" : ", ") + quoted(name);
        placeholders += placeholders.empty() ? "?" : ", ?";
    }
    Statement query(damaged, "SELECT rowid, " + list + " FROM " + quoted(table) + " WHERE rowid >= ?1 ORDER BY rowid");
    Statement insert(fresh, "INSERT OR REPLACE INTO " + quoted(table) + " (" + list + ") VALUES (" + placeholders + ")");
    if (!insert.get())
        return CopyOutcome::FreshUnwritable;
    if (!query.get()) {
        Log::warn("salvage: the table %s of the damaged database cannot be read", table);
        return CopyOutcome::Partial;
    }
    const int count = static_cast<int>(columns.size());
    RowReader reader(query.get(), DatabaseSalvage::kMaxSeeksPerTable);
    std::size_t rows = 0;
    std::size_t skips = 0;
    std::int64_t from = kFirstRowid;
    for (int rc = reader.seek(from);;) {
        for (; rc == SQLITE_ROW; rc = sqlite3_step(query.get())) {
            const std::int64_t rowid = sqlite3_column_int64(query.get(), 0);
            for (int i = 0; i < count; ++i)
                sqlite3_bind_value(insert.get(), i + 1, sqlite3_column_value(query.get(), i + 1));
            const int written = sqlite3_step(insert.get());
            sqlite3_reset(insert.get());
            if (written != SQLITE_DONE) {
                if ((written & 0xff) == SQLITE_FULL)
                    StorageFull::noticeFull();
                Log::error("salvage: a row of %s cannot be written (%s)", table, sqlite3_errstr(written));
                return CopyOutcome::FreshUnwritable;
            }
            ++rows;
            if (rows >= DatabaseSalvage::kMaxRowsPerTable || rowid == kLastRowid) {
                rc = SQLITE_DONE;
                break;
            }
            from = rowid + 1;
        }
        if (rc == SQLITE_DONE)
            break;
        if (budget.exhausted()) {
            Log::warn("salvage: reading %s of the damaged database took too long; its further rows are not read", table);
            ++skips;
            break;
        }
        // The row at or after `from` sits on a page that does not read: step over it.
        const auto next = reader.nextReadableFrom(from);
        if (!next || *next != from)
            ++skips;
        if (!next)
            break;
        from = *next;
        rc = reader.seek(from);
    }
    rowsCopied += rows;
    Log::info("salvage: %zu rows of %s kept, %zu damaged stretches stepped over", rows, table, skips);
    return skips == 0 && rows < DatabaseSalvage::kMaxRowsPerTable ? CopyOutcome::Whole : CopyOutcome::Partial;
}

}  // namespace

DatabaseSalvage::Result DatabaseSalvage::copyReadableRows(const std::string& damagedPath, const std::string& freshPath)
{
    Result result;
    Connection fresh(freshPath, SQLITE_OPEN_READWRITE);
    if (!fresh.get() || sqlite3_exec(fresh.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        result.status = Result::Status::FreshUnwritable;
        return result;
    }
    // Read-only: the damaged file stays exactly as it was found, for whoever looks at it.
    Connection damaged(damagedPath, SQLITE_OPEN_READONLY);
    if (!damaged.get()) {
        Log::warn("salvage: the damaged database cannot be opened; nothing is kept");
        result.rowsLost = true;
    } else {
        // Its schema is not the app's any more: no function it names may act beyond its
        // arguments, and no value it makes may grow without bound.
        sqlite3_db_config(damaged.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_limit(damaged.get(), SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    }
    InstructionBudget budget(damaged.get());
    for (const char* table : kUserTables) {
        if (!damaged.get())
            break;
        const CopyOutcome outcome = copyTable(damaged.get(), budget, fresh.get(), table, result.rowsCopied);
        if (outcome == CopyOutcome::FreshUnwritable) {
            sqlite3_exec(fresh.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            return {Result::Status::FreshUnwritable, 0, true};
        }
        result.rowsLost = result.rowsLost || outcome == CopyOutcome::Partial;
    }
    if (const int rc = sqlite3_exec(fresh.get(), "COMMIT", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        if ((rc & 0xff) == SQLITE_FULL)
            StorageFull::noticeFull();
        sqlite3_exec(fresh.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        return {Result::Status::FreshUnwritable, 0, true};
    }
    return result;
}
