/*
 * Draws a series as line pieces and dots above a row of x labels. Labels and plot share one label
 * size: setXLabels spaces the labels by its width and makes the view as wide as they are, and
 * drawRect passes the same size to ReportChartData::plotFor, which returns the points to draw.
 * Setting data or colours just stores them and asks for a repaint.
 */
#include "ChartView.h"

#include "kit/Fonts.h"
#include "kit/Label.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double kLabelFontSize = 10;
constexpr double kDotDiameter = 4;
}  // namespace

ChartView::ChartView(const QRectF& frame, QWidget* parent) : View(frame, parent), m_xAxisView(new View(this))
{
    setObjectName("chartView");
    m_xAxisView->setObjectName("xAxisView");
    layoutSubviews();
}

void ChartView::setData(const std::vector<ReportChartData::Slot>& data)
{
    m_data = data;
    update();
}

void ChartView::setXLabelSize(const QSizeF& size)
{
    // Labels already made keep their places, so a new size has to be set before setXLabels is
    // called.
    m_xLabelSize = size;
    setNeedsLayout();
}

void ChartView::setStrokeColor(const QColor& color)
{
    m_strokeColor = color;
    update();
}

void ChartView::setFillColor(const QColor& color)
{
    m_fillColor = color;
    update();
}

std::vector<Label*> ChartView::xLabels() const
{
    std::vector<Label*> labels;
    for (QWidget* child : m_xAxisView->subviews())
        if (auto* label = qobject_cast<Label*>(child))
            labels.push_back(label);
    return labels;
}

void ChartView::setXLabels(const QStringList& labels)
{
    for (QWidget* old : m_xAxisView->subviews())
        delete old;
    const double w = m_xLabelSize.width();
    const double h = m_xLabelSize.height();
    // Label i spans i * w to (i + 1) * w. The view's right edge follows the newest label, so 12
    // labels of width 22 make it 264 wide; an empty list leaves the width as it was.
    for (int i = 0; i < labels.size(); ++i) {
        auto* label = new Label(QRectF((i + 0.5) * w - w / 2, 0, w, h), m_xAxisView);
        label->setObjectName(QString("xLabel%1").arg(i));
        label->setFont(Fonts::systemFont(kLabelFontSize));
        label->setAdjustsFontSizeToFitWidth(true);
        label->setTextAlignment(Qt::AlignHCenter);
        label->setTextColor(Qt::white);
        label->setBackgroundColor(Qt::transparent);
        label->setText(labels[i]);
        label->show();
        QRectF plot = frame();
        plot.setWidth(label->frame().right());
        setFrame(plot);
    }
    layoutSubviews();
}

void ChartView::layoutSubviews()
{
    const QRectF area = bounds();
    m_xAxisView->setFrame(QRectF(0, area.height() - m_xLabelSize.height(), area.width(), m_xLabelSize.height()));
}

void ChartView::drawRect(QPainter& painter, const QRectF&)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const auto plot = ReportChartData::plotFor(m_data, bounds().height(), m_xLabelSize.width(), m_xLabelSize.height());
    painter.setPen(QPen(m_strokeColor, 1, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    // A piece of one point has no line to draw; the dots come from a list of their own.
    for (const auto& piece : plot.pieces)
        if (piece.size() > 1)
            painter.drawPolyline(piece.data(), int(piece.size()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fillColor);
    for (const QPointF& dot : plot.dots)
        painter.drawEllipse(dot, kDotDiameter / 2, kDotDiameter / 2);
}
