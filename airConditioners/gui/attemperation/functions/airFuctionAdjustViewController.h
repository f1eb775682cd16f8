#pragma once

#include "FunctionScreenMakers.h"

#include "SleepCurve.h"

#include "kit/AlertViewDelegate.h"
#include "kit/FramePacedTask.h"
#include "kit/TableView.h"
#include "kit/Timer.h"
#include "kit/ViewController.h"
#include "network/httpRequestDelegate.h"
#include "shell/VxSwitchOnOff.h"
#include "shell/appShowIndicatorDelegate.h"

#include <QFont>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class AirconMng;
class GestureRecognizer;
class RequestData;
class SleepRequestRelay;
class VXSwitch;
class WaitOverlay;
struct Notification;

// The extra functions of the focused unit. An air conditioner shows the sleep-curve switch, the
// user's curves with their run state on the addressed units, a spacer and nine function
// switches; a purifier one section of two. A function switch sends one command through the
// unit manager on a worker and waits for the unit's answer behind the wait overlay with a time-
// out of its own. The curves are loaded, started, stopped (one or all) and deleted through the
// asynchronous curve operations; this screen hears their replies on the main thread.
class airFuctionAdjustViewController : public ViewController,
                                       public TableViewDataSource,
                                       public TableViewDelegate,
                                       public appShowIndicatorDelegate,
                                       public httpRequestDelegate,
                                       public AlertViewDelegate {
    Q_OBJECT
public:
    static constexpr int kAirconFunctionCount = 9;
    static constexpr int kPurifierFunctionCount = 2;
    static constexpr int kRefusedSetting = 40017;
    static constexpr int kReconnectAlertTag = 2000;
    static constexpr int kDeleteConfirmAlertTag = 10000;
    static constexpr double kRowHeight = 40;
    static constexpr const char* kCurveRight = "spc001";
    // Posted when the screen leaves: curves run (the running-curves button shows), or none
    // does (RunSleepCurveViewController::kHideSleepView).
    static constexpr const char* kShowSleepView = "showSleepView";

    // The pending server operation of the curve sections.
    enum SleepStatus { LoadCurves = 0, StopOne = 1, StopAll = 2, StartOne = 3, DeleteOne = 4 };

    airFuctionAdjustViewController(WaitOverlay* appOverlay, FunctionScreenMakers makers, QObject* parent = nullptr);
    ~airFuctionAdjustViewController() override;

    void setSelectRow(int row) { m_selectRow = row; }
    void setPushView(bool push) { m_pushView = push; }

    // ---- What the screen shows and holds (main thread).
    TableView* fucAdjustTable() const { return m_table; }
    VxSwitchOnOff* cellSleepSwitch() const { return m_cellSleepSwitch; }
    const QStringList& funcs() const { return m_funcs; }
    const QStringList& funcIcons() const { return m_funcIcons; }
    const QStringList& sleepShowNameArr() const { return m_sleepShowNameArr; }
    const QStringList& allSleepIDArry() const { return m_allSleepIDArry; }
    const QStringList& userSleepIdAy() const { return m_userSleepIdAy; }
    const QStringList& allReserveSleepIDAy() const { return m_allReserveSleepIDAy; }
    const QMap<QString, QStringList>& ariconSleepDic() const { return m_ariconSleepDic; }
    const QStringList& groupAllMacAy() const { return m_groupAllMacAy; }
    bool isWaitingForFunction() const { return m_timeoutTimer != nullptr; }
    int sleepStatusMachine() const { return m_sleepStatusMachine; }
    // Both replies of the last curve load have been read into the lists.
    bool curvesLoaded() const { return m_receivedAllCurve && m_receivedReserveCurve; }
    // 0 not running, 1 on some addressed units, 2 on all of them.
    int isRunSleep(const QString& curveId) const;

    // ---- Functions.
    void onFunctionSwitch(VXSwitch* functionSwitch);
    void execAdditionalFunc(int row);
    void timeoutForResponse();
    bool isSettingSuccess();
    void stopWaitResponse();
    void back2MainControllerView();
    void backview();
    void childUserAlert();

    // ---- Sleep curves.
    void setInitSleepSwtich();
    void clickSwitchSleep(VXSwitch* sleepSwitch);
    void cancelAllSleep();
    void clickDetail(int row);
    void handleLongPressAt(const QPointF& tablePoint);
    void delSleepCurve(const QString& curveId);

    // ---- Table.
    int numberOfSectionsInTableView(TableView*) override;
    int numberOfRowsInSection(TableView*, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView*, const IndexPath&) override { return kRowHeight; }
    double heightForHeaderInSection(TableView*, int section) override;
    double heightForFooterInSection(TableView*, int) override { return 1; }
    QWidget* viewForHeaderInSection(TableView*, int section) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

    // ---- Wait overlay, web replies, alerts.
    unsigned answeredOperations() const override { return OnCancelClicked; }
    void onCancelClicked() override;
    void httpRequestDidFinish(RequestData& request, const std::map<std::string, std::string>& data) override;
    void httpRequestError(RequestData& request, int code, const std::string& description) override;
    void setRequestDataHandle(const std::shared_ptr<RequestData>& request, int index) override;
    void alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    // The one font of every function name in the list.
    QFont functionLabelFont() const;
    // What a status notification of the focused unit says, read on the posting thread.
    struct StatusNews {
        bool poweredOff = false;
        bool answersCommand = false;
        bool refused = false;
    };
    static std::optional<StatusNews> readStatusNews(AirconMng& manager, const Notification& notification);
    // Any thread: joins the news waiting for the next frame's run.
    void handNewsToMainThread(const StatusNews& news);
    void runPendingNews();
    void UpdateAdditionalView(const StatusNews& news);
    void reload();
    static void setAdditionalFunc(QPointer<airFuctionAdjustViewController> screen, bool purifier, int row, bool on);
    bool functionState(int row) const;
    bool isPurifier() const;
    QWidget* overlayHost() const;

    void showWaitIndicator();
    void hideWaitIndicator();
    void releaseSupThread();
    std::shared_ptr<httpRequestDelegate> relay();
    SleepCurve::AddressedUnits addressedUnits() const;
    void loadUserAllSleepData(const SleepCurve::List& curves);
    void getReserveSleep(const SleepCurve::List& running);
    void getOtherReserveSleep(const SleepCurve::Ptr& curve);
    std::optional<SleepCurve::List> OnMessageForGetAllSleep(const std::string& reply);
    void OnMessageForReserveOneSleep(int row, const std::string& reply);
    void OnMessageForCancelOneSleep(int row, const std::string& reply);
    void OnMessageForCancelAllReserveSleep(const std::map<std::string, std::string>& data);
    void cancelSleepReloadData();
    void OnMessageForDeleteReserveSleep(const std::string& reply);
    void deleteOneSleep();
    void execDeleteCurve(const QString& curveId);
    void setSleepSwitchTo(bool on);
    void sleepSwitchProbeAnswered(std::uint64_t waitStamp, bool on, bool reachable);
    void showPlainReconnectAlert(bool hostReachable);
    void pushScreen(ViewController* screen);
    TableViewCell* sleepCell(TableView* tableView, const IndexPath& indexPath);

    QPointer<WaitOverlay> m_appOverlay;
    FunctionScreenMakers m_makers;
    TableView* m_table = nullptr;
    QStringList m_funcs;
    QStringList m_funcIcons;
    bool m_purifier = false;

    // Function command.
    std::optional<int> m_settingIndex;
    std::optional<bool> m_settingValue;
    QPointer<Timer> m_timeoutTimer;
    bool m_tipsForSetFail = false;
    int m_selSleepOrFuction = 0;
    bool m_pushView = false;
    int m_selectRow = -2147483647 - 1;

    // Sleep curves.
    QPointer<VxSwitchOnOff> m_cellSleepSwitch;
    QStringList m_sleepShowNameArr;
    QStringList m_allSleepIDArry;
    SleepCurve::List m_sleepAllArray;
    QStringList m_userSleepIdAy;
    QStringList m_allReserveSleepIDAy;
    // The running curves of the last load: the two replies of a load come in either order, and
    // the list reply rebuilds the rows the running curves of others were added to.
    SleepCurve::List m_runningCurves;
    QMap<QString, QStringList> m_ariconSleepDic;
    QStringList m_groupAllMacAy;
    QMap<QString, QString> m_cancelAllSleepStatusDic;
    std::vector<QString> m_cancelAllIds;  // the ids of a stop-all, by request index
    int m_sleepStatusMachine = LoadCurves;
    bool m_receivedAllCurve = false;
    bool m_receivedReserveCurve = false;
    QString m_delSleepIndex;
    QString m_willDelCurveID;
    std::shared_ptr<RequestData> m_fuctionRequestData;
    std::vector<std::shared_ptr<RequestData>> m_supDataThreadArry;
    std::atomic<bool> m_supEnterRight{true};
    std::shared_ptr<SleepRequestRelay> m_relay;
    // Each wait of the curve sections gets a new stamp; the switch's probe answers only the
    // wait it was started with.
    std::uint64_t m_curveWaitStamp = 0;
    // The flip whose probe is under way: the stamp of its wait and the position it was flipped to.
    struct SwitchProbe {
        std::uint64_t waitStamp = 0;
        bool on = false;
    };
    std::optional<SwitchProbe> m_switchProbe;
    GestureRecognizer* m_longPress = nullptr;
    bool m_observing = false;
    // The news waiting for its frame: reports come faster than the screen draws, so they are
    // joined and the table is reloaded at most once a frame.
    std::mutex m_pendingNewsMutex;
    std::optional<StatusNews> m_pendingNews;
    // Last: it goes first, and with it every frame's run still to come.
    std::unique_ptr<FramePacedTask> m_newsPacer;
};
