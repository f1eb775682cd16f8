#pragma once

#include "CmdDelegate.h"
#include "energyCurveHLineView.h"
#include "energyCurveView.h"
#include "SavedEnergy.h"
#include "energyData.h"

#include "kit/AlertViewDelegate.h"
#include "kit/NavigationController.h"
#include "kit/TableView.h"
#include "kit/ViewController.h"
#include "network/httpRequestDelegate.h"
#include "shell/TurningTab.h"
#include "shell/appShowIndicatorDelegate.h"

#include <QPointer>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Aircon;
class Button;
class ImageView;
class Label;
class RequestData;
class WaitOverlay;
class energyBarView;
struct Notification;

// The energy tab: how much electricity the chosen air conditioners (all of the current group's
// until the user picks others) used over a day, a week, a month, three months or a year. Upright
// it shows the period as bars with the period's total, the month's total and today's use; turned,
// a filled curve that the user pages back and forth and reads with one or two fingers. It opens
// the unit choice, the date-range search and the detail and history pages.
//
// Each request carries its own parameters (period, plot size, portrait or landscape); a reply
// is drawn only when its request is still the latest of its orientation, so a turn during a load
// or a cancelled request never draws stale figures.
class energyViewController : public ViewController,
                             public TurningTab,
                             public TableViewDataSource,
                             public TableViewDelegate,
                             public httpRequestDelegate,
                             public appShowIndicatorDelegate,
                             public AlertViewDelegate,
                             public NavigationControllerDelegate,
                             public CmdDelegate {
    Q_OBJECT
public:
    static constexpr const char* kPortrait = "SHU";
    static constexpr const char* kLandscape = "HENG";
    static constexpr const char* kTotalEnergyKey = "totalEnergyValue";
    static constexpr const char* kTodayEnergyKey = "todayEnergy";
    static constexpr const char* kDemoGroupName = "虚拟空调";
    static constexpr double kPortraitPlotHeight = 129;
    static constexpr double kLandscapePlotHeight = 210;
    static constexpr double kLandscapeMargin = 25;
    static constexpr double kLandscapeWidth = 480;

    // What one load asked for: everything its reply is read and drawn with.
    struct Load {
        int kind = 0;
        QStringList window;  // [start, end]
        double height = 0;
        double width = 0;
        QString screen;      // kPortrait or kLandscape
        int state = 0;       // 1 portrait, 2 landscape page, 3 landscape period
    };

    explicit energyViewController(WaitOverlay* appOverlay, QObject* parent = nullptr);
    ~energyViewController() override;

    // ---- Portrait
    void protaitTimeBtnClick(int tag);
    void protaitDataChange(int kind);
    void proptaitEnergyDraw(int kind);
    bool getEneryCureData(int kind, double height, double width, const QString& start, const QString& end,
                          const QString& screen);
    // Reads a reply of the load and turns it into the load's points (the reading is also
    // done alone, by readEnergyReply, on a worker).
    energyData::Series parseEneryCureData(const std::optional<std::string>& reply, const Load& load);
    // The name that reading is noted under (kit/WorkThreads.h).
    static constexpr const char* kReadWork = "energy chart reply read";
    static std::optional<SavedEnergy> readEnergyReply(const std::optional<std::string>& reply, const Load& load,
                                                      const std::vector<std::string>& macs);
    // What the chart needs of a reply, reduced on the worker: the item count, the greatest and
    // the total use, and the value of each slot (a later item of the same slot wins).
    struct EnergySummary {
        int itemCount = 0;
        int most = 0;
        double total = 0;
        std::map<int, QString> bySlot;
    };
    static EnergySummary summaryOf(const std::optional<SavedEnergy>& energy, int kind);
    void updateDataForProtait(const energyData::Series& points, int kind);
    void setTimeMostTitle(int kind);
    void setLabelStyle();
    void setProtMonthDay(int year, int month);
    void energPushBtnClick(int tag);
    void searchenergyDetail();
    void ariconSelect();
    void energyDetailclick();
    void historyenergyDetail();
    void getCurrentGroupDevice();
    void errorForGetData();

    // ---- Landscape
    void LandTimeBtnClick(int tag);
    void LandDataChange(int kind);
    void LandEnergyDraw(int kind);
    void leftRightBtnClick(int tag);
    void loadChangeTimeData();
    void updateDataForLandscape(const energyData::Series& points, int kind);
    void setLandTimeMostTitle(int kind);
    void setLandTimeMostTitleText(int kind);
    void setMonthDay(int year, int month);
    void setLandDetailTitle(int kind);
    void leftRightBtnhidden();

    // ---- TurningTab
    View* portraitView() override;
    View* landscapeContainerView() override;
    void setContentView(View* content) override;
    void rotationHdView() override;
    void interfaceOrientationChange2Landscape() override;
    void interfaceOrientationChange2Portrait() override;

    // ---- Delegates
    void httpRequestDidFinish(RequestData& request, const std::map<std::string, std::string>& data) override;
    void httpRequestError(RequestData& request, int code, const std::string& description) override;
    void setRequestDataHandle(const std::shared_ptr<RequestData>& request, int index) override;
    unsigned answeredOperations() const override { return Cancel; }
    void cancel() override;
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;
    void didShowViewController(NavigationController* navigationController, ViewController* shown, bool animated) override;
    void callHandler(int command) override;
    int numberOfSectionsInTableView(TableView*) override { return 4; }
    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForHeaderInSection(TableView*, int) override { return 0; }
    double heightForFooterInSection(TableView*, int) override { return 0; }
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

    // ---- State, for the menu and for tests
    int NowProDateType() const { return m_nowProDateType; }
    int NowShowDateType() const { return m_nowShowDateType; }
    int statusMachine() const { return m_statusMachine.load(); }
    const std::vector<std::string>& currtGpMacAy() const { return m_currtGpMacAy; }
    const std::vector<std::shared_ptr<Aircon>>& currentGpDeviceAy() const { return m_currentGpDeviceAy; }
    int maxHighValue() const { return m_maxHighValue; }
    double countValueData() const { return m_countValueData; }
    int iDataNumFromServer() const { return m_iDataNumFromServer; }
    bool bLandscapeShow() const { return m_bLandscapeShow; }
    bool isLoading(const QString& screen) const;
    // Whether a cancelled request's transfer has not ended yet.
    bool hasRunningCancelledRequest() const;
    energyBarView* barChart() const;
    energyCurveView* energyl() const { return m_energyl; }
    energyCurveHLineView* energyHLineView() const { return m_energyHLineView; }
    View* portaitDrawView() const { return m_portaitDrawView; }
    Label* label(const char* name) const;
    Button* button(const char* name) const;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPortrait();
    void buildLandscape();
    void prepareLandscapeContent();
    void fullReset();
    void setNavigationBar();
    void energyDevice(const Notification& notification);
    void energyBtnShow();
    void energyBtnhidden();
    void touchTempShow();
    void startLoad(const Load& load);
    void showWaitIndicator();
    void hideWaitIndicator();
    void refreshWaitIndicator();
    void releaseSupThread();
    void clearLatest(const QString& screen);
    void energyReplyRead(std::uint64_t stamp, const Load& load, const EnergySummary& energy);
    energyData::Series seriesOf(const EnergySummary& energy, const Load& load);
    void showAlert(const QString& title, const QString& message);
    void styleButton(Button* button, bool selected, bool portraitBrightShadow);
    void showMonthMarks(const std::vector<Label*>& marks, int days);
    QString periodTitle(int kind, const QStringList& titles) const;
    // Gives the period's title the row up to the period's total.
    void fitPeriodRow();
    QWidget* overlayHost();

    QPointer<WaitOverlay> m_appOverlay;
    std::shared_ptr<httpRequestDelegate> m_requestDelegate;
    std::vector<std::shared_ptr<Aircon>> m_currentGpDeviceAy;
    std::vector<std::string> m_currtGpMacAy;
    int m_nowProDateType = energyData::Month;
    int m_nowShowDateType = energyData::Month;
    std::atomic<int> m_statusMachine{0};
    int m_maxHighValue = 0;
    double m_countValueData = 0;
    int m_iDataNumFromServer = 0;
    double m_landscapeEnergyWidth = 0;

    // Requests: the parameters of each, the latest of each orientation, the cancelled ones
    // kept until their transfer has ended.
    std::map<const RequestData*, Load> m_loads;
    // Replies being read on a worker: the stamp of the latest read per orientation.
    std::map<QString, std::uint64_t> m_pendingRead;
    std::uint64_t m_readStamp = 0;
    std::shared_ptr<RequestData> m_portraitRequestData;
    std::shared_ptr<RequestData> m_landscapRequestData;
    std::vector<std::shared_ptr<RequestData>> m_supDataThreadArry;
    std::optional<Load> m_startingLoad;

    bool m_backFromAllZac = false;
    bool m_bAirconditionChanged = false;
    bool m_errorMsgShowFirst = true;
    bool m_bLandscapeShow = false;
    bool m_bLandscapeDataInit = false;
    bool m_firstShowLandscape = true;
    NavigationControllerDelegate* m_navigationCtrlDelegateBak = nullptr;
    QPointer<NavigationController> m_choiceNavigation;

    // Portrait views.
    View* m_content = nullptr;
    View* m_portraitView = nullptr;
    View* m_waitView = nullptr;
    View* m_portaitDrawView = nullptr;
    ImageView* m_portaitDrawBgV = nullptr;
    std::vector<Button*> m_portraitButtons;
    std::vector<ImageView*> m_portraitHighlights;
    View* m_weekLabelPContainer = nullptr;
    std::vector<Label*> m_portraitMonthMarks;  // 28, 29, 30, 31 days
    std::vector<Label*> m_portraitThreeMonth;
    View* m_portraitAxisRow = nullptr;
    TableView* m_table = nullptr;
    // Landscape views.
    View* m_landscapeContainerView = nullptr;
    View* m_landScapView = nullptr;
    View* m_FLAGv = nullptr;
    ImageView* m_backGroundImgView = nullptr;
    View* m_dayBtnView = nullptr;
    std::vector<Button*> m_landscapeButtons;
    std::vector<ImageView*> m_landscapeHighlights;
    Button* m_dateLeftBtn = nullptr;
    Button* m_dateRightBtn = nullptr;
    QString m_HENGShowTimeLb_bak;
    View* m_weekLabelContainer = nullptr;
    std::vector<Label*> m_landscapeMonthMarks;
    std::vector<Label*> m_landscapeThreeMonth;
    View* m_landscapeAxisRow = nullptr;
    QPointer<energyCurveView> m_energyl;
    QPointer<energyCurveHLineView> m_energyHLineView;
};
