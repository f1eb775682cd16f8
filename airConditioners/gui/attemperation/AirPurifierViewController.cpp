/*
 * Shows the selected purifier's mode, wind, air quality and filter notice, and turns taps in two
 * lists into commands. loadView() builds the views in code; updateViewStatus() copies the status
 * into m_mode, m_wind and m_level and draws from them. A tap in a list closes both lists and, if
 * its value differs from the stored one, goes through send(), which raises the indicator and
 * passes the command on together with m_commandDelegate. The choice is not stored here, so the
 * closed buttons change only at the next updateViewStatus().
 */
#include "AirPurifierViewController.h"

#include "PageCommandDelegate.h"
#include "PageParts.h"
#include "ControlTimings.h"
#include "ControlUi.h"

#include "kit/Button.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/Screen.h"
#include "kit/Timer.h"
#include "kit/View.h"
#include "shell/appShowIndicatorDelegate.h"

#include "basic/AirPurifierStatus.h"
#include "basic/Aircon.h"
#include "basic/AirconCMDThreadFunction.h"
#include "basic/AirconMng.h"
#include "util/AppState.h"

namespace {

// A page made in code, without an interface file, is as tall as the tall screen's page area
// less the 2 points the main control screen adds (which takes the tall screen's extra off
// again on the short one): it reaches down to the tab bar like the other pages, so no band
// without the page's ground and gestures is left under it.
constexpr double kPageHeight = ControlUi::kPageHeight + ControlUi::kTallExtra - 2;
// The list buttons: x, width, height and the step between them.
constexpr double kListButtonX = 3.33;
// Centred in the list: (60 - 53.33) / 2 is about 3.33, the x above.
constexpr double kListButtonWidth = 53.33;
constexpr double kListButtonHeight = 48;
// With buttons 48 high, a step of 54 leaves a gap of 6 between them.
constexpr double kListStep = 54;
constexpr double kListWidth = 60;
// Both buttons end at y 338, the line their lists grow up from, and stand 40 points in from the
// sides of a 320-point width.
const QRectF kModeButtonFrame(40, 290, 54, 48);
const QRectF kWindButtonFrame(226, 290, 54, 48);

// One row of a list. The value becomes the button's tag and is compared with the reported status,
// the name becomes the object name, and the picture serves both the list button and the closed
// button.
struct Choice {
    int value;
    const char* name;
    const char* picture;
};
// List order, top to bottom.
const Choice kModes[] = {{AirPurifierViewController::Auto, "modeAutoButton", "purifier_zhineng_button"},
                         {AirPurifierViewController::Sterilize, "modeSterilizeButton", "purifier_shajun_button"},
                         {AirPurifierViewController::Sleep, "modeSleepButton", "purifier_shuimian_button"},
                         {AirPurifierViewController::Fresh, "modeFreshButton", "purifier_qinxin_button"},
                         {AirPurifierViewController::WetClean, "modeWetCleanButton", "purifier_jiashi_button"},
                         {AirPurifierViewController::AirClean, "modeAirCleanButton", "purifier_kongqi_button"}};
const Choice kWinds[] = {{AirPurifierViewController::High, "windHighButton", "purifier_gaofeng_button"},
                         {AirPurifierViewController::Middle, "windMidButton", "purifier_zhongfeng_button"},
                         {AirPurifierViewController::Low, "windLowButton", "purifier_difeng_button"},
                         {AirPurifierViewController::Mute, "windMuteButton", "purifier_jingyin_button"},
                         {AirPurifierViewController::AutoWind, "windAutoButton", "purifier_zidong_button"}};

// Searches the table by value; N comes from the array itself, so a table can grow without a length
// to keep in step. A value without a row, such as mode 0, gives a null text.
template <size_t N>
QString pictureOf(const Choice (&choices)[N], int value)
{
    for (const Choice& choice : choices)
        if (choice.value == value)
            return choice.picture;
    return {};
}

// A null text becomes an empty image instead of a lookup by name, so a closed button with an
// unknown value loses its old picture.
Image pictureOrNone(const QString& name)
{
    return name.isNull() ? Image() : Image::named(name);
}

}  // namespace

AirPurifierViewController::AirPurifierViewController(QObject* parent) : ViewController(parent)
{
    // The delegate is shared because it travels with each command and can outlive this page; the
    // destructor detaches it for that reason.
    PageCommandDelegate::Handlers handlers;
    handlers.message = PageCommandDelegate::onFailure(this, [this] { hideIndicator(); });
    m_commandDelegate = std::make_shared<PageCommandDelegate>(std::move(handlers));
}

AirPurifierViewController::~AirPurifierViewController()
{
    m_commandDelegate->detach();
    // The flash timer repeats until it is invalidated, so it has to be stopped here as well.
    stopFilterTimer();
}

