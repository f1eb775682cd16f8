#pragma once

#include "SleepCurve.h"
#include "sleepData.h"

#include "kit/AlertViewDelegate.h"
#include "kit/TableView.h"
#include "kit/Timer.h"
#include "kit/ViewController.h"
#include "shell/appShowIndicatorDelegate.h"

#include <QPointer>
#include <QStringList>

#include <optional>
#include <vector>

class VXSwitch;
class View;
class WaitOverlay;

// The sleep curves running on the addressed units (the focused unit under single control,
// else the current group), laid over the window by the main control screen: per curve its
// name, time window, week days, highest and lowest temperature, a small drawing with the
// point now in force, and a switch that stops it or starts it again. Loads and switches run
// blocking web calls on workers; only the main thread writes the lists the table reads. While
// the list is on the window one timer loads it again now and then; it stops when the list
// leaves the window.
//
// A tap on a curve posts kSleepShowView with kSleepDataKey (the curve's id) and kStatusKey
// ("1" when its switch is on); the list leaving with no curve switched on posts kHideSleepView
// (the extra-functions screen posts it too).
class RunSleepCurveViewController : public ViewController,
                                    public TableViewDataSource,
                                    public TableViewDelegate,
                                    public appShowIndicatorDelegate,
                                    public AlertViewDelegate {
    Q_OBJECT
public:
    static constexpr int kNoCurveAlertTag = 500;
    static constexpr double kCellHeight = 130;
    // The curve is drawn right of the highest and lowest temperatures, a gap from their
    // digits, and ends where the temperature lines end.
    static constexpr double kDrawLeft = 42;
    static constexpr double kLinesRight = 275;
    static constexpr double kDrawWidth = kLinesRight - kDrawLeft;
    // The lines of the highest and the lowest temperature (one point thick): the curve's
    // points at those temperatures are drawn on them.
    static constexpr double kHighestLineY = 60;
    static constexpr double kLowestLineY = 104;
    static constexpr double kDrawHeight = kLowestLineY - kHighestLineY;
    static constexpr const char* kSleepShowView = "sleepShowView";
    static constexpr const char* kSleepDataKey = "sleepData";
    static constexpr const char* kStatusKey = "status";
    static constexpr const char* kHideSleepView = "hideSleepView";

    // Everything one load gives, entry i for section i.
    struct Lists {
        SleepCurve::List nowRunSleepAy;
        QStringList sleepNameAy;
        QStringList sleepTimeAy;
        QStringList sleepWeekAy;
        std::vector<QStringList> dataMostAy;
        QStringList sleepIDAy;
        QStringList switchTagAy;
        QStringList sleepCurrentPointArr;
        std::vector<sleepData::Records> drawDataArry;
    };

    explicit RunSleepCurveViewController(WaitOverlay* appOverlay, QObject* parent = nullptr);
    ~RunSleepCurveViewController() override;

    const Lists& lists() const { return m_lists; }
    int runSleepCount() const { return m_runSleepCount; }
    TableView* tableView() const { return m_tableView; }
    // Whether the refresh timer runs (only while the list is on the window).
    bool isRefreshing() const;
    bool isLoading() const { return m_loading; }
    // Whether the holder of the wait overlay covers the list.
    bool isWaitViewShown() const;

    // The highest and lowest set temperature as "%d" texts; "0", "0" for no point.
    static QStringList getMostAry(const SleepCurve::Points& points);
    static QString setWeekShow(const std::optional<SleepCurve::Texts>& days);
    // The lists of the curves running on the addressed units now (blocking web calls; worker
    // thread); nothing when there is no current group or it is empty.
    static std::optional<Lists> loadRunningCurves();

    void getRunSleep();
    void switchOffOn(VXSwitch* curveSwitch);

    // ---- Table.
    int numberOfSectionsInTableView(TableView*) override { return int(m_lists.sleepIDAy.size()); }
    int numberOfRowsInSection(TableView*, int) override { return 1; }
    double heightForRowAtIndexPath(TableView*, const IndexPath&) override { return kCellHeight; }
    double heightForHeaderInSection(TableView*, int) override { return 0; }
    double heightForFooterInSection(TableView*, int) override { return 0; }
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

    unsigned answeredOperations() const override { return OnCancelClicked; }
    void onCancelClicked() override;
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showWaitIndicator();
    void hideWaitIndicator();
    void startRefreshTimer();
    void listLeftWindow();
    void switchDone(const std::string& curveId, bool start, bool succeeded);
    void reloadShowData(const std::string& curveId, bool on);

    QPointer<WaitOverlay> m_appOverlay;
    Lists m_lists;
    int m_runSleepCount = 0;
    TableView* m_tableView = nullptr;
    View* m_waitingV = nullptr;
    QPointer<Timer> m_refreshTimer;
    QPointer<Timer> m_waitLinger;
    bool m_loading = false;
    bool m_left = false;
};
