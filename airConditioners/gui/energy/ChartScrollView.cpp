/*
 * Holds the parts of a chart around the plot itself: a fixed y column beside a scroll view, the
 * ChartView inside that, and the axis lines painted on its own surface. setTimeStyle chooses the
 * label size and the x labels, which fix the plot's width, while setChartData passes on the y
 * labels and the points. The plot's height comes from this view, and layoutSubviews fits width,
 * height and scroll range together.
 */
#include "ChartScrollView.h"

#include "ChartView.h"

#include "kit/Fonts.h"
#include "kit/Label.h"
#include "kit/ScrollView.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double kLabelFontSize = 10;
constexpr double kLabelWidth = 22;
constexpr double kTopLine = 10;
constexpr double kBottomInset = 20;
const QSizeF kDayLabel(22, 20);
const QSizeF kWeekLabel(37, 20);
const QSizeF kMonthLabel(22, 20);
}  // namespace

ChartScrollView::ChartScrollView(const QRectF& frame, QWidget* parent)
    : View(frame, parent),
      m_scrollView(new ScrollView(this)),
      m_chart(new ChartView(QRectF(0, 0, 0, 0), nullptr)),
      m_yAxisView(new View(this))
{
    setObjectName("chartScrollView");
    setBackgroundColor(Qt::transparent);
    m_scrollView->setObjectName("chartScroll");
    m_scrollView->setBounces(false);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    // The chart is made without a parent and handed to the scroll view here. It starts with no
    // width and gains one when the x labels are set.
    m_scrollView->addSubview(m_chart);
    m_yAxisView->setObjectName("yAxisView");
    m_yAxisView->raise();
    layoutSubviews();
}

QColor ChartScrollView::colorOfKind(int kind)
{
    switch (kind) {
    case 1:
        return QColor(67, 194, 232);
    case 2:
        return QColor(96, 102, 188);
    default:
        return QColor(128, 128, 128);
    }
}

void ChartScrollView::setTypeChartView(int kind)
{
    m_typeChartView = kind;
    m_chart->setStrokeColor(colorOfKind(kind));
    m_chart->setFillColor(colorOfKind(kind));
    update();
}

void ChartScrollView::setStrokeColor(const QColor& color)
{
    m_strokeColor = color;
    update();
}

std::vector<Label*> ChartScrollView::yLabels() const
{
    std::vector<Label*> labels;
    for (QWidget* child : m_yAxisView->subviews())
        if (auto* label = qobject_cast<Label*>(child))
            labels.push_back(label);
    return labels;
}

void ChartScrollView::layoutSubviews()
{
    const QRectF area = bounds();
    m_yAxisView->setFrame(QRectF(0, 0, kYLabelWidth, area.height()));
    m_scrollView->setFrame(QRectF(kYLabelWidth, 0, std::max(0.0, area.width() - kYLabelWidth), area.height()));
    // The chart keeps the width its x labels gave it and takes its height from here. The content
    // size is set afterwards so that it matches the new frame.
    m_chart->setFrame(QRectF(0, 0, m_chart->frame().width(), area.height()));
    m_scrollView->setContentSize(m_chart->frame().size());
}

void ChartScrollView::setYLabels(const QStringList& labels)
{
    for (QWidget* old : m_yAxisView->subviews())
        delete old;
    const double height = bounds().height();
    const int count = int(labels.size());
    // Labels run from the bottom up. At height 140, three labels get tops of 110, 60 and 10; being
    // 20 tall, the lowest is centred on the x axis at 120. The count > 1 test keeps the divisor
    // from being zero, so a single label is not shown.
    for (int k = 0; k < count && count > 1; ++k) {
        const double y = height - 30 - k * (height - 40) / (count - 1);
        auto* label = new Label(QRectF(0, y, kLabelWidth, kYLabelHeight), m_yAxisView);
        label->setObjectName(QString("yLabel%1").arg(k));
        label->setFont(Fonts::systemFont(kLabelFontSize));
        label->setAdjustsFontSizeToFitWidth(true);
        label->setTextAlignment(Qt::AlignRight);
        label->setTextColor(Qt::white);
        label->setBackgroundColor(Qt::transparent);
        label->setText(labels[k]);
        label->show();
    }
}

void ChartScrollView::setTimeStyle(int reportKind, int daysInMonth)
{
    QSizeF size;
    switch (reportKind) {
    case ReportChartData::DayReport:
        size = kDayLabel;
        break;
    case ReportChartData::WeekReport:
        size = kWeekLabel;
        break;
    case ReportChartData::MonthReport:
        size = kMonthLabel;
        break;
    default:
        return;
    }
    // The size goes first, because setXLabels places the labels by it. The layout afterwards
    // carries the new chart width into the scroll range.
    m_chart->setXLabelSize(size);
    m_chart->setXLabels(ReportChartData::xLabels(reportKind, daysInMonth));
    layoutSubviews();
}

void ChartScrollView::setChartData(const std::vector<ReportChartData::Slot>& data, const QStringList&,
                                   const QStringList& yLabels)
{
    setYLabels(yLabels);
    m_chart->setData(data);
}

void ChartScrollView::drawRect(QPainter& painter, const QRectF&)
{
    const QColor plotColor = colorOfKind(m_typeChartView);
    // The colours are compared first because both setters ask the chart for a repaint, which would
    // otherwise follow from each paint of this view.
    if (m_chart->strokeColor() != plotColor) {
        m_chart->setStrokeColor(plotColor);
        m_chart->setFillColor(plotColor);
    }
    const QRectF area = bounds();
    QPainterPath axes;
    axes.moveTo(kYLabelWidth, kTopLine);
    axes.lineTo(kYLabelWidth, area.height() - kBottomInset);
    axes.lineTo(area.width(), area.height() - kBottomInset);
    painter.setPen(QPen(m_strokeColor, 1));
    painter.drawPath(axes);
}
