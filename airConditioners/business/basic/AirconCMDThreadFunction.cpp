#include "AirconCMDThreadFunction.h"

#include "AirconCMDDelegate.h"
#include "AirconCMDStatus.h"
#include "AirconMng.h"
#include "airconCtrlThreadInformation.h"
#include "network/Weather.h"
#include "util/AppState.h"
#include "util/ElasticThreadPool.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"

#include <functional>
#include <mutex>
#include <vector>

namespace {

using Record = std::shared_ptr<airconCtrlThreadInformation>;

constexpr int kCloudModeIndex = 3;

enum class Kind { Power, Mode, Wind, Temp, Multi, PurifierMode, PurifierWind };

// Class-level state. The records and the lists are touched by the class operations on the
// main thread only; the lock keeps them sound when tests drive them from elsewhere.
std::mutex g_recordsMutex;
Record g_current;
std::vector<Record>* g_parked = nullptr;
// Records of threads still running when the state was dropped; kept until they are joined.
std::vector<Record> g_retired;
std::atomic<std::shared_ptr<AirconCMDStatus>> g_status;

std::shared_ptr<AirconCMDStatus> status() { return g_status.load(); }

// A thread that has ended its command is handed the next one: a new thread would first wait
// for a processor behind everything else on a busy machine. Threads idle this long end.
constexpr std::chrono::seconds kIdleCommandThreadLifetime{20};

ElasticThreadPool& commandThreads()
{
    static ElasticThreadPool pool(kIdleCommandThreadLifetime);
    return pool;
}

const char* bodyName(Kind kind)
{
    switch (kind) {
    case Kind::Power: return "ThreadFunAirConGroupPower";
    case Kind::Mode: return "ThreadFunAirConMode";
    case Kind::Wind: return "ThreadFunAirConWind";
    case Kind::Temp: return "ThreadFunAirConTemp";
    case Kind::Multi: return "ThreadFunAirConMultiCmd";
    case Kind::PurifierMode: return "ThreadFunAirPuriferMode";
    case Kind::PurifierWind: return "ThreadFunAirPuriferWind";
    }
    return "";
}

bool isPurifier(Kind kind) { return kind == Kind::PurifierMode || kind == Kind::PurifierWind; }

// Cloud mode: the weather goes to the screen, then "AirconCloudMode" is posted on the main
// queue whether or not the request was made. Success means a weather record came back.
bool runCloudMode(const char* name, AirconMng& manager, airconCtrlThreadInformation& info)
{
    const auto weather = manager.setCloudMode();
    if (const auto screen = info.mainObject.lock()) {
        screen->setCloudRunModeAlert(weather);
        const void* object = screen.get();
        MainQueue::async([object] { NotificationCenter::defaultCenter().post(AirconCMDThreadFunction::kCloudMode, object); });
    } else {
        Log::info("%s mainObject is nil.", name);
    }
    return weather.has_value();
}

bool callManager(Kind kind, const char* name, AirconMng& manager, airconCtrlThreadInformation& info)
{
    const int value = info.index;
    switch (kind) {
    case Kind::Power:
        if (value == 0 || value == 1)
            return manager.setPower(value == 0 ? 1 : 2, &info);
        Log::info("%s PowerinView error(%d).", name, value);
        return false;
    case Kind::Mode: {
        static constexpr int kModes[] = {1, 2, 3, -1, 4};
        if (value == kCloudModeIndex)
            return runCloudMode(name, manager, info);
        if (value >= 0 && value < static_cast<int>(std::size(kModes)))
            return manager.setRunMode(kModes[value], &info);
        Log::info("%s ModeinView error(%d).", name, value);
        return false;
    }
    case Kind::Wind: {
        static constexpr int kSpeeds[] = {4, 3, 2, 6};
        if (value >= 0 && value < static_cast<int>(std::size(kSpeeds)))
            return manager.setSpeed(kSpeeds[value], &info);
        Log::info("%s ModeinView error(%d).", name, value);
        return false;
    }
    case Kind::Temp: return manager.setTemp(value, &info);
    case Kind::Multi: return manager.setMultiCommand(info.paraminfo, &info);
    case Kind::PurifierMode: return manager.setPurifierMode(value, &info);
    case Kind::PurifierWind: return manager.setPurifierWind(value, &info);
    }
    return false;
}

// The talking assistant must not go on with a request whose command failed.
void discardAudioCommandOf(Kind kind, AirconCMDDelegate* screen)
{
    if (screen && (kind == Kind::Wind || kind == Kind::Temp || kind == Kind::Multi))
        screen->discardAudioCommand();
}

// The record outlives the command: the command holds it, and it stays in the current slot,
// the parked list or the retired list until the command has been joined.
void threadBody(Kind kind, airconCtrlThreadInformation* info)
{
    const char* name = bodyName(kind);
    const bool quiet = isPurifier(kind);
    if (!info) {
        if (!quiet)
            Log::info("%s threadPara is nil.", name);
        return;
    }
    if (!info->airconCtrl) {
        if (!quiet)
            Log::info("%s AirconMng is nil.", name);
        info->running.store(false);
        return;
    }
    if (info->cancel.load()) {
        info->running.store(false);
        return;
    }
    // The command leaves before the thread's first log line: the line wakes the log's thread,
    // which would otherwise take a processor from the sends.
    const bool done = callManager(kind, name, *info->airconCtrl, *info);
    if (!quiet)
        Log::info("%s start.", name);
    const auto screen = info->mainObject.lock();
    if (!done) {
        AirconCMDThreadFunction::setCMDResponseCancel();
        discardAudioCommandOf(kind, screen.get());
    }
    const int failed = done ? 0 : 1;
    if (screen) {
        if (kind == Kind::Mode)
            MainQueue::async([screen, failed] { screen->AirconCMDDelegateMessage(failed, nullptr); });
        else
            screen->AirconCMDDelegateMessage(failed, nullptr);
    }
    // Running until the screen has been called back: a finished record is reused by waiting
    // for its thread, and the main thread must not wait for a screen's callback.
    info->running.store(false);
    Log::info("%s end.", name);
}

// Prepares the current record: finished parked records leave, a running current record is
// parked, a finished one is reused.
Record newAirconThreadInfor()
{
    if (g_parked)
        airconCtrlThreadInformation::clearAirconThreadInfor(*g_parked);
    if (g_current && g_current->running.load()) {
        if (g_parked)
            g_parked->push_back(g_current);
        else
            g_retired.push_back(g_current);
        g_current.reset();
    }
    if (g_current)
        airconCtrlThreadInformation::resetAirconThreadInfor(g_current);
    else
        g_current = airconCtrlThreadInformation::newAirconThreadInfor();
    g_current->airconCtrl = AppState::shared().pAirconMng();
    return g_current;
}

void start(Kind kind, int value, const AttributeValues* commands, const std::shared_ptr<AirconCMDDelegate>& delegate)
{
    AirconCMDThreadFunction::setCMDResponse();
    if (kind == Kind::Mode && value == kCloudModeIndex) {
        if (const auto state = status()) {
            state->waitMessageNum.store(1);
            state->wait2MessageNum.store(1);
            state->awaitsCloudMode.store(true);
        }
    }
    std::lock_guard lock(g_recordsMutex);
    const Record info = newAirconThreadInfor();
    info->index = commands ? 0 : value;
    if (commands)
        info->paraminfo = *commands;
    info->mainObject = delegate;
    info->running.store(true);
    info->threadHandle = commandThreads().run([kind, info] { threadBody(kind, info.get()); });
    if (info->threadHandle.joinable())
        return;
    // No thread could be made for it: the command failed, and the screen hears so as from a
    // command that ran, though on the main queue, since it may be issuing the next command.
    Log::error("%s: no thread for the command; it failed", bodyName(kind));
    info->running.store(false);
    AirconCMDThreadFunction::setCMDResponseCancel();
    MainQueue::async([kind, weak = std::weak_ptr<AirconCMDDelegate>(delegate)] {
        if (const auto screen = weak.lock()) {
            discardAudioCommandOf(kind, screen.get());
            screen->AirconCMDDelegateMessage(1, nullptr);
        }
    });
}

}  // namespace

