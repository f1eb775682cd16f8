/*
 * Lists the sleep curves running on the current group, one card with a drawing and a switch per
 * curve, and starts or stops them. The blocking calls run on workers that fill results of their
 * own; m_lists is changed only outside the workers, and section i of the table reads entry i of
 * each of its lists. Loading starts in viewDidLoad and again on the refresh timer, while a flipped
 * switch goes from switchOffOn through switchDone to reloadShowData. m_runSleepCount follows the
 * curves switched on and decides whether leaving the list posts kHideSleepView.
 */
#include "RunSleepCurveViewController.h"

#include "ControlTimings.h"

#include "SleepCurveManagerLink.h"
#include "SleepScreensUi.h"
#include "tableSleepDraw.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/TableViewCell.h"
#include "kit/Timer.h"
#include "shell/FromVXSwitch.h"
#include "shell/WaitOverlay.h"
#include "shell/WorkerHandOff.h"
#include "shell/XUIAlertView.h"

#include "basic/AirconMng.h"
#include "util/AppState.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/NotificationCenter.h"

#include <QEvent>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

const QColor kNameColor(110, 110, 110);
const QColor kWindowColor(1, 116, 204);
const QColor kWeekColor(125, 125, 125);
const QColor kTemperatureColor(129, 144, 148);
// The drawing's points stand kPointDrop below their records' y: the highest temperature's
// (y 0) lies on the middle of its line, the lowest's (y kDrawHeight) on the middle of its own,
// and the drawing reaches a dot below that.
constexpr double kLineMiddle = 0.5;
const QRectF kDrawFrame(RunSleepCurveViewController::kDrawLeft,
                        RunSleepCurveViewController::kHighestLineY + kLineMiddle - tableSleepDraw::kPointDrop,
                        RunSleepCurveViewController::kDrawWidth + 5,
                        RunSleepCurveViewController::kDrawHeight + tableSleepDraw::kPointDrop + tableSleepDraw::kDotSize);
const QRectF kSwitchFrame(220, 10, 57, 18);
// The name ends at 16 + 80 = 96 and the switch starts at 220, so with kSwitchGap the time window
// is left 220 - 96 - 10 = 114.
const QRectF kNameFrame(16, 10, 80, 21);
// With these two the card starts 4 below the row's top and is kCellHeight - 6 high.
constexpr double kCardTop = 4;
constexpr double kCardBottomGap = 2;
// Between the time window's text and the switch.
constexpr double kSwitchGap = 10;
constexpr double kWaitingWidth = 320;
constexpr double kWaitingHeight = 480;

QString text(const char* key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

Label* makeLabel(QWidget* parent, const QRectF& frame, double fontSize, const QColor& color, const char* name)
{
    auto* label = new Label(frame, parent);
    label->setObjectName(name);
    label->setFont(Fonts::systemFont(fontSize));
    label->setTextColor(color);
    label->setBackgroundColor(Qt::transparent);
    return label;
}

}  // namespace

RunSleepCurveViewController::RunSleepCurveViewController(WaitOverlay* appOverlay, QObject* parent)
    : ViewController(parent), m_appOverlay(appOverlay)
{
    setObjectName("RunSleepCurveViewController");
}

RunSleepCurveViewController::~RunSleepCurveViewController()
{
    // Stops the repeating refresh, which would otherwise call getRunSleep on a controller that is
    // going away.
    if (m_refreshTimer)
        m_refreshTimer->invalidate();
}

// Returns the highest value first, then the lowest, compared as whole numbers: "26", "24", "27"
// give {"27", "24"}. Text that does not start with a number counts as 0, and a curve without
// points gives two zeros.
QStringList RunSleepCurveViewController::getMostAry(const SleepCurve::Points& points)
{
    if (points.empty())
        return {"0", "0"};
    int highest = std::atoi(points.front().pVal().c_str());
    int lowest = highest;
    for (const auto& point : points) {
        const int value = std::atoi(point.pVal().c_str());
        highest = std::max(highest, value);
        lowest = std::min(lowest, value);
    }
    return {QString::number(highest), QString::number(lowest)};
}

QString RunSleepCurveViewController::setWeekShow(const std::optional<SleepCurve::Texts>& days)
{
    return SleepScreensUi::bracketedDayTexts(days);
}

