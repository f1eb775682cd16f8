#include "WifiSettingsOpener.h"

#include "util/Log.h"
#include "util/Settings.h"

#include <fcntl.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

std::vector<std::string> WifiSettingsOpener::commandWords()
{
    std::istringstream in(Settings::shared().text("device", "wifi_settings_command"));
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

bool WifiSettingsOpener::open()
{
    const std::vector<std::string> words = commandWords();
    if (words.empty()) {
        Log::info("can not open");
        return false;
    }
    std::vector<char*> argv;
    for (const auto& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // A pipe that closes on exec tells whether the program started.
    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0)
        return false;
    // Two forks: the program is the grandchild, adopted by init, so no child is left to reap
    // once it runs; between fork and exec only async-signal-safe calls.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::fork() == 0) {
            ::setsid();
            ::execvp(argv[0], argv.data());
            const char failed = 1;
            (void)!::write(status[1], &failed, 1);
            ::_exit(127);
        }
        ::_exit(0);
    }
    ::close(status[1]);
    if (child < 0) {
        ::close(status[0]);
        Log::info("can not open");
        return false;
    }
    ::waitpid(child, nullptr, 0);
    char failed = 0;
    const bool started = ::read(status[0], &failed, 1) == 0;
    ::close(status[0]);
    Log::info(started ? "can open" : "can not open");
    return started;
}
