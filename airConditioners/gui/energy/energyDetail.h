#pragma once

#include "EnergyDetailReply.h"
#include "SavedEnergy.h"
#include "energyData.h"

#include "kit/AlertViewDelegate.h"
#include "kit/TableView.h"
#include "kit/ViewController.h"
#include "network/httpRequestDelegate.h"
#include "shell/appShowIndicatorDelegate.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Button;
class ImageView;
class Label;
class View;
class WaitOverlay;

// The page behind four views of the energy feature, chosen by its show type: this month and
// today ("showDetails"), the months of this year ("historyDetails"), the days of one of those
// months ("historyDetailsDetail") and a searched date range ("TimeSection", with statistics and
// a curve besides the list). Each page fetches its figures once when it loads.
class energyDetail : public ViewController,
                     public TableViewDataSource,
                     public TableViewDelegate,
                     public httpRequestDelegate,
                     public appShowIndicatorDelegate,
                     public AlertViewDelegate {
    Q_OBJECT
public:
    static constexpr const char* kShowDetails = "showDetails";
    static constexpr const char* kHistoryDetails = "historyDetails";
    static constexpr const char* kHistoryDetailsDetail = "historyDetailsDetail";
    static constexpr const char* kTimeSection = "TimeSection";
    static constexpr const char* kShowDetails2 = "SHOWDETAILS2";

    // Request states: which reply is awaited.
    enum State { RangeState = 0, HistoryMonthState = 1, HistoryYearState = 2, ThisMonthState = 3, TodayState = 4 };

    // Plot of a searched range's curve.
    static constexpr double kCurveHeight = 152;
    static constexpr double kCurveWidth = 281;

    energyDetail(WaitOverlay* appOverlay, const QString& showType, QObject* parent = nullptr);
    ~energyDetail() override;

    void setEnergyMacArry(const std::vector<std::string>& macs) { m_energyMacArry = macs; }
    void setSearchTimeDateAy(const QDateTime& start, const QDateTime& end) { m_searchTimeDateAy = {start, end}; }
    void setHistEnergMonths(const QString& month) { m_histEnergMonths = month; }
    void setHistoryEngTitle(const QString& title) { m_historyEngTitle = title; }
    void setEnabledClickedDelegate(energyDetail* opener) { m_enabledClickedDelegate = opener; }
    // The opened page went back: rows can be tapped again.
    void enabledClicked() { m_tableViewRowClickedSign = false; }

    void monthclick();
    void dateclick();
    void backview();
    void errorForGetData();

    // The curve points of a reply (grouping and texts unused).
    energyData::Series getEneryCureData(const SavedEnergy& energy, int groupBy, double height, double width,
                                        const QString& start, const QString& end);

    // httpRequestDelegate
    void httpRequestDidFinish(RequestData& request, const std::map<std::string, std::string>& data) override;
    void httpRequestError(RequestData& request, int code, const std::string& description) override;
    void setRequestDataHandle(const std::shared_ptr<RequestData>& request, int index) override;
    // appShowIndicatorDelegate: the overlay's cancel
    unsigned answeredOperations() const override { return Cancel; }
    void cancel() override;
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;
    // Table
    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView*, const IndexPath&) override { return 44; }
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

    const QString& showstyles() const { return m_showstyles; }
    const std::vector<QStringList>& MonthArray() const { return m_monthArray; }
    const std::vector<QStringList>& DateArray() const { return m_dateArray; }
    const std::vector<QStringList>& historyArray() const { return m_historyArray; }
    // The rows the list shows now.
    const std::vector<QStringList>& shownRows() const;
    int statusMachine() const { return m_statusMachine.load(); }
    // A reply is being read on a worker.
    bool isReading() const;
    bool tableViewRowClickedSign() const { return m_tableViewRowClickedSign.load(); }
    int searchEnergyPoint() const { return m_searchEnergyPoint; }
    QString searchEnergySum() const { return m_searchEnergySum; }
    TableView* table() const { return m_table; }
    Label* listTitle() const { return m_listTitle; }
    View* curvePage() const { return m_curvePage; }
    View* switchView() const { return m_switchView; }

protected:
    void viewDidLoad() override;

private:
    void buildSwitch();
    void buildCurvePage();
    void selectHalf(bool left);
    void startRequest(State state, const QString& start, const QString& end, int groupBy, bool today);
    void startMonthRequest(State state);
    void startRangeRequest();
    // A request's own parameters, kept with its handle until its answer.
    struct Load {
        State state = RangeState;
        bool today = false;  // the today list's request, beside this month's
        EnergyDetailReply::Request request;
    };
    void replyRead(std::uint64_t stamp, const Load& load, bool answered, EnergyDetailReply& read);
    void showRange(EnergyDetailReply& read, int groupBy);
    void showIndicator();
    void hideWaitIndicator();
    QWidget* overlayHost();
    void showAlert(const QString& title, const QString& message);

    QPointer<WaitOverlay> m_appOverlay;
    std::shared_ptr<httpRequestDelegate> m_requestDelegate;
    QString m_showstyles;
    std::vector<std::string> m_energyMacArry;
    std::pair<QDateTime, QDateTime> m_searchTimeDateAy;
    QString m_histEnergMonths;
    QString m_historyEngTitle;
    std::vector<QStringList> m_monthArray;
    std::vector<QStringList> m_dateArray;
    std::vector<QStringList> m_historyArray;
    std::atomic<int> m_statusMachine{RangeState};
    QString m_currentSearchStartShow;
    QString m_currentSearchEndShow;
    QString m_currentDateTimeUnit;
    bool m_bRequestDataDetails = false;
    std::map<const RequestData*, Load> m_loads;
    std::optional<Load> m_startingLoad;
    // Replies being read on a worker: the stamp of the latest read per list (today's or not).
    std::map<bool, std::uint64_t> m_pendingRead;
    std::uint64_t m_readStamp = 0;
    std::shared_ptr<RequestData> m_requestData;
    std::shared_ptr<RequestData> m_requestDataDetails;
    std::atomic<bool> m_tableViewRowClickedSign{false};
    int m_searchEnergyPoint = 0;
    QString m_searchEnergySum;
    QPointer<energyDetail> m_enabledClickedDelegate;

    TableView* m_table = nullptr;
    Label* m_listTitle = nullptr;
    View* m_listPage = nullptr;
    View* m_curvePage = nullptr;
    View* m_curveHolder = nullptr;
    View* m_switchView = nullptr;
    ImageView* m_leftSelection = nullptr;
    ImageView* m_rightSelection = nullptr;
    Label* m_leftLabel = nullptr;
    Label* m_rightLabel = nullptr;
    Button* m_leftButton = nullptr;
    Button* m_rightButton = nullptr;
    // The range page's labels.
    Label* m_rangeLabel = nullptr;
    Label* m_totalLabel = nullptr;
    Label* m_unitLabel = nullptr;
    Label* m_averageLabel = nullptr;
    Label* m_countLabel = nullptr;
    Label* m_maximumLabel = nullptr;
    Label* m_maximumTimeLabel = nullptr;
    Label* m_minimumLabel = nullptr;
    Label* m_minimumTimeLabel = nullptr;
    Label* m_upperAxisLabel = nullptr;
    Label* m_middleAxisLabel = nullptr;
};
