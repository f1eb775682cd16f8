/*
 * Builds and refreshes the page of a switched-off unit: indoor temperature digits, a community
 * temperature box, an air quality panel, a desktop unit's data view and a clean-air button.
 * loadView makes the parts and viewDidLoad adjusts them to screen and language; updatePowerOffView
 * then chooses what shows for the selected unit. Community temperatures also arrive as
 * notifications, which are brought to the main thread before they touch a view. The button does
 * its work through a callback handed in by the main control screen.
 */
#include "powerOFFViewController.h"

#include "CommunityTemperatureBox.h"
#include "DesktopAcDataView.h"
#include "PageParts.h"

#include "kit/Button.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/Screen.h"
#include "kit/View.h"

#include "basic/AirPurifierStatus.h"
#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "network/Message.h"
#include "util/AppState.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"

namespace {

// The page as laid out for the short screen; the main control screen makes it 88 points
// taller on the tall one.
constexpr double kPageHeight = 367;
// Without the community box the digits stand 20 points lower, at 112 instead of 92. Only the tall
// screen switches between the two frames; the short one keeps the frame given in loadView.
const QRectF kAirconFrameWithBox(0, 92, 320, 182);
const QRectF kAirconFrameAlone(0, 112, 320, 182);
const QRectF kDataViewTall(10, 300, 300, 100);
const QRectF kDataViewShort(10, 250, 300, 100);

AirconMng* manager()
{
    return AppState::shared().pAirconMng();
}

}  // namespace

QStringList powerOFFViewController::picturesOfItsBuild()
{
    return {"power_off_bg", "power_on_clean_air", "around_temp_bg"};
}

powerOFFViewController::powerOFFViewController(QObject* parent) : ViewController(parent)
{
    NotificationCenter::defaultCenter().addObserver(Message::kAroundTempNotification, this,
                                                    [this](const Notification& notification) {
        // A notification lacking either the unit's address or the temperature is dropped whole,
        // since the box needs both.
        if (!notification.has(Message::kMacKey) || !notification.has(Message::kTempKey))
            return;
        // Both texts are copied out here, so the block queued below owns its data and does not
        // depend on the notification still existing when it runs.
        const std::string mac = notification.text(Message::kMacKey);
        const std::string temp = notification.text(Message::kTempKey);
        if (MainQueue::isMainThread()) {
            aroundTempNotif(mac, temp);
            return;
        }
        // Posted on the main queue; a poster elsewhere is moved there.
        QPointer<powerOFFViewController> page(this);
        // The page may be destroyed before the block runs. QPointer then reads as null and the
        // push is dropped, where a captured this would dangle.
        MainQueue::async([page, mac, temp] {
            if (page)
                page->aroundTempNotif(mac, temp);
        });
    });
}

powerOFFViewController::~powerOFFViewController()
{
    // The observer's block captures this, so it must be gone before the page is.
    NotificationCenter::defaultCenter().removeObserversOf(this);
}

void powerOFFViewController::setMainControlVC(ViewController* mainControlVC, std::function<void()> powerOnAndHealth)
{
    m_mainControlVC = mainControlVC;
    m_powerOnAndHealth = std::move(powerOnAndHealth);
}

std::string powerOFFViewController::aroundTempDeviceMac() const
{
    // The box exists only once loadView has run; before that the answer is an empty string.
    return m_community ? m_community->aroundTempDeviceMac() : std::string();
}

// The interface file "powerOFFViewController".
void powerOFFViewController::loadView()
{
    auto* page = new View(QRectF(0, 0, Screen::width(), kPageHeight));
    page->setObjectName("powerOffPage");
    page->setBackgroundColor(QColor(58, 71, 80));
    page->setClipsToBounds(true);
    setView(page);

    m_powerOffViewImage = new ImageView(Image::named("power_off_bg"), page);
    m_powerOffViewImage->setObjectName("powerOffViewImage");
    // The page of a unit switched off: its large picture is held only while the page shows.
    m_powerOffViewImage->setHoldsImageOnlyWhileShown(true);
    m_powerOffViewImage->setFrame(QRectF(0, 0, 320, kPageHeight));

    m_airconView = new View(kAirconFrameWithBox, page);
    m_airconView->setObjectName("airconView");
    m_temperatureLabel = PageParts::label(m_airconView, "temperatureLabel", {60, 8, 200, 24}, 15, false);
    m_leftTempImage = new ImageView(m_airconView);
    m_leftTempImage->setObjectName("leftTempImage");
    m_leftTempImage->setFrame(QRectF(100, 40, 60, 90));
    m_rightTempImage = new ImageView(m_airconView);
    m_rightTempImage->setObjectName("rightTempImage");
    m_rightTempImage->setFrame(QRectF(160, 40, 60, 90));
    m_airconView->setHidden(true);  // until the unit's first report

    Label* value = nullptr;
    Label* caption = nullptr;
    m_aroundTempView = PageParts::communityBox(page, {232, 150, 80, 50}, &value, &caption);
    m_aroundTempLabel = value;
    m_communityTemperatureLabel = caption;
    // Built after communityBox has filled in the value label, because the object works on that
    // view and label from here on.
    m_community = std::make_unique<CommunityTemperatureBox>(m_aroundTempView, m_aroundTempLabel);

    m_airPurifierView = new View(QRectF(0, 92, 320, 200), page);
    m_airPurifierView->setObjectName("airPurifierView");
    m_qualityIcon = new ImageView(m_airPurifierView);
    m_qualityIcon->setObjectName("qualityIcon");
    m_qualityIcon->setFrame(QRectF(100, 10, 120, 120));
    m_qualityLabel = PageParts::label(m_airPurifierView, "qualityLabel", {40, 140, 240, 30}, 18, false);
    m_airPurifierView->setHidden(true);

    m_pMButton = new Button(QRectF(90, 300, 140, 40), page);
    m_pMButton->setObjectName("pMButton");
    m_pMButton->setBackgroundImage(Image::named("power_on_clean_air"));
    m_pMButton->setTitle(PageParts::text("clearAirButton"));
    // The insets leave 140 - 40 - 8 = 92 points for the title; a longer translation shrinks to
    // fit, down to size 9.
    m_pMButton->setTitleEdgeInsets(QMarginsF(40, 0, 8, 0));
    m_pMButton->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    m_pMButton->titleLabel()->setMinimumFontSize(9);
    m_pMButton->addTarget(Control::TouchUpInside, [this](Control*) { powerOnForClearAir(); });
}

