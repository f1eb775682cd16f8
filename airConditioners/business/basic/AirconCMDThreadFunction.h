#pragma once

#include "Instructor.h"

#include <memory>

class AirconCMDDelegate;

// The command runner of the control screens: each user command runs on a thread that runs no
// other command (one that has ended its last command is reused), calls the unit manager and
// reports to the screen. It also keeps the one wait state with which the screens count the
// replies to the newest command. The send, counting and cancel operations are called on the
// main thread; the counting ones also on the thread of a unit notification.
class AirconCMDThreadFunction {
public:
    // Posted on the main queue when a cloud-mode command has been asked of the service, with
    // the screen that sent it as object.
    static constexpr const char* kCloudMode = "AirconCloudMode";

    AirconCMDThreadFunction() = delete;

    static void initAirconCMDThreadFunction();
    // Drops the records and the wait state. Commands still running go on to their units; a
    // screen that went meanwhile is not called back.
    static void deallocAirconCMDThreadFunction();

    static void sendAirConGroupPowerCMD(int power, const std::shared_ptr<AirconCMDDelegate>& delegate);
    static void sendAirConModeCMD(int mode, const std::shared_ptr<AirconCMDDelegate>& delegate);
    static void sendAirConWindCMD(int wind, const std::shared_ptr<AirconCMDDelegate>& delegate);
    static void sendAirConTempCMD(int temp, const std::shared_ptr<AirconCMDDelegate>& delegate);
    static void sendAirConMultiCMD(const AttributeValues& commands, const std::shared_ptr<AirconCMDDelegate>& delegate);
    static void sendAirPuriferModeCMD(int mode, const std::shared_ptr<AirconCMDDelegate>& delegate);
    static void sendAirPuriferWindCMD(int wind, const std::shared_ptr<AirconCMDDelegate>& delegate);

    // Reply counting.
    static void setWaitMessageNum(int n);
    static void setCMDResponse();
    static bool isWaitCMDResponse();
    static void oneMessageReceived();
    static void twoMessageReceived();
    static bool isAllMessageReceived();
    static bool isWaitingForCloudMode();
    static void setCMDResponseDone();
    static void setCMDResponseCancel();
    static void cancelCurrentCMDThread();

    // Blocks until every command started so far has ended (tests, shutdown).
    static void waitForCommandThreads();
};
