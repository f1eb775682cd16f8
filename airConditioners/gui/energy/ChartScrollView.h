#pragma once

#include "ReportChartData.h"

#include "kit/View.h"

#include <QColor>
#include <QStringList>

class ChartView;
class Label;
class ScrollView;

// The holder of an air-report plot: a fixed column of y labels, the two axis lines and a
// horizontally scrolling plot (a month does not fit the panel). Its colour kind gives the
// plot's line and dot colour: 1 temperature, 2 humidity, anything else gray.
class ChartScrollView : public View {
    Q_OBJECT
public:
    static constexpr double kYLabelWidth = 26;
    static constexpr double kYLabelHeight = 20;

    explicit ChartScrollView(const QRectF& frame, QWidget* parent = nullptr);

    // The x labels come from setTimeStyle; the argument is kept for the callers' sake.
    void setChartData(const std::vector<ReportChartData::Slot>& data, const QStringList& xLabels,
                      const QStringList& yLabels);
    void setYLabels(const QStringList& labels);
    void setTimeStyle(int reportKind, int daysInMonth);
    void setTypeChartView(int kind);
    int typeChartView() const { return m_typeChartView; }
    void setStrokeColor(const QColor& color);
    QColor strokeColor() const { return m_strokeColor; }
    // The line and dot colour of a colour kind.
    static QColor colorOfKind(int kind);

    ChartView* chart() const { return m_chart; }
    ScrollView* scrollView() const { return m_scrollView; }
    View* yAxisView() const { return m_yAxisView; }
    std::vector<Label*> yLabels() const;

    void layoutSubviews() override;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    int m_typeChartView = 0;
    QColor m_strokeColor = Qt::gray;
    ScrollView* m_scrollView;
    ChartView* m_chart;
    View* m_yAxisView;
};
