#pragma once

#include "kit/ViewController.h"
#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/View.h"
#include "DesktopAcDataView.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class CommunityTemperatureBox;

// The page of a switched-off unit: the room temperature with, in the Chinese interface, the
// community temperature and a button that switches the unit on to clean the air; the air
// quality of a purifier; the readings of a desktop unit.
class powerOFFViewController : public ViewController {
    Q_OBJECT
public:
    // Device types as the unit reports them.
    enum DeviceType { AirConditioner = 0, Purifier = 1, Desktop = 2 };

    explicit powerOFFViewController(QObject* parent = nullptr);
    // The pictures its view is built with, to be decoded ahead (ImageLoader::preloadInBackground).
    static QStringList picturesOfItsBuild();
    ~powerOFFViewController() override;

    // The main control screen, and what its clean-air command does (the unit on in air mode with
    // low wind and the health function).
    void setMainControlVC(ViewController* mainControlVC, std::function<void()> powerOnAndHealth);
    ViewController* mainControlVC() const { return m_mainControlVC; }

    // The main control screen's refresh, with the focused unit's device type.
    void updatePowerOffView(int deviceType);
    int currentDeviceTyp() const { return m_currentDeviceTyp; }
    void powerOnForClearAir();

    Button* pMButton() const { return m_pMButton; }
    ImageView* powerOffViewImage() const { return m_powerOffViewImage; }
    View* airconView() const { return m_airconView; }
    ImageView* leftTempImage() const { return m_leftTempImage; }
    ImageView* rightTempImage() const { return m_rightTempImage; }
    Label* temperatureLabel() const { return m_temperatureLabel; }
    View* aroundTempView() const { return m_aroundTempView; }
    Label* aroundTempLabel() const { return m_aroundTempLabel; }
    Label* communityTemperatureLabel() const { return m_communityTemperatureLabel; }
    View* airPurifierView() const { return m_airPurifierView; }
    ImageView* qualityIcon() const { return m_qualityIcon; }
    Label* qualityLabel() const { return m_qualityLabel; }
    DesktopAcDataView* desktopACDataView() const { return m_desktopACDataView; }
    std::string aroundTempDeviceMac() const;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void updateTemperature();
    void updateAirQuality();
    void aroundTempNotif(const std::string& mac, const std::string& temp);

    int m_currentDeviceTyp = AirConditioner;
    QPointer<ViewController> m_mainControlVC;
    std::function<void()> m_powerOnAndHealth;
    QPointer<ImageView> m_powerOffViewImage;
    QPointer<View> m_airconView;
    QPointer<ImageView> m_leftTempImage;
    QPointer<ImageView> m_rightTempImage;
    QPointer<Label> m_temperatureLabel;
    QPointer<View> m_aroundTempView;
    QPointer<Label> m_aroundTempLabel;
    QPointer<Label> m_communityTemperatureLabel;
    QPointer<View> m_airPurifierView;
    QPointer<ImageView> m_qualityIcon;
    QPointer<Label> m_qualityLabel;
    QPointer<Button> m_pMButton;
    QPointer<DesktopAcDataView> m_desktopACDataView;
    std::unique_ptr<CommunityTemperatureBox> m_community;
};
