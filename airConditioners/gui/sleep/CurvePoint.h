#pragma once

#include <string>

// One point of a sleep curve: a half-hour time of day ("HH:MM") and the set temperature as
// the decimal text it was received or entered as. The model neither checks nor converts it.
class CurvePoint {
public:
    CurvePoint() = default;
    CurvePoint(std::string time, std::string temperature)
        : m_pTime(std::move(time)), m_pVal(std::move(temperature)) {}

    const std::string& pTime() const { return m_pTime; }
    void setPTime(std::string time) { m_pTime = std::move(time); }
    const std::string& pVal() const { return m_pVal; }
    void setPVal(std::string temperature) { m_pVal = std::move(temperature); }

    bool operator==(const CurvePoint&) const = default;

private:
    std::string m_pTime;
    std::string m_pVal;
};
