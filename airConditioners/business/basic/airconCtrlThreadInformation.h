#pragma once

#include "Instructor.h"
#include "util/TaskCompletion.h"

#include <atomic>
#include <memory>
#include <vector>

class AirconCMDDelegate;
class AirconMng;

// The record of one command thread of the command runner. The thread reads its own record
// only; cancel and running are also written from the main thread.
class airconCtrlThreadInformation {
public:
    airconCtrlThreadInformation() = default;
    airconCtrlThreadInformation(const airconCtrlThreadInformation&) = delete;
    airconCtrlThreadInformation& operator=(const airconCtrlThreadInformation&) = delete;

    std::weak_ptr<AirconCMDDelegate> mainObject;  // the screen to call back
    TaskCompletion threadHandle;  // the end of the command on its thread
    AirconMng* airconCtrl = nullptr;  // the manager lives for the whole process
    std::atomic<bool> cancel{false};
    std::atomic<bool> running{false};
    int index = 0;
    AttributeValues paraminfo;

    static std::shared_ptr<airconCtrlThreadInformation> newAirconThreadInfor();
    // Clears the record's fields; nothing for nullptr. The record's thread must have ended.
    static void resetAirconThreadInfor(const std::shared_ptr<airconCtrlThreadInformation>& info);
    // Resets and removes every record whose thread has ended.
    static void clearAirconThreadInfor(std::vector<std::shared_ptr<airconCtrlThreadInformation>>& list);
};
