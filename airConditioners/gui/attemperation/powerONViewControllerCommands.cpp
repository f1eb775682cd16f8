// The command side of the powered-on page: mode, wind and several-attribute commands, the
// confirmation asked before a command cancels a running sleep curve, the runner's callback and
// the cloud-mode weather alert.
#include "powerONViewController.h"

#include "PageCommandDelegate.h"
#include "PageParts.h"
#include "powerONViewControllerDelegate.h"

#include "shell/XAlertFactory.h"
#include "shell/XUIAlertView.h"
#include "shell/appShowIndicatorDelegate.h"

#include "basic/Aircon.h"
#include "basic/AirconCMDThreadFunction.h"
#include "basic/AirconMng.h"
#include "util/AppState.h"
#include "util/Log.h"

namespace {

// Looked up afresh on each call and may be null, so callers test it before use.
AirconMng* manager()
{
    return AppState::shared().pAirconMng();
}

// One matching pair is enough, whatever else the list holds, and an empty list gives false.
// setMultiCMD uses the result to skip the sleep-curve question.
bool switchesOff(const AttributeValues& commands)
{
    for (const auto& [code, value] : commands)
        if (code == "20e001" && value == "30e001")
            return true;
    return false;
}

}  // namespace

void powerONViewController::showIndicator()
{
    if (!m_indicatorDelegate) {
        Log::info("indicatorDelegate NULL");
        return;
    }
    // Having a delegate is not enough: it is also asked whether it answers this particular call.
    if (m_indicatorDelegate->answers(appShowIndicatorDelegate::ShowIndicator))
        m_indicatorDelegate->showIndicator();
}

void powerONViewController::hideIndicator()
{
    if (!m_indicatorDelegate) {
        Log::info("indicatorDelegate NULL");
        return;
    }
    if (m_indicatorDelegate->answers(appShowIndicatorDelegate::HideIndicator))
        m_indicatorDelegate->hideIndicator();
}

std::optional<Weather> powerONViewController::weatherForCloud() const
{
    return m_commandDelegate->weatherForCloud();
}

void powerONViewController::setWeatherForCloud(const std::optional<Weather>& weather)
{
    m_commandDelegate->setWeatherForCloud(weather);
}

void powerONViewController::discardAudioCommand()
{
    if (m_topCtrlEnableDelegate)
        m_topCtrlEnableDelegate->discardAudioCommand();
}

// True when the manager reports a running curve and the selected unit exists and is not a desktop
// one. A null manager or no selection gives false, so the command then goes out without a
// question.
bool powerONViewController::isHaveRunSleep() const
{
    AirconMng* units = manager();
    if (!units || !units->isExecSleepCurve())
        return false;
    const auto unit = units->getSelectedDevice();
    return unit && !unit->isDesktopAC();
}

// The page is the alert's delegate, so the answer comes back to
// alertViewDidDismissWithButtonIndex, where the tag tells which command was waiting. Button 0 is
// the yes that sends it.
void powerONViewController::showConfirmation(int tag)
{
    XUIAlertView::showAlert(PageParts::text("tishi"), PageParts::text("cancelNowRunSleep"), this,
                            PageParts::text("yesText"), {PageParts::text("noText")}, tag);
}

void powerONViewController::setModeCMD(int mode)
{
    view();
    showIndicator();
    Log::info("sender tag = [%d]", mode);
    hideListView();
    m_modes.mark(mode);
    // Choosing the running mode again sends nothing, so the indicator raised above has to be taken
    // down here.
    if (mode == m_currentMode) {
        hideIndicator();
        // Nothing is sent, so no reply will answer a spoken request for this mode.
        discardAudioCommand();
        return;
    }
    if (AirconMng::canOperServer() && isHaveRunSleep()) {
        hideIndicator();
        // The mode travels inside the tag: the dismissal handler subtracts kModeConfirmationTag to
        // get it back, so nothing has to be stored while the question is open.
        showConfirmation(kModeConfirmationTag + mode);
        return;
    }
    // Weather kept from an earlier command must not feed the alert for this one, so it is cleared
    // before sending.
    setWeatherForCloud(std::nullopt);
    // The count is set on the runner, not passed with the command, so it has to be set before the
    // send. It is 1 here because no curve is being cancelled; the confirmed path uses 2.
    AirconCMDThreadFunction::setWaitMessageNum(1);
    // Cloud adaptive: the runner itself waits for its second message and hands over the weather.
    AirconCMDThreadFunction::sendAirConModeCMD(mode, m_commandDelegate);
}

void powerONViewController::setWindCMD(int wind)
{
    view();
    showIndicator();
    Log::info("sender tag = [%d]", wind);
    hideListView();
    if (wind == m_currentWind) {
        hideIndicator();
        return;
    }
    // The question is asked when the server can be operated and a curve runs on the selected unit.
    // The indicator goes down first, since no command is under way while the user decides.
    if (AirconMng::canOperServer() && isHaveRunSleep()) {
        hideIndicator();
        showConfirmation(kWindConfirmationTag + wind);
        return;
    }
    AirconCMDThreadFunction::setWaitMessageNum(1);
    AirconCMDThreadFunction::sendAirConWindCMD(wind, m_commandDelegate);
}

