#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/ViewController.h"

#include <functional>

class ImageView;
class appShowIndicatorDelegate;
class mainViewPushDelegate;

// The page shown when the account has no unit: the household master is led, by a chooser of
// the device kind and two binding tips, to the network list that starts the provisioning of
// a new unit; anyone else is told that there is nothing to operate.
class noGroupViewController : public ViewController, public AlertViewDelegate {
    Q_OBJECT
public:
    // Device kinds.
    static constexpr int kAirConditioner = 0;
    static constexpr int kPurifier = 1;
    static constexpr int kDesktopUnit = 2;
    // Alert tags.
    static constexpr int kKindChooserTag = 2999;
    static constexpr int kAirConditionerStep1Tag = 3000;
    static constexpr int kLastStepTag = 3001;
    static constexpr int kPurifierStep1Tag = 3002;
    static constexpr int kDesktopStep1Tag = 4001;

    // The screen that starts provisioning for a device kind.
    using NetworkListMaker = std::function<ViewController*(int deviceKind)>;

    explicit noGroupViewController(QObject* parent = nullptr);

    void setDelegate(appShowIndicatorDelegate* delegate) { m_delegate = delegate; }
    void setPushDelegate(mainViewPushDelegate* delegate) { m_pushDelegate = delegate; }
    void setNetworkListMaker(NetworkListMaker maker) { m_networkListMaker = std::move(maker); }
    int deviceType() const { return m_deviceType; }

    void showView();
    void showTipsForBindingStep1ForZAC();
    void showTipsForBinding2();
    void showTipsForBindingStep1ForPur();
    void showTipsForBindingStep2ForPur();
    void showTipsForDesktopACBindingStep(int step);
    void goBindAirconditionView();
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void showTip(int tag, const char* messageKey, const char* cancelKey);
    void layoutBackground();

    appShowIndicatorDelegate* m_delegate = nullptr;
    mainViewPushDelegate* m_pushDelegate = nullptr;
    NetworkListMaker m_networkListMaker;
    ImageView* m_backgrouondView = nullptr;
    int m_deviceType = kAirConditioner;
};
