#pragma once

// The benchmark's side of the stall probe (StallProbe.cpp) loaded into a started app: its two
// named pipes, its requests and their answers.
#include "AppProcess.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

struct StallProbeClient {
    std::filesystem::path requests;
    std::filesystem::path answers;

    void send(char request) const { std::ofstream(requests) << request; }
    // A request that is answered, and the answer's two numbers (-1 where it gave none).
    std::pair<double, double> ask(char request) const
    {
        send(request);
        std::ifstream in(answers);
        double first = -1;
        double second = -1;
        in >> first >> second;
        return {first, second};
    }
    void restart() const { send('r'); }
    double longestStallMs() const { return ask('s').first; }

    // Starts the program in the home with the probe loaded into it, and any more environment.
    pid_t start(const std::vector<std::string>& command, const std::filesystem::path& home,
                const std::vector<std::pair<std::string, std::string>>& more = {}) const
    {
        ::mkfifo(requests.c_str(), 0600);
        ::mkfifo(answers.c_str(), 0600);
        const std::vector<std::string> arguments(command.begin() + 1, command.end());
        std::vector<std::pair<std::string, std::string>> environment{{"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                                                                     {"LD_PRELOAD", AIR_STALL_PROBE},
                                                                     {"AIR_STALL_PROBE_REQUESTS", requests.string()},
                                                                     {"AIR_STALL_PROBE_ANSWERS", answers.string()}};
        environment.insert(environment.end(), more.begin(), more.end());
        return appprocess::start(command.front(), arguments, home, environment);
    }
};
