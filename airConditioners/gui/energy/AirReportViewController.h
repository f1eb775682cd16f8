#pragma once

#include "AirReportList.h"
#include "AirReportUsageView.h"

#include "kit/ViewController.h"

#include "util/Clock.h"

#include <QPointer>

#include <optional>
#include <vector>

class Button;
class CircularProgressView;
class Label;
class ReportBackgroundView;
class ReportChartView;
class ScrollView;
class View;
class WaitOverlay;

// The air report of the household's air conditioners for a day, a week or a month around a
// reference date: the period, the score as a number and a ring, one usage row per unit and,
// per unit, a chart for each measure that has data. Each report is fetched on a worker behind
// the wait overlay and laid out anew; the user pages back freely and forward up to the present.
class AirReportViewController : public ViewController {
    Q_OBJECT
public:
    enum TimeStyle { Day = 0, Week = 1, Month = 2 };

    explicit AirReportViewController(WaitOverlay* appOverlay, QObject* parent = nullptr);

    void onTypeButton(Button* button);
    void onPrevious();
    void onNext();
    void onBack();
    void requestReport();
    void updateViewForReport(const std::optional<AirReportList>& report);
    void addUsageView(const std::optional<std::vector<AirReportUsageView::Usage>>& usages);
    void addCharView(const std::optional<AirReportList>& report);
    void setUpCharTitle();
    // "yyyy-MM-dd" of the date in the local time zone.
    static QString searchTimeForDate(Clock::TimePoint date);

    int timeStyle() const { return m_timeStyle; }
    Clock::TimePoint reportDate() const { return m_reportDate; }
    ScrollView* scrollView() const { return m_scrollView; }
    View* circleView() const { return m_circleView; }
    Label* airScore() const { return m_airScore; }
    Label* DateTitleLabel() const { return m_dateTitleLabel; }
    Button* previousButton() const { return m_previousButton; }
    Button* nextButton() const { return m_nextButton; }
    const std::vector<Button*>& reportTypeButtons() const { return m_reportTypeButtons; }
    CircularProgressView* circularProgress() const { return m_circularProgress; }
    ReportBackgroundView* backgroundView() const { return m_backgroundView; }
    QWidget* usageView() const { return m_usageView; }
    const std::vector<AirReportUsageView*>& usageViews() const { return m_usageViews; }
    const std::vector<ReportChartView*>& chartViews() const { return m_chartViews; }
    bool isLoading() const { return m_loading; }

protected:
    void viewDidLoad() override;

private:
    void initNavigationItems();
    void buildLayout();
    QWidget* overlayHost();

    QPointer<WaitOverlay> m_appOverlay;
    ScrollView* m_scrollView = nullptr;
    View* m_circleView = nullptr;
    Label* m_airScore = nullptr;
    Label* m_dateTitleLabel = nullptr;
    Button* m_previousButton = nullptr;
    Button* m_nextButton = nullptr;
    std::vector<Button*> m_reportTypeButtons;
    QWidget* m_usageView = nullptr;
    std::vector<AirReportUsageView*> m_usageViews;
    std::vector<ReportChartView*> m_chartViews;
    CircularProgressView* m_circularProgress = nullptr;
    ReportBackgroundView* m_backgroundView = nullptr;
    int m_timeStyle = Day;
    Clock::TimePoint m_reportDate;
    bool m_loading = false;
};
