/*
 * Draws the temperature digits and turns slider movement into set-temperature commands. Dragging
 * only redraws; releasing goes through setTemperatureCMD, which may ask about a running sleep
 * curve before sendTemperature hands the value to the runner. A refused question or a failed
 * command puts back the manager's set temperature. m_currentTemp holds the set temperature
 * throughout, while the room temperature is read from the manager whenever it is drawn. A timer
 * hides the slider again, held off by m_canHiddenSlider during a drag. Community temperature
 * pushes may arrive on another thread and are moved to the main queue.
 */
#include "tempViewController.h"

#include "CommunityTemperatureBox.h"
#include "PageCommandDelegate.h"
#include "PageParts.h"
#include "ControlTimings.h"
#include "hideListViewDelegate.h"

#include "kit/AlertView.h"
#include "kit/Image.h"
#include "kit/ImageLoader.h"
#include "kit/TapGestureRecognizer.h"
#include "shell/GifPlayManagerView.h"
#include "shell/appShowIndicatorDelegate.h"

#include "basic/Aircon.h"
#include "basic/AirconCMDThreadFunction.h"
#include "basic/AirconMng.h"
#include "network/Message.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"

#include <algorithm>

namespace {

// The panel as its interface file lays it out.
const QRectF kPanelFrame(0, 92, 320, 182);
// The two digit frames meet at x 160 and span 112 to 208, which centres the pair in the 320 wide
// panel.
const QRectF kLeftDigitFrame(112, 30, 48, 72);
const QRectF kRightDigitFrame(160, 30, 48, 72);
const QRectF kSliderFrame(45, 160, 230, 17);
// The digits' caption keeps to the room between the page's mode and wind lists (x 16 to 76 and
// 244 to 304), which open down over the panel's top; a longer caption shrinks to it.
const QRectF kCaptionFrame(82, 4, 156, 22);
constexpr int kTrackCap = 5;
// Seconds per frame of the animated digits.
constexpr double kGifFrameSeconds = 0.01;

// May return null; callers fall back to 0 or to the value they already hold.
AirconMng* manager()
{
    return AppState::shared().pAirconMng();
}

}  // namespace

// Only stores the first temperature and mode; they are drawn in viewDidLoad. The command delegate
// and the notification observer are registered here and undone in the destructor.
tempViewController::tempViewController(int temperature, int mode, QObject* parent)
    : ViewController(parent), m_currentTemp(temperature), m_currentMode(mode)
{
    QPointer<tempViewController> panel(this);
    PageCommandDelegate::Handlers handlers;
    handlers.message = PageCommandDelegate::onFailure(this, [this] { onCommandFailed(); });
    m_commandDelegate = std::make_shared<PageCommandDelegate>(std::move(handlers));
    NotificationCenter::defaultCenter().addObserver(Message::kAroundTempNotification, this,
                                                    [this, panel](const Notification& notification) {
        // A push without both the address and the temperature is ignored.
        if (!notification.has(Message::kMacKey) || !notification.has(Message::kTempKey))
            return;
        // Copied out as strings, so the queued block below does not depend on the notification
        // still existing.
        const std::string mac = notification.text(Message::kMacKey);
        const std::string temp = notification.text(Message::kTempKey);
        if (MainQueue::isMainThread()) {
            aroundTempNotif(mac, temp);
            return;
        }
        // The panel may be destroyed before the queue runs this block, so it goes through the
        // guarded pointer rather than this.
        MainQueue::async([panel, mac, temp] {
            if (panel)
                panel->aroundTempNotif(mac, temp);
        });
    });
}

// Cuts the ways back into the panel before its members go. The command delegate is shared with the
// runner and can outlive the panel, so it is detached and not merely released.
tempViewController::~tempViewController()
{
    NotificationCenter::defaultCenter().removeObserversOf(this);
    m_commandDelegate->detach();
    if (m_hideSliderTimer)
        m_hideSliderTimer->invalidate();
    removeGifDigits();
}

// Empty until loadView has created the community box.
std::string tempViewController::aroundTempDeviceMac() const
{
    return m_community ? m_community->aroundTempDeviceMac() : std::string();
}

