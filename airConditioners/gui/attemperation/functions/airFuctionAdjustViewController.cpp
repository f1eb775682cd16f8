/*
 * Lets the user switch the extra functions of the focused air conditioner or air purifier and, for
 * air conditioners only, start, stop and add sleep curves above them. The table draws its function
 * rows from the manager's state, so a reload brings the switches back in line with the unit. A
 * flipped switch is recorded, sent by a worker through the manager and waited for behind an
 * overlay with a timer. Status notifications are reduced to a small record where they are posted,
 * merged under a mutex and handled on the main thread, which ends the wait or closes the screen
 * when the unit is off.
 */
#include "airFuctionAdjustViewController.h"

#include "ControlTimings.h"
#include "RunSleepCurveViewController.h"

#include "SleepRequestRelay.h"
#include "SleepScreensUi.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/LongPressGestureRecognizer.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/TableViewCell.h"
#include "kit/Timer.h"
#include "network/RequestData.h"
#include "network/User.h"
#include "shell/AdditionalFunctionCell.h"
#include "shell/VxSwitchOnOff.h"
#include "shell/WaitOverlay.h"
#include "shell/XAlertFactory.h"
#include "shell/XUIAlertView.h"

#include "basic/AirPurifierStatus.h"
#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "basic/CommandText.h"
#include "util/AppState.h"
#include "util/GlobalQueue.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"

#include <QFontMetricsF>

#include <algorithm>

namespace {

// The getPowerSts() value that makes readStatusNews report the unit as off, which closes this
// screen.
constexpr int kPoweredOff = 2;
constexpr double kBarButtonFontSize = 13;
constexpr double kBarSpace = -10;
constexpr double kTableX = 10;
constexpr double kTableWidth = 300;
constexpr double kHeaderFontSize = 17;
constexpr double kFunctionLabelWidth = 150;
// Floor for the shrinking in functionLabelFont: at this size the search stops even if a name is
// still too wide.
constexpr double kFunctionLabelMinimumFontSize = 9;
constexpr double kFunctionLabelFontSize = 15.8;  // the rows' own size
// Light on the screen's dark ground, with a dark shadow beneath.
const QColor kHeaderTextColor(205, 212, 224);
const QColor kHeaderShadowColor(0, 0, 0, 160);

struct AirconFunction {
    const char* labelKey;
    const char* icon;
};
// The position in this table is the row number, which also becomes the switch's tag and selects
// the getter and setter, so the order must match AirconRow. For example "addHot" stands at index
// 2, the value of ElecHot.
constexpr AirconFunction kAirconFunctions[airFuctionAdjustViewController::kAirconFunctionCount] = {
    {"Health", "af_jiankang"},         {"setNewWind", "af_xinfeng"},           {"addHot", "af_fure"},
    {"LOCK", "af_suoding"},            {"UpDownWind", "af_shangxiafengxiang"}, {"LeftRightWind", "af_zuoyoufengxiang"},
    {"selfClean", "af_ziqingjie"},     {"spritMan", "af_ganren"},              {"addWater", "af_jiashi"},
};
// The purifier's labels are the same in every interface language.
const char* const kPurifierLabels[airFuctionAdjustViewController::kPurifierFunctionCount] = {"童锁", "摆风"};
// Paired with the labels by index; purifierFunctionOn reads row 0 as the lock and row 1 as the
// swing, so both arrays must keep that order.
const char* const kPurifierIcons[airFuctionAdjustViewController::kPurifierFunctionCount] = {"purifier_tongsuo",
                                                                                              "purifier_baifeng"};
enum AirconRow { Health, NewWind, ElecHot, ElecLock, UpDownSwing, LeftRightSwing, SelfClean, RealAct, WetAddition };

QString text(const char* key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}

AirconMng* manager()
{
    return AppState::shared().pAirconMng();
}

// The state of an air conditioner's function row as the manager reads it for the focused unit.
bool airconFunctionOn(const AirconMng& m, int row)
{
    switch (row) {
    case Health: return m.getHealthStatus() != 0;
    case NewWind: return m.getNewWindStatus() != 0;
    case ElecHot: return m.getElecHotStatus() != 0;
    case ElecLock: return m.getElecLockStatus() != 0;
    // Both swings share one value, one bit each: 1 means only up and down, 2 only left and right,
    // 3 both, 0 neither.
    case UpDownSwing: return (m.getSolidBlow() & 1) != 0;
    case LeftRightSwing: return (m.getSolidBlow() & 2) != 0;
    case SelfClean: return m.getAutoCleanStatus() != 0;
    case RealAct: return m.getRealActStats() != 0;
    case WetAddition: return m.getWetAdditionSts() != 0;
    default: return false;
    }
}

bool purifierFunctionOn(const AirconMng& m, int row)
{
    const auto purifier = m.seletedAirPurifier();
    // Either the selected purifier or its status may be absent; each row then reads as off.
    const auto status = purifier ? purifier->purifierStatus() : nullptr;
    if (!status)
        return false;
    if (row == 0)
        return status->purifyLock();
    if (row == 1)
        return status->purifyWindSwing();
    return false;
}

}  // namespace

