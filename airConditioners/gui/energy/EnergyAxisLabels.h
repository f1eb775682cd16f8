#pragma once

#include "energyData.h"

#include <QRectF>
#include <QString>

#include <vector>

// The time axis under the curve of a searched range: up to seven labels with a vertical grid
// line above each label but the first, placed from the curve's points and their grouping.
class EnergyAxisLabels {
public:
    static constexpr int kMaxLabels = 7;
    static constexpr double kOffsetX = 5;
    static constexpr double kOffsetY = 0;

    struct Layout {
        std::vector<QString> texts;     // kMaxLabels texts; those past `count` are not shown
        std::vector<QRectF> labels;     // frames of the labels in use
        std::vector<QRectF> gridLines;  // frames of the grid lines (one per label but the first)
        int count = 0;                  // labels in use; 0 for one point
    };

    EnergyAxisLabels() = delete;

    // groupType: 0 by hour, 1 by day, 2 by month. width: the x of the last point. height:
    // the view's height (places the label of a single point).
    static Layout layout(const energyData::Series& points, int groupType, double width, double height);
    // n when n < 7, else n rounded up to a multiple of 7, minus 1.
    static int getShowDataPointNum(int count);
};
