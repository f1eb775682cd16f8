#pragma once

#include "Aircon.h"

#include <atomic>
#include <mutex>

// The demo air conditioner (also the demo desktop unit): it answers every command at once on
// the calling thread, without any link, by changing its own status and posting what a real
// unit posts after a report.
class VIrtualAirconCtrl : public Aircon {
public:
    static constexpr const char* kVirtualSetFunc = "VirtualSetFunc";

    static std::shared_ptr<VIrtualAirconCtrl> initWithDevInfo(std::shared_ptr<_dev_st> dev);

    void setPower(int power, const std::optional<Instructor>& cmd) override;
    void setRunMode(int mode, const std::optional<Instructor>& cmd) override;
    void setSpeed(int speed, const std::optional<Instructor>& cmd) override;
    void setTemp(int temp, const std::optional<Instructor>& cmd) override;
    void setUDSolidWind(int on, const std::optional<Instructor>& cmd) override;
    void setLRSolidWind(int on, const std::optional<Instructor>& cmd) override;
    void setNewWind(int on, const std::optional<Instructor>& cmd) override;
    void delJiaquan(int on, const std::optional<Instructor>& cmd) override;
    void setHealth(int on, const std::optional<Instructor>& cmd) override;
    void setElecHot(int on, const std::optional<Instructor>& cmd) override;
    void setElecLock(int on, const std::optional<Instructor>& cmd) override;
    void setAutoClean(int on, const std::optional<Instructor>& cmd) override;
    void setRealAct(int on, const std::optional<Instructor>& cmd) override;
    void setWetAdditionStat(int on, const std::optional<Instructor>& cmd) override;
    using Aircon::issueCommand;
    void issueCommand(const std::optional<Instructor>& cmd, const AttributeValues& origCmds) override;

    // Writes the demo's initial values into the status.
    static void initStatus(Status& status);
    // Applies the pending change (the "VirtualSetFunc" handler).
    void newStatusWith(const Notification& notification);

    int code() const { return m_code.load(); }
    int val() const { return m_val.load(); }

    VIrtualAirconCtrl(Token token, std::shared_ptr<_dev_st> dev);
    ~VIrtualAirconCtrl() override;

protected:
    void start() override;

private:
    enum Change : int {
        None = -1, Initial = 0, Power = 1, RunMode, Speed, NewWind, Temp, UDSolidWind, LRSolidWind, DelJiaquan,
        Health, ElecHot, ElecLock, AutoClean, RealAct, WetAddition,
    };
    void request(Change change, int value, const char* what, int oldValue);
    // Installs the status and posts "AirconStsChanged", or posts "AirconStsNoChanged".
    void finish(const std::shared_ptr<Status>& fresh);
    std::shared_ptr<Status> startingStatus();

    // One command at a time, from storing the pending change to the posted answer.
    std::recursive_mutex m_commandMutex;
    std::atomic<int> m_code{Initial};
    std::atomic<int> m_val{-1};
};
