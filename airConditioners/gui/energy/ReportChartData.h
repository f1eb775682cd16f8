#pragma once

#include <QPointF>
#include <QStringList>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// What an air-report chart draws, worked out without widgets: the slot of each reading on the
// x axis of a day, week or month report, the six y-axis labels and the scale they span, and
// the pieces of the plot's line with the dots on it.
class ReportChartData {
public:
    // Report kinds.
    enum ReportKind { DayReport = 0, WeekReport = 1, MonthReport = 2 };
    // One slot of the plot: a share of the y scale (0 bottom line, 1 top line) or a gap.
    using Slot = std::optional<float>;
    // A reading as the report gives it: time text and value text, each possibly missing.
    using Reading = std::pair<std::optional<std::string>, std::optional<std::string>>;

    struct Scale {
        QStringList labels;  // six texts, bottom to top
        float start = 0;
        float end = 0;
    };
    struct Chart {
        std::vector<Slot> slotValues;
        Scale scale;
    };
    struct Plot {
        std::vector<std::vector<QPointF>> pieces;  // each a polyline; gaps break the line
        std::vector<QPointF> dots;
    };

    ReportChartData() = delete;

    static constexpr const char* kWeekdayNames[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};

    // 12, 7 or 31 slots; nothing for another kind.
    static std::optional<int> slotCount(int reportKind);
    // The slot of a reading's time text; nothing when the time names no slot.
    static std::optional<int> slotOfTime(const std::optional<std::string>& time, int reportKind);
    // The x labels of a report kind (daysInMonth only for a month report).
    static QStringList xLabels(int reportKind, int daysInMonth);
    // Six labels in whole steps around the values (floats read as the service wrote them); a
    // value outside any physical range of the measures takes no part.
    static Scale yLabelsForData(const std::vector<float>& values);
    // Slots and scale of one series: every reading with a value takes part in the scale, those
    // with a slot are placed (a later reading of the same slot wins). A value outside any
    // physical range of the measures (an 86-digit number, -40000) counts as missing.
    static Chart chartFor(const std::vector<Reading>& readings, int reportKind);
    // The line and dots of a plot that high, with x labels of size (labelWidth, labelHeight).
    static Plot plotFor(const std::vector<Slot>& slotValues, double height, double labelWidth, double labelHeight);
};