QString AirPurifierViewController::modePicture(int mode)
{
    return pictureOf(kModes, mode);
}

QString AirPurifierViewController::windPicture(int wind)
{
    return pictureOf(kWinds, wind);
}

// The interface file "AirPurifierViewController".
void AirPurifierViewController::loadView()
{
    auto* page = new View(QRectF(0, 0, Screen::width(), kPageHeight));
    page->setObjectName("airPurifierPage");
    page->setBackgroundColor(QColor(27, 38, 49));
    // The background is 568 high; clipping cuts off what reaches past the page.
    page->setClipsToBounds(true);
    setView(page);

    m_qualityBackground = new ImageView(page);
    m_qualityBackground->setHoldsImageOnlyWhileShown(true);
    m_qualityBackground->setObjectName("qualityBackground");
    m_qualityBackground->setFrame(QRectF(0, 0, 320, 568));
    // Lies under the views made after it, so a tap that none of them takes lands here and closes
    // an open list.
    auto* background = new Button(QRectF(0, 0, 320, 568), page);
    background->setObjectName("backgroundButton");
    background->addTarget(Control::TouchUpInside, [this](Control*) { onBackground(); });

    m_qualityIcon = new ImageView(page);
    m_qualityIcon->setObjectName("qualityIcon");
    m_qualityIcon->setFrame(QRectF(90, 40, 140, 140));
    // Taps on the icon, and on the label below it, pass through to the background button.
    m_qualityIcon->setUserInteractionEnabled(false);
    m_qualityLabel = PageParts::label(page, "qualityLabel", {40, 190, 240, 30}, 19, true);
    m_qualityLabel->setUserInteractionEnabled(false);

    m_filterIcon = new ImageView(Image::named("purifier_filter_alert"), page);
    m_filterIcon->setObjectName("filterIcon");
    m_filterIcon->setFrame(QRectF(96, 236, 26, 26));
    m_filterIcon->setHidden(true);
    m_filterLabel = PageParts::label(page, "filterLabel", {126, 236, 120, 26}, 14, false);
    m_filterLabel->setTextAlignment(Qt::AlignLeft);
    m_filterLabel->setText(QString::fromUtf8("请更换滤网"));
    m_filterLabel->setHidden(true);

    // Each button opens its list upwards from where it stands.
    auto makeChoices = [page](ChoiceList& choices, const char* buttonName, const char* listName, const QRectF& frame,
                              const auto& values, std::function<void()> open, std::function<void(Button*)> chosen) {
        auto* opener = new Button(frame, page);
        opener->setObjectName(buttonName);
        opener->addTarget(Control::TouchUpInside, [open = std::move(open)](Control*) { open(); });
        // The last button needs no gap after it. Six modes give 6 * 54 - 6 = 318, so that list
        // runs from y 20 to 338; five winds give 264, from y 74 to 338.
        const double height = double(std::size(values)) * kListStep - (kListStep - kListButtonHeight);
        // The list is 60 wide and the button 54, so 3 points to the left centres the list on the
        // button.
        auto* list = new View(QRectF(frame.x() - 3, frame.bottom() - height, kListWidth, height), page);
        list->setObjectName(listName);
        list->setBackgroundColor(QColor(11, 42, 64, 200));
        // Has to come before the loop, since addChoice() puts its buttons into this list view.
        choices.setViews(opener, list);
        int row = 0;
        for (const Choice& choice : values)
            choices.addChoice(QRectF(kListButtonX, row++ * kListStep, kListButtonWidth, kListButtonHeight), choice.name,
                              choice.value, choice.picture, chosen);
    };
    makeChoices(m_modes, "modeButton", "modeListView", kModeButtonFrame, kModes, [this] { onModeButton(); },
                [this](Button* sender) { onModeSelect(sender); });
    makeChoices(m_winds, "windButton", "windListView", kWindButtonFrame, kWinds, [this] { onWindButton(); },
                [this](Button* sender) { onWindSelect(sender); });
}

void AirPurifierViewController::viewDidLoad()
{
    if (!Screen::isTall()) {
        // The short screen's list buttons, as its interface file places them.
        for (const ChoiceList* choices : {&m_modes, &m_winds})
            for (int i = 0; i < choices->buttons().size(); ++i)
                choices->buttons()[i]->setFrame(QRectF(kListButtonX, i * kListStep, kListButtonWidth, kListButtonHeight));
    }
}

void AirPurifierViewController::viewWillDisappear(bool)
{
    hideModeWindListView();
}

