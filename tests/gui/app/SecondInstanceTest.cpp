// The real app started twice on one data folder: the second is refused with a clear message
// and leaves the first running; once the first is gone the folder is free again.
#include "util/DataFolderLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
constexpr auto kBound = 60s;

struct Started {
    pid_t pid = -1;
    int stderrFd = -1;
};

class SecondInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::filesystem::temp_directory_path() / ("second-instance-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home);
    }
    void TearDown() override
    {
        for (const Started& app : started) {
            ::kill(app.pid, SIGKILL);
            ::waitpid(app.pid, nullptr, 0);
            ::close(app.stderrFd);
        }
        std::filesystem::remove_all(home);
    }

    // The app on its own folders, on Qt's offscreen platform, its standard error kept.
    Started start()
    {
        int err[2];
        EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(err[1], STDERR_FILENO);
            const std::string root = home.string();
            ::setenv("HOME", root.c_str(), 1);
            ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
            ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("LANG", "en_US.UTF-8", 1);
            ::execl(AIR_APP_PROGRAM, AIR_APP_PROGRAM, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(err[1]);
        started.push_back({pid, err[0]});
        return started.back();
    }

    std::filesystem::path lockFile() const { return home / "data" / "norvo-air" / DataFolderLock::kFileName; }

    // Whether the process holds a flock on the lock file, read from /proc/locks (asking by
    // taking the lock would race with the app's own attempt).
    bool holdsLock(pid_t pid) const
    {
        std::error_code error;
        const auto inode = std::filesystem::exists(lockFile(), error) ? std::to_string(inodeOf(lockFile())) : "";
        if (inode.empty())
            return false;
        std::ifstream locks("/proc/locks");
        std::string line;
        while (std::getline(locks, line)) {
            std::istringstream fields(line);
            std::vector<std::string> words;
            for (std::string word; fields >> word;)
                words.push_back(word);
            // "1: FLOCK  ADVISORY  WRITE 1234 00:2a:5678 0 EOF"
            if (words.size() >= 6 && words[1] == "FLOCK" && words[4] == std::to_string(pid) &&
                words[5].substr(words[5].rfind(':') + 1) == inode)
                return true;
        }
        return false;
    }
    static unsigned long inodeOf(const std::filesystem::path& path)
    {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? static_cast<unsigned long>(info.st_ino) : 0;
    }

    // Waits for the process to end; its exit status, or nothing within the bound.
    static std::optional<int> exitOf(pid_t pid)
    {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }
    static std::string readAll(int fd)
    {
        std::string out;
        char buffer[4096];
        pollfd ready{fd, POLLIN, 0};
        while (::poll(&ready, 1, 1000) > 0) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            out.append(buffer, std::size_t(got));
        }
        return out;
    }
    static bool waitUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done())
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    std::filesystem::path home;
    std::vector<Started> started;
};

TEST_F(SecondInstanceTest, ASecondAppOnTheSameDataFolderIsRefusedWithAClearMessage)
{
    const Started first = start();
    ASSERT_TRUE(waitUntil([&] { return holdsLock(first.pid); }));

    const Started second = start();
    const auto status = exitOf(second.pid);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 3);
    const std::string said = readAll(second.stderrFd);
    EXPECT_NE(said.find("Norvo Air is already running"), std::string::npos) << said;
    started.erase(started.begin() + 1);
    ::close(second.stderrFd);

    // The first runs on, still holding the folder.
    int firstStatus = 0;
    EXPECT_EQ(::waitpid(first.pid, &firstStatus, WNOHANG), 0);
    EXPECT_TRUE(holdsLock(first.pid));

    // Killed, it leaves the folder free: the next app starts and takes it.
    ::kill(first.pid, SIGKILL);
    ::waitpid(first.pid, nullptr, 0);
    ::close(first.stderrFd);
    started.erase(started.begin());
    const Started next = start();
    EXPECT_TRUE(waitUntil([&] { return holdsLock(next.pid); }));
}

}  // namespace