// Null while the still pictures are used, because removeGifDigits clears the pointer.
GifPlayManagerView* tempViewController::gifLeftTempNum() const
{
    return qobject_cast<GifPlayManagerView*>(m_gifLeftTempNum.data());
}

GifPlayManagerView* tempViewController::gifRightTempNum() const
{
    return qobject_cast<GifPlayManagerView*>(m_gifRightTempNum.data());
}

// The interface file "tempViewController".
void tempViewController::loadView()
{
    auto* panel = new View(kPanelFrame);
    panel->setObjectName("temperaturePanel");
    setView(panel);

    // Where the main control screen attaches its swipes: the panel above the slider.
    m_swipeGestureView = new View(QRectF(0, 0, 320, 150), panel);
    m_swipeGestureView->setObjectName("temperatureSwipeArea");

    m_temperatureLabel = PageParts::label(panel, "temperatureLabel", kCaptionFrame, 15, false);
    m_pngLeftTempNum = new ImageView(panel);
    m_pngLeftTempNum->setObjectName("pngLeftTempNum");
    m_pngLeftTempNum->setFrame(kLeftDigitFrame);
    m_pngRightTempNum = new ImageView(panel);
    m_pngRightTempNum->setObjectName("pngRightTempNum");
    m_pngRightTempNum->setFrame(kRightDigitFrame);
    for (QWidget* white : std::initializer_list<QWidget*>{m_temperatureLabel, m_pngLeftTempNum, m_pngRightTempNum})
        PageParts::outlineOnClips(white);

    Label* value = nullptr;
    Label* caption = nullptr;
    m_aroundTempView = PageParts::communityBox(panel, {232, 50, 80, 50}, &value, &caption);
    m_aroundTempLabel = value;
    m_communityTemperatureLabel = caption;
    // The box works on the view and value label made just above, so it has to be created after
    // them.
    m_community = std::make_unique<CommunityTemperatureBox>(m_aroundTempView, m_aroundTempLabel);

    m_adjustSlider = new Slider(kSliderFrame, panel);
    m_adjustSlider->setObjectName("adjustSlider");
    m_adjustSlider->setMinimumValue(kMinimumTemperature);
    m_adjustSlider->setMaximumValue(kMaximumTemperature);

    auto* tap = new TapGestureRecognizer([this](GestureRecognizer*) { onTap(); });
    tap->attachTo(panel);
}

// Runs after loadView, so the widgets exist. The images and handlers are put on the slider before
// the first drawing sets its value.
void tempViewController::viewDidLoad()
{
    m_adjustSlider->setFrame(kSliderFrame);
    m_adjustSlider->setMaximumTrackImage(Image::named("temp_slider_max.png").stretchable(kTrackCap, 0));
    m_adjustSlider->setMinimumTrackImage(Image::named("temp_slider_min.png").stretchable(kTrackCap, 0));
    m_adjustSlider->setThumbImage(Image::named("temp_point.png"));
    m_adjustSlider->addTarget(Control::ValueChanged, [this](Control*) { onSliderValueChanged(); });
    // Releasing outside the slider counts as well; otherwise such a drag would never be sent and
    // m_canHiddenSlider would stay false.
    m_adjustSlider->addTarget(Control::TouchUpInside | Control::TouchUpOutside, [this](Control*) { onSetTemperature(); });
    setTemperatureNum(m_currentTemp, m_currentMode);
    m_communityTemperatureLabel->setText(PageParts::text("label.community_temperature"));
}

// Rates settings from 1 to 5, with 5 at the edge of the economical range nearest to normal use.
// Heating at 20 gives 20 - 15 = 5 and at 16 gives 1; cooling at 26 gives 31 - 26 = 5 and at 30
// gives 1. The clamp keeps values beyond the slider's range on a valid level, such as heating at
// 14, which gives 1 instead of -1. Heating at 21, cooling at 25 and other modes give 0.
int tempViewController::energySavingLevel(int mode, int temperature)
{
    if (mode == kHeatMode && temperature <= 20)
        return std::clamp(temperature - 15, 1, 5);
    if (mode == kCoolMode && temperature >= 26)
        return std::clamp(31 - temperature, 1, 5);
    return 0;
}

