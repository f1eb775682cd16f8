#pragma once

#include <string>

// Where a curve stands on one unit, as the service reports it: the unit's MAC, the id of the
// curve running there and the execution point, all passed on as the service wrote them.
class CurveExecPoint {
public:
    CurveExecPoint() = default;
    CurveExecPoint(std::string mac, std::string curveId, std::string point)
        : m_mac(std::move(mac)), m_curveID(std::move(curveId)), m_point(std::move(point)) {}

    const std::string& mac() const { return m_mac; }
    void setMac(std::string mac) { m_mac = std::move(mac); }
    const std::string& curveID() const { return m_curveID; }
    void setCurveID(std::string curveId) { m_curveID = std::move(curveId); }
    const std::string& point() const { return m_point; }
    void setPoint(std::string point) { m_point = std::move(point); }

    bool operator==(const CurveExecPoint&) const = default;

private:
    std::string m_mac;
    std::string m_curveID;
    std::string m_point;
};