bool RunSleepCurveViewController::isRefreshing() const
{
    return m_refreshTimer && m_refreshTimer->isValid();
}

bool RunSleepCurveViewController::isWaitViewShown() const
{
    // Still true for a while after hideWaitIndicator, until the linger timer hides the holder.
    return m_waitingV && !m_waitingV->isHidden();
}

void RunSleepCurveViewController::viewDidLoad()
{
    View* root = view();
    root->setObjectName("runSleepCurveView");
    // Lets eventFilter notice when the view is put on a parent or taken off it.
    root->installEventFilter(this);
    m_tableView = new TableView(root->bounds(), TableView::Style::Plain, root);
    m_tableView->setObjectName("runSleepTable");
    m_tableView->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_tableView->setBackgroundColor(QColor(235, 235, 235));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // Holder of the wait overlay, hidden except while showWaitIndicator needs it. It is a child of
    // the list's own view, so it goes wherever the list goes.
    m_waitingV = new View(QRectF(0, 0, kWaitingWidth, kWaitingHeight), root);
    m_waitingV->setObjectName("runSleepWaitingView");
    m_waitingV->setHidden(true);
    m_lists = {};
    m_runSleepCount = 0;
    // The table and the holder must exist by now: the overlay is shown in the holder, and the
    // load's callback fills the table and hides the overlay.
    showWaitIndicator();
    getRunSleep();
    startRefreshTimer();
}

void RunSleepCurveViewController::startRefreshTimer()
{
    // One timer at a time; a second would double the loads, and only the last one stored could be
    // stopped.
    if (m_refreshTimer)
        return;
    m_refreshTimer = Timer::scheduledTimer(ControlTimings::runningCurvesRefresh(), true, this,
                                           [this](Timer*) { getRunSleep(); });
}

// ---- Loading.

std::optional<RunSleepCurveViewController::Lists> RunSleepCurveViewController::loadRunningCurves()
{
    // Runs on a worker, so it fills Lists of its own and touches no member. nullopt means there is
    // no group to address, while an empty Lists means that nothing runs; getRunSleep treats the
    // two differently.
    AirconMng* manager = AppState::shared().pAirconMng();
    if (!manager)
        return std::nullopt;
    const int current = manager->currentGroupIndex();
    const auto groups = manager->airconArr();
    // The index and the groups come from two separate calls, so the index is checked against the
    // groups actually received. A group without units has nothing to query.
    if (current < 0 || current >= int(groups.size()) || groups[current].empty())
        return std::nullopt;
    const SleepCurve::AddressedUnits units = SleepCurveManagerLink::addressedUnits(*manager);
    // The call also reports whether a curve is selected, and the manager is told from here, still
    // on the worker.
    const auto running = SleepCurve::getCurrentCurveWithDevice(
        units, [manager](bool selected) { manager->setBHaveSelectedCurve(selected); });
    // Without an answer there are simply no points, and the curves are listed with no current
    // point marked.
    const auto points = SleepCurve::getCurrentExecPoint(units).value_or(std::vector<CurveExecPoint>{});
    Lists lists;
    // Each pass adds exactly one entry to every list. A null curve is skipped before the first
    // append, so the lists stay the same length and one index serves them all.
    for (const auto& curve : running.value_or(SleepCurve::List{})) {
        if (!curve)
            continue;
        const auto& values = curve->values();
        lists.nowRunSleepAy.push_back(curve);
        // The window runs from the first point's time to the last's: 22:00 and 06:00 give
        // "(22:00-06:00)". A curve without points has no front() or back() to read and gets an
        // empty text.
        lists.sleepTimeAy << (values.empty() ? QString()
                                             : QString("(%1-%2)").arg(qs(values.front().pTime()), qs(values.back().pTime())));
        lists.sleepNameAy << qs(curve->name());
        // Only running curves were asked for, so each switch starts as on.
        lists.switchTagAy << "1";
        lists.dataMostAy.push_back(getMostAry(values));
        lists.sleepIDAy << qs(curve->ID());
        lists.sleepWeekAy << setWeekShow(curve->executeDays());
        // Units running the same curve report the same point; the first report names it.
        QString current;
        for (const auto& point : points)
            if (point.curveID() == curve->ID()) {
                current = qs(point.point());
                break;
            }
        lists.sleepCurrentPointArr << current;
        // Scaled here to the size of the drawing area, so the cells need no calculation of their
        // own.
        lists.drawDataArry.push_back(sleepData::sleepDatachange(values, float(kDrawWidth), float(kDrawHeight)));
    }
    return lists;
}

