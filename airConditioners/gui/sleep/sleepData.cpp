/*
 * Turns a curve's time and temperature pairs into drawing records and back. Slots count half hours
 * from midnight, and a sequence that starts elsewhere comes from getAllTimePoint, which rotates
 * the day. There are two layouts: sleepAllDatachange puts the points on the fixed grid with a
 * fixed temperature scale, while sleepDatachange spreads them over a given width and scales them
 * to their own range. changeBackDic reverses either one from times, temperatures and point flags,
 * ignoring the coordinates.
 */
#include "sleepData.h"

#include "SleepCurve.h"

#include "util/NumberText.h"
#include "util/StringAdditions.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kMinutesPerSlot = 30;
constexpr int kSlotsPerHour = 2;
// The default new curve: 17 half-hour points from 22:00 to 06:00 at 25 degrees.
constexpr int kNewCurvePoints = 17;
// Slot 44 is 22:00; the last point, 44 + 16 = 60, wraps to slot 12, which is 06:00.
constexpr int kNewCurveFirstSlot = 44;
constexpr const char* kNewCurveTemperature = "25";

// Slot 27 gives hour 13 and remainder 1, so "13:30".
std::string slotText(int slot)
{
    char buffer[16];  // room for any two numbers, though a slot's hour and minute take five
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", slot / kSlotsPerHour, (slot % kSlotsPerHour) * kMinutesPerSlot);
    return buffer;
}

// Compares whole texts, so a time off the half hour or without its leading zero, such as "7:30",
// is no slot and gives -1.
int slotIndex(const std::string& time)
{
    for (int k = 0; k < sleepData::kSlotCount; ++k)
        if (slotText(k) == time)
            return k;
    return -1;
}

// The leading number of a value text, read the same under every locale.
float leadingFloat(std::string_view text)
{
    return static_cast<float>(NumberText::leading(text));
}

}  // namespace

std::string sleepData::formatCoordinate(float value)
{
    return NumberText::fixed(static_cast<double>(value), 6);
}

sleepData::Texts sleepData::timePointAry()
{
    Texts slots;
    for (int k = 0; k < kSlotCount; ++k)
        slots.push_back(slotText(k));
    return slots;
}

sleepData::Texts sleepData::getAllTimePoint(const std::string& time)
{
    // The -1 of an unknown time becomes 0 here. From "23:00" the list runs "23:00", "23:30",
    // "00:00" and on to "22:30".
    const int start = std::max(slotIndex(time), 0);
    Texts slots;
    for (int j = 0; j < kSlotCount; ++j)
        slots.push_back(slotText((start + j) % kSlotCount));
    return slots;
}

sleepData::Texts sleepData::sleepTimeReloadAy(const std::string& startTime, const std::string& endTime)
{
    Texts window;
    for (auto& slot : getAllTimePoint(startTime)) {
        // Compared before the move below, which may leave the slot's text empty.
        const bool last = slot == endTime;
        window.push_back(std::move(slot));
        if (last)
            break;
    }
    return window;
}

// Equal times are refused, and the search starts at 1 because position 0 is the start itself. An
// end before the start on the clock is fine: "22:00" to "06:00" passes.
bool sleepData::selectTimeCheck(const std::string& startTime, const std::string& endTime)
{
    if (startTime == endTime)
        return false;
    const auto slots = getAllTimePoint(startTime);
    for (std::size_t j = 1; j < slots.size(); ++j)
        if (slots[j] == endTime)
            return true;
    return false;
}

sleepData::Texts sleepData::sleepPointAllWidth()
{
    Texts widths;
    for (int j = 0; j < kSlotCount; ++j)
        widths.push_back(formatCoordinate(kGridStart + kGridStep * static_cast<float>(j)));
    return widths;
}

sleepData::Records sleepData::newSleep(float width, float height)
{
    std::vector<CurvePoint> points;
    for (int i = 0; i < kNewCurvePoints; ++i)
        points.emplace_back(slotText((i + kNewCurveFirstSlot) % kSlotCount), kNewCurveTemperature);
    return sleepAllDatachange(points, width, height);
}

// Points are placed by their order: only the first one's time is read, and the others take the
// slots that follow. Points beyond the 48th are dropped.
sleepData::Records sleepData::sleepAllDatachange(const std::vector<CurvePoint>& points, float, float height)
{
    Records records;
    if (points.empty())
        return records;
    const auto slots = getAllTimePoint(points.front().pTime());
    for (int j = 0; j < kSlotCount; ++j) {
        auto record = std::make_shared<sleepData>();
        record->setTimePoints(slots[static_cast<std::size_t>(j)]);
        record->setTimePointWide(formatCoordinate(kGridStart + kGridStep * static_cast<float>(j)));
        // Slots after the last point keep just their time and x; temperature and height stay empty
        // and pointExist stays false.
        if (static_cast<std::size_t>(j) < points.size()) {
            const auto& point = points[static_cast<std::size_t>(j)];
            record->setTimePointData(point.pVal());
            record->setPointExist(true);
            record->setTimePointHeight(formatCoordinate(changeAllPointToHeight(height, point.pVal())));
        }
        records.push_back(std::move(record));
    }
    return records;
}

// Uses the whole degrees only, on the fixed scale: with a height of 240, "23" lies at 240 - 7 *
// 17.14 = 120.
float sleepData::changeAllPointToHeight(float height, const std::string& temperature)
{
    const double h = height;
    const double t = static_cast<double>(StringAdditions::leadingInteger(temperature));
    const double span = kTopTemperature - kBottomTemperature;
    return static_cast<float>(h + (h / -span) * (t - kBottomTemperature));
}

sleepData::Records sleepData::sleepDatachange(const std::vector<CurvePoint>& points, float width, float height)
{
    Records records;
    if (points.empty())
        return records;
    // The last point ends one step short of the right edge: four points over a width of 200 lie at
    // 0, 50, 100 and 150.
    const float step = width / static_cast<float>(points.size());
    float x = 0.0f;
    for (const auto& point : points) {
        auto record = std::make_shared<sleepData>();
        record->setTimePoints(point.pTime());
        record->setTimePointData(point.pVal());
        record->setPointExist(true);
        record->setTimePointWide(formatCoordinate(x));
        record->setTimePointHeight(formatCoordinate(getSleepHeightLeng(points, height, leadingFloat(point.pVal()))));
        records.push_back(std::move(record));
        x += step;
    }
    return records;
}

float sleepData::getSleepHeightLeng(const std::vector<CurvePoint>& points, float height, float temperature)
{
    if (points.empty())
        return height / 2.0f;
    float highest = leadingFloat(points.front().pVal());
    float lowest = highest;
    for (const auto& point : points) {
        const float value = leadingFloat(point.pVal());
        highest = std::max(highest, value);
        lowest = std::min(lowest, value);
    }
    // A flat curve has no range to fill: it is drawn across the middle.
    if (!(highest > lowest))
        return height / 2.0f;
    // The highest value lies at 0 and the lowest at the full height. For a range of 22 to 28 and a
    // height of 60, 25 lies at 3 * 10 = 30.
    return (highest - temperature) * (height / (highest - lowest));
}

std::vector<CurvePoint> sleepData::changeBackDic(const Records& records)
{
    std::vector<CurvePoint> points;
    // Null records and empty slots are passed over, so the records of newSleep give back 17
    // points, not 48.
    for (const auto& record : records)
        if (record && record->pointExist())
            points.emplace_back(record->timePoints(), record->timePointData());
    return points;
}
