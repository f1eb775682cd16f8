// The talking assistant on the main control screen: the speak button of the Chinese interface,
// the keywords of a spoken request turned into one command set for the focused unit, its checks,
// its hand-over to the powered-on page, and the spoken and shown answer.
#include "attemperationMainViewController.h"

#include "commonAirconGroup.h"
#include "powerONViewController.h"
#include "tempViewController.h"

#include "AssistantSettings.h"
#include "NorvoSpirit.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "kit/Button.h"
#include "kit/Screen.h"
#include "shell/XUIAlertView.h"
#include "util/AppState.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/NotificationCenter.h"
#include "util/StringAdditions.h"

namespace {

constexpr const char* kChineseInterface = "zh-Hans";
constexpr const char* kBusinessType = "BUS_ZNYYKT";
constexpr const char* kDeviceType = "DEV_AC";
constexpr double kSpeakButtonX = 25;
constexpr double kSpeakButtonYTall = 388;
constexpr double kSpeakButtonYShort = 300;
constexpr QSizeF kSpiritOffset(0, 20);
constexpr int kCloudPageMode = 3;

AirconMng* units() { return AppState::shared().pAirconMng(); }

}  // namespace

// Clearing the remembered command set here means an answer that comes in afterwards finds nothing
// to report and stays silent.
void attemperationMainViewController::initSpiritKeyValue()
{
    m_audioCmdIdx = VoiceCommandPlan::makeAudioCmdIdx();
    m_lastFuncs.reset();
}

void attemperationMainViewController::showSpiritView() { configAudioSpeakBtn(view()); }

// The assistant object is kept and only its button is hidden, so the next configAudioSpeakBtn call
// brings the same one back instead of building another.
void attemperationMainViewController::hideSpiritView()
{
    if (!m_spiritView)
        return;
    m_spiritView->hideSpeakBtn(false);
    m_spiritView->speakBtnView()->setHidden(true);
}

// Safe to repeat: the assistant is built on the first call that succeeds, and later calls only
// bring its button back. The argument is ignored; the button always goes on the screen's own view.
void attemperationMainViewController::configAudioSpeakBtn(View* /*view*/)
{
    if (m_spiritView) {
        // Hidden and fully transparent both count as not shown, so both states are undone
        // together. A button already visible is left as it is.
        if (m_spiritView->speakBtnView()->isHidden() || m_spiritView->speakBtn()->alpha() == 0) {
            m_spiritView->speakBtnView()->setHidden(false);
            m_spiritView->showSpeakBtn(false);
        }
        return;
    }
    // In any other interface language the assistant is never built and m_spiritView stays null,
    // which is why its users check the pointer. The language is looked at only before building; an
    // assistant that already exists is not removed here.
    if (QString::fromStdString(StringAdditions::currentLanguage()).compare(QLatin1String(kChineseInterface),
                                                                            Qt::CaseInsensitive) != 0)
        return;
    // Only an exact match with the tall height gives 388. Every other height, larger ones
    // included, gives 300.
    const double y = Screen::height() == Screen::kTallHeight ? kSpeakButtonYTall : kSpeakButtonYShort;
    m_spiritView = NorvoSpirit::spiritViewWithParentView(view(), QPointF(kSpeakButtonX, y), this, kSpiritOffset, true);
    if (!m_spiritView)
        return;
    m_spiritView->setUseClearBackgound(true);
    m_spiritView->setShouldShowSpirit(false);
    m_spiritView->setSpeakBtnDraggable(false);
    m_spiritView->backgroundView()->setHidden(true);
    m_spiritView->dialogAreaView()->setUserInteractionEnabled(false);
    m_spiritView->upperDialogView()->setUserInteractionEnabled(false);
    m_spiritView->lowerDialogView()->setUserInteractionEnabled(false);
    m_spiritView->setSpiritType(0);
    m_spiritView->setKeywordAdjustmentEnabled(true);
    m_spiritView->setKeywordAdjustmentParamsWithDeveloperId(
        QString::fromStdString(AssistantSettings::developerId()),
        QString::fromStdString(AssistantSettings::communicationPassword()), QLatin1String(kBusinessType),
        QLatin1String(kDeviceType));
}

void attemperationMainViewController::onNorvoSpiritEnabled(NorvoSpirit* spirit)
{
    const QString greeting = QString::fromStdString(VoiceCommandPlan::greeting());
    spirit->setLowerDisplayText(greeting);
    spirit->setAudioText(greeting);
}

// The recognized text is only stored here. The keyword overload passes it to the planner, so it
// must have arrived before the keywords do; it stays in place until the next recognized text
// replaces it.
bool attemperationMainViewController::onNorvoSpirit(NorvoSpirit*, const QString& recognizedText)
{
    m_wrongString = recognizedText;
    return false;
}

bool attemperationMainViewController::setOneCommand(int index, VoiceCommandPlan::CommandSet& commands)
{
    return VoiceCommandPlan::setOneCommand(index, commands);
}

// Builds a fresh snapshot on each call, so the planner and the checks see the state of that
// moment. The unit's own values come first and the page's are laid over them; without a focused
// unit the defaults are used, and without a group status object the page status is 0.
VoiceCommandPlan::UnitView attemperationMainViewController::selectedUnitView() const
{
    const std::shared_ptr<Aircon> focused = units() ? units()->getSelectedDevice() : nullptr;
    VoiceCommandPlan::UnitView unit = focused ? VoiceCommandPlan::viewOf(*focused) : VoiceCommandPlan::UnitView{};
    unit.pageStatus = m_groupStatuMng ? m_groupStatuMng->getAirconStatus() : 0;
    if (m_powerOnViewCtrl) {
        unit.isRealCloud = m_powerOnViewCtrl->isRealCloud();
        unit.isRealWind = m_powerOnViewCtrl->isRealWind();
    }
    return unit;
}