void AirconCMDThreadFunction::initAirconCMDThreadFunction()
{
    std::lock_guard lock(g_recordsMutex);
    if (!g_parked)
        g_parked = new std::vector<Record>();
    if (!g_status.load())
        g_status.store(std::make_shared<AirconCMDStatus>());
}

void AirconCMDThreadFunction::deallocAirconCMDThreadFunction()
{
    std::lock_guard lock(g_recordsMutex);
    std::vector<Record> all = g_parked ? *g_parked : std::vector<Record>();
    if (g_current)
        all.push_back(g_current);
    for (const auto& info : all) {
        if (info->running.load()) {
            // A command the user gave still reaches the units when its screen goes at once
            // (a logout, a new start-up pass): only the callback is lost, with the screen that
            // held it. Cancelling is for the wait's time-out and its cancel button alone.
            g_retired.push_back(info);
        } else {
            airconCtrlThreadInformation::resetAirconThreadInfor(info);
        }
    }
    delete g_parked;
    g_parked = nullptr;
    g_current.reset();
    g_status.store(nullptr);
}

void AirconCMDThreadFunction::sendAirConGroupPowerCMD(int power, const std::shared_ptr<AirconCMDDelegate>& delegate)
{
    start(Kind::Power, power, nullptr, delegate);
}