airFuctionAdjustViewController::airFuctionAdjustViewController(WaitOverlay* appOverlay, FunctionScreenMakers makers,
                                                               QObject* parent)
    : ViewController(parent), m_appOverlay(appOverlay), m_makers(std::move(makers)),
      m_newsPacer(std::make_unique<FramePacedTask>([this] { runPendingNews(); }))
{
    setObjectName("airFuctionAdjustViewController");
}

airFuctionAdjustViewController::~airFuctionAdjustViewController()
{
    // Goes first because the observer's callback uses this screen on the posting thread and must
    // be finished before the members are torn down.
    NotificationCenter::defaultCenter().removeObserversOf(this);
    if (m_timeoutTimer)
        m_timeoutTimer->invalidate();
    // Requests still under way answer nobody once the screen is gone.
    if (m_fuctionRequestData)
        m_fuctionRequestData->cancel();
    for (const auto& request : m_supDataThreadArry)
        request->cancel();
    // The switch lives in its row once the table made it; before that it is the screen's own.
    if (m_cellSleepSwitch && !m_cellSleepSwitch->parent())
        delete m_cellSleepSwitch;
}

// Without a manager the answer is false, so the table takes the air conditioner's layout.
bool airFuctionAdjustViewController::isPurifier() const
{
    AirconMng* m = manager();
    return m && m->isSeletedAirPurifier();
}

// The overlay covers the navigation controller's whole view. The result is null while the screen
// is in no navigation stack, so callers check it before showing or hiding the indicator.
QWidget* airFuctionAdjustViewController::overlayHost() const
{
    NavigationController* navigation = navigationController();
    return navigation ? static_cast<QWidget*>(navigation->view()) : nullptr;
}

void airFuctionAdjustViewController::viewDidLoad()
{
    m_pushView = false;
    m_selSleepOrFuction = 0;
    if (m_appOverlay)
        m_appOverlay->setNavtionTitle(text("addFuctionForBarTitle"));
    navigationItem()->setTitle(text("addFuctionForBarTitle"));
    m_purifier = isPurifier();
    // Names and icons are filled before the table is created, since the table's row count, row
    // backgrounds and label size are worked out from these lists.
    m_funcs.clear();
    m_funcIcons.clear();
    if (m_purifier) {
        for (int row = 0; row < kPurifierFunctionCount; ++row) {
            m_funcs << QString::fromUtf8(kPurifierLabels[row]);
            m_funcIcons << QString::fromLatin1(kPurifierIcons[row]);
        }
    } else {
        for (const AirconFunction& function : kAirconFunctions) {
            m_funcs << text(function.labelKey);
            m_funcIcons << QString::fromLatin1(function.icon);
        }
    }
    View* root = view();
    root->setObjectName("airFuctionAdjustView");
    root->addSubview(new ImageView(Image::named("main_2_bg.png")));
    m_table = new TableView(QRectF(kTableX, 0, kTableWidth, SleepScreensUi::screenHeight()), TableView::Style::Plain, root);
    m_table->setObjectName("fucAdjustTable");
    m_table->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_table->setDataSource(this);
    m_table->setDelegate(this);

    // The curve sections (air conditioners only use them).
    m_cellSleepSwitch = new VxSwitchOnOff(QRectF(180, 10, 80, 30));
    m_cellSleepSwitch->setObjectName("cellSleepSwitch");
    // Set before the handler is attached, so this starting value cannot reach clickSwitchSleep as
    // if the user had flipped the switch.
    m_cellSleepSwitch->defaultStatusWithOn(false);
    m_cellSleepSwitch->addTarget(Control::ValueChanged, [this](Control* sender) {
        clickSwitchSleep(static_cast<VXSwitch*>(sender));
    });
    m_relay = std::make_shared<SleepRequestRelay>(this);
    m_groupAllMacAy.clear();
    const SleepCurve::AddressedUnits units = addressedUnits();
    const auto user = User::getLoginUser();
    // Under single control the list holds just the focused unit. Otherwise, and also when no user
    // is logged in, it takes the units of the groups. It stays empty if there is no focused unit
    // or no group respectively.
    if (user && user->controlSingel()) {
        if (units.focusedMac)
            m_groupAllMacAy << QString::fromStdString(*units.focusedMac);
    } else if (units.hasGroups) {
        for (const auto& mac : units.groupMacs)
            m_groupAllMacAy << QString::fromStdString(mac);
    }
    m_table->reloadData();
    setInitSleepSwtich();
    auto* longPress = new LongPressGestureRecognizer([this](GestureRecognizer* gesture) {
        if (gesture->state() != GestureRecognizer::State::Began)
            return;
        // The held finger belongs to the long press: lifting it must not also tap the row,
        // which would start or stop the curve offered for deletion.
        m_table->cancelTap();
        handleLongPressAt(gesture->locationInView(m_table));
    }, m_table);
    longPress->setMinimumPressDuration(std::chrono::milliseconds(1000));
    longPress->attachTo(m_table);
    m_longPress = longPress;
}