void RunSleepCurveViewController::getRunSleep()
{
    m_loading = true;
    // The worker writes here and the callback reads it afterwards, so m_lists is never touched
    // from two threads.
    auto result = std::make_shared<std::optional<Lists>>();
    WorkerHandOff::run(
        this, [result] { *result = loadRunningCurves(); },
        [this, result] {
            m_loading = false;
            // No group to address: the overlay stays until its cancel button.
            if (!*result)
                return;
            // The lists are replaced as a whole. A curve switched off earlier, kept until now with
            // its switch off, drops out if the service no longer reports it.
            m_lists = std::move(**result);
            // Each curve just loaded is on, so the count is the length of the list; reloadShowData
            // adjusts it from then on.
            m_runSleepCount = int(m_lists.sleepIDAy.size());
            m_tableView->reloadData();
            hideWaitIndicator();
            // The tag lets the dismissal handler tell this alert, which closes the list, from the
            // results of a switch.
            if (m_runSleepCount == 0)
                XUIAlertView::showAlert(QString(), text("NoExcuteSleepCurve"), this, text("sure"), {}, kNoCurveAlertTag);
        });
}

// ---- Cells.

TableViewCell* RunSleepCurveViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    // A reused cell still carries the views of the curve it showed before, so its content is
    // cleared below before it is filled.
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = new TableViewCell(TableViewCell::Style::Default, "Cell");
        cell->setBackgroundColor(Qt::transparent);
    }
    // The section is the curve's index in m_lists.
    const int i = indexPath.section;
    cell->setObjectName(QString("runningCurve%1").arg(i));
    // The views are made anew; the old ones go once the event that may have come from one of
    // them (a switch's) has returned.
    for (QWidget* old : View::subviewsOf(cell->contentView()))
        if (old != cell->textLabel()) {
            View::removeFromSuperview(old);
            old->deleteLater();
        }
    cell->textLabel()->setText(QString());
    cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
    View* content = cell->contentView();
    auto* background = new ImageView(Image::named("Run_bg.png"), content);
    background->setObjectName("curveCard");
    // The card reaches up behind its header (name, time window, switch), which it holds, and
    // ends within its row, so its lower edge shows rather than being cut off by the row's end.
    background->setFrame(QRectF(8, kCardTop, 303.5, kCellHeight - kCardBottomGap - kCardTop));
    auto* name = makeLabel(content, kNameFrame, 13, kNameColor, "curveName");
    name->setAdjustsFontSizeToFitWidth(true);
    name->setMinimumFontSize(8);
    // value() gives an empty text for an index past the end, so a row that no longer has a curve
    // is drawn blank instead of reading out of range.
    name->setText(m_lists.sleepNameAy.value(i));
    // The time window takes the room between the name and the switch, shrinking there.
    auto* window = makeLabel(content, QRectF(kNameFrame.right(), 10, kSwitchFrame.left() - kNameFrame.right() - kSwitchGap, 21), 19,
                             kWindowColor, "curveWindow");
    window->setTextAlignment(Qt::AlignHCenter);
    window->setAdjustsFontSizeToFitWidth(true);
    window->setMinimumFontSize(10);
    window->setText(m_lists.sleepTimeAy.value(i));
    auto* week = makeLabel(content, QRectF(22, 36, 245, 20), 13, kWeekColor, "curveWeek");
    week->setAdjustsFontSizeToFitWidth(true);
    week->setMinimumFontSize(7);
    week->setText(m_lists.sleepWeekAy.value(i));
    // A vector has no such default on operator[], so the index is checked by hand, here and for
    // the drawing's records.
    const QStringList most = i < int(m_lists.dataMostAy.size()) ? m_lists.dataMostAy[i] : QStringList{"0", "0"};
    // getMostAry puts the highest value first, so value(0) goes to the upper label at 49 and
    // value(1) to the lower one at 93.
    for (const auto& [frame, value, objectName] : {std::tuple{QRectF(11, 49, 22, 21), most.value(0), "curveHighest"},
                                                   std::tuple{QRectF(11, 93, 22, 21), most.value(1), "curveLowest"}}) {
        auto* label = makeLabel(content, frame, 12, kTemperatureColor, objectName);
        label->setShadowColor(Qt::white);
        label->setShadowOffset({0, 1});
        label->setTextAlignment(Qt::AlignLeft);
        label->setText(value);
    }
    for (const double y : {kHighestLineY, kLowestLineY}) {
        auto* line = new ImageView(Image::named("line_2.png"), content);
        line->setFrame(QRectF(25, y, kLinesRight - 25, 1));
    }
    const sleepData::Records records = i < int(m_lists.drawDataArry.size()) ? m_lists.drawDataArry[i] : sleepData::Records{};
    auto* drawing = new tableSleepDraw(kDrawFrame, records, m_lists.sleepCurrentPointArr.value(i), content);
    drawing->setObjectName("curveDrawing");
    drawing->setBackgroundColor(Qt::transparent);
    // The top strip is no tap on the curve: only the switch acts there.
    auto* strip = new Button(QRectF(0, 0, 277, 30), content);
    strip->setObjectName("curveTopStrip");
    // Made after the strip so that it lies on top and gets its touches: the strip covers 0 to 277
    // by 0 to 30, and the switch at 220 to 277 by 10 to 28 is wholly inside it.
    auto* curveSwitch = new FromVXSwitch(kSwitchFrame, content);
    curveSwitch->setObjectName("curveSwitch");
    // The state is set before the target is added, so drawing a row cannot start or stop a curve.
    curveSwitch->defaultStatusWithOn(m_lists.switchTagAy.value(i) == "1");
    // Tells switchOffOn which curve was flipped.
    curveSwitch->setTag(i);
    curveSwitch->addTarget(Control::ValueChanged, [this](Control* sender) { switchOffOn(static_cast<VXSwitch*>(sender)); });
    return cell;
}

