/*
 * Fills one report panel and feeds its chart. The setters build on each other: setType picks the
 * texts that setTitle extends, and setTime stores the report kind by which setReadings later
 * assigns slots. The three data setters copy their own point type into plain text pairs and meet
 * in setReadings, which has ReportChartData compute the chart and passes the result to the scroll
 * view.
 */
#include "ReportChartView.h"

#include "ChartScrollView.h"
#include "ReportChartData.h"

#include "kit/Fonts.h"
#include "kit/Label.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr double kNameFontSize = 13;
constexpr double kCaptionFontSize = 10;
const QColor kLightGray(170, 170, 170);

struct Kind {
    const char* title;
    const char* caption;
};
// Indexed by the Type value, so the entries must stay in the order Pm25, Temperature, Humidity.
constexpr Kind kKinds[] = {{"PM2.5变化趋势", "PM2.5指数"}, {"温度变化趋势", "(度)"}, {"湿度变化趋势", "湿度(%)"}};

// The panel's title: the measure in the label's own font, then the unit's name in a smaller one.
class ReportTitleLabel : public Label {
public:
    using Label::Label;
    void setParts(const QString& title, const QString& name)
    {
        m_title = title;
        m_name = name;
        // The base label keeps the joined text, so its text is complete even though drawRect
        // paints the two parts separately.
        setText(title + name);
    }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override
    {
        if (m_name.isEmpty()) {
            Label::drawRect(painter, rect);
            return;
        }
        painter.setPen(textColor());
        painter.setFont(font());
        const QRectF area = bounds();
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, m_title);
        // Measured with the title's font, before the painter changes to the smaller one, so that
        // the name starts exactly where the title ends.
        const double titleWidth = QFontMetricsF(font()).horizontalAdvance(m_title);
        painter.setFont(Fonts::systemFont(kNameFontSize));
        painter.drawText(area.adjusted(titleWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_name);
    }

private:
    QString m_title;
    QString m_name;
};

}  // namespace

ReportChartView::ReportChartView(const QRectF& frame, QWidget* parent)
    : View(frame, parent),
      m_chart(new ChartScrollView(QRectF(10, 30, frame.width() - 20, frame.height() - 40), this)),
      m_titleLabel(new ReportTitleLabel(this)),
      m_unitLabel(new Label(this))
{
    setObjectName("reportChartView");
    setBackgroundColor(Qt::transparent);
    m_titleLabel->setObjectName("chartTitle");
    m_titleLabel->setTextColor(kLightGray);
    m_titleLabel->setBackgroundColor(Qt::transparent);
    m_unitLabel->setObjectName("chartUnit");
    m_unitLabel->setTextColor(kLightGray);
    m_unitLabel->setFont(Fonts::systemFont(kCaptionFontSize));
    m_unitLabel->setBackgroundColor(Qt::transparent);
    // Replaces the frame the chart was constructed with and gives the labels theirs. Called from a
    // constructor, it runs this class's version even when a subclass overrides it.
    layoutSubviews();
}

void ReportChartView::layoutSubviews()
{
    const QRectF area = bounds();
    m_chart->setFrame(QRectF(0, 30, area.width() - 10, area.height() - 40));
    m_titleLabel->setFrame(QRectF(20, 0, area.width(), 20));
    m_unitLabel->setFrame(QRectF(24, 24, area.width(), 12));
}

void ReportChartView::setType(int type)
{
    // An unknown type is stored too; the texts then stay as they are, and setTitle also leaves
    // them alone.
    m_type = type;
    if (type < Pm25 || type > Humidity)
        return;
    // The empty name removes a unit name set earlier, so setTitle has to follow. The cast holds
    // because the constructor creates a ReportTitleLabel.
    static_cast<ReportTitleLabel*>(m_titleLabel)->setParts(QString::fromUtf8(kKinds[type].title), {});
    m_unitLabel->setText(QString::fromUtf8(kKinds[type].caption));
}

void ReportChartView::setTitle(const std::optional<std::string>& unitName)
{
    // Without a unit name the plain title from setType remains, with no empty brackets behind it.
    if (m_type < Pm25 || m_type > Humidity || !unitName)
        return;
    static_cast<ReportTitleLabel*>(m_titleLabel)
        ->setParts(QString::fromUtf8(kKinds[m_type].title), QString(" (%1)").arg(QString::fromStdString(*unitName)));
    m_unitLabel->setText(QString::fromUtf8(kKinds[m_type].caption));
}

void ReportChartView::setTime(int reportKind, const QDate& reportDate)
{
    m_time = reportKind;
    // The number of days matters only to a month report, where it varies from 28 to 31; other
    // kinds pass 0.
    m_chart->setTimeStyle(reportKind, reportKind == ReportChartData::MonthReport ? reportDate.daysInMonth() : 0);
}

void ReportChartView::setReadings(
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>& readings, int colourKind)
{
    // The slots are fixed here with the current m_time. A later setTime does not place these
    // readings again, so the data must then be set once more.
    const auto chart = ReportChartData::chartFor(readings, m_time);
    m_chart->setChartData(chart.slotValues, {}, chart.scale.labels);
    m_chart->setTypeChartView(colourKind);
}

void ReportChartView::setPm25Data(const std::vector<Pmavg>& points)
{
    // The order of the points is kept, because the later of two readings in one slot wins.
    std::vector<ReportChartData::Reading> readings;
    for (const Pmavg& p : points)
        readings.emplace_back(p.pmavgTime, p.pmavgValue);
    // The colour number follows from the data method called, not from m_type; 0, 1 and 2 equal the
    // Type values.
    setReadings(readings, 0);
}

void ReportChartView::setTempData(const std::vector<Avgtemp>& points)
{
    std::vector<ReportChartData::Reading> readings;
    for (const Avgtemp& p : points)
        readings.emplace_back(p.avgtempTime, p.avgtempValue);
    setReadings(readings, 1);
}

void ReportChartView::setHumiData(const std::vector<Avghum>& points)
{
    std::vector<ReportChartData::Reading> readings;
    for (const Avghum& p : points)
        readings.emplace_back(p.avghumTime, p.avghumValue);
    setReadings(readings, 2);
}