void airFuctionAdjustViewController::viewWillAppear(bool)
{
    Button* back = Button::createButtonOfBackType(text("Back_Btn_Nav"), kBarButtonFontSize);
    back->setObjectName("backButton");
    back->addTarget(Control::TouchUpInside, [this](Control*) { backview(); });
    navigationItem()->setLeftBarButtonItems({BarButtonItem::fixedSpace(kBarSpace), BarButtonItem{back}});
    // The flag is set when the curve editor is opened from here, so the curves are set up again on
    // the way back. The first appearance skips this because viewDidLoad has just done it.
    if (m_pushView) {
        setInitSleepSwtich();
        m_pushView = false;
    }
}

void airFuctionAdjustViewController::viewDidAppear(bool)
{
    // Guards against registering twice when the screen appears again without having disappeared;
    // each report would then be handled twice.
    if (m_observing)
        return;
    m_observing = true;
    // The screen's end removes its observers and waits for those running.
    const auto observer = [this](const Notification& notification) {
        AirconMng* m = manager();
        if (!m)
            return;
        // Read where the unit posted it: the unit's command state moves on meanwhile.
        if (const auto news = readStatusNews(*m, notification))
            handNewsToMainThread(*news);
    };
    // Both notifications feed the same observer: a report that changes nothing can still be the
    // answer to the awaited command, and missing it would leave the wait to the time-out.
    NotificationCenter::defaultCenter().addObserver(Aircon::kStatusChanged, this, observer);
    NotificationCenter::defaultCenter().addObserver(Aircon::kStatusNoChanged, this, observer);
}

void airFuctionAdjustViewController::viewWillDisappear(bool)
{
    NotificationCenter::defaultCenter().removeObserversOf(this);
    m_observing = false;
    // Both conditions are needed: a switch that is on with no entry in m_ariconSleepDic still
    // posts the hide notification.
    const bool curvesRun = m_cellSleepSwitch && m_cellSleepSwitch->isOn() && !m_ariconSleepDic.isEmpty();
    NotificationCenter::defaultCenter().post(curvesRun ? kShowSleepView : RunSleepCurveViewController::kHideSleepView, this);
}