void RunSleepCurveViewController::didSelectRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    const int i = indexPath.section;
    // The row may be older than the lists, so the index is checked before the curve is read.
    if (i < 0 || i >= int(m_lists.nowRunSleepAy.size()))
        return;
    // Opening the curve's page is left to whoever observes this. The status sent is the one in
    // switchTagAy, not the position of a switch whose call is still out.
    NotificationCenter::defaultCenter().post(
        kSleepShowView, this,
        {{kSleepDataKey, m_lists.nowRunSleepAy[i]->ID()},
         {kStatusKey, std::string(m_lists.switchTagAy.value(i) == "1" ? "1" : "0")}});
}

// ---- Switches: a blocking start or stop on a worker, the lists written back here.

void RunSleepCurveViewController::switchOffOn(VXSwitch* curveSwitch)
{
    const int section = curveSwitch->tag();
    const bool start = curveSwitch->isOn();
    // The id and the wanted state are copied now, because the lists may be replaced while the
    // worker runs and the row number would then mean another curve.
    const std::string curveId = m_lists.sleepIDAy.value(section).toStdString();
    const bool known = section >= 0 && section < m_lists.sleepIDAy.size();
    // False from the start, so an unknown row or a missing manager ends in switchDone as a
    // failure.
    auto succeeded = std::make_shared<bool>(false);
    WorkerHandOff::run(
        this,
        [succeeded, curveId, start, known] {
            AirconMng* manager = AppState::shared().pAirconMng();
            if (!known || !manager)
                return;
            const auto units = SleepCurveManagerLink::addressedUnits(*manager);
            *succeeded = start ? SleepCurve::execSleepCurveOnCurrentGroup(curveId, units)
                               : SleepCurve::cancelExecSleepCurve(curveId, units);
            if (*succeeded)
                manager->getExtraInfoOfDevices(2);  // the units' curve flags as they are now
        },
        [this, curveId, start, succeeded] { switchDone(curveId, start, *succeeded); });
}

void RunSleepCurveViewController::switchDone(const std::string& curveId, bool start, bool succeeded)
{
    if (succeeded) {
        // The alert only informs: it lacks kNoCurveAlertTag, so dismissing it leaves the list
        // open.
        XUIAlertView::showAlert(text("sleepCurve"), text(start ? "configureSleepSuc" : "cancelSleepCurveSuc"), this,
                                text("sure"));
        reloadShowData(curveId, start);
        return;
    }
    XUIAlertView::showAlert(text("sleepCurve"), text(start ? "runSleepCurveFail" : "cancelSleepCurveFail"), this,
                            text("sure"));
    // The switch shows what the service last confirmed.
    m_tableView->reloadData();
}

