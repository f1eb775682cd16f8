// The curve sections of the extra-functions screen: the switch, the list of the user's curves
// with their run state on the addressed units, start, stop, stop-all and delete, all through
// the asynchronous curve operations whose replies reach this screen on the main thread.
#include "airFuctionAdjustViewController.h"

#include "SleepCurveManagerLink.h"
#include "SleepRequestRelay.h"
#include "attemperationSleepView.h"

#include "kit/AlertView.h"
#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/TableViewCell.h"
#include "network/RequestData.h"
#include "network/User.h"
#include "shell/VxSwitchOnOff.h"
#include "shell/WaitOverlay.h"
#include "shell/XUIAlertView.h"
#include "storage/SleepCurveTable.h"

#include "basic/AirconMng.h"
#include "util/AppState.h"
#include "util/GlobalQueue.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/MainQueue.h"

#include <algorithm>

namespace {

// Titles start at this size and may shrink to kRowMinimumFontSize when the text is wider than its
// label.
constexpr double kRowFontSize = 15.8;
constexpr double kRowMinimumFontSize = 10;
constexpr double kSwitchCaptionX = 44;
constexpr double kSwitchCaptionGap = 8;
// The cell's margin right of its accessory, the curve switch.
constexpr double kSwitchRowMargin = 10;
const QColor kRowTextColor(200, 200, 200);
const QColor kRowShadowColor(30, 30, 30);
// State of a curve whose stop has no reply yet. The wait of a stop-all goes on while one curve is
// still in this state.
constexpr const char* kUnknown = "unknown";
constexpr const char* kSuccess = "success";
constexpr const char* kFail = "fail";
constexpr int kNoConnection = 1;
constexpr int kTimedOut = 2;

QString text(const char* key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

AirconMng* manager()
{
    return AppState::shared().pAirconMng();
}

// A missing manager counts as having no right, so the switch, the long press and the detail button
// then refuse.
bool haveCurveRight()
{
    AirconMng* m = manager();
    return m && m->haveOperRightOf(airFuctionAdjustViewController::kCurveRight);
}

// Gives the time of the first or the last point, or an empty string for a curve without points,
// where front() and back() would be undefined.
std::string pointTime(const SleepCurve& curve, bool last)
{
    if (curve.values().empty())
        return {};
    return last ? curve.values().back().pTime() : curve.values().front().pTime();
}

}  // namespace

SleepCurve::AddressedUnits airFuctionAdjustViewController::addressedUnits() const
{
    AirconMng* m = manager();
    return m ? SleepCurveManagerLink::addressedUnits(*m) : SleepCurve::AddressedUnits{};
}

// Each curve operation gets the same shared delegate, and holding the pointer gives the holder a
// share in its ownership.
std::shared_ptr<httpRequestDelegate> airFuctionAdjustViewController::relay()
{
    return m_relay;
}

// Returns 0 for not running, 1 for running on some of the units and 2 for running on all. Only the
// numbers of units are compared, not their addresses: in a group of 3, a curve with 2 units gives
// 1 and one with 3 gives 2. A list longer than the group gives 0.
int airFuctionAdjustViewController::isRunSleep(const QString& curveId) const
{
    const auto found = m_ariconSleepDic.find(curveId);
    if (found == m_ariconSleepDic.end() || found->isEmpty() || found->size() > m_groupAllMacAy.size())
        return 0;
    return found->size() == m_groupAllMacAy.size() ? 2 : 1;
}

// ---- Loading.

void airFuctionAdjustViewController::setInitSleepSwtich()
{
    if (isPurifier())
        return;
    showWaitIndicator();
    AirconMng* m = manager();
    // A negative index means no group is selected. Nothing is requested then, and the overlay
    // shown above is taken down at the end.
    if (m && m->currentGroupIndex() >= 0) {
        // httpRequestDidFinish tells what a reply means only from this state, so it has to be set
        // before the requests go out.
        m_sleepStatusMachine = LoadCurves;
        // A load brings two replies, the curves and the running ones, in either order. Both flags
        // start false so that the overlay stays until the second has come.
        m_receivedAllCurve = false;
        m_receivedReserveCurve = false;
        // True means the replies will end the wait. Otherwise control falls through to the hide
        // below, or the overlay would stay with no reply to end it.
        if (SleepCurve::getAllSleepReserveSleepListWithAsynchronous(relay(), addressedUnits()))
            return;
    }
    hideWaitIndicator();
}

void airFuctionAdjustViewController::setRequestDataHandle(const std::shared_ptr<RequestData>& request, int)
{
    // The request being replaced may still be running. Keeping a reference here stops it from
    // being destroyed by the assignment below; releaseSupThread drops it once it has finished.
    if (m_fuctionRequestData)
        m_supDataThreadArry.push_back(m_fuctionRequestData);
    m_fuctionRequestData = request;
}

void airFuctionAdjustViewController::releaseSupThread()
{
    // The atomic flag works as a lock that is tried and not waited for: true means free. A caller
    // that finds it taken leaves at once, and finished requests it skipped go at a later call.
    bool expected = true;
    if (!m_supEnterRight.compare_exchange_strong(expected, false))
        return;
    // Only finished requests are let go; one still running keeps its entry and is looked at again
    // after the next reply or error.
    std::erase_if(m_supDataThreadArry, [](const std::shared_ptr<RequestData>& request) { return !request->isRunning(); });
    m_supEnterRight.store(true);
}

void airFuctionAdjustViewController::httpRequestDidFinish(RequestData&, const std::map<std::string, std::string>& data)
{
    // Stop-all is handled apart because its keys are positions in the list of stopped ids, so "0"
    // and "1" do not have the meaning they have below. It also ends its own wait and reloads the
    // table itself.
    if (m_sleepStatusMachine == StopAll) {
        OnMessageForCancelAllReserveSleep(data);
        releaseSupThread();
        return;
    }
    // The map is sorted by key, so when one call brings both replies of a load, the curve list "0"
    // is in place before the running curves "1" are matched against it.
    for (const auto& [key, reply] : data) {
        if (key == "0") {
            switch (m_sleepStatusMachine) {
            case LoadCurves:
                Log::info("http respond 0 %s", reply.c_str());
                m_receivedAllCurve = true;
                if (const auto curves = OnMessageForGetAllSleep(reply))
                    loadUserAllSleepData(*curves);
                else
                    loadUserAllSleepData({});
                // The running reply came first: its curves of others get their rows back.
                if (m_receivedReserveCurve)
                    for (const auto& curve : m_runningCurves)
                        if (curve)
                            getOtherReserveSleep(curve);
                break;
            case StopOne: OnMessageForCancelOneSleep(m_selectRow, reply); break;
            case StartOne: OnMessageForReserveOneSleep(m_selectRow, reply); break;
            case DeleteOne: OnMessageForDeleteReserveSleep(reply); break;
            default: break;
            }
        } else if (key == "1" && m_sleepStatusMachine == LoadCurves) {
            Log::info("http respond 1 %s", reply.c_str());
            // Set before the parsing, so a running reply that is empty or cannot be read still
            // counts as received and the load can end; it is taken as nothing running.
            m_receivedReserveCurve = true;
            getReserveSleep(reply.empty() ? SleepCurve::List{}
                                          : SleepCurve::getCurrentCurveParserXML(reply).value_or(SleepCurve::List{}));
        }
    }
    if (m_table)
        m_table->reloadData();
    // One reply is enough for a start, a stop or a delete, while a load must have seen both of its
    // replies.
    if (m_sleepStatusMachine != LoadCurves || (m_receivedAllCurve && m_receivedReserveCurve))
        hideWaitIndicator();
    releaseSupThread();
}

std::optional<SleepCurve::List> airFuctionAdjustViewController::OnMessageForGetAllSleep(const std::string& reply)
{
    const auto user = User::getLoginUser();
    // Without a logged-in session the reply is not parsed, and the caller shows an empty list.
    if (!user || user->session().empty()) {
        Log::info("failed to get login user.");
        return std::nullopt;
    }
    const auto curves = SleepCurve::SleepCurveParserXML(reply);
    // Copies of system curves that left the service lose their local rows.
    SleepCurve::cleanDownloadMarks(curves.value_or(SleepCurve::List{}));
    return curves;
}

void airFuctionAdjustViewController::loadUserAllSleepData(const SleepCurve::List& curves)
{
    // m_sleepShowNameArr, m_allSleepIDArry and m_sleepAllArray run in parallel: entry i of each
    // belongs to table row i. Any change to one must be made to the other two at the same place.
    m_sleepShowNameArr.clear();
    m_allSleepIDArry.clear();
    m_sleepAllArray.clear();
    m_userSleepIdAy.clear();
    for (const auto& curve : curves) {
        if (!curve || curve->isSystem())
            continue;
        m_sleepShowNameArr << qs(curve->titleForNameAndTime());
        m_allSleepIDArry << qs(curve->ID());
        // Holds only the user's own curves, neither system curves nor those of others. Deleting
        // and opening a curve depend on this list.
        m_userSleepIdAy << qs(curve->ID());
        m_sleepAllArray.push_back(curve);
    }
    // System curves go in front of the user's and keep their order. For a reply U1, S1, U2, S2 the
    // first loop leaves U1, U2; S1 then goes in at 0 and S2 at 1, giving S1, S2, U1, U2. Inserting
    // each at 0 would turn the system curves round.
    int at = 0;
    for (const auto& curve : curves) {
        if (!curve || !curve->isSystem())
            continue;
        m_sleepShowNameArr.insert(at, qs(curve->titleForNameAndTime()));
        m_allSleepIDArry.insert(at, qs(curve->ID()));
        m_sleepAllArray.insert(m_sleepAllArray.begin() + at, curve);
        ++at;
    }
}

void airFuctionAdjustViewController::getReserveSleep(const SleepCurve::List& running)
{
    if (AirconMng* m = manager())
        m->setBHaveSelectedCurve(!running.empty());
    // The switch is only ever turned on here. With nothing running it keeps its position, so a
    // list the user opened stays open.
    if (!running.empty())
        setSleepSwitchTo(true);
    m_allReserveSleepIDAy.clear();
    m_ariconSleepDic.clear();
    // Kept because loadUserAllSleepData empties the row lists. When the curve list arrives after
    // this reply, the rows of other users' curves are added again from here.
    m_runningCurves = running;
    const auto user = User::getLoginUser();
    const bool single = user && user->controlSingel();
    const SleepCurve::AddressedUnits units = addressedUnits();
    for (const auto& curve : running) {
        if (!curve)
            continue;
        const QString id = qs(curve->ID());
        m_allReserveSleepIDAy << id;
        QStringList macs;
        // Under single control only the focused unit counts, whatever units the curve itself
        // names. For a group, the curve's own unit list is used.
        if (single) {
            if (units.focusedMac)
                macs << qs(*units.focusedMac);
        } else if (curve->devmac()) {
            for (const auto& mac : *curve->devmac())
                macs << qs(mac);
        }
        // The length of this list is what isRunSleep compares with the number of units in the
        // group.
        m_ariconSleepDic[id] = macs;
        getOtherReserveSleep(curve);
    }
}

void airFuctionAdjustViewController::getOtherReserveSleep(const SleepCurve::Ptr& curve)
{
    const QString id = qs(curve->ID());
    // A curve that already has a row is skipped, which makes a second call for the same curve
    // harmless. One without points has no time window to show, and is skipped too.
    if (m_allSleepIDArry.contains(id) || curve->values().empty() || curve->isSystem())
        return;
    // A curve Night with its first point at 22:00 and its last at 06:00 reads Night(22:00-06:00).
    // Passing all three texts in one arg call matters: a name that itself contains %2 is not
    // filled in again.
    m_sleepShowNameArr << QString("%1(%2-%3)").arg(qs(curve->name()), qs(pointTime(*curve, false)), qs(pointTime(*curve, true)));
    // The id is not added to m_userSleepIdAy, so the row of another user's curve is shown but can
    // neither be opened nor deleted.
    m_allSleepIDArry << id;
    m_sleepAllArray.push_back(curve);
    QStringList macs;
    if (curve->devmac())
        for (const auto& mac : *curve->devmac())
            macs << qs(mac);
    m_ariconSleepDic[id] = macs;
}

void airFuctionAdjustViewController::setSleepSwitchTo(bool on)
{
    if (m_cellSleepSwitch)
        m_cellSleepSwitch->defaultStatusWithOn(on);
}

// ---- Start and stop one curve.

void airFuctionAdjustViewController::OnMessageForReserveOneSleep(int row, const std::string& reply)
{
    // The row was chosen when the request went out, and the list may have become shorter since.
    if (row < 0 || row >= m_allSleepIDArry.size())
        return;
    if (SleepCurve::parseXMLForExecSleepCurve(reply)) {
        const QString id = m_allSleepIDArry[row];
        // The id is kept once, so starting a curve again that already runs on part of the group
        // does not list it twice.
        if (!m_allReserveSleepIDAy.contains(id))
            m_allReserveSleepIDAy << id;
        // A successful start counts for the whole group, so isRunSleep now gives 2 and the row
        // gets its full mark.
        m_ariconSleepDic[id] = m_groupAllMacAy;
    }
    // Runs after a failure as well, so the switch follows what is really listed as running.
    setSleepSwitchTo(!m_allReserveSleepIDAy.isEmpty());
}

void airFuctionAdjustViewController::OnMessageForCancelOneSleep(int row, const std::string& reply)
{
    if (row < 0 || row >= m_allSleepIDArry.size())
        return;
    // The id leaves both collections together. After a failed stop both stay as they were and the
    // curve still shows as running.
    if (SleepCurve::parseXMLForCancelExecSleepCurve(reply)) {
        const QString id = m_allSleepIDArry[row];
        m_allReserveSleepIDAy.removeAll(id);
        m_ariconSleepDic.remove(id);
    }
    setSleepSwitchTo(!m_allReserveSleepIDAy.isEmpty());
}

// ---- The switch and stopping every curve.

void airFuctionAdjustViewController::clickSwitchSleep(VXSwitch* sleepSwitch)
{
    const bool on = sleepSwitch->isOn();
    if (!haveCurveRight()) {
        // The control has already changed its position when this runs, so a refused flip has to be
        // turned back.
        setSleepSwitchTo(!on);
        childUserAlert();
        return;
    }
    // The probe resolves and connects to public hosts, which takes seconds when they do not
    // answer: it runs on a worker behind the overlay, and its answer goes on with this flip
    // only while this flip's wait is still the newest.
    showWaitIndicator();
    // Taken after showWaitIndicator has raised the stamp, so it names this flip's own wait.
    m_switchProbe = SwitchProbe{m_curveWaitStamp, on};
    // The screen may be gone when the probe ends. The worker only carries this pointer along; it
    // is tested and used on the main thread.
    QPointer<airFuctionAdjustViewController> screen(this);
    GlobalQueue::async([screen, waitStamp = m_curveWaitStamp, on, probe = m_makers.isReachable] {
        // With no probe set, the network counts as reachable and canOperServer alone decides.
        const bool reachable = !probe || probe();
        MainQueue::async([screen, waitStamp, on, reachable] {
            if (screen)
                screen->sleepSwitchProbeAnswered(waitStamp, on, reachable);
        });
    });
}

void airFuctionAdjustViewController::sleepSwitchProbeAnswered(std::uint64_t waitStamp, bool on, bool reachable)
{
    // A newer wait began meanwhile (the overlay's cancel, another curve request): this answer
    // belongs to a flip that is over.
    if (!m_switchProbe || m_switchProbe->waitStamp != waitStamp || m_curveWaitStamp != waitStamp) {
        Log::info("sleep curve switch: the probe answered a flip that is over");
        return;
    }
    m_switchProbe.reset();
    // Both must hold: the network answers and the server can be operated. If either fails, the
    // flip is undone and the reconnect alert appears.
    if (reachable && AirconMng::canOperServer()) {
        Log::info("sleep curve %s", on ? "ON" : "OFF");
        // On, or off with nothing running: the list opens or closes; off: every curve stops,
        // behind a wait of its own that takes the place of this one.
        if (on || m_allReserveSleepIDAy.isEmpty()) {
            hideWaitIndicator();
            if (m_table)
                m_table->reloadData();
        } else {
            cancelAllSleep();
        }
        return;
    }
    hideWaitIndicator();
    setSleepSwitchTo(!on);
    showPlainReconnectAlert(reachable);
}

void airFuctionAdjustViewController::showPlainReconnectAlert(bool hostReachable)
{
    auto* alert = new AlertView(QString(),
                                text(hostReachable ? "CannotSetTheSleepCurveForCannotToServer" : "CannotSetTheSleepCurve"),
                                this, text("TryToReConncet"), {text("cancel")});
    // The same tag marks the reconnect alert of httpRequestError, so both can be answered alike.
    alert->setTag(kReconnectAlertTag);
    alert->show();
}

void airFuctionAdjustViewController::cancelAllSleep()
{
    if (m_allReserveSleepIDAy.isEmpty()) {
        setSleepSwitchTo(true);
        setSleepSwitchTo(false);
        Log::info("main thread %s", MainQueue::isMainThread() ? "yes" : "no");
        if (m_table)
            m_table->reloadData();
        return;
    }
    showWaitIndicator();
    // Set before the stops go out, so that their replies are read as numbered results and not as
    // those of the previous operation.
    m_sleepStatusMachine = StopAll;
    // The order of this list matters, since each reply is named by its position in it.
    SleepCurve::Texts ids;
    for (const QString& id : m_allReserveSleepIDAy)
        ids.push_back(id.toStdString());
    if (SleepCurve::cancelExecAllSleepCurveWithAsynchronous(ids, relay(), addressedUnits())) {
        // The switch goes back to on while the stops are under way, because the curves still count
        // as running. cancelSleepReloadData sets its final position.
        setSleepSwitchTo(true);
        m_cancelAllSleepStatusDic.clear();
        // A copy in the order just sent: with ids a, b, c, a reply with key "1" is about b, even
        // if the running list changes before it arrives.
        m_cancelAllIds.assign(m_allReserveSleepIDAy.begin(), m_allReserveSleepIDAy.end());
        for (const QString& id : m_allReserveSleepIDAy)
            m_cancelAllSleepStatusDic[id] = kUnknown;
    }
}

void airFuctionAdjustViewController::OnMessageForCancelAllReserveSleep(const std::map<std::string, std::string>& data)
{
    // Replies may come in one call or spread over several; each call only fills in the results it
    // brings. Keys that are not numbers or lie outside the list are passed over.
    for (const auto& [key, reply] : data) {
        bool numeric = false;
        const int index = QString::fromStdString(key).toInt(&numeric);
        // The ids as they were when the stops went out: the index names the request.
        if (!numeric || index < 0 || index >= int(m_cancelAllIds.size()))
            continue;
        m_cancelAllSleepStatusDic[m_cancelAllIds[index]] =
            SleepCurve::parseXMLForCancelExecSleepCurve(reply) ? kSuccess : kFail;
    }
    // Of three curves with two answered, one is still unknown, so the method returns and the
    // overlay stays. Failures count as answered.
    for (const QString& state : m_cancelAllSleepStatusDic)
        if (state == kUnknown)
            return;
    hideWaitIndicator();
    QPointer<airFuctionAdjustViewController> screen(this);
    // The lists are changed in a later turn of the main queue, after the handling of this reply
    // has returned, and only if the screen still exists.
    MainQueue::async([screen] {
        if (screen)
            screen->cancelSleepReloadData();
    });
}

void airFuctionAdjustViewController::cancelSleepReloadData()
{
    // Only confirmed stops leave the lists. If one of three fails, that curve stays listed as
    // running and the switch stays on. After a time-out, curves with no reply are kept in the same
    // way.
    for (auto it = m_cancelAllSleepStatusDic.cbegin(); it != m_cancelAllSleepStatusDic.cend(); ++it) {
        if (it.value() != kSuccess)
            continue;
        m_allReserveSleepIDAy.removeAll(it.key());
        m_ariconSleepDic.remove(it.key());
    }
    setSleepSwitchTo(!m_allReserveSleepIDAy.isEmpty());
    if (m_table)
        m_table->reloadData();
}

// ---- Deleting.

void airFuctionAdjustViewController::handleLongPressAt(const QPointF& tablePoint)
{
    if (isPurifier())
        return;
    if (!haveCurveRight()) {
        childUserAlert();
        return;
    }
    const auto indexPath = m_table ? m_table->indexPathForRowAtPoint(tablePoint) : std::nullopt;
    // Section 1 holds the curves. Its last row, whose index equals the number of curves, is the
    // one for a new curve and has nothing to delete.
    if (!indexPath || indexPath->section != 1 || indexPath->row >= m_allSleepIDArry.size())
        return;
    // The row was checked against the id list; it also fits here because the lists run in
    // parallel.
    const auto& curve = m_sleepAllArray[indexPath->row];
    if (curve && curve->isSystem()) {
        auto* alert = new AlertView(QString(), text("System curves connot delete"), nullptr, text("sure"));
        alert->show();
        return;
    }
    // Holds the curve's id despite its name. The delete reply does not say which curve it is
    // about, so OnMessageForDeleteReserveSleep takes it from here.
    m_delSleepIndex = m_allSleepIDArry[indexPath->row];
    execDeleteCurve(m_delSleepIndex);
}

void airFuctionAdjustViewController::execDeleteCurve(const QString& curveId)
{
    // The checks go from ownership to run state: another user's curve is refused outright, while
    // an own curve that is running has to be stopped first.
    if (!m_userSleepIdAy.contains(curveId)) {
        XUIAlertView::showAlert(QString(), text("sleepNotYouCannotDel"), this, text("sure"));
        return;
    }
    if (m_allReserveSleepIDAy.contains(curveId)) {
        XUIAlertView::showAlert(QString(), text("sleepNowRunCannotDelAftCancel"), this, text("sure"));
        return;
    }
    // Nothing is sent yet: the id is kept while the user is asked, and the tag tells this question
    // from the plain notices above.
    m_willDelCurveID = curveId;
    XUIAlertView::showAlert(QString(), text("sleepDelCannotBack"), this, text("cancel"), {text("sure")},
                            kDeleteConfirmAlertTag);
}

void airFuctionAdjustViewController::delSleepCurve(const QString& curveId)
{
    // An id that is the text "(null)" counts as no id, and no request is made.
    if (curveId.isEmpty() || curveId == "(null)")
        return;
    showWaitIndicator();
    m_sleepStatusMachine = DeleteOne;
    SleepCurve::deleteSleepCurveWithAsynchronous(curveId.toStdString(), relay());
}

void airFuctionAdjustViewController::OnMessageForDeleteReserveSleep(const std::string& reply)
{
    const auto user = User::getLoginUser();
    if (!user || user->session().empty()) {
        Log::info("failed to get login user.");
        return;
    }
    // An empty reply or one that does not report success leaves the local row and the table as
    // they are.
    if (reply.empty() || !SleepCurve::successParseXML(reply, SleepCurve::kDeleteResult))
        return;
    // The local copy goes first and the rows after it, both for the id kept at the long press.
    SleepCurveTable::delCurveFromLocal(m_delSleepIndex.toStdString(), user->name());
    deleteOneSleep();
}

void airFuctionAdjustViewController::deleteOneSleep()
{
    // The position is looked up before anything is removed and then used for all three parallel
    // lists. With S1, U1, U2 and U1 deleted, it is 1 and each list keeps the entries of S1 and U2.
    const int at = int(m_allSleepIDArry.indexOf(m_delSleepIndex));
    if (at < 0)
        return;
    m_allSleepIDArry.removeAt(at);
    // Removed by value, since this list leaves out system curves and its positions differ from the
    // table rows.
    m_userSleepIdAy.removeAll(m_delSleepIndex);
    if (at < m_sleepShowNameArr.size())
        m_sleepShowNameArr.removeAt(at);
    if (at < int(m_sleepAllArray.size()))
        m_sleepAllArray.erase(m_sleepAllArray.begin() + at);
}

void airFuctionAdjustViewController::clickDetail(int row)
{
    if (!haveCurveRight()) {
        childUserAlert();
        return;
    }
    Log::info("%d", row);
    if (row < 0 || row >= int(m_sleepAllArray.size()) || !m_makers.oneSleepCurve)
        return;
    const auto& curve = m_sleepAllArray[row];
    const QString id = qs(curve->ID());
    // Curves of other users do not open; the tap then does nothing.
    if (!m_userSleepIdAy.contains(id) && !curve->isSystem())
        return;
    m_pushView = true;
    // Running on only some of the units is passed on as running, since isRunSleep gives 1 for it.
    pushScreen(m_makers.oneSleepCurve(curve->ID(), attemperationSleepView::kNowRunSleepShow, isRunSleep(id) != 0));
}

// ---- Web errors.

void airFuctionAdjustViewController::httpRequestError(RequestData&, int code, const std::string& description)
{
    Log::info("sleep curve request failed: %d %s", code, description.c_str());
    // The wait ends for every error code. Codes other than the two below show no alert.
    hideWaitIndicator();
    if (code == kNoConnection) {
        XUIAlertView::showAlert(QString(), text("CannotSetTheSleepCurve"), this, text("TryToReConncet"), {text("cancel")},
                                kReconnectAlertTag);
    } else if (code == kTimedOut) {
        // A time-out is only reported, with no offer to reconnect.
        XUIAlertView::showAlert(text("ConnectTimeOutTitle"), text("ConnectTimeOutMessage"), this, text("sure"));
        if (m_sleepStatusMachine == StopAll)
            cancelSleepReloadData();
    }
    // A failed request is finished too, so errors clear the kept requests just as replies do.
    releaseSupThread();
}

// ---- The overlay of the curve requests: no time-out of its own; it ends with the reply, the
// web client's error or its cancel button.

void airFuctionAdjustViewController::showWaitIndicator()
{
    // Raised even when there is no overlay to show: each new wait makes the answer of an earlier
    // switch probe out of date.
    ++m_curveWaitStamp;
    m_selSleepOrFuction = 1;
    if (m_appOverlay && overlayHost())
        m_appOverlay->showIndicatorEx(overlayHost(), QString(), true, this);
}

void airFuctionAdjustViewController::hideWaitIndicator()
{
    // The overlay's own hide waits its pause on a timer: the main thread is never held.
    if (m_appOverlay && overlayHost())
        m_appOverlay->hideIndicator(overlayHost());
}

// ---- Cells of the curve sections.

TableViewCell* airFuctionAdjustViewController::sleepCell(TableView* tableView, const IndexPath& indexPath)
{
    // The switch row has a cell of its own, so the switch never leaves it for another row.
    const QString identifier = indexPath.section == 0 ? QString("SleepSwitchIdentifier") : QString("SimpleTableIdentifier");
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell)
        cell = new TableViewCell(TableViewCell::Style::Default, identifier);
    // The row's views are made anew; the old ones go once the event that may have come from
    // one of them has returned.
    for (QWidget* old : View::subviewsOf(cell->contentView()))
        if (old != cell->textLabel()) {
            // Taken out at once so that old and new views never show together, while deleteLater
            // puts off the destruction: a button may still be inside its own tap.
            View::removeFromSuperview(old);
            old->deleteLater();
        }
    // The built-in label survives reuse, so its text is cleared; the row shows its text in a Label
    // of its own.
    cell->textLabel()->setText(QString());
    cell->setBackgroundColor(Qt::transparent);
    if (indexPath.section == 0) {
        cell->setObjectName("sleepSwitchCell");
        cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
        // There is one switch for the whole screen, so it is attached only when this cell does not
        // already hold it.
        if (m_cellSleepSwitch && cell->accessoryView() != m_cellSleepSwitch)
            cell->setAccessoryView(m_cellSleepSwitch);
        auto* icon = new ImageView(Image::named("shuimian.png"), cell->contentView());
        icon->setFrame(QRectF(8, 6, 28, 28));
        // The caption ends a gap short of the switch, which stands at the row's right end;
        // a longer one ("Courbe de sommeil") shrinks rather than run up to it.
        const double switchWidth = m_cellSleepSwitch ? m_cellSleepSwitch->frame().width() : 0;
        // With a table 320 wide and a switch 80 wide, 320 - 10 - 80 - 8 - 44 leaves 178 for the
        // caption.
        const double captionWidth = tableView->bounds().width() - kSwitchRowMargin - switchWidth - kSwitchCaptionGap - kSwitchCaptionX;
        auto* label = new Label(QRectF(kSwitchCaptionX, 0, captionWidth, 40), cell->contentView());
        label->setObjectName("sleepSwitchLabel");
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumFontSize(kRowMinimumFontSize);
        label->setText(text("sleepCurve"));
        label->setTextColor(Qt::white);
        label->setBackgroundColor(Qt::transparent);
        cell->setBackgroundView(new ImageView(Image::named("btn_lower_nor.png")));
        cell->setSelectedBackgroundView(new ImageView(Image::named("btn_lower_sel.png")));
    } else {
        const int row = indexPath.row;
        const int count = int(m_sleepShowNameArr.size());
        // The row just past the last name offers a new curve. It has no entry in the lists, so
        // they must not be indexed with it.
        const bool newCurveRow = row == count;
        cell->setObjectName(newCurveRow ? QString("newCurveCell") : QString("curveCell%1").arg(row));
        cell->setSelectionStyle(TableViewCell::SelectionStyle::Blue);
        QString place = "mid";
        // Tested first because the new-curve row is then row 0 and would otherwise get the top
        // image. With three curves, row 0 is "up", rows 1 and 2 are "mid" and row 3 is "down";
        // with none, the single row uses the stand-alone image.
        if (count == 0)
            place = "btn_lower";
        else if (row == 0)
            place = "up";
        else if (newCurveRow)
            place = "down";
        const QString normal = place == "btn_lower" ? "btn_lower_nor.png" : QString("cell_%1_nor.png").arg(place);
        const QString selected = place == "btn_lower" ? "btn_lower_sel.png" : QString("cell_%1_sel.png").arg(place);
        cell->setBackgroundView(new ImageView(Image::named(normal)));
        cell->setSelectedBackgroundView(new ImageView(Image::named(selected)));
        auto* label = new Label(QRectF(30, 10, 220, 20), cell->contentView());
        label->setObjectName("curveTitle");
        label->setText(newCurveRow ? text("newSleepCurve2") : m_sleepShowNameArr[row]);
        label->setTextColor(kRowTextColor);
        label->setFont(Fonts::systemFont(kRowFontSize));
        // A long name with its time window shrinks rather than lose its end.
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumFontSize(kRowMinimumFontSize);
        label->setShadowColor(kRowShadowColor);
        label->setShadowOffset({0, 2});
        label->setBackgroundColor(Qt::transparent);
        // Made anew each time the cell is filled, so the row captured by its handler is the one
        // the cell shows now, even in a reused cell.
        auto* detail = new Button(QRectF(0, 0, 50, 40));
        detail->setObjectName("curveDetailButton");
        detail->setBackgroundColor(Qt::transparent);
        detail->setImage(Image::named("arrow_detail_enter.png"));
        detail->setTag(row);
        if (newCurveRow)
            detail->setUserInteractionEnabled(false);
        else
            detail->addTarget(Control::TouchUpInside, [this, row](Control*) { clickDetail(row); });
        cell->setAccessoryView(detail);
        // Run marks appear only while the switch is on; the new-curve row never has one.
        if (!newCurveRow && m_cellSleepSwitch && m_cellSleepSwitch->isOn()) {
            // value() gives an empty id for a row past the end, where operator[] would be out of
            // range.
            const int runState = isRunSleep(m_allSleepIDArry.value(row));
            if (runState != 0) {
                auto* mark = new ImageView(Image::named("duiGou.png"), cell->contentView());
                mark->setObjectName("runMark");
                mark->setFrame(QRectF(9.5, 13.25, 14, 13.5));
                // A full mark means the curve runs on the whole group, a half-transparent one on
                // part of it.
                mark->setAlpha(runState == 2 ? 1.0 : 0.5);
            }
        }
    }
    return cell;
}