void airFuctionAdjustViewController::backview()
{
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

void airFuctionAdjustViewController::childUserAlert()
{
    XUIAlertView::showAlert(QString(), text("No Limits"), this, text("sure"), {}, 0);
}

// ---- Table.

int airFuctionAdjustViewController::numberOfSectionsInTableView(TableView*)
{
    // For an air conditioner, section 0 is a single row, section 1 lists the curves, section 2 has
    // no rows and adds only its header gap, and section 3 holds the functions.
    return isPurifier() ? 1 : 4;
}

int airFuctionAdjustViewController::numberOfRowsInSection(TableView*, int section)
{
    if (isPurifier())
        return int(m_funcs.size());
    switch (section) {
    case 0: return 1;
    // The extra row after the curves opens the editor for a new one: three curves give four rows,
    // and index 3 is the editor's. With the switch off the section has no rows at all.
    case 1: return m_cellSleepSwitch && m_cellSleepSwitch->isOn() ? int(m_sleepShowNameArr.size()) + 1 : 0;
    case 2: return 0;
    default: return int(m_funcs.size());
    }
}

double airFuctionAdjustViewController::heightForHeaderInSection(TableView*, int section)
{
    if (isPurifier())
        return 0;
    switch (section) {
    case 0: return 20;
    case 1:
    case 2: return 5;
    default: return 30;
    }
}

QWidget* airFuctionAdjustViewController::viewForHeaderInSection(TableView*, int section)
{
    if (isPurifier())
        return nullptr;
    // The gaps above sections 0 to 2 get a clear label, so the background image shows through
    // them.
    if (section != 3) {
        auto* empty = new Label(QRectF(0, 0, kTableWidth, 30));
        empty->setBackgroundColor(Qt::transparent);
        return empty;
    }
    auto* header = new View(QRectF(0, 0, kTableWidth, 30));
    header->setObjectName("functionsHeader");
    header->setBackgroundColor(Qt::transparent);
    auto* title = new Label(QRectF(15, 0, 285, 30), header);
    title->setObjectName("functionsTitle");
    title->setText(text("addFuctionForTitle"));
    title->setFont(Fonts::systemFont(kHeaderFontSize));
    title->setTextColor(kHeaderTextColor);
    title->setShadowColor(kHeaderShadowColor);
    title->setShadowOffset({0, 1});
    title->setBackgroundColor(Qt::transparent);
    return header;
}

// Finds one size for the whole list by stepping down a pixel at a time until the widest name fits
// the label. If the font starts at 16 and all names first fit at 14, the loop sets 15, then 14,
// and stops. An empty list fits at once.
QFont airFuctionAdjustViewController::functionLabelFont() const
{
    QFont font = Fonts::systemFont(kFunctionLabelFontSize);
    const auto allFit = [this](const QFont& candidate) {
        const QFontMetricsF metrics(candidate);
        return std::all_of(m_funcs.begin(), m_funcs.end(),
                           [&](const QString& name) { return metrics.horizontalAdvance(name) <= kFunctionLabelWidth; });
    };
    // Relies on a font sized in pixels: Qt reports -1 for one sized in points, and the loop would
    // then not run.
    for (int size = font.pixelSize(); size > kFunctionLabelMinimumFontSize && !allFit(font); --size)
        font.setPixelSize(size - 1);
    return font;
}

TableViewCell* airFuctionAdjustViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    const bool purifier = isPurifier();
    if (!purifier && indexPath.section < 2)
        return sleepCell(tableView, indexPath);
    auto* cell = qobject_cast<AdditionalFunctionCell*>(tableView->dequeueReusableCellWithIdentifier("AdditionalFunctionCell"));
    if (!cell) {
        cell = new AdditionalFunctionCell(TableViewCell::Style::Default, "AdditionalFunctionCell");
        // Attached only when the cell is created; doing it for a reused cell too would add a
        // second handler and send each flip twice. The handler finds its row through the switch's
        // tag, not through a captured number.
        cell->functionSwitch()->addTarget(Control::ValueChanged, [this](Control* sender) {
            onFunctionSwitch(static_cast<VXSwitch*>(sender));
        });
    }
    const int row = indexPath.row;
    cell->setObjectName(QString("functionCell%1").arg(row));
    cell->setBackgroundWithIndex(row, int(m_funcs.size()));
    cell->functionIcon()->setImage(Image::named(row < m_funcIcons.size() ? m_funcIcons[row] : QString()));
    // The label ends before the switch. Where a name is too long there, every name of the
    // list takes the one size at which all fit, so the rows read alike.
    cell->functionLabel()->setFrame(QRectF(44, 0, kFunctionLabelWidth, kRowHeight));
    cell->functionLabel()->setAdjustsFontSizeToFitWidth(false);
    cell->functionLabel()->setFont(functionLabelFont());
    cell->functionLabel()->setText(row < m_funcs.size() ? m_funcs[row] : QString());
    // Renewed on each pass because a reused cell may have served another row before.
    cell->functionSwitch()->setTag(row);
    // Shows what the manager holds rather than the last flip, so a reload puts back a switch whose
    // command had no effect.
    cell->functionSwitch()->defaultStatusWithOn(functionState(row));
    return cell;
}

void airFuctionAdjustViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, false);
    if (isPurifier() || indexPath.section > 1)
        return;
    // A tap on this row never flips the curve switch; it only tells a user without the curve right
    // why the curves are closed to them.
    if (indexPath.section == 0) {
        if (AirconMng* m = manager(); m && !m->haveOperRightOf(kCurveRight))
            childUserAlert();
        return;
    }
    m_selectRow = indexPath.row;
    // An index equal to the number of curves is the extra last row, not a curve.
    if (indexPath.row == m_sleepShowNameArr.size()) {
        // The editor checks the curve right itself.
        if (m_makers.newSleepCurve) {
            m_pushView = true;
            pushScreen(m_makers.newSleepCurve());
        }
        return;
    }
    // Here a missing manager counts as a missing right, unlike in section 0, because a command
    // would follow.
    if (AirconMng* m = manager(); !m || !m->haveOperRightOf(kCurveRight)) {
        childUserAlert();
        return;
    }
    // Names and IDs are kept in separate lists, so the row is checked against the ID list as well
    // before it is used as an index.
    if (indexPath.row >= m_allSleepIDArry.size())
        return;
    const QString curveId = m_allSleepIDArry[indexPath.row];
    showWaitIndicator();
    // A tap toggles the curve: 0 starts it, any other result stops it. The kind of action is
    // stored before the request goes out, so it is in place however soon the answer comes.
    if (isRunSleep(curveId) == 0) {
        m_sleepStatusMachine = StartOne;
        SleepCurve::execSleepCurveOnCurrentGroupWithAsynchronous(curveId.toStdString(), relay(), addressedUnits());
    } else {
        m_sleepStatusMachine = StopOne;
        SleepCurve::cancelExecSleepCurveWithAsynchronous(curveId.toStdString(), relay(), addressedUnits());
    }
}

// ---- Functions.

bool airFuctionAdjustViewController::functionState(int row) const
{
    const AirconMng* m = manager();
    if (!m)
        return false;
    return isPurifier() ? purifierFunctionOn(*m, row) : airconFunctionOn(*m, row);
}

// Records the row and the wanted state before sending; isSettingSuccess compares them with the
// manager's state if the wait times out.
void airFuctionAdjustViewController::onFunctionSwitch(VXSwitch* functionSwitch)
{
    const int row = functionSwitch->tag();
    m_settingIndex = row;
    m_settingValue = functionSwitch->isOn();
    execAdditionalFunc(row);
}

void airFuctionAdjustViewController::execAdditionalFunc(int row)
{
    // True means that no report from the unit has come in during this wait. UpdateAdditionalView
    // clears it, and timeoutForResponse picks its alert by it.
    m_tipsForSetFail = true;
    if (row > kAirconFunctionCount) {
        Log::info("indx [%d], are you sure there are more than %d", row, kAirconFunctionCount);
        return;
    }
    // Marks the wait as one for a function, so that onCancelClicked does not take it for a curve
    // request.
    m_selSleepOrFuction = 0;
    if (m_appOverlay && overlayHost())
        m_appOverlay->showIndicatorEx(overlayHost(), text("waitAirconAnswer"), true, this);
    // A timer left from an earlier command would otherwise end the new wait too early.
    if (m_timeoutTimer)
        m_timeoutTimer->invalidate();
    m_timeoutTimer = Timer::scheduledTimer(ControlTimings::commandWait(), false, this,
                                           [this](Timer*) { timeoutForResponse(); });
    // Everything the worker needs is read here on the main thread and passed by value, so the
    // worker touches no member of the screen, which may be closed before it runs.
    const bool purifier = isPurifier();
    const bool on = m_settingValue.value_or(false);
    QPointer<airFuctionAdjustViewController> screen(this);
    GlobalQueue::async([screen, purifier, row, on] { setAdditionalFunc(screen, purifier, row, on); });
}

