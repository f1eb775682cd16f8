/*
 * Gathers seed lines into three lists, then plays them into the sleep-curve and week-timer
 * operations. readLine gets the words after a line's kind and stores an entry only once its
 * required fields have been read, so a refused line leaves the lists as they were. applyTo changes
 * nothing here: it adds system curves once, then gives each account its own curves, the running
 * entries that refer to curves by id, and the tasks.
 */
#include "SleepTimerSeed.h"

#include "SleepLineOperations.h"
#include "WeekTimingOperations.h"

namespace cloudstandin {

bool SleepTimerSeed::readLine(const std::string& kind, std::istringstream& words)
{
    if (kind == "curve") {
        Curve curve;
        std::string which;
        if (!(words >> which >> curve.id >> curve.week >> curve.data) || (which != "system" && which != "own"))
            return false;
        curve.system = which == "system";
        // The name is the rest of the line: "own 7 1 abc Warm night" gives "Warm night". A line
        // without a name is still accepted, with an empty one.
        std::getline(words >> std::ws, curve.name);
        m_curves.push_back(curve);
        return true;
    }
    if (kind == "running") {
        Running running;
        if (!(words >> running.mac >> running.curveId))
            return false;
        m_running.push_back(running);
        return true;
    }
    if (kind == "task") {
        Task task;
        // Each field is a single word, so none can be left out: a missing period would shift the
        // fields after it, hence the "-".
        if (!(words >> task.id >> task.type >> task.status >> task.time >> task.repeat >> task.period >> task.macs
              >> task.command))
            return false;
        m_tasks.push_back(task);
        return true;
    }
    return false;
}

void SleepTimerSeed::applyTo(SleepLineOperations& sleepLines, WeekTimingOperations& weekTimings,
                             const std::vector<std::string>& accounts) const
{
    for (const Curve& curve : m_curves)
        if (curve.system)
            sleepLines.addSystemCurve({curve.id, curve.name, curve.week, curve.data});
    for (const std::string& account : accounts) {
        for (const Curve& curve : m_curves)
            if (!curve.system)
                sleepLines.addCurve(account, {curve.id, curve.name, curve.week, curve.data});
        for (const Running& running : m_running)
            sleepLines.setRunning(account, running.mac, running.curveId);
        for (const Task& task : m_tasks)
            weekTimings.addTask(account, {task.id, task.macs, task.time, task.command, task.repeat,
                                          task.period == "-" ? std::nullopt : std::optional(task.period),
                                          "2026-01-01 00:00:00", task.status, task.type});
    }
}

}  // namespace cloudstandin