void powerOFFViewController::viewDidLoad()
{
    // 568 is more than the tall page's 367 + 88 = 455 points; the page clips its contents, so the
    // surplus at the bottom is cut off.
    if (Screen::isTall())
        m_powerOffViewImage->setFrame(QRectF(0, 0, 320, 568));
    m_pMButton->setHidden(!(PageParts::isChineseInterface() && m_currentDeviceTyp == AirConditioner));
    m_temperatureLabel->setText(PageParts::text("label.indoor_temperature"));
    m_communityTemperatureLabel->setText(PageParts::text("label.community_temperature"));
    m_desktopACDataView = new DesktopAcDataView(this);
    m_desktopACDataView->view()->setFrame(Screen::isTall() ? kDataViewTall : kDataViewShort);
    m_desktopACDataView->view()->setHidden(true);
    view()->addSubview(m_desktopACDataView->view());
}

void powerOFFViewController::updatePowerOffView(int deviceType)
{
    // Loading comes before the new kind is stored, so a first call runs viewDidLoad with the
    // earlier kind. For a unit that is not a purifier, updateTemperature then decides the button
    // again with the new one.
    view();
    m_currentDeviceTyp = deviceType;
    AirconMng* units = manager();
    // The manager's selection, not deviceType, decides between the purifier panel and the
    // temperature; deviceType decides on the desktop data further down. With no manager the
    // temperature branch is taken, and updateTemperature returns at once.
    if (units && units->isSeletedAirPurifier()) {
        m_airconView->setHidden(true);
        m_airPurifierView->setHidden(false);
        updateAirQuality();
    } else {
        m_airPurifierView->setHidden(true);
        updateTemperature();
    }
    if (deviceType == Desktop) {
        m_desktopACDataView->view()->setHidden(false);
        m_desktopACDataView->UpdateData();
    } else {
        m_desktopACDataView->view()->setHidden(true);
    }
}

void powerOFFViewController::updateTemperature()
{
    AirconMng* units = manager();
    if (!units)
        return;
    const int v = units->getTemp();
    const auto unit = units->getSelectedDevice();
    // Until the selected unit has synced, its reading is not drawn, so the digits hidden in
    // loadView do not appear with a value the unit never reported.
    if (unit && unit->isSynced()) {
        m_airconView->setHidden(false);
        PageParts::showDigits(m_leftTempImage, m_rightTempImage, v);
    }
    // The box and the button belong together: both need the Chinese interface and an air
    // conditioner. A desktop unit therefore loses both here, and on a tall screen its digits move
    // down to the frame without the box.
    if (!PageParts::isChineseInterface() || m_currentDeviceTyp != AirConditioner) {
        m_aroundTempView->setHidden(true);
        m_pMButton->setHidden(true);
        if (Screen::isTall())
            m_airconView->setFrame(kAirconFrameAlone);
        return;
    }
    m_community->update();
    m_pMButton->setHidden(false);
    if (Screen::isTall())
        m_airconView->setFrame(kAirconFrameWithBox);
}

void powerOFFViewController::updateAirQuality()
{
    AirconMng* units = manager();
    const auto purifier = units ? units->seletedAirPurifier() : nullptr;
    const auto status = purifier ? purifier->purifierStatus() : nullptr;
    // Without a purifier or its status, the icon and the text stay as they were.
    if (!status)
        return;
    const int q = status->purifyQuality();
    // The quality number is part of the picture's name: a quality of 2 loads "purifier_jinghua_2".
    m_qualityIcon->setImage(Image::named(QString("purifier_jinghua_%1").arg(q)));
    const QString text = PageParts::qualityText(q);
    // A null text, as opposed to an empty one, means there is no wording for this quality, and the
    // former label is kept.
    if (!text.isNull())
        m_qualityLabel->setText(text);
}

void powerOFFViewController::aroundTempNotif(const std::string& mac, const std::string& temp)
{
    // A push can arrive before the page was ever shown; asking for the view makes sure m_community
    // exists.
    view();
    // Only an air conditioner's page shows the box, and only in the Chinese interface: a push
    // must not open it where the refresh keeps it closed.
    m_community->pushed(mac, temp, m_currentDeviceTyp == AirConditioner && PageParts::isChineseInterface());
}

void powerOFFViewController::powerOnForClearAir()
{
    // Until setMainControlVC has given both the controller and the callback, a tap does nothing.
    if (m_mainControlVC && m_powerOnAndHealth)
        m_powerOnAndHealth();
}