bool attemperationMainViewController::checkMultiCommand(const VoiceCommandPlan::CommandSet& commands) const
{
    return VoiceCommandPlan::checkMultiCommand(commands, selectedUnitView());
}

// Turns the keywords into a plan and carries it out: speak, then alert, answer with the status, or
// send through the powered-on page. A sent command gets its spoken result later, from
// responseForAudioCommand.
void attemperationMainViewController::onNorvoSpirit(NorvoSpirit* spirit, const QStringList& keywords)
{
    std::vector<std::string> list;
    for (const QString& keyword : keywords)
        list.push_back(keyword.toStdString());
    const VoiceCommandPlan::Plan plan =
        VoiceCommandPlan::planForKeywords(list, selectedUnitView(), m_wrongString.toStdString());
    // Sentences go out before the outcome is looked at, so the outcomes that return at once have
    // still said theirs.
    for (const std::string& sentence : plan.said) {
        spirit->setAudioText(QString::fromStdString(sentence));
        spirit->setLowerDisplayText(QString::fromStdString(sentence));
    }
    using Outcome = VoiceCommandPlan::Outcome;
    switch (plan.outcome) {
    case Outcome::Nothing:
    case Outcome::Apology:
        return;
    case Outcome::UnitOffAlert:
    case Outcome::InvalidAlert:
        // The two alerts share this screen as delegate, and the tag is what tells them apart.
        if (XUIAlertView* alert = XUIAlertView::showAlert(QString(), QString::fromStdString(plan.alertMessage), this,
                                                          QStringLiteral("确定")))
            alert->setTag(plan.outcome == Outcome::UnitOffAlert ? VoiceCommandPlan::kUnitOffAlertTag
                                                                : VoiceCommandPlan::kInvalidAlertTag);
        return;
    case Outcome::AnswerStatus:
        answerStatus(spirit);
        return;
    case Outcome::SendCloudMode:
    case Outcome::SendSet:
        break;
    }
    powerONViewController* page = m_powerOnViewCtrl;
    // Checked before the set is remembered, so a command that cannot be sent leaves no set behind
    // to be answered later.
    if (!page) {
        Log::warn("no powered-on page to send a voice command through");
        return;
    }
    // Remembered first: the page may answer at once.
    m_lastFuncs = plan.set;
    if (plan.outcome == Outcome::SendCloudMode) {
        page->setModeCMD(kCloudPageMode);
        return;
    }
    // The page gets only the settings picked out for sending, while m_lastFuncs keeps the whole
    // set for wording the answer.
    const VoiceCommandPlan::CommandSet settings = VoiceCommandPlan::sentSettings(plan.set);
    page->setMultiCMD(AttributeValues(settings.begin(), settings.end()));
}

void attemperationMainViewController::answerStatus(NorvoSpirit* spirit)
{
    // The spoken sentence keeps the unit's words; the bubble shows them as read.
    const std::string status = getMainStatusOfSelectedDevice();
    spirit->setAudioText(QString::fromStdString(status));
    spirit->setLowerDisplayText(QString::fromStdString(VoiceCommandPlan::shownStatus(status)));
}

void attemperationMainViewController::discardAudioCommand() { m_lastFuncs.reset(); }

std::string attemperationMainViewController::getMainStatusOfSelectedDevice() const
{
    return VoiceCommandPlan::statusSentence(selectedUnitView(), [](const std::string& key) {
        return LocalizedStrings::text(key);
    });
}

// Called with the unit's notification and true when a refresh ends the wait, and with null and
// false at the time-out. Null skips the serial number check, as there is no answer to match.
void attemperationMainViewController::responseForAudioCommand(const Notification* notification, bool result)
{
    if (notification) {
        const long long sn = notification->integer(Aircon::kCommandSnKey);
        const std::shared_ptr<Aircon> focused = units() ? units()->getSelectedDevice() : nullptr;
        // A report with serial number 0, or one the focused unit is not awaited for, returns with
        // the remembered set untouched, so the real answer or the time-out can still speak for it.
        if (sn == 0 || !focused || !units()->isWaitingForResponseOf(focused->WiFiMac(), sn))
            return;
    }
    if (!m_lastFuncs || m_lastFuncs->empty() || !m_spiritView)
        return;
    const VoiceCommandPlan::CommandSet commands = *m_lastFuncs;
    // Taken out before anything is said, so one command is answered at most once: a time-out
    // following the answer finds nothing left.
    m_lastFuncs.reset();
    // A request that only asked for the status is answered with the status itself, whatever the
    // result was.
    if (VoiceCommandPlan::isLoneStatusQuery(commands)) {
        answerStatus(m_spiritView);
        return;
    }
    // The temperature display follows only a successful change; after a time-out it is left alone
    // and just the sentence is given.
    if (VoiceCommandPlan::changesTemperature(commands) && result && m_powerOnViewCtrl
        && m_powerOnViewCtrl->tempController())
        m_powerOnViewCtrl->tempController()->showSettingTemperature();
    const QString sentence = QString::fromStdString(VoiceCommandPlan::answerSentence(commands, result));
    m_spiritView->setAudioText(sentence);
    m_spiritView->setLowerDisplayText(sentence);
}
