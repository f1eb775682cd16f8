#pragma once

#include "AirReportPoints.h"

#include "kit/View.h"

#include <QDate>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class ChartScrollView;
class Label;

// One chart panel of the air report: a title (the measure and the unit's name), a unit caption
// and the chart of one unit's series of the report period.
class ReportChartView : public View {
    Q_OBJECT
public:
    enum Type { Pm25 = 0, Temperature = 1, Humidity = 2 };

    explicit ReportChartView(const QRectF& frame, QWidget* parent = nullptr);

    // Use in this order: type, time, title, then the data of the panel's measure.
    void setType(int type);
    void setTime(int reportKind, const QDate& reportDate);
    void setTitle(const std::optional<std::string>& unitName);
    void setPm25Data(const std::vector<Pmavg>& points);
    void setTempData(const std::vector<Avgtemp>& points);
    void setHumiData(const std::vector<Avghum>& points);

    int type() const { return m_type; }
    int time() const { return m_time; }
    ChartScrollView* chart() const { return m_chart; }
    Label* titleLabel() const { return m_titleLabel; }
    Label* unitLabel() const { return m_unitLabel; }

    void layoutSubviews() override;

private:
    void setReadings(const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>& readings,
                     int colourKind);

    int m_type = -1;
    int m_time = 0;
    ChartScrollView* m_chart;
    Label* m_titleLabel;
    Label* m_unitLabel;
};