void AirPurifierViewController::updateViewStatus()
{
    // Called only to get the view loaded: the buttons, pictures and labels used below are made in
    // loadView().
    view();
    AirconMng* manager = AppState::shared().pAirconMng();
    const auto purifier = manager ? manager->seletedAirPurifier() : nullptr;
    const auto status = purifier ? purifier->purifierStatus() : nullptr;
    // Without a manager, a selected purifier or a status, the page keeps what it last showed.
    if (!status)
        return;
    m_wind = status->purifyWind();
    Button* windButton = m_winds.opener();
    // Enabled afresh on each refresh, because an earlier Auto or Sleep may have left it disabled;
    // the two checks below then disable it where needed.
    windButton->setEnabled(true);
    m_mode = status->purifyMode();
    m_modes.opener()->setImage(pictureOrNone(modePicture(m_mode)));
    // Auto only locks the wind button; the reported wind is still shown on it.
    if (m_mode == Auto)
        windButton->setEnabled(false);
    if (m_mode == Sleep) {
        // Sleep runs muted whatever wind the purifier reports.
        m_wind = Mute;
        windButton->setEnabled(false);
    }
    // Drawn after the mode checks, so that Sleep with a reported High (0) shows the Mute (3)
    // picture.
    windButton->setImage(pictureOrNone(windPicture(m_wind)));

    // The level is part of both picture names: level 2 asks for "purifier_background_2" and
    // "purifier_jinghua_2".
    m_level = status->purifyQuality();
    m_qualityBackground->setImage(Image::named(QString("purifier_background_%1").arg(m_level)));
    m_qualityIcon->setImage(Image::named(QString("purifier_jinghua_%1").arg(m_level)));
    const QString quality = PageParts::qualityText(m_level);
    // A level without a text leaves the previous text standing.
    if (!quality.isNull())
        m_qualityLabel->setText(quality);

    if (status->purifyFilterAlert()) {
        // Started once per alert: further refreshes while the timer runs neither restart it nor
        // disturb the flashing.
        if (!m_filterTimer) {
            m_filterIcon->setHidden(false);
            QPointer<AirPurifierViewController> page(this);
            m_filterTimer = Timer::scheduledTimer(ControlTimings::filterFlash(), true, this, [page](Timer*) {
                if (page)
                    page->flashFilterAlert();
            });
        }
        // The text stays steady; only the icon flashes.
        m_filterLabel->setHidden(false);
    } else {
        // Stopped before the icon is hidden, so no later tick brings the icon back.
        stopFilterTimer();
        m_filterIcon->setHidden(true);
        m_filterLabel->setHidden(true);
    }
}

void AirPurifierViewController::flashFilterAlert()
{
    m_filterIcon->setHidden(!m_filterIcon->isHidden());
}

void AirPurifierViewController::stopFilterTimer()
{
    if (m_filterTimer)
        m_filterTimer->invalidate();
    // The null pointer is what lets updateViewStatus() start a new timer at the next alert.
    m_filterTimer = nullptr;
}

void AirPurifierViewController::onModeButton()
{
    m_modes.open(m_mode);
}

void AirPurifierViewController::onWindButton()
{
    m_winds.open(m_wind);
}

void AirPurifierViewController::hideModeWindListView()
{
    // Before loading there are no lists to close.
    if (!isViewLoaded())
        return;
    m_modes.close();
    m_winds.close();
}

void AirPurifierViewController::onBackground()
{
    hideModeWindListView();
}

void AirPurifierViewController::onModeSelect(Button* sender)
{
    hideModeWindListView();
    // Picking the mode already in force only closes the list; no command goes out.
    if (sender->tag() != m_mode)
        send(true, sender->tag());
}

void AirPurifierViewController::onWindSelect(Button* sender)
{
    hideModeWindListView();
    // Compared with the wind as shown, which in Sleep is Mute and not the reported one.
    if (sender->tag() != m_wind)
        send(false, sender->tag());
}

void AirPurifierViewController::send(bool isMode, int value)
{
    // The indicator and the wait count are set before the command is handed over, so both are in
    // place when an answer comes.
    showIndicator();
    AirconCMDThreadFunction::setWaitMessageNum(1);
    if (isMode)
        AirconCMDThreadFunction::sendAirPuriferModeCMD(value, m_commandDelegate);
    else
        AirconCMDThreadFunction::sendAirPuriferWindCMD(value, m_commandDelegate);
}

void AirPurifierViewController::showIndicator()
{
    // The delegate may be absent or leave this call out, so both are checked first; the page then
    // works without an indicator.
    if (m_indicatorDelegate && m_indicatorDelegate->answers(appShowIndicatorDelegate::ShowIndicator))
        m_indicatorDelegate->showIndicator();
}

void AirPurifierViewController::hideIndicator()
{
    if (m_indicatorDelegate && m_indicatorDelegate->answers(appShowIndicatorDelegate::HideIndicator))
        m_indicatorDelegate->hideIndicator();
}
