#pragma once

#include <array>
#include <cstddef>
#include <string>

// Takes what can still be read out of a damaged database into a fresh one: the rows of the
// user's own tables (accounts, units, first-use flags, alarms, messages, sleep-curve marks),
// row by row, stepping over rows and pages that no longer read. The fresh database keeps its
// shipped content (the place tables) as it is. The damaged file is opened read-only and
// never changed. Only its tables are read: a name of the user's tables that the damaged
// schema gives to a view (whose query may never end) or to anything else is not read. The
// work is bounded in rows, in seeks and in the statements' own steps, whatever the file holds.
class DatabaseSalvage {
public:
    // The most rows taken from one table, and the most seeks spent stepping over damage in it.
    static constexpr std::size_t kMaxRowsPerTable = 200000;
    static constexpr std::size_t kMaxSeeksPerTable = 4096;
    // The most virtual-machine instructions SQLite may run for the statements that read one
    // table of the damaged file; a statement past it is interrupted and the table's further
    // rows count as lost. Copying kMaxRowsPerTable rows of a plain table takes a small part of
    // it; only a schema made to run without end reaches it.
    static constexpr long long kMaxInstructionsPerTable = 50'000'000;
    // The longest text or blob read from the damaged file; a longer one counts as damage.
    static constexpr int kMaxValueBytes = 8 * 1024 * 1024;

    // The user's own tables, in the order they are copied. Every other table of the file is
    // shipped content, which the fresh copy already holds.
    static constexpr std::array<const char*, 6> kUserTables = {"user",  "device",   "FuncGroupSts",
                                                                "Alarm", "HelpMsgTbl", "SleepCurve"};

    struct Result {
        enum class Status {
            Copied,           // what could be read is in the fresh database (possibly nothing)
            FreshUnwritable,  // the fresh database could not be opened or written: nothing copied
        };
        Status status = Status::Copied;
        std::size_t rowsCopied = 0;
        // Some rows could not be read: a damaged row or page stepped over, a table whose
        // definition no longer reads, or a bound reached.
        bool rowsLost = false;
    };

    // Copies into the database at freshPath; a row the fresh one holds under the same key is
    // replaced by the damaged file's.
    static Result copyReadableRows(const std::string& damagedPath, const std::string& freshPath);
};