// Worker: one setter of the manager. An air conditioner is sent the opposite of the state the
// manager holds now, whatever the switch shows; the result is not used: a command the manager
// refuses or skips leaves the wait to the time-out.
void airFuctionAdjustViewController::setAdditionalFunc(QPointer<airFuctionAdjustViewController> screen, bool purifier,
                                                       int row, bool on)
{
    AirconMng* m = manager();
    if (!m)
        return;
    if (purifier) {
        // Unlike an air conditioner, a purifier is sent the state the switch shows.
        m->setPurifierFunction(row, on);
        return;
    }
    const int flipped = airconFunctionOn(*m, row) ? 0 : 1;
    switch (row) {
    case Health: m->setHealth(flipped); break;
    case NewWind: m->setNewWind(flipped); break;
    case ElecHot: m->setElecHot(flipped); break;
    case ElecLock: m->setElecLock(flipped); break;
    case UpDownSwing: m->setUDSolidWind(flipped); break;
    case LeftRightSwing: m->setLRSolidWind(flipped); break;
    case RealAct: m->setRealAct(flipped); break;
    case WetAddition: m->setWetAdditionSts(flipped); break;
    case SelfClean: {
        // Self-clean is only ever started; one already running is told to the user at once.
        const int state = m->getAutoCleanStatus();
        m->setAutoClean(1);
        if (state == 1) {
            XUIAlertView::showAlert(QString(), text("AirconSelfCleanMessage"), nullptr, text("sure"));
            // Ending the wait touches the timer and the overlay, so it goes to the main thread.
            // The screen is checked there, since it may have been closed in the meantime.
            MainQueue::async([screen] {
                if (screen)
                    screen->stopWaitResponse();
            });
        }
        break;
    }
    default: Log::info("should not be here,param incorrect ? "); break;
    }
}

// Condenses a notification into the facts the screen acts on, or returns nothing when it concerns
// a unit other than the focused one. MAC addresses are compared without regard to case.
std::optional<airFuctionAdjustViewController::StatusNews> airFuctionAdjustViewController::readStatusNews(
    AirconMng& m, const Notification& notification)
{
    const std::string mac = notification.text(Aircon::kDevMacKey);
    const auto focused = m.getSelectedDevice();
    if (!focused || !commandtext::equalsIgnoringCase(focused->WiFiMac(), mac))
        return std::nullopt;
    StatusNews news;
    news.poweredOff = focused->getPowerSts() == kPoweredOff;
    // Set only if the manager is still waiting for this very command number from this unit; a
    // report without that match does not end the wait.
    news.answersCommand = m.isWaitingForResponseOf(mac, notification.text(Aircon::kCommandSnKey));
    news.refused = notification.has(Aircon::kCommandContentKey) && notification.integer(Aircon::kCommandContentKey) == kRefusedSetting;
    return news;
}

void airFuctionAdjustViewController::handNewsToMainThread(const StatusNews& news)
{
    {
        std::lock_guard lock(m_pendingNewsMutex);
        // The newest power state wins; an answer to the command under way, and whether it was
        // a refusal, is kept whatever reports follow it.
        StatusNews joined = news;
        // For example, a pending refusal followed by a plain report of power-off joins into off,
        // answered and refused. A later refusal counts only if that report is itself an answer.
        if (m_pendingNews && m_pendingNews->answersCommand) {
            joined.answersCommand = true;
            joined.refused = m_pendingNews->refused || (news.answersCommand && news.refused);
        }
        m_pendingNews = joined;
    }
    // Requested after the news is stored, so the task finds it when it runs.
    m_newsPacer->request();
}

// Takes the joined news out under the lock and acts on it after releasing it, so threads posting
// reports are not held up by table and alert work. An empty slot means an earlier run already took
// the news.
void airFuctionAdjustViewController::runPendingNews()
{
    std::optional<StatusNews> news;
    {
        std::lock_guard lock(m_pendingNewsMutex);
        news.swap(m_pendingNews);
    }
    if (news)
        UpdateAdditionalView(*news);
}

void airFuctionAdjustViewController::UpdateAdditionalView(const StatusNews& news)
{
    // Checked before the wait, so a unit that goes off closes the screen even while a command is
    // unanswered.
    if (news.poweredOff) {
        back2MainControllerView();
        return;
    }
    if (isWaitingForFunction()) {
        // Any report from the focused unit shows that it can be reached, even one that does not
        // answer the command. The wait goes on in that case, but a time-out is then judged by the
        // function's state.
        m_tipsForSetFail = false;
        if (!news.answersCommand)
            return;
        // The alert is followed by the reload, which ends the wait and returns the switch to the
        // state the unit kept.
        if (news.refused)
            XAlertFactory::AMVC_Alert_SettingAirconInvalidWithDelegate(this)->show();
        reload();
        return;
    }
    // A change made elsewhere: the switches follow it.
    reload();
}

void airFuctionAdjustViewController::reload()
{
    Log::info("update view. reload table and remove wait view");
    if (m_table)
        m_table->reloadData();
    stopWaitResponse();
}

