/*
 * Lets the user build or change one sleep curve: its name, its time window, its week days and the
 * temperature slots on a zoomable band. In add mode the editor starts from default slots;
 * otherwise it asks the service for the curve list and works on its own copy of the curve with the
 * given id. The slot list m_sleepShowDataAy is the shared state: taps on time buttons and a
 * confirmed time window replace it through applySlotList, which brings buttons, drawing and window
 * texts back in step. Saving turns that list into points, checks them and sends them from a
 * worker; finishSave then leaves the screen or reports the failure.
 */
#include "attemperationNewSleepCurve.h"

#include "SleepRequestRelay.h"
#include "SleepScreensUi.h"
#include "SleepWaitView.h"
#include "sleepCurveView.h"
#include "sleepWeekViewController.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/PatternView.h"
#include "kit/PinchGestureRecognizer.h"
#include "shell/WaitOverlay.h"
#include "shell/WorkerHandOff.h"
#include "shell/XUIAlertView.h"

#include "network/RequestData.h"
#include "network/User.h"
#include "util/Log.h"
#include "util/NotificationCenter.h"

#include <QFontMetricsF>

#include <algorithm>

namespace {

const QColor kScaleColor(129, 144, 148);
const QColor kTimeButtonFilled(Qt::black);
const QColor kTimeButtonEmpty(Qt::white);
// Room for 50 slot steps of 40 points each.
constexpr double kContentWidth = 2000;
// The time window sits at the row's right end (to x 314), leaving the rest to the name.
constexpr double kDashWidth = 20;
// Gives 182: the start button covers 182 to 238, the dash runs to 258 and the end button to 314.
// The name box is sized from this value too, so a wider dash makes the name shorter.
constexpr double kStartButtonX = 314 - 2 * 56 - kDashWidth;
constexpr double kNameBoxGap = 5;
// The time buttons' top at 275 plus their height of 15, so the pills end exactly at the content's
// lower edge.
constexpr double kContentHeight = 290;
// Must stay larger than the pill width of 35, or neighbouring time buttons overlap; 40 leaves a
// gap of 5.
constexpr double kSlotStep = 40;
constexpr double kTimeButtonY = 275;
// Wide enough for "22:00" in bold at 10 points on the pill's straight part, short of its
// rounded ends; the pills still keep a gap between them.
const QSizeF kTimeButtonSize(35, 15);
constexpr double kTimeButtonTitleInset = 1.5;
constexpr double kTimeButtonTitleMinimumFontSize = 9;
// The line covers 15 to 17.5 within its slot, so its right edge meets the middle of the 35 wide
// pill below it.
constexpr double kStrongLineX = 15;
const QSizeF kStrongLineSize(2.5, 261.5);
constexpr int kThinLines = 16;
constexpr double kThinLineTop = 12.5;
// Half of kScaleStep. The labels go down two degrees per 35 points, so neighbouring thin lines are
// one degree apart; changing one step without the other puts the scale out of line with the grid.
constexpr double kThinLineStep = 17.5;
constexpr int kScaleLabels = 8;
constexpr double kScaleTop = 110;
constexpr double kScaleStep = 35;
const QRectF kDrawFrame(10, 10, attemperationNewSleepCurve::kDrawWidth, 250);
const QSizeF kTimeLabelSize(56, 32);
constexpr double kPickerPanelHeight = 260;
constexpr double kPickerBarHeight = 44;
constexpr double kPickerButtonHeight = 30;
constexpr double kPickerButtonMinimumWidth = 50;
constexpr double kPickerOkRight = 305;
constexpr double kNameFontSize = 15.8;
// Text keys, not names: doneEditClick compares the typed name with their texts in the language
// shown.
const char* const kReservedNameKeys[] = {"theOldCurve", "menCurve", "womenCurve", "theChildrenCurve"};
// Given to each slot when a new time window is confirmed, in ReSetLine.
constexpr const char* kDefaultTemperature = "25";

// One scale for every editor of the process, kept from one editor to the next.
double g_horizontalScale = 1.0;

QString slotText(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

// In the coordinates of the screen's root view. The band starts at x 30, to the right of where the
// scale labels begin at x 7, and addTimeButton and the pinch handler both set this frame again.
const QRectF attemperationNewSleepCurve::kBandFrame(30, 106, 320, 300);

// The list request is handed the relay m_answers, not the editor itself. The index is the id of
// the curve to look up in the fetched list; in add mode it only names the curve object made in
// ReSetLine.
attemperationNewSleepCurve::attemperationNewSleepCurve(const QString& sleepIndex, WaitOverlay* appOverlay, QObject* parent)
    : ViewController(parent), m_appOverlay(appOverlay), m_nowSleepIdSTR(sleepIndex),
      m_answers(std::make_shared<SleepRequestRelay>(this))
{
    setObjectName("attemperationNewSleepCurve");
}

attemperationNewSleepCurve::~attemperationNewSleepCurve()
{
    // The wait view is made without a parent in viewDidLoad, so the editor has to free it.
    delete m_loadwaitView;
}

double attemperationNewSleepCurve::horizontalScale()
{
    return g_horizontalScale;
}

// Stores the value unchecked, so callers have to stay between kSmallestScale and kLargestScale. A
// band already on screen takes it over at the next addTimeButton or pinch.
void attemperationNewSleepCurve::setHorizontalScale(double scale)
{
    g_horizontalScale = scale;
}

Button* attemperationNewSleepCurve::saveButton() const
{
    return m_saveButton;
}

// Gives null for an index outside the buttons, which is the case for every index until the curve
// is laid out.
Button* attemperationNewSleepCurve::timeButton(int index) const
{
    return index >= 0 && index < int(m_timeButtons.size()) ? m_timeButtons[index] : nullptr;
}

// ---- Setting up.

void attemperationNewSleepCurve::viewDidLoad()
{
    View* root = view();
    root->setObjectName("newSleepCurveView");
    // Made first so that it lies beneath the controls, since later children stack above earlier
    // ones.
    new PatternView(Image::named("sleep_bg_1.png"), root->bounds(), root);
    m_sleepScrollView = new ScrollView(kBandFrame, root);
    m_sleepScrollView->setObjectName("sleepScrollView");
    // The mode in m_sleepCurveS has to be set before the view loads: the title here and the save
    // button's text are chosen from it once and not updated later.
    if (m_appOverlay)
        m_appOverlay->setNavtionTitle(SleepScreensUi::text(m_sleepCurveS == kEditNowRunSleep ? "sleepCurveEditor" : "newSleepCurve"));
    makeNavigationButtons();

    // Hours carry no leading zero here; didSelectRow adds it when it builds the time text.
    for (int hour = 0; hour < 24; ++hour)
        m_hourArray.append(QString::number(hour));
    // Only full and half hours can be picked.
    m_minuteArray = {"00", "30"};
    makeNameBox(root);

    // The time-window buttons with their dash, and the week days under them.
    m_startBtn = new Button(QRectF(kStartButtonX, 4, kTimeLabelSize.width(), kTimeLabelSize.height()), root);
    m_startBtn->setObjectName("startBtn");
    m_minsLabel = SleepScreensUi::makeLabel(root, QRectF(kStartButtonX + kTimeLabelSize.width(), 4, kDashWidth, 32), 15,
                                            Qt::black, "minsLabel", true);
    m_minsLabel->setTextAlignment(Qt::AlignHCenter);
    m_minsLabel->setText(QString::fromUtf8("—"));
    m_endBtn = new Button(QRectF(kStartButtonX + kTimeLabelSize.width() + kDashWidth, 4, kTimeLabelSize.width(),
                                 kTimeLabelSize.height()),
                          root);
    m_endBtn->setObjectName("endBtn");
    for (Button* button : {m_startBtn, m_endBtn}) {
        button->setBackgroundImage(Image::named("time_nor.png"));
        button->setBackgroundImage(Image::named("time_sel.png"), Control::Highlighted);
    }
    // The order matters little to the colours, but both calls are needed: the first marks this
    // button as the active one and the other as idle, the second opens the wheels for it.
    m_startBtn->addTarget(Control::TouchUpInside, [this](Control*) {
        startTimeEnd();
        startPickerClick();
    });
    m_endBtn->addTarget(Control::TouchUpInside, [this](Control*) {
        endTimeEnd();
        endPickerClick();
    });
    m_weekButton = new Button(QRectF(5, 40, 309, 31.5), root);
    m_weekButton->setObjectName("weekButton");
    m_weekButton->setBackgroundImage(Image::named("week_nor.png").stretchable(20, 15));
    m_weekButton->setBackgroundImage(Image::named("week_sel.png").stretchable(20, 15), Control::Highlighted);
    // The day text is a separate label above the button, so the button's highlight does not reach
    // it. The touch-down handler colours the label to match, and the touch-up handler sets it
    // back.
    m_weekButton->addTarget(Control::TouchDown, [this](Control*) { editWeekBtnTouchDown(); });
    m_weekButton->addTarget(Control::TouchUpInside, [this](Control*) { editWeekBtn(); });
    m_showWeekLb = new Label(QRectF(15, 40, 280, 31.5), root);
    m_showWeekLb->setObjectName("showWeekLb");
    m_showWeekLb->setFont(Fonts::boldSystemFont(15.8));
    m_showWeekLb->setTextColor(Qt::black);
    // The label covers the button, so it must let touches through.
    m_showWeekLb->setUserInteractionEnabled(false);

    makePicker(root);
    m_loadwaitView = new SleepWaitView();
    // Has to come last: in add mode it fills the name, days, time labels and band at once, and all
    // the controls made above must exist by then.
    loadSleepData();
}

void attemperationNewSleepCurve::makeNavigationButtons()
{
    Button* cancelButton = Button::createButtonOfRectType(SleepScreensUi::text("Cancel_Btn_Nav"), SleepScreensUi::kBarButtonFontSize);
    cancelButton->setObjectName("cancelButton");
    cancelButton->addTarget(Control::TouchUpInside, [this](Control*) { cancel(); });
    navigationItem()->setLeftBarButtonItems(SleepScreensUi::itemsWith(cancelButton));
    // A copied system curve is stored as a new curve, so its button reads as "save as" rather than
    // "finish".
    const char* saveKey = m_sleepCurveS == kCopySystemCurve ? "saveAS" : "Finish_Btn_Nav";
    Button* save = Button::createButtonOfRectType(SleepScreensUi::text(saveKey), SleepScreensUi::kBarButtonFontSize);
    save->setObjectName("saveButton");
    save->setImageToFitHeight();
    save->addTarget(Control::TouchUpInside, [this](Control*) { doneEditClick(); });
    navigationItem()->setRightBarButtonItems(SleepScreensUi::itemsWith(save));
    // Kept so that the time picker can disable saving while a time is still unconfirmed.
    m_saveButton = save;
}

// Builds the box from three images, so that the two 4 wide ends keep their shape and only the
// middle grows. With the current constants the box is 172 wide and the middle 164.
void attemperationNewSleepCurve::makeNameBox(View* root)
{
    // The name takes the row's room up to the time buttons.
    const double width = kStartButtonX - kNameBoxGap - 5;
    m_nameBgView = new View(QRectF(5, 5, width, 30), root);
    m_nameBgView->setObjectName("nameBgView");
    m_leftImgV = new ImageView(m_nameBgView);
    m_leftImgV->setFrame(QRectF(0, 0, 4, 30));
    m_midddleImgV = new ImageView(m_nameBgView);
    m_midddleImgV->setFrame(QRectF(4, 0, width - 8, 30));
    m_rightImgV = new ImageView(m_nameBgView);
    m_rightImgV->setFrame(QRectF(width - 4, 0, 4, 30));
    // Called before the text field exists, which is why showNameFrame checks for it. The field is
    // made afterwards so that it lies above the frame images.
    showNameFrame(false);
    m_nametextField = new TextField(QRectF(5, 0, width - 10, 30), m_nameBgView);
    m_nametextField->setObjectName("nametextField");
    m_nametextField->setFont(Fonts::boldSystemFont(kNameFontSize));
    m_nametextField->setStyleSheet("QLineEdit { background: transparent; border: none; color: black; }");
    // Takes the focus by a click but not by the Tab key, so an edit, which also closes the time
    // picker, starts only where the user points.
    m_nametextField->setFocusPolicy(Qt::ClickFocus);
    m_nametextField->setDelegate(this);
}

// Swaps the images and the text colour together: white text belongs to the selected frame, black
// to the normal one.
void attemperationNewSleepCurve::showNameFrame(bool selected)
{
    const QString state = selected ? "sel" : "nor";
    m_leftImgV->setImage(Image::named(QString("sleep_edite_bg_left_%1.png").arg(state)));
    m_midddleImgV->setImage(Image::named(QString("sleep_edite_bg_middle_%1.png").arg(state)));
    m_rightImgV->setImage(Image::named(QString("sleep_edite_bg_right_%1.png").arg(state)));
    if (m_nametextField)
        m_nametextField->setStyleSheet(QString("QLineEdit { background: transparent; border: none; color: %1; }")
                                           .arg(selected ? "white" : "black"));
}

// One panel serves both ends of the time window; m_pickerflag tells which label the wheels write
// to. The hour and minute rows have to be filled before this runs, because the reload asks for
// them.
void attemperationNewSleepCurve::makePicker(View* root)
{
    m_pickerView = new View(QRectF(0, SleepScreensUi::screenHeight() - kPickerPanelHeight, 320, kPickerPanelHeight), root);
    m_pickerView->setObjectName("pickerView");
    auto* background = new ImageView(Image::named("sleep_picker_bg.png"), m_pickerView);
    background->setFrame(m_pickerView->bounds());
    const auto makeButton = [this](const char* key, const char* name) {
        const QString title = SleepScreensUi::text(key);
        // The button grows with a long translated title but not below 54: a title 30 wide gives
        // max(50, 30) + 4 = 54, one of 80 gives 84.
        const double width =
            std::max(kPickerButtonMinimumWidth, QFontMetricsF(Fonts::systemFont(13)).horizontalAdvance(title)) + 4;
        auto* button = new Button(QRectF(0, (kPickerBarHeight - kPickerButtonHeight) / 2, width, kPickerButtonHeight), m_pickerView);
        button->setObjectName(name);
        button->setTitle(title);
        button->setTitleColor(Qt::black);
        button->titleLabel()->setFont(Fonts::systemFont(13));
        button->setBackgroundImage(Image::named("Btn_Rect_BG.png").stretchable(11, 11));
        button->setBackgroundImage(Image::named("Btn_Rect_BG_Sel.png").stretchable(11, 11), Control::Highlighted);
        return button;
    };
    m_cancalBtn = makeButton("TimePicker_Cancel", "pickerCancelButton");
    m_cancalBtn->setFrame(QRectF(15, m_cancalBtn->frame().y(), m_cancalBtn->frame().width(), kPickerButtonHeight));
    m_cancalBtn->addTarget(Control::TouchUpInside, [this](Control*) { cancelBtn(); });
    m_okBtn = makeButton("TimePicker_OK", "pickerOkButton");
    // Placed from its right edge, so a wider title grows to the left: at a width of 54 it starts
    // at 251 and ends at 305.
    m_okBtn->setFrame(QRectF(kPickerOkRight - m_okBtn->frame().width(), m_okBtn->frame().y(), m_okBtn->frame().width(),
                             kPickerButtonHeight));
    m_okBtn->addTarget(Control::TouchUpInside, [this](Control*) { okBtn(); });
    m_startPicker = new PickerView(QRectF(0, kPickerBarHeight, 320, PickerView::kDefaultHeight), m_pickerView);
    m_startPicker->setObjectName("startPicker");
    m_startPicker->setDataSource(this);
    m_startPicker->setDelegate(this);
    m_startPicker->reloadAllComponents();
    m_pickerView->setHidden(true);
}

void attemperationNewSleepCurve::viewWillAppear(bool)
{
    // Back from the week-day picker: its ticks become the days, in day order.
    if (m_sleepWeek && m_sleepWeek->weekSelectAy().size() == 7) {
        // Tick i stands for day i + 1, so ticks on the first and last place give the days "1" and
        // "7". The list is rebuilt as a whole, and no ticks at all leave it empty. Without a week
        // picker, as on the first appearance, the days stay as they were loaded.
        m_editWeekAy.clear();
        for (int i = 0; i < 7; ++i)
            if (m_sleepWeek->weekSelectAy()[i] == "1")
                m_editWeekAy.append(QString::number(i + 1));
        SleepCurve::Texts days;
        for (const QString& day : m_editWeekAy)
            days.push_back(day.toStdString());
        m_showWeekLb->setText(SleepScreensUi::dayTexts(days));
        m_showWeekLb->setTextColor(Qt::black);
        m_showWeekLb->setShadowColor(Qt::transparent);
    }
}

// ---- Loading.

void attemperationNewSleepCurve::showWaiting()
{
    if (m_loadwaitView)
        m_loadwaitView->showOnWindow();
}

void attemperationNewSleepCurve::removeWaiting()
{
    if (m_loadwaitView)
        m_loadwaitView->remove();
}

// Add mode needs nothing from the service and lays out at once. Otherwise the wait view goes up
// before the request, and the answer or error handler takes it down; if the request call returns
// false, it comes down right here.
void attemperationNewSleepCurve::loadSleepData()
{
    if (isAddMode()) {
        loadSleepDataThread();
        return;
    }
    showWaiting();
    if (!SleepCurve::getSleepCurvesListWithAsynchronous(m_answers))
        removeWaiting();
}

void attemperationNewSleepCurve::setRequestDataHandle(const std::shared_ptr<RequestData>& request, int)
{
    m_requestData = request;
}

void attemperationNewSleepCurve::httpRequestDidFinish(RequestData&, const std::map<std::string, std::string>& data)
{
    const auto reply = data.find("0");
    if (reply == data.end())
        return;
    // A list that could not be read is passed on as well, so that the screen is still laid out,
    // without a curve, and the wait view goes away.
    SleepCurveListData(OnMessageForGetAllSleep(reply->second));
}

// Gives no list when nobody is logged in, when the session is empty or when the reply cannot be
// parsed. An empty optional therefore means failure, which is different from a list without
// curves.
std::optional<SleepCurve::List> attemperationNewSleepCurve::OnMessageForGetAllSleep(const std::string& reply)
{
    const auto user = User::getLoginUser();
    if (!user || user->session().empty()) {
        Log::info("failed to get login user.");
        return std::nullopt;
    }
    auto list = SleepCurve::SleepCurveParserXML(reply);
    if (list)
        SleepCurve::cleanDownloadMarks(*list);
    return list;
}

void attemperationNewSleepCurve::SleepCurveListData(const std::optional<SleepCurve::List>& list)
{
    // Null entries are skipped. If no entry has the id, m_sleepNowCurve keeps its former value and
    // the layout below copes with a null curve.
    if (list)
        for (const auto& listed : *list)
            if (listed && QString::fromStdString(listed->ID()) == m_nowSleepIdSTR) {
                // A copy of its own: the editor changes its fields freely.
                auto copy = SleepCurve::initWithID(listed->ID());
                copy->setName(listed->name());
                copy->setValues(listed->values());
                copy->setIsSystem(listed->isSystem());
                copy->setBExistInLocal(listed->bExistInLocal());
                copy->setExecuteDays(listed->executeDays());
                // The search does not stop here: if several entries share the id, the last one is
                // kept.
                m_sleepNowCurve = copy;
            }
    // The screen is laid out behind the wait view, which is removed only afterwards.
    loadSleepDataThread();
    removeWaiting();
}

void attemperationNewSleepCurve::httpRequestError(RequestData&, int code, const std::string&)
{
    removeWaiting();
    const char* title = nullptr;
    const char* message = nullptr;
    // Only codes 1 and 2 have a message; with any other code the wait view goes away without an
    // alert.
    if (code == 1) {
        title = "NONetWorkTitle";
        message = "confirmDeviceInternetStatus";
    } else if (code == 2) {
        title = "ConnectTimeOutTitle";
        message = "ConnectTimeOutMessage";
    }
    if (title)
        XUIAlertView::showAlert(SleepScreensUi::text(title), SleepScreensUi::text(message), this, QString(),
                                {SleepScreensUi::text("sure")});
}

// Runs directly on the caller's thread, whatever its name suggests. The order is fixed: the window
// texts come first because the slot times are worked out from the start, and the records and slot
// times must both be there before the buttons and the drawing are made from them.
void attemperationNewSleepCurve::loadSleepDataThread()
{
    // Without a curve (none listed with the id) nothing is read of points that are not there.
    if (m_sleepNowCurve && !m_sleepNowCurve->values().empty()) {
        // The confirmed window is the time of the curve's first and last point.
        m_startBtnstr = slotText(m_sleepNowCurve->values().front().pTime());
        m_endBtnStr = slotText(m_sleepNowCurve->values().back().pTime());
    }
    if (isAddMode()) {
        m_sleepShowDataAy = sleepData::newSleep(float(kDrawWidth), float(kDrawHeight));
        // These are the confirmed strings, which cancelBtn goes back to if the first pick is
        // dropped.
        m_startBtnstr = "22:00";
        m_endBtnStr = "06:00";
    } else {
        m_sleepShowDataAy = m_sleepNowCurve ? sleepData::sleepAllDatachange(m_sleepNowCurve->values(), float(kDrawWidth),
                                                                            float(kDrawHeight))
                                            : sleepData::Records{};
    }
    getSleepTime();
    m_sleepTimePointArray = sleepData::getAllTimePoint(m_startBtnstr.toStdString());
    addTimeButton();
    showSleepCurve();
    if (isAddMode())
        m_nametextField->setText(SleepScreensUi::text("newSleep"));
    else if (m_sleepCurveS == kCopySystemCurve)
        m_nametextField->setText(SleepScreensUi::text("userSleepCurve"));
    else
        m_nametextField->setText(m_sleepNowCurve ? QString::fromStdString(m_sleepNowCurve->name()) : QString());
    showsleepWeek();
}

// ---- Week days.

void attemperationNewSleepCurve::showsleepWeek()
{
    // Fills m_editWeekAy, which is what gets saved; the label is only its display. A new curve
    // runs on all seven days, and a curve without execute days starts with none.
    m_editWeekAy.clear();
    SleepCurve::Texts days;
    if (isAddMode())
        days = {"1", "2", "3", "4", "5", "6", "7"};
    else if (m_sleepNowCurve && m_sleepNowCurve->executeDays())
        days = *m_sleepNowCurve->executeDays();
    for (const auto& day : days)
        m_editWeekAy.append(QString::fromStdString(day));
    m_showWeekLb->setText(SleepScreensUi::dayTexts(days));
}

// Used when the user moves on to the name or the week days with the picker open. The picked but
// unconfirmed times are dropped, and saving is allowed again.
void attemperationNewSleepCurve::closePickerWithoutConfirming()
{
    if (!m_pickerView->isHidden())
        cancelBtn();
    if (m_saveButton)
        m_saveButton->setEnabled(true);
}

void attemperationNewSleepCurve::editWeekBtnTouchDown()
{
    m_nametextField->resignFirstResponder();
    closePickerWithoutConfirming();
    showNameFrame(false);
    m_showWeekLb->setTextColor(Qt::white);
    m_showWeekLb->setShadowColor(Qt::black);
    m_showWeekLb->setShadowOffset(QPointF(0, 1));
}

void attemperationNewSleepCurve::editWeekBtn()
{
    m_nametextField->resignFirstResponder();
    closePickerWithoutConfirming();
    showNameFrame(false);
    m_showWeekLb->setTextColor(Qt::black);
    m_showWeekLb->setShadowColor(Qt::transparent);
    // The picker gets the current days here, and its ticks are read back in viewWillAppear through
    // m_sleepWeek. Without a navigation controller nothing can take the new screen, so it is
    // deleted at once.
    auto* week = new sleepWeekViewController(m_appOverlay);
    week->setSelectWeekArry(m_editWeekAy);
    m_sleepWeek = week;
    if (NavigationController* navigation = navigationController())
        navigation->pushViewController(week, true);
    else
        delete week;
}

// ---- Name.

void attemperationNewSleepCurve::textFieldDidBeginEditing(TextField*)
{
    // Editing the name drops an open time pick and puts both time buttons back to normal, so that
    // only the name looks selected.
    closePickerWithoutConfirming();
    for (Button* button : {m_startBtn, m_endBtn}) {
        button->setBackgroundImage(Image::named("time_nor.png"));
        button->setBackgroundImage(Image::named("time_sel.png"), Control::Highlighted);
    }
    // The labels are made by getSleepTime while the curve is laid out, so there may be none yet.
    if (m_startLb)
        m_startLb->setTextColor(Qt::black);
    if (m_endLb)
        m_endLb->setTextColor(Qt::black);
    showNameFrame(true);
}

bool attemperationNewSleepCurve::textFieldShouldReturn(TextField* field)
{
    field->resignFirstResponder();
    showNameFrame(false);
    return true;
}

// ---- The canvas.

void attemperationNewSleepCurve::getSleepTime()
{
    // The labels are made on the first call and only get new texts later. They lie over the time
    // buttons and let touches through to them.
    if (!m_startLb) {
        View* root = view();
        m_startLb = new Label(QRectF(m_startBtn->frame().topLeft(), kTimeLabelSize), root);
        m_startLb->setObjectName("startLb");
        m_endLb = new Label(QRectF(m_endBtn->frame().topLeft(), kTimeLabelSize), root);
        m_endLb->setObjectName("endLb");
        for (Label* label : {m_startLb, m_endLb}) {
            label->setFont(Fonts::boldSystemFont(15));
            label->setTextAlignment(Qt::AlignHCenter);
            label->setUserInteractionEnabled(false);
        }
    }
    // The labels also show a pick in progress, while the two strings hold the last confirmed
    // window; from here both agree again.
    m_startLb->setText(m_startBtnstr);
    m_endLb->setText(m_endBtnStr);
}

// Rebuilds everything on the band except the curve drawing, which showSleepCurve owns. The time
// buttons are also listed in m_bandViews, so both lists must be cleared together or m_timeButtons
// would point to deleted buttons.
void attemperationNewSleepCurve::addTimeButton()
{
    for (QWidget* old : m_bandViews)
        delete old;
    m_bandViews.clear();
    m_timeButtons.clear();
    m_sleepScrollView->setFrame(kBandFrame);
    m_sleepScrollView->setContentSize(QSizeF(kContentWidth, kContentHeight));
    m_sleepScrollView->setDelegate(this);
    m_sleepScrollView->setMinimumZoomScale(1);
    m_sleepScrollView->setMaximumZoomScale(2);
    m_sleepScrollView->setContentScaleX(g_horizontalScale);
    // Without records there are no buttons and no strong lines, but the thin lines and the scale
    // are still drawn.
    if (!m_sleepShowDataAy.empty())
        for (int i = 0; i < int(m_sleepTimePointArray.size()); ++i) {
            // Slot 3, for example, has its button from x 120 to 155 and its strong line at 135.
            auto* button = new Button(QRectF(QPointF(kSlotStep * i, kTimeButtonY), kTimeButtonSize));
            button->setObjectName(QString("timeButton%1").arg(i));
            // The tag is the slot's index in m_sleepShowDataAy; Click and retitleTimeButtons both
            // rely on that.
            button->setTag(i);
            button->setTitle(slotText(m_sleepTimePointArray[i]));
            button->titleLabel()->setFont(Fonts::boldSystemFont(10.5));
            button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
            button->titleLabel()->setMinimumFontSize(kTimeButtonTitleMinimumFontSize);
            button->setTitleEdgeInsets(QMarginsF(kTimeButtonTitleInset, 0, kTimeButtonTitleInset, 0));
            button->setBackgroundImage(Image::named("sleep_time_bg_nor.png"));
            button->setBackgroundImage(Image::named("sleep_time_bg_sel.png"), Control::Highlighted);
            // There may be more slot times than records; a slot without a record is shown as
            // empty.
            const bool filled = i < int(m_sleepShowDataAy.size()) && m_sleepShowDataAy[i]->pointExist();
            button->setTitleColor(filled ? kTimeButtonFilled : kTimeButtonEmpty);
            button->setTitleColor(Qt::white, Control::Highlighted);
            button->addTarget(Control::TouchUpInside, [this, button](Control*) { Click(button->tag()); });
            m_sleepScrollView->addSubview(button);
            m_timeButtons.push_back(button);
            m_bandViews.push_back(button);
            auto* line = new ImageView(Image::named("sleep_strongline.png"));
            line->setFrame(QRectF(QPointF(kStrongLineX + kSlotStep * i, 5), kStrongLineSize));
            line->setUserInteractionEnabled(false);
            m_sleepScrollView->addSubview(line);
            // Puts the line beneath the buttons already added, so it covers neither their titles
            // nor their touches.
            line->lower();
            m_bandViews.push_back(line);
        }
    for (int k = 0; k < kThinLines; ++k) {
        auto* line = new ImageView(Image::named("sleep_thin_line.png"));
        // The lines run from 12.5 down to 275, where the time buttons begin.
        line->setFrame(QRectF(0, kThinLineTop + kThinLineStep * k, kContentWidth, 1));
        line->setUserInteractionEnabled(false);
        m_sleepScrollView->addSubview(line);
        line->lower();
        m_bandViews.push_back(line);
    }
    // The scale stays in place while the band scrolls: it lies on the screen itself.
    View* root = view();
    for (int k = 0; k < kScaleLabels; ++k) {
        auto* label = SleepScreensUi::makeLabel(root, QRectF(7, kScaleTop + kScaleStep * k, 50, 20), 13, kScaleColor,
                                                "scaleLabel", true);
        // The eight labels read 30° at the top down to 16°, two degrees apart.
        label->setText(QString::fromUtf8("%1°").arg(30 - 2 * k));
        label->setUserInteractionEnabled(false);
        // Though it lies on the root view, the label is listed with the band's views so that the
        // next rebuild deletes it too.
        m_bandViews.push_back(label);
    }
}

void attemperationNewSleepCurve::showSleepCurve()
{
    // The drawing is not part of m_bandViews and has to be replaced here, or the old one would
    // stay under the new one.
    delete m_sleepCurveV;
    // The view starts a handle's width early: its first handle would otherwise lie half
    // outside it, cut off.
    const double lead = sleepCurveView::kPointSize;
    // The list is copied, but its entries are pointers: the drawing works on the same records that
    // doneEditClick later turns into points. The frame grows to the left by the lead, and setLead
    // below tells the view about this shift.
    m_sleepCurveV = new sleepCurveView(kDrawFrame.adjusted(-lead, 0, 0, 0), sleepData::Records(m_sleepShowDataAy),
                                       sleepCurveView::kEdit);
    m_sleepCurveV->setBtnTypes(sleepCurveView::kEdit);
    m_sleepCurveV->setLead(lead);
    m_sleepCurveV->setBackgroundColor(Qt::transparent);
    m_sleepScrollView->addSubview(m_sleepCurveV);
}

void attemperationNewSleepCurve::startPickerClick()
{
    // Saving stays disabled until the pick is confirmed or dropped, so the window shown and the
    // window saved cannot differ.
    if (m_saveButton)
        m_saveButton->setEnabled(false);
    m_nametextField->resignFirstResponder();
    showNameFrame(false);
    // Decides which label didSelectRow writes to. Moving straight from the end time to the start
    // time keeps the end already picked, since okBtn takes both labels.
    m_pickerflag = 1;
    showTimeInPicker(m_startLb->text());
    m_pickerView->setHidden(false);
    m_pickerView->raise();
    m_startLb->setTextColor(Qt::white);
}

void attemperationNewSleepCurve::endPickerClick()
{
    if (m_saveButton)
        m_saveButton->setEnabled(false);
    m_nametextField->resignFirstResponder();
    showNameFrame(false);
    m_pickerflag = 2;
    showTimeInPicker(m_endLb->text());
    m_pickerView->setHidden(false);
    m_pickerView->raise();
    m_endLb->setTextColor(Qt::white);
}

void attemperationNewSleepCurve::showTimeInPicker(const QString& time)
{
    // The wheels open at the time they change, not at midnight.
    const QStringList parts = time.split(':');
    // A text that is not of the form hours:minutes leaves the wheels where they are.
    if (parts.size() != 2)
        return;
    // Compares numbers, not texts, so "06:30" finds the hour row "6" and selects rows 6 and 1. A
    // minute that is neither 0 nor 30 leaves the minute wheel unchanged.
    for (int row = 0; row < m_hourArray.size(); ++row)
        if (m_hourArray[row].toInt() == parts[0].toInt())
            m_startPicker->selectRow(row, 0, false);
    for (int row = 0; row < m_minuteArray.size(); ++row)
        if (m_minuteArray[row].toInt() == parts[1].toInt())
            m_startPicker->selectRow(row, 1, false);
}

// The active button swaps its two images: it rests in the selected look and shows the normal one
// while pressed. The other button is put back, so at most one looks active.
void attemperationNewSleepCurve::startTimeEnd()
{
    m_startBtn->setBackgroundImage(Image::named("time_sel.png"));
    m_startBtn->setBackgroundImage(Image::named("time_nor.png"), Control::Highlighted);
    m_endBtn->setBackgroundImage(Image::named("time_nor.png"));
    m_endBtn->setBackgroundImage(Image::named("time_sel.png"), Control::Highlighted);
    m_startLb->setTextColor(Qt::white);
    m_endLb->setTextColor(Qt::black);
}

void attemperationNewSleepCurve::endTimeEnd()
{
    m_endBtn->setBackgroundImage(Image::named("time_sel.png"));
    m_endBtn->setBackgroundImage(Image::named("time_nor.png"), Control::Highlighted);
    m_startBtn->setBackgroundImage(Image::named("time_nor.png"));
    m_startBtn->setBackgroundImage(Image::named("time_sel.png"), Control::Highlighted);
    m_endLb->setTextColor(Qt::white);
    m_startLb->setTextColor(Qt::black);
}

int attemperationNewSleepCurve::numberOfRowsInComponent(PickerView*, int component)
{
    return component == 0 ? int(m_hourArray.size()) : component == 1 ? int(m_minuteArray.size()) : 0;
}

QString attemperationNewSleepCurve::titleForRow(PickerView*, int row, int component)
{
    return component == 0 ? m_hourArray.value(row) : component == 1 ? m_minuteArray.value(row) : QString();
}

// Reads both wheels, because the event may come from either one, and writes only to the label. The
// confirmed strings change in okBtn.
void attemperationNewSleepCurve::didSelectRow(PickerView* picker, int, int)
{
    QString time = QString("%1:%2")
                       .arg(m_hourArray.value(picker->selectedRowInComponent(0)))
                       .arg(m_minuteArray.value(picker->selectedRowInComponent(1)));
    // Only an hour below 10 gives four characters: "6:30" becomes "06:30".
    if (time.size() == 4)
        time = "0" + time;
    if (m_pickerflag == 1)
        m_startLb->setText(time);
    else if (m_pickerflag == 2)
        m_endLb->setText(time);
}

void attemperationNewSleepCurve::okBtn()
{
    // If the window is refused, the panel stays open with the picked times, so the user can
    // correct them.
    if (!sleepData::selectTimeCheck(m_startLb->text().toStdString(), m_endLb->text().toStdString())) {
        XUIAlertView::showAlert(SleepScreensUi::text("setTimeEffective"), SleepScreensUi::text("configureSleeptimeFail"), this,
                                SleepScreensUi::text("sure"));
        return;
    }
    m_pickerView->setHidden(true);
    m_startBtnstr = m_startLb->text();
    m_endBtnStr = m_endLb->text();
    // Must follow the two assignments, as it builds the slots from the confirmed strings. It gives
    // the slots the default temperature, so temperatures set earlier are lost even if the same
    // window is confirmed again.
    ReSetLine();
    if (m_sleepCurveV)
        m_sleepCurveV->hiddenSHowDetailView();
    if (m_saveButton)
        m_saveButton->setEnabled(true);
}

// Puts the labels back to the last confirmed window, which undoes changes to either end.
void attemperationNewSleepCurve::cancelBtn()
{
    m_pickerView->setHidden(true);
    m_startLb->setText(m_startBtnstr);
    m_endLb->setText(m_endBtnStr);
    if (m_saveButton)
        m_saveButton->setEnabled(true);
}

// Changes the existing buttons instead of calling addTimeButton, which would delete the tapped
// button while its own handler is still running. After Click the records have moved to other
// places, so each button needs a new time as well as a new colour.
void attemperationNewSleepCurve::retitleTimeButtons()
{
    for (Button* button : m_timeButtons) {
        const int tag = button->tag();
        if (tag >= int(m_sleepShowDataAy.size()))
            continue;
        const sleepData& record = *m_sleepShowDataAy[tag];
        button->setTitle(slotText(record.timePoints()));
        button->setTitleColor(record.pointExist() ? kTimeButtonFilled : kTimeButtonEmpty);
    }
}

// The window runs from the first to the last slot that holds a point: with points in places 3 to
// 10 it takes the times of those two. Without any point the old window stays.
void attemperationNewSleepCurve::setWindowFromPoints()
{
    const auto first = std::find_if(m_sleepShowDataAy.begin(), m_sleepShowDataAy.end(), [](const auto& r) { return r->pointExist(); });
    const auto last = std::find_if(m_sleepShowDataAy.rbegin(), m_sleepShowDataAy.rend(), [](const auto& r) { return r->pointExist(); });
    // If a first point exists, the search from the back finds one too, so this check covers both.
    if (first == m_sleepShowDataAy.end())
        return;
    m_startBtnstr = slotText((*first)->timePoints());
    m_endBtnStr = slotText((*last)->timePoints());
    m_startLb->setText(m_startBtnstr);
    m_endLb->setText(m_endBtnStr);
}

// Takes over a new slot list and brings the rest in line: titles and colours of the buttons, the
// drawing, then the window texts. Changes to the list's order or length have to pass through here,
// or a button's tag would no longer match its record.
void attemperationNewSleepCurve::applySlotList(const sleepData::Records& records)
{
    m_sleepShowDataAy = records;
    retitleTimeButtons();
    if (m_sleepCurveV)
        m_sleepCurveV->SleepCurve_editPoint(sleepData::Records(m_sleepShowDataAy));
    setWindowFromPoints();
}

void attemperationNewSleepCurve::ReSetLine()
{
    m_sleepTimePointArray = sleepData::sleepTimeReloadAy(m_startBtnstr.toStdString(), m_endBtnStr.toStdString());
    SleepCurve::Points points;
    // The new curve is flat: each slot time of the window gets 25.
    for (const auto& time : m_sleepTimePointArray)
        points.emplace_back(time, kDefaultTemperature);
    // A new curve has no object from the service, so one is made here to hold the points.
    if (isAddMode())
        m_sleepNowCurve = SleepCurve::initWithID(m_nowSleepIdSTR.toStdString());
    // Without a curve there is nothing to lay out: the slot list stays empty.
    if (!m_sleepNowCurve)
        return;
    // Changes the editor's own curve before anything is saved; the curve in the fetched list is
    // not touched.
    m_sleepNowCurve->setValues(points);
    applySlotList(sleepData::sleepAllDatachange(points, float(kDrawWidth), float(kDrawHeight)));
}

// A tap on a slot with a point shortens the curve from the nearer end up to and including that
// slot; a tap on an empty slot outside the curve extends it to there. The change is first laid
// down as a plan and carried out only if at least two points remain, so a refused tap leaves the
// records as they were.
void attemperationNewSleepCurve::Click(int tag)
{
    if (m_sleepCurveV)
        m_sleepCurveV->hiddenSHowDetailView();
    const int count = int(m_sleepShowDataAy.size());
    if (tag < 0 || tag >= count)
        return;
    const auto holds = [&](int i) { return m_sleepShowDataAy[i]->pointExist(); };
    int points = 0;
    int first = -1;
    int last = -1;
    for (int i = 0; i < count; ++i)
        if (holds(i)) {
            ++points;
            if (first < 0)
                first = i;
            last = i;
        }
    const auto refuse = [this] {
        XUIAlertView::showAlert(SleepScreensUi::text("sleepCurve"), SleepScreensUi::text("sleepCurvetippingPoint"), this,
                                SleepScreensUi::text("sure"));
    };
    // A curve needs two points, so neither of the last two can be removed.
    if (points == 2 && holds(tag)) {
        refuse();
        return;
    }
    // With no point at all there is no curve to extend and no temperature to take over.
    if (first < 0)
        return;
    // The plan: which record goes to each place of the new list, and what it then holds.
    struct Place {
        // Index in the old list. Each branch below names every old index exactly once, so no
        // record is lost or doubled.
        int from;
        enum { Keep, Empty, Fill } change;
        // Used only with Fill.
        std::string temperature;
    };
    std::vector<Place> plan;
    // With six slots and points in 1 to 4, the middle is (1 + 4) / 2 = 2. A tap on 4 gives the
    // order 4, 5, 0, 1, 2, 3 with the first two emptied, so the points of 1 to 3 now stand in
    // places 3 to 5.
    if (holds(tag) && tag > (first + last) / 2) {
        // Removal towards the end: from the tapped slot on, emptied, then the slots before it.
        for (int i = tag; i < count; ++i)
            plan.push_back({i, Place::Empty, {}});
        for (int i = 0; i < tag; ++i)
            plan.push_back({i, Place::Keep, {}});
    } else if (holds(tag)) {
        // Removal towards the start: the slots after the tapped one, then the rest emptied.
        for (int i = tag + 1; i < count; ++i)
            plan.push_back({i, Place::Keep, {}});
        for (int i = 0; i <= tag; ++i)
            plan.push_back({i, Place::Empty, {}});
    } else if (last < tag) {
        // Extension to the tapped slot after the curve, with the last point's temperature.
        const std::string t = m_sleepShowDataAy[last]->timePointData();
        for (int i = 0; i < last; ++i)
            plan.push_back({i, Place::Keep, {}});
        // Starts at the last point itself, which simply gets its own temperature again. With the
        // last point in 4 at 22 and a tap on 6, places 4, 5 and 6 hold 22.
        for (int i = last; i <= tag; ++i)
            plan.push_back({i, Place::Fill, t});
        for (int i = tag + 1; i < count; ++i)
            plan.push_back({i, Place::Empty, {}});
    } else if (tag < first) {
        // Extension back to the tapped slot before the curve, with the first point's temperature.
        const std::string t = m_sleepShowDataAy[first]->timePointData();
        for (int i = 0; i < tag; ++i)
            plan.push_back({i, Place::Empty, {}});
        for (int i = tag; i <= first; ++i)
            plan.push_back({i, Place::Fill, t});
        for (int i = first + 1; i < count; ++i)
            plan.push_back({i, Place::Keep, {}});
    } else {
        // An empty slot between the first and the last point is left alone.
        return;
    }
    const int remaining = int(std::count_if(plan.begin(), plan.end(), [&](const Place& p) {
        return p.change == Place::Fill || (p.change == Place::Keep && holds(p.from));
    }));
    // Catches what the check for two points misses: with points in 1, 2 and 3 a tap on 2 would
    // leave only the one in 3.
    if (remaining < 2) {
        refuse();
        return;
    }
    const sleepData::Texts widths = sleepData::sleepPointAllWidth();
    sleepData::Records records;
    for (int j = 0; j < int(plan.size()); ++j) {
        // The records are changed in place and only their order is new, so the old list must not
        // be used for the curve after this loop.
        const sleepData::Ptr& record = m_sleepShowDataAy[plan[j].from];
        if (plan[j].change == Place::Empty) {
            record->setPointExist(false);
            record->setTimePointData("");
        } else if (plan[j].change == Place::Fill) {
            record->setPointExist(true);
            record->setTimePointData(plan[j].temperature);
        }
        // The width belongs to the place in the list, not to the time, so a moved record takes
        // that of its new place j.
        if (j < int(widths.size()))
            record->setTimePointWide(widths[j]);
        records.push_back(record);
    }
    applySlotList(records);
}

// Stretches the band in width only. The pinch's distance from 1 is added to the scale: at 1.0 a
// pinch of 1.05 gives 1.05. A step that would pass a limit is ignored as a whole, not cut to the
// limit.
QWidget* attemperationNewSleepCurve::viewForZoomingInScrollView(ScrollView* scrollView)
{
    const double s = scrollView->pinchGestureRecognizer()->scale();
    if (s > 1 && g_horizontalScale + s - 1 <= kLargestScale)
        g_horizontalScale += s - 1;
    else if (s < 1 && g_horizontalScale - (1 - s) >= kSmallestScale)
        g_horizontalScale -= 1 - s;
    scrollView->setContentScaleX(g_horizontalScale);
    scrollView->setFrame(kBandFrame);
    // No view is offered for the scroll view's own zoom, which would scale the height as well.
    return nullptr;
}

// ---- Saving and leaving.

void attemperationNewSleepCurve::doneEditClick()
{
    // The checks run from the user's right over the name to the points, and the first one that
    // fails ends the save with its message. Nothing is sent before all have passed.
    if (!SleepScreensUi::haveCurveRight()) {
        SleepScreensUi::childUserAlert(this);
        return;
    }
    const QString name = m_nametextField->text();
    // The length counts UTF-16 units, so a character outside the basic plane, such as many emoji,
    // counts as two.
    if (name.size() > kMaximumNameLength) {
        XUIAlertView::showAlert(SleepScreensUi::text("tishi"), SleepScreensUi::text("sleepCurvetippingPoint2"), this, QString(),
                                {SleepScreensUi::text("sure")});
        return;
    }
    if (name.isEmpty()) {
        XUIAlertView::showAlert(SleepScreensUi::text("tishi"), SleepScreensUi::text("SleepNameCannotNull"), this, QString(),
                                {SleepScreensUi::text("sure")});
        return;
    }
    for (const char* key : kReservedNameKeys)
        if (name == SleepScreensUi::text(key)) {
            SleepScreensUi::showMessage("ERROR_SLEEPLINE_REPEAT", this);
            return;
        }
    // The points come from the slot records, not from m_sleepNowCurve, whose values may be older
    // than the last taps.
    const SleepCurve::Points points = sleepData::changeBackDic(m_sleepShowDataAy);
    if (!sleepData::checkBackData(points)) {
        SleepScreensUi::showMessage("sleepCureDataNotValid", this);
        return;
    }
    SleepCurve::Texts days;
    for (const QString& day : m_editWeekAy)
        days.push_back(day.toStdString());
    const std::string curveName = name.toStdString();
    // The service's answer is awaited on a worker, behind the wait view.
    showWaiting();
    // Shared by both functions below: the worker fills it, and the second function reads it once
    // the worker is done. The first member is the result of an edit, the second the curve that was
    // added.
    auto result = std::make_shared<std::pair<bool, SleepCurve::Ptr>>(false, nullptr);
    // A copy of a system curve goes the same way as a new one, so the system curve itself is not
    // edited.
    const bool adding = isAddMode() || m_sleepCurveS == kCopySystemCurve;
    // A pointer of its own, so the worker does not have to reach into the editor.
    SleepCurve::Ptr edited = m_sleepNowCurve;
    WorkerHandOff::run(
        this,
        [result, adding, edited, curveName, points, days] {
            if (adding)
                result->second = SleepCurve::addNewSleepCurve(curveName, points, days);
            else
                result->first = edited && edited->editSleepCurve(curveName, points, days);
        },
        [this, result, curveName, points, days] {
            removeWaiting();
            finishSave(result->first, result->second, curveName, points, days);
        });
}

void attemperationNewSleepCurve::finishSave(bool saved, const SleepCurve::Ptr& added, const std::string& name,
                                            const SleepCurve::Points& points, const SleepCurve::Texts& days)
{
    NavigationController* navigation = navigationController();
    if (isAddMode() || m_sleepCurveS == kCopySystemCurve) {
        if (!added) {
            SleepScreensUi::showMessage("addSleepFailed", this);
            return;
        }
        // The curve is stored by now; without a navigation controller there is just no screen to
        // go back to.
        if (!navigation)
            return;
        if (isAddMode()) {
            navigation->popViewController(true);
            return;
        }
        // Back past the one-curve screen of the system curve.
        const auto& stack = navigation->viewControllers();
        const auto here = std::find(stack.begin(), stack.end(), this);
        // With the stack list, one-curve screen, editor, this one is at index 2 and the way back
        // leads to index 0. With fewer than two screens below, it goes back one step.
        if (here != stack.end() && here - stack.begin() >= 2)
            navigation->popToViewController(*(here - 2), true);
        else
            navigation->popViewController(true);
        return;
    }
    if (!saved) {
        SleepScreensUi::showMessage("editSleepFailed", this);
        return;
    }
    // The editor's curve takes what the service now holds.
    if (m_sleepNowCurve) {
        m_sleepNowCurve->setName(name);
        m_sleepNowCurve->setValues(points);
        m_sleepNowCurve->setExecuteDays(days);
    }
    // The screen stays until this alert is closed; the alert is remembered so that its dismissal
    // can be told from that of the others.
    m_editOkalert = SleepScreensUi::showMessage("editSleepSuccess", this);
}

void attemperationNewSleepCurve::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
    // Every alert that names the editor as its delegate ends up here, but only the one for a
    // successful edit leaves the screen. The null check keeps a null alert from matching when no
    // such alert was shown.
    if (alert && alert == m_editOkalert.data()) {
        // Posted before the pop, while the editor, which is named as the sender, is still on the
        // navigation stack.
        NotificationCenter::defaultCenter().post(kShowEditSleep, this);
        if (NavigationController* navigation = navigationController())
            navigation->popViewController(true);
    }
}

// Goes back to the screen directly below without saving; the edits were made on the editor's own
// copy and go with it. If the editor is the lowest screen, nothing happens.
void attemperationNewSleepCurve::cancel()
{
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    const auto& stack = navigation->viewControllers();
    const auto here = std::find(stack.begin(), stack.end(), this);
    if (here != stack.end() && here != stack.begin())
        navigation->popToViewController(*(here - 1), true);
}