// Only layout 0 lets the user drag, and not in cloud or air mode. The result depends on m_ACDType,
// so updateTemperature stores the layout before calling this.
void tempViewController::enableSliderFor(int mode)
{
    m_adjustSlider->setEnabled(m_ACDType == 0 && mode != kCloudMode && mode != kAirMode);
}

void tempViewController::setTemperatureNum(int temperature, int mode)
{
    view();
    // Both members are stored first because refreshEnergySavingView reads them instead of taking
    // arguments.
    m_currentTemp = temperature;
    m_currentMode = mode;
    refreshEnergySavingView();
    enableSliderFor(mode);
    m_adjustSlider->setValue(temperature);
    m_temperatureLabel->setText(PageParts::text("label.setting_temperature"));
    drawDigits(temperature, mode == kCoolMode);
}

// Draws the manager's room temperature without touching m_currentTemp, so the set temperature is
// still there when the slider comes back. Without a manager it draws 0 with the still pictures.
void tempViewController::showAmbientTemperature()
{
    AirconMng* units = manager();
    const int mode = units ? units->getRunMode() : 0;
    const int value = units ? units->getTemp() : 0;
    m_temperatureLabel->setText(PageParts::text("label.indoor_temperature"));
    drawDigits(value, mode == kCoolMode);
}

void tempViewController::removeGifDigits()
{
    for (QPointer<QWidget>* gif : {&m_gifLeftTempNum, &m_gifRightTempNum}) {
        if (auto* player = qobject_cast<GifPlayManagerView*>(gif->data())) {
            // Taken off the panel at once, since deleteLater leaves the object alive until the
            // event loop runs and the old digit would show beneath the new one.
            player->removeFromSuperview();
            player->deleteLater();
        }
        *gif = nullptr;
    }
}

// Shows either the still pictures or the animated ones, never both. The old animations are removed
// first, so repeated calls do not pile up players.
void tempViewController::drawDigits(int value, bool animated)
{
    removeGifDigits();
    // A value of 26 splits into 2 for the left digit and 6 for the right.
    const int tens = value / 10;
    const int units = value % 10;
    if (!animated) {
        m_pngLeftTempNum->setHidden(false);
        m_pngRightTempNum->setHidden(false);
        PageParts::showDigits(m_pngLeftTempNum, m_pngRightTempNum, value);
        return;
    }
    // Hidden but not removed: their frames still place the animated digits below.
    m_pngLeftTempNum->setHidden(true);
    m_pngRightTempNum->setHidden(true);
    const auto gif = [this](int digit, const QRectF& frame) {
        const QString path = ImageLoader::pathForResource("images", QString("air_Num_%1.gif").arg(digit));
        auto* player = new GifPlayManagerView(frame, path, true, kGifFrameSeconds);
        player->setObjectName("gifTempNum");
        // The digits' animation has a black ground; the panel's own shows through it.
        player->setBlackIsClear();
        // Touches must reach the panel beneath, whose tap brings the slider up.
        player->setUserInteractionEnabled(false);
        PageParts::outlineOnClips(player);
        view()->addSubview(player);
        return player;
    };
    m_gifLeftTempNum = gif(tens, m_pngLeftTempNum->frame());
    m_gifRightTempNum = gif(units, m_pngRightTempNum->frame());
}

