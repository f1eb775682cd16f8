/*
 * Declares the controller behind the curve editor, which acts as its own delegate for the text
 * field, scroll view, picker, alerts and service requests, so their answers come back to one
 * object that also holds the edited state. A caller constructs it with a curve id, sets the mode
 * with setSleepCurveS and then pushes it. The getters hand out that state and the widgets as they
 * stand, while the private helpers build the screen and carry changes between points, time window
 * and slot buttons.
 */
#pragma once

#include "SleepCurve.h"
#include "sleepData.h"

#include "kit/AlertViewDelegate.h"
#include "kit/PickerView.h"
#include "kit/ScrollView.h"
#include "kit/TextField.h"
#include "kit/ViewController.h"
#include "network/httpRequestDelegate.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

// Forward declarations are enough here because the members hold these types through pointers,
// QPointer or shared_ptr. Code that calls into one of them has to include its header itself.
class Button;
class ImageView;
class Label;
class RequestData;
class SleepRequestRelay;
class SleepWaitView;
class View;
class WaitOverlay;
class XUIAlertView;
class sleepCurveView;
class sleepWeekViewController;

// The sleep-curve editor: a new curve, a system curve saved as an own copy, or an own curve
// changed in place. The user names the curve, picks its time window, adds, removes and moves
// its points on the scrolling band of 48 half-hour slots, and chooses its week days; Save
// checks the right and the name, then sends the curve to the service.
class attemperationNewSleepCurve : public ViewController,
                                   public httpRequestDelegate,
                                   public AlertViewDelegate,
                                   public TextFieldDelegate,
                                   public ScrollViewDelegate,
                                   public PickerViewDataSource,
                                   public PickerViewDelegate {
    Q_OBJECT
public:
    // The first three strings are values for setSleepCurveS. "ADDNewSleep" also stands in for the
    // curve id when there is no curve yet, so id and mode share one spelling in that case.
    static constexpr const char* kAddNewSleep = "ADDNewSleep";
    static constexpr const char* kCopySystemCurve = "CopySystemCurve";
    static constexpr const char* kEditNowRunSleep = "EditNowRunSleep";
    // Not a mode but a notification name: the one-curve screen observes it and fetches its curve
    // again the next time it appears.
    static constexpr const char* kShowEditSleep = "SHOWEditSleep";
    static constexpr int kMaximumNameLength = 20;
    static constexpr double kDrawWidth = 1900;
    static constexpr double kDrawHeight = 240;
    static constexpr double kLargestScale = 2;
    static constexpr double kSmallestScale = 0.3;
    // Only declared here, so exactly one source file has to define it. Code that runs during
    // static initialisation elsewhere cannot count on its value being set yet.
    static const QRectF kBandFrame;

    // sleepIndex: the curve's id, or "ADDNewSleep" for a new curve.
    attemperationNewSleepCurve(const QString& sleepIndex, WaitOverlay* appOverlay, QObject* parent = nullptr);
    ~attemperationNewSleepCurve() override;

    // A flag kept as an int. The one-curve screen passes 1 before it pushes the editor; the
    // default is 0.
    void setFromEditBtnYesNo(int fromEdit) { m_fromEditBtnYesNo = fromEdit; }
    int fromEditBtnYesNo() const { return m_fromEditBtnYesNo; }
    // Set the mode before pushing the editor, as the one-curve screen does, so that it is in place
    // when the view is built. isAddMode() reads this string and not the curve id, so passing
    // "ADDNewSleep" to the constructor does not by itself answer that test.
    void setSleepCurveS(const QString& mode) { m_sleepCurveS = mode; }
    const QString& sleepCurveS() const { return m_sleepCurveS; }
    const QString& nowSleepIdSTR() const { return m_nowSleepIdSTR; }

    // The horizontal scale every editor shares for the process; tests start it anew.
    static double horizontalScale();
    // Static, so a new value counts for every editor in the process and not for one instance. The
    // one-curve screen keeps a separate factor that this call leaves alone.
    static void setHorizontalScale(double scale);

    // ---- State the user sees and edits.
    const SleepCurve::Ptr& sleepNowCurve() const { return m_sleepNowCurve; }
    // Like the other getters that return a reference, this gives a view into the editor's own
    // member: it shows later edits and ends with the editor. Copy the value to keep a state from
    // before a change.
    const sleepData::Records& sleepShowDataAy() const { return m_sleepShowDataAy; }
    const sleepData::Texts& sleepTimePointArray() const { return m_sleepTimePointArray; }
    const QString& startBtnstr() const { return m_startBtnstr; }
    const QString& endBtnStr() const { return m_endBtnStr; }
    const QStringList& editWeekAy() const { return m_editWeekAy; }
    int pickerflag() const { return m_pickerflag; }
    TextField* nametextField() const { return m_nametextField; }
    View* nameBgView() const { return m_nameBgView; }
    Label* startLb() const { return m_startLb; }
    Label* endLb() const { return m_endLb; }
    Label* showWeekLb() const { return m_showWeekLb; }
    Button* startBtn() const { return m_startBtn; }
    Button* endBtn() const { return m_endBtn; }
    Button* weekButton() const { return m_weekButton; }
    View* pickerView() const { return m_pickerView; }
    PickerView* startPicker() const { return m_startPicker; }
    Button* okButton() const { return m_okBtn; }
    Button* cancelButton() const { return m_cancalBtn; }
    ScrollView* sleepScrollView() const { return m_sleepScrollView; }
    sleepCurveView* sleepCurveV() const { return m_sleepCurveV; }
    Button* timeButton(int index) const;
    Button* saveButton() const;
    SleepWaitView* loadwaitView() const { return m_loadwaitView; }

    // ---- The screen's operations.
    void loadSleepData();
    // The optional lets the result tell "no list" from "a list without curves"; SleepCurveListData
    // takes the same type, so the difference survives the hand-over.
    std::optional<SleepCurve::List> OnMessageForGetAllSleep(const std::string& reply);
    void SleepCurveListData(const std::optional<SleepCurve::List>& list);
    void loadSleepDataThread();
    void showsleepWeek();
    void editWeekBtnTouchDown();
    void editWeekBtn();
    void doneEditClick();
    void cancel();

    // ---- The canvas.
    void getSleepTime();
    void addTimeButton();
    void showSleepCurve();
    void startPickerClick();
    void endPickerClick();
    void startTimeEnd();
    void endTimeEnd();
    void okBtn();
    void cancelBtn();
    void ReSetLine();
    void Click(int tag);

    // ---- Answers.
    void httpRequestDidFinish(RequestData& request, const std::map<std::string, std::string>& data) override;
    void httpRequestError(RequestData& request, int code, const std::string& description) override;
    void setRequestDataHandle(const std::shared_ptr<RequestData>& request, int index) override;
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;
    void textFieldDidBeginEditing(TextField* field) override;
    bool textFieldShouldReturn(TextField* field) override;
    QWidget* viewForZoomingInScrollView(ScrollView* scrollView) override;

    // Two wheels, so the component handed to the row, title and selection methods is 0 or 1. The
    // row height ignores it and is 40 for both.
    int numberOfComponentsInPickerView(PickerView*) override { return 2; }
    int numberOfRowsInComponent(PickerView*, int component) override;
    QString titleForRow(PickerView*, int row, int component) override;
    double rowHeightForComponent(PickerView*, int) override { return 40; }
    void didSelectRow(PickerView* picker, int row, int component) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void showTimeInPicker(const QString& time);
    void makeNameBox(View* root);
    void makePicker(View* root);
    void makeNavigationButtons();
    void showNameFrame(bool selected);
    void closePickerWithoutConfirming();
    void showWaiting();
    void removeWaiting();
    void retitleTimeButtons();
    void applySlotList(const sleepData::Records& records);
    void setWindowFromPoints();
    // An exact, case-sensitive comparison with the mode string; copying a system curve and editing
    // an own one both give false.
    bool isAddMode() const { return m_sleepCurveS == kAddNewSleep; }
    void finishSave(bool saved, const SleepCurve::Ptr& added, const std::string& name, const SleepCurve::Points& points,
                    const SleepCurve::Texts& days);

    // A QPointer turns null when the overlay is destroyed, so the editor neither owns the overlay
    // nor keeps it alive. Test it before each use.
    QPointer<WaitOverlay> m_appOverlay;
    QString m_nowSleepIdSTR;
    QString m_sleepCurveS;
    int m_fromEditBtnYesNo = 0;
    SleepCurve::Ptr m_sleepNowCurve;
    sleepData::Records m_sleepShowDataAy;
    sleepData::Texts m_sleepTimePointArray;
    QString m_startBtnstr;
    QString m_endBtnStr;
    QStringList m_editWeekAy;
    QStringList m_hourArray;
    QStringList m_minuteArray;
    int m_pickerflag = 0;

    // The widget pointers start null and the getters above pass them on unchecked, so a caller
    // that asks before a widget has been made gets null.
    TextField* m_nametextField = nullptr;
    View* m_nameBgView = nullptr;
    ImageView* m_leftImgV = nullptr;
    ImageView* m_midddleImgV = nullptr;
    ImageView* m_rightImgV = nullptr;
    Label* m_showWeekLb = nullptr;
    Button* m_weekButton = nullptr;
    Label* m_startLb = nullptr;
    Label* m_endLb = nullptr;
    Button* m_startBtn = nullptr;
    Button* m_endBtn = nullptr;
    Label* m_minsLabel = nullptr;
    View* m_pickerView = nullptr;
    PickerView* m_startPicker = nullptr;
    Button* m_cancalBtn = nullptr;
    Button* m_okBtn = nullptr;
    ScrollView* m_sleepScrollView = nullptr;
    sleepCurveView* m_sleepCurveV = nullptr;
    // These vectors hold plain pointers and own nothing: clearing one forgets the widgets without
    // deleting them, and deleting a widget leaves its entry dangling unless it is removed too.
    std::vector<Button*> m_timeButtons;
    std::vector<QWidget*> m_bandViews;
    QPointer<Button> m_saveButton;
    QPointer<sleepWeekViewController> m_sleepWeek;
    SleepWaitView* m_loadwaitView = nullptr;
    // The shared pointers let a request and its relay live on while another holder still has them,
    // even after the editor has dropped its own reference.
    std::shared_ptr<RequestData> m_requestData;
    std::shared_ptr<SleepRequestRelay> m_answers;
    QPointer<XUIAlertView> m_editOkalert;
};
