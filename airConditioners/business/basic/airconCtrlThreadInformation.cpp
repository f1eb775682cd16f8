/*
 * Retires the records of command threads: those no longer marked running are joined, blanked and
 * dropped from the list.
 */
#include "airconCtrlThreadInformation.h"

#include <algorithm>

std::shared_ptr<airconCtrlThreadInformation> airconCtrlThreadInformation::newAirconThreadInfor()
{
    return std::make_shared<airconCtrlThreadInformation>();
}

void airconCtrlThreadInformation::resetAirconThreadInfor(const std::shared_ptr<airconCtrlThreadInformation>& info)
{
    if (!info)
        return;
    info->mainObject.reset();
    // Blocks until the command has ended; the fields below are cleared only after that, so they do
    // not change under a command still using them.
    if (info->threadHandle.joinable())
        info->threadHandle.join();
    info->threadHandle = TaskCompletion();
    info->airconCtrl = nullptr;
    info->cancel.store(false);
    info->index = 0;
    info->paraminfo.clear();
}

void airconCtrlThreadInformation::clearAirconThreadInfor(std::vector<std::shared_ptr<airconCtrlThreadInformation>>& list)
{
    std::vector<std::shared_ptr<airconCtrlThreadInformation>> finished;
    // running starts out false, so a record not yet marked running is collected too. Null entries
    // stay in the list.
    for (const auto& info : list)
        if (info && !info->running.load())
            finished.push_back(info);
    // Removed after the walk over the list.
    for (const auto& info : finished) {
        resetAirconThreadInfor(info);
        list.erase(std::remove(list.begin(), list.end(), info), list.end());
    }
}