// The lists may have been loaded again, or the switch flipped again, while the call was out:
// the curve is found by its id and takes the state the call made, whatever its row shows now.
void RunSleepCurveViewController::reloadShowData(const std::string& curveId, bool on)
{
    // This is -1 when a reload has dropped the curve; the state and the count are then left alone.
    const int section = int(m_lists.sleepIDAy.indexOf(QString::fromStdString(curveId)));
    // The count moves only when the state really changes. With two curves on, stopping one gives
    // 1, and a second report of the same stop leaves it at 1.
    if (section >= 0 && section < m_lists.switchTagAy.size() && (m_lists.switchTagAy[section] == "1") != on) {
        m_lists.switchTagAy[section] = on ? "1" : "0";
        m_runSleepCount += on ? 1 : -1;
    }
    // The stopped curve keeps its row, now drawn with the switch off, so it can be started again
    // from there.
    m_tableView->reloadData();
}

// ---- Leaving.

void RunSleepCurveViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
    // The slot is released for each alert, but only the one saying that nothing runs goes on to
    // close the list.
    if (alert->tag() != kNoCurveAlertTag || !isViewLoaded())
        return;
    // Nothing runs: the list closes.
    View::removeFromSuperview(view());
    view()->setHidden(true);
}

void RunSleepCurveViewController::viewWillDisappear(bool)
{
    listLeftWindow();
}

bool RunSleepCurveViewController::eventFilter(QObject* watched, QEvent* event)
{
    // MainScreenLinks puts this view on the window and takes it off directly, so the change of
    // parent shows that the list has left. Getting a parent again clears m_left, so the next
    // departure is noticed too. isViewLoaded() is asked first so that view() is not called before
    // there is one.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::ParentChange && !view()->parentWidget())
        listLeftWindow();
    else if (isViewLoaded() && watched == view() && event->type() == QEvent::ParentChange && view()->parentWidget())
        m_left = false;
    return ViewController::eventFilter(watched, event);
}

void RunSleepCurveViewController::listLeftWindow()
{
    // Stopped before m_left is looked at, so a timer still running is ended even when the
    // departure was already noted.
    if (m_refreshTimer)
        m_refreshTimer->invalidate();
    m_refreshTimer = nullptr;
    // One departure can arrive both through viewWillDisappear and through the change of parent;
    // only the first goes on to the notice below.
    if (m_left)
        return;
    m_left = true;
    // Posted when no curve is on, either because none was loaded or because the user switched the
    // last one off here.
    if (m_runSleepCount == 0)
        NotificationCenter::defaultCenter().post(kHideSleepView, this);
}

// ---- Wait overlay inside the list's own view.

void RunSleepCurveViewController::showWaitIndicator()
{
    Log::info("%s start.", __func__);
    // A linger timer left from an earlier hide would otherwise hide the holder under the overlay
    // about to be shown.
    if (m_waitLinger)
        m_waitLinger->invalidate();
    if (m_waitingV && isViewLoaded()) {
        // Raised each time so that the overlay covers the table.
        view()->bringSubviewToFront(m_waitingV);
        m_waitingV->setHidden(false);
        if (m_appOverlay)
            m_appOverlay->showIndicatorEx(m_waitingV, QString(), true, this);
    }
    Log::info("%s end.", __func__);
}

void RunSleepCurveViewController::hideWaitIndicator()
{
    Log::info("%s start.", __func__);
    // Only the overlay is told to leave here; the holder stays visible until the linger timer
    // fires.
    if (m_waitingV && m_appOverlay)
        m_appOverlay->hideIndicator(m_waitingV);
    // The holder goes once the overlay in it has left; the main thread is never held for it.
    if (m_waitLinger)
        m_waitLinger->invalidate();
    // A new show invalidates this timer, so the holder never goes from under a shown overlay.
    m_waitLinger = Timer::scheduledTimer(ControlTimings::waitHolderLinger(), false, this, [this](Timer*) {
        if (m_waitingV)
            m_waitingV->setHidden(true);
    });
    Log::info("%s end.", __func__);
}

void RunSleepCurveViewController::onCancelClicked()
{
    // The loader still fills the list when its calls return.
    hideWaitIndicator();
}
