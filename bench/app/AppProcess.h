#pragma once

// Starting the real app (and the minimal Qt program beside it) as processes for the app
// benchmarks: a private home per start (settings, data and cache folders, optionally a seeded
// database), Qt's offscreen platform, stderr to /dev/null.
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace appprocess {

namespace fs = std::filesystem;

// Settings that keep every peer the app looks for at start on loopback.
inline std::string loopbackSettings()
{
    return "[cloud]\nhost=127.0.0.1\nport=9\n"
           "[network]\nprobe_host_1=127.0.0.1\nprobe_host_2=127.0.0.1\nprobe_port=9\n"
           "[discovery]\nbroadcast_address=127.255.255.255\n"
           "[location]\nenabled=0\n";
}

// A returning user's database: the first-use guide seen, the user remembered as the last one.
// The password, when given, is the stored form kept in the table (read when no credential
// store answers), with auto-login on.
inline std::string returningUserSql(const std::string& name, const std::string& passwordForm = "")
{
    const bool automatic = !passwordForm.empty();
    return "UPDATE FuncGroupSts SET isFirst = 0;"
           "INSERT INTO user (username, passwd, usrtype, rights, isremember, isauto, islast, recvmsg, ctrlmode) "
           "VALUES ('" + name + "', '" + passwordForm + "', '1', '', '" + (automatic ? "1" : "0") + "', '" +
           (automatic ? "1" : "0") + "', '1', '1', '0');";
}

// A home folder for one start; the shipped database is copied in and seeded when sql is given.
inline fs::path makeHome(const fs::path& root, const std::string& name, const std::string& settings,
                         const std::string& sql = "")
{
    const fs::path home = root / name;
    fs::create_directories(home / "config" / "norvo-air");
    fs::create_directories(home / "data" / "norvo-air");
    fs::create_directories(home / "cache");
    fs::permissions(home / "data" / "norvo-air", fs::perms::owner_all);
    std::ofstream(home / "config" / "norvo-air" / "settings.ini") << settings;
    if (!sql.empty()) {
        const fs::path database = home / "data" / "norvo-air" / "rozevuz.sqlite";
        fs::copy_file(AIR_SHIPPED_DATABASE, database);
        sqlite3* db = nullptr;
        if (sqlite3_open(database.c_str(), &db) != SQLITE_OK
            || sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "cannot seed %s: %s\n", database.c_str(), db ? sqlite3_errmsg(db) : "no database");
            std::exit(1);
        }
        sqlite3_close(db);
    }
    return home;
}

// Starts the program in the home with the given arguments and extra environment; the child
// writes nothing to the terminal.
inline pid_t start(const std::string& program, const std::vector<std::string>& arguments, const fs::path& home,
                   const std::vector<std::pair<std::string, std::string>>& environment = {})
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const auto& [name, value] : environment)
        ::setenv(name.c_str(), value.c_str(), 1);
    if (!std::freopen("/dev/null", "w", stderr))
        ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

// One figure over the runs: its median and range, the runs that gave none (-1) left out.
inline void printMedianAndRange(const char* name, std::vector<double> values, const char* unit, int nameWidth = 44)
{
    values.erase(std::remove(values.begin(), values.end(), -1.0), values.end());
    if (values.empty()) {
        std::printf("  %-*s no figure\n", nameWidth, name);
        return;
    }
    std::sort(values.begin(), values.end());
    std::printf("  %-*s median %9.1f %s   range %.1f .. %.1f\n", nameWidth, name, values[values.size() / 2], unit,
                values.front(), values.back());
}

// Ends a program this benchmark started.
inline void stop(pid_t child)
{
    if (child <= 0)
        return;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

}  // namespace appprocess