// Creates the picture on first need and then reuses it. It reads m_ACDType, m_currentMode and
// m_currentTemp, so callers update those first; layouts other than 0 never show it.
void tempViewController::refreshEnergySavingView()
{
    if (m_ACDType != 0) {
        if (m_energySavingView)
            m_energySavingView->setHidden(true);
        return;
    }
    if (!m_energySavingView) {
        const QRectF right = m_pngRightTempNum->frame();
        m_energySavingView = new ImageView(view());
        m_energySavingView->setObjectName("energySavingView");
        // The right digit ends at x 208 and starts at y 30, so the picture sits at 188, 50 and
        // overlaps the digit by 20. That is why it is sent to the back next.
        m_energySavingView->setFrame(QRectF(right.right() - 20, right.top() + 20, 40, 40));
        view()->sendSubviewToBack(m_energySavingView);
    }
    // Hidden before the level is known, so a change from an economical setting to level 0 leaves
    // no old picture behind.
    m_energySavingView->setHidden(true);
    const int level = energySavingLevel(m_currentMode, m_currentTemp);
    if (level == 0)
        return;
    m_energySavingView->setImage(Image::named(QString("energy_saving_%1").arg(level)));
    m_energySavingView->setHidden(false);
}

// Restarts the countdown: the earlier timer is invalidated so that it cannot hide the slider
// before the new period is over.
void tempViewController::startHideTimer()
{
    if (m_hideSliderTimer)
        m_hideSliderTimer->invalidate();
    QPointer<tempViewController> panel(this);
    m_hideSliderTimer = Timer::scheduledTimer(ControlTimings::sliderHide(), false, this, [panel](Timer*) {
        if (panel)
            panel->onHideTimer();
    });
}

void tempViewController::onHideTimer()
{
    m_hideSliderTimer = nullptr;
    // A finger still on the slider keeps it up until it is released.
    if (!m_canHiddenSlider)
        return;
    setTemperatureCtrlHidden(true);
}

// Slider and digits change together: hidden goes with the room temperature, visible with the set
// temperature and its caption.
void tempViewController::setTemperatureCtrlHidden(bool hidden)
{
    view();
    m_adjustSlider->setHidden(hidden);
    if (hidden)
        showAmbientTemperature();
    else
        setTemperatureNum(m_currentTemp, m_currentMode);
}

void tempViewController::showSettingTemperature()
{
    // Air mode and desktop layouts have no set temperature to show, so the room temperature is
    // drawn and no timer is started.
    if (m_currentMode == kAirMode || m_ACDType != 0) {
        setTemperatureCtrlHidden(true);
        return;
    }
    setTemperatureCtrlHidden(false);
    startHideTimer();
}

void tempViewController::askHideListView()
{
    if (m_hideListViewDelegate)
        m_hideListViewDelegate->hideListView();
}

// Open lists are closed on every tap, even when the slider may not come up. In air mode or a
// desktop layout the digits stay as they are.
void tempViewController::onTap()
{
    askHideListView();
    if (m_currentMode == kAirMode || m_ACDType != 0)
        return;
    setTemperatureCtrlHidden(false);
    startHideTimer();
}

// Runs during a drag. The timer is stopped and the flag lowered so that the slider cannot vanish
// under the finger; nothing is sent yet.
void tempViewController::onSliderValueChanged()
{
    m_canHiddenSlider = false;
    if (m_hideSliderTimer)
        m_hideSliderTimer->invalidate();
    m_hideSliderTimer = nullptr;
    // The fraction is cut off, not rounded: 24.9 draws 24. setTemperatureNum also writes the whole
    // degree back to the slider.
    setTemperatureNum(int(m_adjustSlider->value()), m_currentMode);
}

void tempViewController::onSetTemperature()
{
    askHideListView();
    // Raised before the timer starts, since onHideTimer leaves the slider up while this is false.
    m_canHiddenSlider = true;
    setTemperatureCMD(int(m_adjustSlider->value()));
    startHideTimer();
}

void tempViewController::setTemperatureCMD(int temperature)
{
    AirconMng* units = manager();
    const auto unit = units ? units->getSelectedDevice() : nullptr;
    // Compared with the unit's own set temperature, not with m_currentTemp, which the drag has
    // already changed to the new value.
    if (!unit || temperature == unit->getSTemp()) {
        Log::info("current stemp: %d set:%d", unit ? unit->getSTemp() : 0, temperature);
        return;
    }
    Log::info("temperature = [%d] oldstemp = [%d]", temperature, unit->getSTemp());
    // Stored before the question because sendTemperature takes its value from here, possibly only
    // after the user has answered.
    m_currentTemp = temperature;
    if (AirconMng::canOperServer() && units->isExecSleepCurve()) {
        auto* alert = new AlertView(PageParts::text("tishi"), PageParts::text("cancelNowRunSleep"), this,
                                    PageParts::text("yesText"), {PageParts::text("noText")});
        alert->setTag(kConfirmationTag);
        alert->show();
        return;
    }
    sendTemperature(1);
}