// Sends at once or parks the list behind the question. A list that switches the unit off is sent
// without asking, even while a curve runs.
void powerONViewController::setMultiCMD(const AttributeValues& commands)
{
    view();
    showIndicator();
    if (switchesOff(commands) || !AirconMng::canOperServer() || !isHaveRunSleep()) {
        AirconCMDThreadFunction::setWaitMessageNum(1);
        AirconCMDThreadFunction::sendAirConMultiCMD(commands, m_commandDelegate);
        return;
    }
    hideIndicator();
    // A whole list does not fit into a tag as a mode or wind does, so a copy waits here until the
    // alert is dismissed.
    m_multiCommandInfo = commands;
    showConfirmation(kMultiConfirmationTag);
}

// Finishes what the alert's tag stands for. Each path releases the alert's slot exactly once,
// which is why the branches that return early do it themselves and the others fall through to the
// last line.
void powerONViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    // If a different alert is on show by now, it is closed without counting as a click on any of
    // its buttons.
    XUIAlertView* onShow = XUIAlertView::getAlertOnshow();
    if (onShow && onShow != alert)
        onShow->dismissWithNoneClicked();
    const int tag = alert->tag();
    if (tag == kCloudModeAlertTag && buttonIndex == 0) {
        AirconMng* units = manager();
        const auto unit = units ? units->getSelectedDevice() : nullptr;
        if (unit && unit->isVirtualDevice()) {
            // The slot is given back before the demo alert is requested, and the return below
            // keeps it from being released a second time.
            XUIAlertView::releaseSlotOf(alert, buttonIndex);
            if (XUIAlertView* demo = XAlertFactory::GetAlertByTag(kDemoCityAlertTag, this))
                demo->show();
            return;
        }
        if (m_links.showCityPicker)
            m_links.showCityPicker();
    }
    if (tag == kMultiConfirmationTag) {
        // The stored list is checked as well as the button, because it is dereferenced for the
        // send.
        if (buttonIndex == 0 && m_multiCommandInfo) {
            showIndicator();
            // The unit's answer and the manager's news that the curve was cancelled.
            AirconCMDThreadFunction::setWaitMessageNum(2);
            AirconCMDThreadFunction::sendAirConMultiCMD(*m_multiCommandInfo, m_commandDelegate);
        } else if (buttonIndex != 0) {
            discardAudioCommand();
        }
        // Dropped after either answer, so a later dismissal cannot send an old list.
        m_multiCommandInfo.reset();
        XUIAlertView::releaseSlotOf(alert, buttonIndex);
        return;
    }
    // Offsets 0 to 9 are taken as modes, and the wind branch does the same from its own base. The
    // two bases must therefore lie at least ten apart, or a wind answer would be read as a mode.
    if (tag >= kModeConfirmationTag && tag < kModeConfirmationTag + 10) {
        if (buttonIndex == 0) {
            showIndicator();
            setWeatherForCloud(std::nullopt);
            AirconCMDThreadFunction::setWaitMessageNum(2);
            AirconCMDThreadFunction::sendAirConModeCMD(tag - kModeConfirmationTag, m_commandDelegate);
        } else {
            discardAudioCommand();
        }
    } else if (tag >= kWindConfirmationTag && tag < kWindConfirmationTag + 10) {
        if (buttonIndex == 0) {
            showIndicator();
            AirconCMDThreadFunction::setWaitMessageNum(2);
            AirconCMDThreadFunction::sendAirConWindCMD(tag - kWindConfirmationTag, m_commandDelegate);
        } else {
            discardAudioCommand();
        }
    }
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
}

// Shows the weather alert once per stored weather, and only while the page is in cloud adaptive
// mode with automatic wind.
void powerONViewController::OnMainThreadSetCloudRunModeAlert()
{
    Log::info("%s start", "OnMainThreadSetCloudRunModeAlert");
    const auto weather = weatherForCloud();
    // Leaving here does not clear the weather, so a later call can still show it once mode and
    // wind match.
    if (!weather || m_currentMode != CloudAdaptive || m_currentWind != WindAuto)
        return;
    // Cleared before the type is checked: a weather without a type is used up too, and a second
    // call finds nothing to show.
    setWeatherForCloud(std::nullopt);
    if (weather->strType().empty())
        return;
    // The service's texts are only arguments of the format, never a format themselves.
    const QString message = PageParts::text("cityWeatherMode")
                                .arg(QString::fromStdString(weather->CityName()),
                                     QString::fromStdString(weather->strType()), QString::number(weather->temp()));
    if (XUIAlertView* alert = XAlertFactory::GetAlertByTag(kCloudModeAlertTag, this)) {
        alert->setMessage(message);
        alert->show();
    }
}