// There are three outcomes. With no report at all, the time-out alert appears. With reports but a
// state other than the wanted one, the invalid-setting alert appears, as when lock was switched on
// and the manager still reads off. If the state matches, the wait ends silently.
void airFuctionAdjustViewController::timeoutForResponse()
{
    stopWaitResponse();
    if (m_tipsForSetFail)
        XAlertFactory::AMVC_Alert_WaitAirconTimeOutWithDelegate(this)->show();
    else if (!isSettingSuccess())
        XAlertFactory::AMVC_Alert_SettingAirconInvalidWithDelegate(this)->show();
    if (m_table)
        m_table->reloadData();
}

// Takes the recorded row and value and clears them, so one flip is judged only once. With nothing
// recorded it returns true, and no alert is raised.
bool airFuctionAdjustViewController::isSettingSuccess()
{
    const std::optional<int> index = m_settingIndex;
    const std::optional<bool> value = m_settingValue;
    m_settingIndex.reset();
    m_settingValue.reset();
    if (!index || !value)
        return true;
    return *value == functionState(*index);
}

// May be called when nothing is being waited for: a missing timer, overlay or host is passed over.
void airFuctionAdjustViewController::stopWaitResponse()
{
    if (m_timeoutTimer)
        m_timeoutTimer->invalidate();
    m_timeoutTimer = nullptr;
    if (m_appOverlay && overlayHost())
        m_appOverlay->hideIndicator(overlayHost());
}

void airFuctionAdjustViewController::back2MainControllerView()
{
    stopWaitResponse();
    NavigationController* navigation = navigationController();
    // Popping removes whatever is on top, so without this check late news of a power-off could
    // close a screen opened over this one.
    if (navigation && navigation->topViewController() == this)
        navigation->popViewController(true);
}

// One cancel button serves three kinds of wait, tried in this order: the curve switch's probe, a
// curve request, and a function command.
void airFuctionAdjustViewController::onCancelClicked()
{
    if (m_switchProbe) {
        // The flip is given up: the switch goes back, and the probe's late answer finds its
        // wait over.
        const bool flippedOn = m_switchProbe->on;
        m_switchProbe.reset();
        ++m_curveWaitStamp;
        // The probe holds the state flipped to, so its opposite restores the switch: a flip to on
        // goes back to off.
        setSleepSwitchTo(!flippedOn);
        hideWaitIndicator();
        return;
    }
    releaseSupThread();
    if (m_selSleepOrFuction == 1) {
        bool expected = true;
        // The flag is a try-lock around m_fuctionRequestData: whoever turns it from true to false
        // may change the request. If it is already taken, the cancel leaves the request and the
        // indicator as they are.
        if (m_supEnterRight.compare_exchange_strong(expected, false)) {
            if (m_fuctionRequestData) {
                m_fuctionRequestData->cancel();
                // Parked in the list so that the cancelled request is still held after the pointer
                // is reset.
                m_supDataThreadArry.push_back(m_fuctionRequestData);
            }
            m_fuctionRequestData.reset();
            // Given back only after the pointer has been cleared, so the next holder does not find
            // the cancelled request.
            m_supEnterRight.store(true);
            hideWaitIndicator();
        }
        return;
    }
    // The command already handed to the manager stays; a later report refreshes the switches.
    if (m_table)
        m_table->reloadData();
    stopWaitResponse();
}

void airFuctionAdjustViewController::alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex)
{
    // Done for each alert that reports here, including those whose tag is handled by neither
    // branch below.
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
    if (alert->tag() == kReconnectAlertTag) {
        if (buttonIndex == 0)
            setInitSleepSwtich();
        return;
    }
    if (alert->tag() == kDeleteConfirmAlertTag) {
        // Copied and cleared before the button is looked at, so a declined deletion leaves no ID
        // behind for a later alert. Only button 1 deletes.
        const QString curveId = m_willDelCurveID;
        m_willDelCurveID.clear();
        if (buttonIndex == 1)
            delSleepCurve(curveId);
    }
}

// Takes over the screen it is given: with no navigation controller to hand it to, it deletes the
// screen. A maker that returned null is also accepted, as deleting null does nothing.
void airFuctionAdjustViewController::pushScreen(ViewController* screen)
{
    NavigationController* navigation = navigationController();
    if (!screen || !navigation) {
        delete screen;
        return;
    }
    navigation->pushViewController(screen, true);
}
