#pragma once

#include "ReportChartData.h"

#include "kit/View.h"

#include <QColor>
#include <QSizeF>
#include <QStringList>

#include <vector>

class Label;

// The plot of an air-report chart: a polyline with dots over values between 0 (the bottom
// line) and 1 (the top line), broken at every gap, over a strip of x labels whose width is
// also the slot pitch.
class ChartView : public View {
    Q_OBJECT
public:
    explicit ChartView(const QRectF& frame, QWidget* parent = nullptr);

    void setData(const std::vector<ReportChartData::Slot>& data);
    const std::vector<ReportChartData::Slot>& data() const { return m_data; }
    void setXLabelSize(const QSizeF& size);
    QSizeF xLabelSize() const { return m_xLabelSize; }
    // Builds the label views and widens the plot to the labels' width.
    void setXLabels(const QStringList& labels);
    void setStrokeColor(const QColor& color);
    QColor strokeColor() const { return m_strokeColor; }
    void setFillColor(const QColor& color);
    View* xAxisView() const { return m_xAxisView; }
    std::vector<Label*> xLabels() const;

    void layoutSubviews() override;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    std::vector<ReportChartData::Slot> m_data;
    QColor m_strokeColor = Qt::gray;
    QColor m_fillColor = Qt::gray;
    QSizeF m_xLabelSize{40, 20};
    View* m_xAxisView;
};
