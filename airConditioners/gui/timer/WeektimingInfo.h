#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One week timer as the cloud service keeps it: at a time of day, on chosen week days or once,
// one set of commands goes to a list of units of one kind. The command list decodes into power,
// mode, temperature and wind, and those four encode back into a command list.
//
// A record is changed on one thread at a time (the main thread, or the background fetch before
// it hands the record over), so it has no lock.
class WeektimingInfo {
public:
    using Ptr = std::shared_ptr<WeektimingInfo>;
    using Texts = std::vector<std::string>;

    // Unit kinds of a task.
    static constexpr int kAirConditioner = 0;
    static constexpr int kAirPurifier = 1;
    // Mode codes.
    static constexpr int kModeAuto = 0;
    static constexpr int kModeCool = 1;
    static constexpr int kModeHeat = 2;
    static constexpr int kModeDehumidify = 3;
    static constexpr int kModeFan = 4;
    // Wind codes.
    static constexpr int kWindLow = 0;
    static constexpr int kWindMid = 1;
    static constexpr int kWindHigh = 2;
    static constexpr int kWindAuto = 3;
    // What an empty command list decodes to.
    static constexpr int kDefaultTemperature = 24;
    // Fan mode shows no set temperature; the task carries this one.
    static constexpr int kFanTemperature = 25;

    static constexpr const char* kRepeatWeekly = "Y";
    static constexpr const char* kRepeatOnce = "N";
    static constexpr const char* kStatusStart = "START";
    static constexpr const char* kStatusStop = "STOP";

    // A unit the unit manager knows, as the names and counts read it.
    struct KnownUnit {
        std::string mac;
        std::string nickname;
    };

    // A new task of the kind, applying to the given units (the manager's units of that kind):
    // 00:00, every day, running, with an empty command list.
    static Ptr newWeektimingInfo(int kind, Texts macsOfKind);

    // ---- Fields.
    const std::optional<std::string>& taskId() const { return m_taskId; }
    void setTaskId(std::optional<std::string> value) { m_taskId = std::move(value); }
    int deviceType() const { return m_deviceType; }
    void setDeviceType(int value) { m_deviceType = value; }
    const std::optional<Texts>& macArray() const { return m_macArray; }
    void setMacArray(std::optional<Texts> value) { m_macArray = std::move(value); }
    const std::optional<std::string>& time() const { return m_time; }
    void setTime(std::optional<std::string> value) { m_time = std::move(value); }
    // Storing a new list does not decode it: call parseCommandArray() for that.
    const std::optional<Texts>& commandArray() const { return m_commandArray; }
    void setCommandArray(std::optional<Texts> value) { m_commandArray = std::move(value); }
    const std::optional<std::string>& repeat() const { return m_repeat; }
    void setRepeat(std::optional<std::string> value) { m_repeat = std::move(value); }
    const std::optional<Texts>& periodArray() const { return m_periodArray; }
    void setPeriodArray(std::optional<Texts> value) { m_periodArray = std::move(value); }
    const std::optional<std::string>& dt() const { return m_dt; }
    void setDt(std::optional<std::string> value) { m_dt = std::move(value); }
    const std::optional<std::string>& status() const { return m_status; }
    void setStatus(std::optional<std::string> value) { m_status = std::move(value); }

    // The decoded fields: the getters decode the command list first when it was not decoded
    // yet; the setters only store.
    bool powerOn();
    void setPowerOn(bool value) { m_powerOn = value; }
    int mode();
    void setMode(int value) { m_mode = value; }
    int temperature();
    void setTemperature(int value) { m_temperature = value; }
    int wind();
    void setWind(int value) { m_wind = value; }

    // ---- Command list codec.
    void parseCommandArray();
    // A new command list from the four decoded fields as they stand.
    void processCommandArray();

    // ---- Texts.
    // The nicknames of the task's units that the manager knows, joined by "、".
    std::string namesForMacArray(const std::vector<KnownUnit>& units) const;
    // How many of the task's units the manager knows.
    int countOfAcMacArray(const std::vector<KnownUnit>& units) const;
    // "Once", "Every day" or "Week" followed by the day names.
    std::string repeatDescription() const;
    // Whether the task applies to the unit (MACs compared exactly).
    bool isApplyOnDeviceMac(const std::string& mac) const;

private:
    void decodeWhenNeeded();

    std::optional<std::string> m_taskId;
    int m_deviceType = 0;
    std::optional<Texts> m_macArray;
    std::optional<std::string> m_time;
    std::optional<Texts> m_commandArray;
    std::optional<std::string> m_repeat;
    std::optional<Texts> m_periodArray;
    std::optional<std::string> m_dt;
    std::optional<std::string> m_status;
    bool m_powerOn = false;
    int m_mode = 0;
    int m_temperature = 0;
    int m_wind = 0;
    bool m_isCommandParsed = false;
};
