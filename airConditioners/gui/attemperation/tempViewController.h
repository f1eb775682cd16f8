#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/Slider.h"
#include "kit/Timer.h"
#include "kit/View.h"
#include "kit/ViewController.h"

#include <QPointer>

#include <memory>
#include <string>

class CommunityTemperatureBox;
class GifPlayManagerView;
class PageCommandDelegate;
class appShowIndicatorDelegate;
class hideListViewDelegate;

// The temperature panel of the powered-on page: one two-digit temperature drawn as digit
// pictures (animated in cool mode) with its caption, the set temperature while the slider is
// up and the room temperature otherwise; the energy-saving level of economical settings in
// cool and heat mode; and, in the Chinese interface, the community temperature. Releasing the
// slider sends the new set temperature through the command runner.
class tempViewController : public ViewController, public AlertViewDelegate {
    Q_OBJECT
public:
    static constexpr int kConfirmationTag = 10;
    // Run modes as the unit reports them.
    static constexpr int kCoolMode = 1;
    static constexpr int kHeatMode = 2;
    static constexpr int kAirMode = 4;
    static constexpr int kCloudMode = 254;
    // The slider's range, as the panel's interface file sets it.
    static constexpr int kMinimumTemperature = 16;
    static constexpr int kMaximumTemperature = 30;

    // The temperature and run mode drawn at first.
    tempViewController(int temperature, int mode, QObject* parent = nullptr);
    ~tempViewController() override;

    void setIndicatorDelegate(appShowIndicatorDelegate* delegate) { m_indicatorDelegate = delegate; }
    void setHideListViewDelegate(hideListViewDelegate* delegate) { m_hideListViewDelegate = delegate; }
    void setSwitchGroupSts(bool switched) { m_switchGroupSts = switched; }
    bool switchGroupSts() const { return m_switchGroupSts; }

    // The powered-on page's refresh, with its layout (0 air conditioner, else desktop unit).
    void updateTemperature(unsigned layout);
    // Brings the slider up with the set temperature (after a spoken temperature command).
    void showSettingTemperature();
    // Sends the set temperature unless the focused unit already has it.
    void setTemperatureCMD(int temperature);
    void setTemperatureCtrlHidden(bool hidden);

    int currentTemp() const { return m_currentTemp; }
    int currentMode() const { return m_currentMode; }
    unsigned ACDType() const { return m_ACDType; }
    bool canHiddenSlider() const { return m_canHiddenSlider; }
    Slider* adjustSlider() const { return m_adjustSlider; }
    ImageView* pngLeftTempNum() const { return m_pngLeftTempNum; }
    ImageView* pngRightTempNum() const { return m_pngRightTempNum; }
    GifPlayManagerView* gifLeftTempNum() const;
    GifPlayManagerView* gifRightTempNum() const;
    Label* temperatureLabel() const { return m_temperatureLabel; }
    ImageView* energySavingView() const { return m_energySavingView; }
    View* aroundTempView() const { return m_aroundTempView; }
    Label* aroundTempLabel() const { return m_aroundTempLabel; }
    Label* communityTemperatureLabel() const { return m_communityTemperatureLabel; }
    View* swipeGestureView() const { return m_swipeGestureView; }
    Timer* hideSliderTimer() const { return m_hideSliderTimer; }
    std::string aroundTempDeviceMac() const;

    // The energy-saving level of a set temperature in a run mode, 0 for none.
    static int energySavingLevel(int mode, int temperature);

    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void setTemperatureNum(int temperature, int mode);
    void showAmbientTemperature();
    void drawDigits(int value, bool animated);
    void removeGifDigits();
    void refreshEnergySavingView();
    void enableSliderFor(int mode);
    void startHideTimer();
    void onHideTimer();
    void onSliderValueChanged();
    void onSetTemperature();
    void onTap();
    void onCommandFailed();
    void sendTemperature(int waitMessages);
    void aroundTempNotif(const std::string& mac, const std::string& temp);
    void askHideListView();

    int m_currentTemp;
    int m_currentMode;
    unsigned m_ACDType = 0;
    bool m_canHiddenSlider = true;
    bool m_viewFirstShow = true;
    bool m_switchGroupSts = false;
    appShowIndicatorDelegate* m_indicatorDelegate = nullptr;
    hideListViewDelegate* m_hideListViewDelegate = nullptr;
    std::shared_ptr<PageCommandDelegate> m_commandDelegate;
    QPointer<Slider> m_adjustSlider;
    QPointer<ImageView> m_pngLeftTempNum;
    QPointer<ImageView> m_pngRightTempNum;
    QPointer<QWidget> m_gifLeftTempNum;
    QPointer<QWidget> m_gifRightTempNum;
    QPointer<Label> m_temperatureLabel;
    QPointer<ImageView> m_energySavingView;
    QPointer<View> m_aroundTempView;
    QPointer<Label> m_aroundTempLabel;
    QPointer<Label> m_communityTemperatureLabel;
    QPointer<View> m_swipeGestureView;
    QPointer<Timer> m_hideSliderTimer;
    std::unique_ptr<CommunityTemperatureBox> m_community;
};