// Sends m_currentTemp, so callers set that first. The message count is 1 for a plain command and 2
// when a sleep curve is cancelled with it, and must be set before the send.
void tempViewController::sendTemperature(int waitMessages)
{
    if (m_indicatorDelegate && m_indicatorDelegate->answers(appShowIndicatorDelegate::ShowIndicator))
        m_indicatorDelegate->showIndicator();
    AirconCMDThreadFunction::setWaitMessageNum(waitMessages);
    AirconCMDThreadFunction::sendAirConTempCMD(m_currentTemp, m_commandDelegate);
}

void tempViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    if (alert->tag() != kConfirmationTag)
        return;
    if (buttonIndex == 0) {
        // The unit's answer and the manager's news that the curve was cancelled.
        sendTemperature(2);
        return;
    }
    // The user declined: m_currentTemp still holds the value that was not sent, so it is replaced
    // by the manager's and the digits and slider are redrawn.
    AirconMng* units = manager();
    m_currentTemp = units ? units->getSTemp() : m_currentTemp;
    setTemperatureNum(m_currentTemp, m_currentMode);
}

// Undoes the drawing of a value the unit did not take. Without a manager the current value stays,
// and the indicator raised by sendTemperature is taken down in either case.
void tempViewController::onCommandFailed()
{
    AirconMng* units = manager();
    m_currentTemp = units ? units->getSTemp() : m_currentTemp;
    setTemperatureNum(m_currentTemp, m_currentMode);
    if (m_indicatorDelegate && m_indicatorDelegate->answers(appShowIndicatorDelegate::HideIndicator))
        m_indicatorDelegate->hideIndicator();
}

void tempViewController::updateTemperature(unsigned layout)
{
    view();
    // Stored first because the slider, the energy-saving picture and the community box below all
    // depend on it.
    m_ACDType = layout;
    AirconMng* units = manager();
    const int mode = units ? units->getRunMode() : 0;
    enableSliderFor(mode);
    const int setTemperature = units ? units->getSTemp() : m_currentTemp;
    // True only when cool mode is entered or left, such as 1 to 2; a change from 2 to 4 gives
    // false. Together with the next condition it decides whether a line is logged.
    const bool coolChanged = (mode == kCoolMode) != (m_currentMode == kCoolMode);
    if (coolChanged || setTemperature != m_currentTemp || m_switchGroupSts)
        Log::info(" tempViewController te mp = [%d]", setTemperature);
    m_currentMode = mode;
    m_currentTemp = setTemperature;
    m_switchGroupSts = false;
    refreshEnergySavingView();
    m_adjustSlider->setValue(m_currentTemp);
    // A refresh keeps what the user is looking at: a hidden slider stays hidden, and a visible one
    // is kept with a fresh countdown if mode and layout allow it.
    if (m_adjustSlider->isHidden())
        showAmbientTemperature();
    else
        showSettingTemperature();
    if (PageParts::isChineseInterface()) {
        if (m_ACDType != 0)
            m_community->hide();
        else
            m_community->update();
    } else {
        m_community->hide();
    }
    // The first refresh starts the countdown whichever branch ran above. A timer already started
    // there is replaced, so there are never two.
    if (m_viewFirstShow) {
        startHideTimer();
        m_viewFirstShow = false;
    }
}

// Reached on the main thread from both paths of the observer, because it changes widgets.
void tempViewController::aroundTempNotif(const std::string& mac, const std::string& temp)
{
    view();
    if (m_ACDType != 0)
        m_community->hide();
    // Only the Chinese interface shows the box: a push must not open it elsewhere.
    m_community->pushed(mac, temp, m_ACDType == 0 && PageParts::isChineseInterface());
}
