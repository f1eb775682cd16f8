#pragma once

#include "SleepCurve.h"
#include "sleepData.h"

#include "kit/AlertViewDelegate.h"
#include "kit/TableView.h"
#include "kit/ViewController.h"

#include <QPointer>
#include <QStringList>

#include <vector>

class Button;
class Label;
class SleepWaitView;
class VXSwitch;
class WaitOverlay;

// The list of sleep curves as cards: in the curve list every curve of the account (system
// curves first), each with a run switch that starts or stops it on the units the user
// addresses; in the shop the system curves, each with a download button that makes an own
// copy. A card opens the one-curve screen. The lists are fetched behind the wait view, and
// again each time the screen comes back from a screen it opened.
class attemperationAllSleepCurve : public ViewController, public TableViewDataSource, public TableViewDelegate, public AlertViewDelegate {
    Q_OBJECT
public:
    static constexpr const char* kShowAllSleepCurve = "ShowAllSleepCurve";
    static constexpr const char* kShowAllSleepShop = "ShowAllSleepShop";
    static constexpr const char* kDownShowSleep = "DownShowSleep";
    static constexpr double kCardHeight = 129;
    static constexpr double kDrawWidth = 245;
    static constexpr double kDrawHeight = 40;

    explicit attemperationAllSleepCurve(WaitOverlay* appOverlay, QObject* parent = nullptr);
    ~attemperationAllSleepCurve() override;

    void setSleepShowType(const QString& type) { m_sleepShowType = type; }
    const QString& sleepShowType() const { return m_sleepShowType; }

    // ---- What the cards show (per shown curve, in order).
    const SleepCurve::List& allSleepArry() const { return m_lists.allSleepArry; }
    const SleepCurve::List& ALLsleepDataAy() const { return m_lists.shown; }
    const SleepCurve::List& shopSleepArray() const { return m_lists.shopSleepArray; }
    const QStringList& runSleepIDArry() const { return m_lists.runSleepIDArry; }
    const QStringList& allSleepIDArry() const { return m_lists.allSleepIDArry; }
    const QStringList& sleepNameDataArry() const { return m_lists.sleepNameDataArry; }
    const QStringList& sleepWeekDataArry() const { return m_lists.sleepWeekDataArry; }
    const QStringList& sleepTimeDataArry() const { return m_lists.sleepTimeDataArry; }
    const std::vector<QStringList>& sleepMostDataArry() const { return m_lists.sleepMostDataArry; }
    const std::vector<sleepData::Records>& sleepDrawDataArry() const { return m_lists.sleepDrawDataArry; }
    bool popView() const { return m_popView; }
    TableView* tableView() const { return m_tableView; }
    Button* addSleepCurveBtn() const { return m_addSleepCurveBtn; }
    Label* addSleepCurveLb() const { return m_addSleepCurveLb; }
    Button* shopButton() const;
    SleepWaitView* loadwaitView() const { return m_loadwaitView; }

    // ---- The screen's operations.
    void shop();
    void addCurveBtn();
    void addNewSleepCurve();
    void leftBtnClick();
    void switchOffOn(VXSwitch* sender);
    void downSleepclick(Button* sender);
    bool isRunSleep(const QString& curveId) const;
    static QString setWeekShow(const std::optional<SleepCurve::Texts>& days);

    // ---- Table.
    int numberOfSectionsInTableView(TableView*) override { return int(m_lists.sleepMostDataArry.size()); }
    int numberOfRowsInSection(TableView*, int) override { return 1; }
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView*, const IndexPath&) override { return kCardHeight; }
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    QWidget* viewForHeaderInSection(TableView*, int) override;
    double heightForHeaderInSection(TableView*, int) override { return 5; }
    double heightForFooterInSection(TableView*, int) override { return 0; }
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    // Everything a load builds on the worker; the screen takes it as a whole on the main thread.
    struct Lists {
        SleepCurve::List allSleepArry;
        SleepCurve::List shown;
        SleepCurve::List shopSleepArray;
        QStringList runSleepIDArry;
        QStringList allSleepIDArry;
        QStringList sleepNameDataArry;
        QStringList sleepWeekDataArry;
        QStringList sleepTimeDataArry;
        std::vector<QStringList> sleepMostDataArry;
        std::vector<sleepData::Records> sleepDrawDataArry;
    };

    // The lists as the service has them now (blocking web calls; worker thread). The per-curve
    // lists stay as they were when no group or no unit is there to address.
    static Lists changeSleepData(const QString& type, const Lists& previous);
    void reloadSleepThread();
    void showWaiting();
    void removeWaiting();
    void pushScreen(ViewController* screen);

    QPointer<WaitOverlay> m_appOverlay;
    QString m_sleepShowType;
    Lists m_lists;
    bool m_popView = false;
    TableView* m_tableView = nullptr;
    Button* m_addSleepCurveBtn = nullptr;
    Label* m_addSleepCurveLb = nullptr;
    QPointer<Button> m_shopButton;
    SleepWaitView* m_loadwaitView = nullptr;
};
