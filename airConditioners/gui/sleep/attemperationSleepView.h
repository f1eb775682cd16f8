#pragma once

#include "SleepCurve.h"
#include "sleepData.h"

#include "kit/AlertViewDelegate.h"
#include "kit/ScrollView.h"
#include "kit/ViewController.h"

#include <QPointer>

#include <vector>

class Button;
class Label;
class ImageView;
class SleepWaitView;
class WaitOverlay;
class sleepCurveView;

// One sleep curve large: its name, window and week days, the band of the 48 half-hour slots
// from its first point with a time under each slot, and the curve, whose points show their
// temperature when touched. By its use the screen offers Edit (an own curve that does not run
// is edited in place, a system curve as a copy) and the way to all curves, or the download of
// a system curve. After an edit it fetches the curve again when it comes back on screen.
class attemperationSleepView : public ViewController, public AlertViewDelegate, public ScrollViewDelegate {
    Q_OBJECT
public:
    static constexpr const char* kNowRunSleepShow = "NowRunSleepShow";
    static constexpr const char* kAllSleepCurveShow = "AllSleepCurveShow";
    static constexpr const char* kDownSleep = "DownSleep";
    static constexpr double kDrawWidth = 1900;
    static constexpr double kDrawHeight = 240;
    static const QRectF kBandFrame;

    attemperationSleepView(const QString& sleepIndex, WaitOverlay* appOverlay, QObject* parent = nullptr);
    ~attemperationSleepView() override;

    void setShowOrDowns(const QString& use) { m_showOrDowns = use; }
    const QString& showOrDowns() const { return m_showOrDowns; }
    void setExecuteSts(bool running) { m_executeSts = running; }
    bool executeSts() const { return m_executeSts; }
    const QString& sleepIDs() const { return m_sleepIDs; }
    // The row the screen was opened from, which tells its curve from another of the same id.
    void setRowCurve(const SleepCurve& row)
    {
        m_rowName = row.name();
        m_rowIsSystem = row.isSystem();
    }

    // The horizontal factor every one-curve screen shares for the process; tests start it anew.
    static double horizontalFactor();
    static void setHorizontalFactor(double factor);

    // ---- What the user sees.
    const SleepCurve::Ptr& sleepNoWCurve() const { return m_sleepNoWCurve; }
    const sleepData::Records& SleepDataArray() const { return m_sleepDataArray; }
    const sleepData::Texts& sleepTimePointArray() const { return m_sleepTimePointArray; }
    bool popView() const { return m_popView; }
    ScrollView* scrollerView() const { return m_scrollerView; }
    Label* sleepNameLb() const { return m_sleepNameLb; }
    Label* timeLabel() const { return m_timeLabel; }
    Label* runSleepTimeLb() const { return m_runSleepTimeLb; }
    Button* allSleepBtn() const { return m_allSleepBtn; }
    Label* allSleepLb() const { return m_allSleepLb; }
    Button* downLoadBtn() const { return m_downLoadBtn; }
    Label* downLoadLabel() const { return m_downLoadLabel; }
    sleepCurveView* sleepCurveV() const { return m_sleepCurveV; }
    Button* bandButton(int index) const;
    SleepWaitView* loadwaitView() const { return m_loadwaitView; }

    // ---- The screen's operations.
    void editBtn();
    void leftBtnClick();
    void ShowAllSleepBtn();
    void DownloadSleepCurve();
    void popFlag();
    void hiddenSHowDetailView();

    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;
    QWidget* viewForZoomingInScrollView(ScrollView* scrollView) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void loadSleepDataThread();
    void showCurve(const std::optional<SleepCurve::List>& list);
    void reloadSleepData();
    void addTimeForSleep();
    void getSleepTime();
    void setWeekShow();
    void showWaiting();
    void removeWaiting();
    void makeNavigationButtons();
    void openEditor(const char* mode);
    SleepCurve::Ptr curveWithId(const std::optional<SleepCurve::List>& list, const QString& id) const;

    QPointer<WaitOverlay> m_appOverlay;
    QString m_sleepIDs;
    std::optional<std::string> m_rowName;
    std::optional<bool> m_rowIsSystem;
    QString m_showOrDowns;
    bool m_executeSts = false;
    SleepCurve::Ptr m_sleepNoWCurve;
    sleepData::Records m_sleepDataArray;
    sleepData::Texts m_sleepTimePointArray;
    QString m_startSleepTime;
    QString m_endSleepTime;
    bool m_popView = false;
    ScrollView* m_scrollerView = nullptr;
    Label* m_sleepNameLb = nullptr;
    Label* m_timeLabel = nullptr;
    Label* m_runSleepTimeLb = nullptr;
    Button* m_allSleepBtn = nullptr;
    Label* m_allSleepLb = nullptr;
    Button* m_downLoadBtn = nullptr;
    Label* m_downLoadLabel = nullptr;
    ImageView* m_imageForBG = nullptr;
    sleepCurveView* m_sleepCurveV = nullptr;
    std::vector<Button*> m_bandButtons;
    SleepWaitView* m_loadwaitView = nullptr;
};
