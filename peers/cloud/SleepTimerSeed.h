#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace cloudstandin {

class SleepLineOperations;
class WeekTimingOperations;

// The seed-file lines of the stand-in's sleep curves and week timers, read for the run
// command so that a fresh account already has curves to list, run and download, and timers of
// both unit kinds:
//   curve system ID WEEK DATA NAME...      a system curve (the name may hold blanks)
//   curve own ID WEEK DATA NAME...         an own curve of every seeded account
//   running MAC CURVEID                    the curve runs on that unit of every seeded account
//   task ID TYPE STATUS TIME REPEAT PERIOD MACS COMMAND
//                                          a week timer of every seeded account; "-" for no period
class SleepTimerSeed {
public:
    // Reads a line of one of these kinds; false for a line of another kind or a malformed one.
    bool readLine(const std::string& kind, std::istringstream& words);
    void applyTo(SleepLineOperations& sleepLines, WeekTimingOperations& weekTimings,
                 const std::vector<std::string>& accounts) const;

private:
    struct Curve {
        bool system;
        std::string id, week, data, name;
    };
    struct Running {
        std::string mac, curveId;
    };
    struct Task {
        std::string id, type, status, time, repeat, period, macs, command;
    };
    std::vector<Curve> m_curves;
    std::vector<Running> m_running;
    std::vector<Task> m_tasks;
};

}  // namespace cloudstandin
