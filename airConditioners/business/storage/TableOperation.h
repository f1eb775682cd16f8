#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

// One connection to the local database "rozevuz.sqlite" in the data directory. A table
// operation makes one, runs its statement (or a short sequence) and drops it; objects
// are never kept or shared between operations or threads. Every value reaches SQL as a
// bound parameter.
class TableOperation {
public:
    using Row = std::vector<std::string>;
    using Rows = std::vector<Row>;
    // A bound value. Numbers bind as 32-bit integers (fractions truncated toward zero)
    // except long long, which binds whole (row keys); texts as UTF-8, std::monostate as
    // NULL; bytes are not supported and fail the statement.
    using Bytes = std::vector<unsigned char>;
    using Value = std::variant<std::string, int, long long, bool, double, std::monostate, Bytes>;
    using Params = std::vector<Value>;

    static constexpr const char* kDatabaseFileName = "rozevuz.sqlite";
    // How long a statement waits for another connection's lock before it fails.
    static constexpr int kBusyTimeoutMilliseconds = 5000;

    // An open connection, or nullptr when the file cannot be put in place or opened.
    static std::unique_ptr<TableOperation> open();
    // Puts the shipped file into the data directory when none is there yet; true when
    // the file is in place. A file already there is used as it is, except that the first
    // call of the process for that path checks it: a damaged file is moved aside (kept for
    // the user) and a fresh copy put in its place, holding the user's rows that still read.
    static bool readyDatabaseFile();
    static std::string databasePath();
    // The path a damaged database was moved to at this start, once; empty when none was.
    static std::string takeMovedAsideDatabase();

    ~TableOperation();
    TableOperation(const TableOperation&) = delete;
    TableOperation& operator=(const TableOperation&) = delete;

    // Rows of a query; nullopt when it cannot be prepared or a value cannot be bound. A
    // failing step ends the list with the rows read so far.
    std::optional<Rows> selectData(const std::string& statement);
    std::optional<Rows> selectData(const std::string& statement, int resultColumns);
    std::optional<Rows> selectData(const std::string& statement, const Params& params);
    // The first column of a query's rows as 64-bit integers (row keys); nullopt as for
    // selectData. Reads no texts, so a long list costs little.
    std::optional<std::vector<long long>> selectKeys(const std::string& statement, const Params& params);
    // Runs a statement that returns no rows; true when it completed.
    bool dealData(const std::string& statement, const Params& params = {});
    // Runs a fixed statement text that carries no values; the outcome goes to the log.
    void updateCommand(const std::string& statement);

    const std::string& path() const { return m_path; }

private:
    TableOperation(std::string path, sqlite3* database);

    std::string m_path;
    sqlite3* m_database = nullptr;
};
