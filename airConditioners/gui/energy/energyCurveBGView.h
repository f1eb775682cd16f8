#pragma once

#include "energyData.h"

#include "kit/View.h"

#include <vector>

class ImageView;
class Label;

// The background of a searched range's curve: up to seven time labels under the curve and a
// vertical grid line above each label but the first. Built once from the points.
class energyCurveBGView : public View {
    Q_OBJECT
public:
    // groupType: 0 by hour, 1 by day, 2 by month; width: the x of the last point.
    energyCurveBGView(const QRectF& frame, int groupType, const energyData::Series& points, double height, double width,
                      QWidget* parent = nullptr);

    int showDateCount() const { return m_iLblShowDateNum; }
    const std::vector<Label*>& lblShowDateArry() const { return m_labels; }
    const std::vector<ImageView*>& gridLineVerticalArry() const { return m_gridLines; }
    static int getShowDataPointNum(int count);

private:
    std::vector<Label*> m_labels;
    std::vector<ImageView*> m_gridLines;
    int m_iLblShowDateNum = 0;
};
