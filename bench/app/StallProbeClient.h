#pragma once

// The benchmark's side of the stall probe (StallProbe.cpp) loaded into a started app: its two
// named pipes, its requests and their answers.
#include "AppProcess.h"
#include "BoundedPipe.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct StallProbeClient {
    std::filesystem::path requests;
    std::filesystem::path answers;

    // Generous, as a loaded machine needs; an app that has gone answers nothing instead of
    // holding the benchmark for ever.
    static constexpr std::chrono::milliseconds kBound{30000};

    bool send(char request) const { return boundedpipe::write(requests.string(), std::string(1, request), kBound); }
    // A request that is answered, and the answer's text (empty where none came).
    std::string answer(char request) const
    {
        if (!send(request))
            return {};
        return boundedpipe::read(answers.string(), kBound).value_or(std::string());
    }
    // A request that is answered, and the answer's two numbers (-1 where it gave none).
    std::pair<double, double> ask(char request) const
    {
        double first = -1;
        double second = -1;
        std::istringstream in(answer(request));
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
