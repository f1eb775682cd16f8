#pragma once

#include "kit/View.h"

#include <map>
#include <optional>
#include <string>

class Label;

// One usage row of the air report: a unit's name, its use time and its electricity.
class AirReportUsageView : public View {
    Q_OBJECT
public:
    using Usage = std::map<std::string, std::string>;  // "DeviceName", "Time", "Power"

    static constexpr double kWidth = 300;
    static constexpr double kHeight = 95;

    explicit AirReportUsageView(QWidget* parent = nullptr);

    // Nothing changes for no map; a key the map lacks shows "".
    void setData(const std::optional<Usage>& usage);

    Label* deviceName() const { return m_deviceName; }
    Label* timeNum() const { return m_timeNum; }
    Label* powerNum() const { return m_powerNum; }

private:
    Label* m_deviceName;
    Label* m_timeNum;
    Label* m_powerNum;
};
