#pragma once

#include "CurvePoint.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The drawing record of one half-hour slot of a curve: its time, its set temperature and the
// point's place in a view (y grows downwards: the top of the area is 0). The editor and the
// drawing views share the records by reference, so a dragged temperature reaches the editor.
class sleepData {
public:
    using Ptr = std::shared_ptr<sleepData>;
    using Records = std::vector<Ptr>;
    using Texts = std::vector<std::string>;

    static constexpr int kSlotCount = 48;
    // The fixed grid of the full curve: slot position j lies at x = kGridStart + kGridStep * j.
    static constexpr float kGridStart = 5.0f;
    static constexpr float kGridStep = 40.0f;
    // The temperature range the full curve view shows: kTopTemperature at the top.
    static constexpr int kBottomTemperature = 16;
    static constexpr int kTopTemperature = 30;

    const std::string& timePointData() const { return m_timePointData; }
    void setTimePointData(std::string value) { m_timePointData = std::move(value); }
    const std::string& timePointHeight() const { return m_timePointHeight; }
    void setTimePointHeight(std::string value) { m_timePointHeight = std::move(value); }
    const std::string& timePointWide() const { return m_timePointWide; }
    void setTimePointWide(std::string value) { m_timePointWide = std::move(value); }
    bool pointExist() const { return m_pointExist; }
    void setPointExist(bool value) { m_pointExist = value; }
    const std::string& timePoints() const { return m_timePoints; }
    void setTimePoints(std::string value) { m_timePoints = std::move(value); }

    // The 48 slot texts, "00:00" to "23:30".
    static Texts timePointAry();
    // The slots rotated to start at the given slot text (at "00:00" when it is none).
    static Texts getAllTimePoint(const std::string& time);
    // The rotated slots from start up to and including end; all 48 when end is no slot text.
    static Texts sleepTimeReloadAy(const std::string& startTime, const std::string& endTime);
    // Whether end is one of the 47 slots after start.
    static bool selectTimeCheck(const std::string& startTime, const std::string& endTime);
    // The x of every slot of the fixed grid, written with "%f".
    static Texts sleepPointAllWidth();

    // The default new curve: 22:00 to 06:00 at 25 degrees, on the fixed grid.
    static Records newSleep(float width, float height);
    // Full-curve rule: 48 records on the fixed grid, the points one per slot from the first
    // point's time on. The width is not used.
    static Records sleepAllDatachange(const std::vector<CurvePoint>& points, float width, float height);
    static float changeAllPointToHeight(float height, const std::string& temperature);
    // Small-view rule: one record per point, spread over the width, the curve's own range
    // filling the height.
    static Records sleepDatachange(const std::vector<CurvePoint>& points, float width, float height);
    static float getSleepHeightLeng(const std::vector<CurvePoint>& points, float height, float temperature);
    // The points of the records that hold one, in record order.
    static std::vector<CurvePoint> changeBackDic(const Records& records);
    // A curve needs at least two points.
    static bool checkBackData(std::size_t count) { return count >= 2; }
    template <typename List>
    static bool checkBackData(const List& list) { return checkBackData(list.size()); }

    // A number written as the records hold it ("%f", always with a dot).
    static std::string formatCoordinate(float value);

private:
    std::string m_timePointData;
    std::string m_timePointHeight;
    std::string m_timePointWide;
    bool m_pointExist = false;
    std::string m_timePoints;
};
