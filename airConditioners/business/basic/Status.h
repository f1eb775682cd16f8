/*
 * Holds one snapshot of an air conditioner's state, with a getter and a setter for each field.
 * Setters store what they are given without a range check, a notification or a lock, so sharing an
 * object between threads needs outside locking. Changes are found by keeping a copy and passing it
 * to statusCompare, whose result names the differing fields by key.
 */
#pragma once

#include "util/NotificationCenter.h"

#include <string>

// An air conditioner's running state as plain numbers, read from a unit's attribute list.
class Status {
public:
    Status() = default;
    // Copies are independent, as each field is a plain number or flag; a saved copy keeps the old
    // state while the original is updated.
    Status(const Status&) = default;
    Status& operator=(const Status&) = default;
    // Virtual, like the two methods below, so that a derived status can be deleted through a
    // Status pointer.
    virtual ~Status() = default;

    // Keys of statusCompare that the units and the manager read or post themselves.
    static constexpr const char* kRunModeKey = "runMode";
    static constexpr const char* kWindSpeedKey = "windSpeed";
    static constexpr const char* kPowerModeKey = "powerMode";
    // Belongs to m_stemp and not to m_temp, which statusCompare reports under "temp".
    static constexpr const char* kSetTempKey = "stemp";

    // The keys of the properties that differ from other, each mapped to "1".
    virtual UserInfo statusCompare(const Status& other) const;
    // Writes every property to the log, led by label.
    virtual void OutputStatus(const std::string& label) const;

    int temp() const { return m_temp; }
    void setTemp(int v) { m_temp = v; }
    int airQuality() const { return m_airQuality; }
    void setAirQuality(int v) { m_airQuality = v; }
    int power() const { return m_power; }
    void setPower(int v) { m_power = v; }
    int outTemp() const { return m_outTemp; }
    void setOutTemp(int v) { m_outTemp = v; }
    int runMode() const { return m_runMode; }
    void setRunMode(int v) { m_runMode = v; }
    int windSpeed() const { return m_windSpeed; }
    void setWindSpeed(int v) { m_windSpeed = v; }
    int solidBlow() const { return m_solidBlow; }
    void setSolidBlow(int v) { m_solidBlow = v; }
    int powerMode() const { return m_powerMode; }
    void setPowerMode(int v) { m_powerMode = v; }
    int hotOnoff() const { return m_hotOnoff; }
    void setHotOnoff(int v) { m_hotOnoff = v; }
    int health() const { return m_health; }
    void setHealth(int v) { m_health = v; }
    int roundOnoff() const { return m_roundOnoff; }
    void setRoundOnoff(int v) { m_roundOnoff = v; }
    // A getter despite its name: the field is called setRound, so its setter is setSetRound.
    // setAdd and setSetAdd follow the same pattern.
    int setRound() const { return m_setRound; }
    void setSetRound(int v) { m_setRound = v; }
    int setAdd() const { return m_setAdd; }
    void setSetAdd(int v) { m_setAdd = v; }
    int o2Onoffl() const { return m_o2Onoffl; }
    void setO2Onoffl(int v) { m_o2Onoffl = v; }
    int ffOrnot() const { return m_ffOrnot; }
    void setFfOrnot(int v) { m_ffOrnot = v; }
    // A change of this field appears in statusCompare under "delJiaqian".
    int delOnOff() const { return m_delOnOff; }
    void setDelOnOff(int v) { m_delOnOff = v; }
    int cleanOnOff() const { return m_cleanOnOff; }
    void setCleanOnOff(int v) { m_cleanOnOff = v; }
    int lockOnOff() const { return m_lockOnOff; }
    void setLockOnOff(int v) { m_lockOnOff = v; }
    // Reported by statusCompare under the shorter key "real".
    int realActOnOff() const { return m_realActOnOff; }
    void setRealActOnOff(int v) { m_realActOnOff = v; }
    int stemp() const { return m_stemp; }
    void setStemp(int v) { m_stemp = v; }
    int wetstat() const { return m_wetstat; }
    void setWetstat(int v) { m_wetstat = v; }
    int pmIndex() const { return m_pmIndex; }
    void setPmIndex(int v) { m_pmIndex = v; }
    bool isCloudValid() const { return m_isCloudValid; }
    void setIsCloudValid(bool v) { m_isCloudValid = v; }

private:
    // Two newly made objects compare as equal, since each field starts from a fixed value.
    // Comparing a filled object with a new one therefore lists just the fields that have left
    // these defaults.
    int m_temp = 0;
    int m_airQuality = 0;
    int m_power = 0;
    // Does not start at 0, so a reading of 0 still shows up as a change against a new object.
    int m_outTemp = -31;
    int m_runMode = 0;
    int m_windSpeed = 6;
    int m_solidBlow = 0;
    int m_powerMode = 2;
    int m_hotOnoff = 0;
    int m_health = 0;
    int m_roundOnoff = 0;
    int m_setRound = 0;
    int m_setAdd = 0;
    int m_o2Onoffl = 0;
    int m_ffOrnot = 0;
    int m_delOnOff = 0;
    int m_cleanOnOff = 0;
    int m_lockOnOff = 0;
    int m_realActOnOff = 0;
    // Starts at 16 while m_temp starts at 0; setting one leaves the other as it was.
    int m_stemp = 16;
    int m_wetstat = 0;
    int m_pmIndex = 0;
    bool m_isCloudValid = false;
};