void AirconCMDThreadFunction::sendAirConModeCMD(int mode, const std::shared_ptr<AirconCMDDelegate>& delegate)
{
    start(Kind::Mode, mode, nullptr, delegate);
}

void AirconCMDThreadFunction::sendAirConWindCMD(int wind, const std::shared_ptr<AirconCMDDelegate>& delegate)
{
    start(Kind::Wind, wind, nullptr, delegate);
}

void AirconCMDThreadFunction::sendAirConTempCMD(int temp, const std::shared_ptr<AirconCMDDelegate>& delegate)
{
    start(Kind::Temp, temp, nullptr, delegate);
}

void AirconCMDThreadFunction::sendAirConMultiCMD(const AttributeValues& commands,
                                                 const std::shared_ptr<AirconCMDDelegate>& delegate)
{
    start(Kind::Multi, 0, &commands, delegate);
}

void AirconCMDThreadFunction::sendAirPuriferModeCMD(int mode, const std::shared_ptr<AirconCMDDelegate>& delegate)
{
    start(Kind::PurifierMode, mode, nullptr, delegate);
}

void AirconCMDThreadFunction::sendAirPuriferWindCMD(int wind, const std::shared_ptr<AirconCMDDelegate>& delegate)
{
    start(Kind::PurifierWind, wind, nullptr, delegate);
}

void AirconCMDThreadFunction::setWaitMessageNum(int n)
{
    if (const auto state = status()) {
        state->waitMessageNum.store(1);
        state->wait2MessageNum.store(n == 2 ? 1 : 0);
        state->awaitsCloudMode.store(false);
    }
}

void AirconCMDThreadFunction::setCMDResponse()
{
    // Nobody waits for the demo units' replies.
    if (const auto state = status())
        state->waitCMDResponse.store(!AppState::shared().isVirtualAiron());
}

bool AirconCMDThreadFunction::isWaitCMDResponse()
{
    const auto state = status();
    return state && state->waitCMDResponse.load();
}

void AirconCMDThreadFunction::oneMessageReceived()
{
    if (const auto state = status())
        state->waitMessageNum.store(0);
}

void AirconCMDThreadFunction::twoMessageReceived()
{
    if (const auto state = status())
        state->wait2MessageNum.store(0);
}

bool AirconCMDThreadFunction::isWaitingForCloudMode()
{
    const auto state = status();
    return state && state->waitCMDResponse.load() && state->awaitsCloudMode.load() && state->wait2MessageNum.load() > 0;
}

bool AirconCMDThreadFunction::isAllMessageReceived()
{
    const auto state = status();
    return state && state->waitMessageNum.load() <= 0 && state->wait2MessageNum.load() <= 0;
}

void AirconCMDThreadFunction::setCMDResponseDone()
{
    if (const auto state = status()) {
        state->waitCMDResponse.store(false);
        state->waitMessageNum.store(0);
        state->wait2MessageNum.store(0);
        state->awaitsCloudMode.store(false);
    }
}

void AirconCMDThreadFunction::setCMDResponseCancel()
{
    setCMDResponseDone();
}

void AirconCMDThreadFunction::cancelCurrentCMDThread()
{
    {
        std::lock_guard lock(g_recordsMutex);
        if (g_current && g_current->threadHandle.joinable())
            g_current->cancel.store(true);
    }
    setCMDResponseCancel();
}

void AirconCMDThreadFunction::waitForCommandThreads()
{
    std::vector<Record> all;
    {
        std::lock_guard lock(g_recordsMutex);
        all = g_retired;
        if (g_parked)
            all.insert(all.end(), g_parked->begin(), g_parked->end());
        if (g_current)
            all.push_back(g_current);
    }
    for (const auto& info : all)
        if (info->threadHandle.joinable())
            info->threadHandle.join();
    std::lock_guard lock(g_recordsMutex);
    g_retired.clear();
}
