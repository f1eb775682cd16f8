#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/ViewController.h"
#include "shell/BindingTips.h"

#include <functional>

class ImageView;
class Label;
class appShowIndicatorDelegate;
class mainViewPushDelegate;

// The page shown when the account has no unit: the household master is led, by a chooser of
// the device kind and two binding tips, to the network list that starts the provisioning of
// a new unit (the tips start again each time the page shows); anyone else is told that there
// is nothing to operate.
class noGroupViewController : public ViewController, public AlertViewDelegate {
    Q_OBJECT
public:
    // Device kinds.
    static constexpr int kAirConditioner = BindingTips::kAirConditioner;
    static constexpr int kPurifier = BindingTips::kPurifier;
    static constexpr int kDesktopUnit = BindingTips::kDesktopUnit;
    // Alert tags.
    static constexpr int kKindChooserTag = BindingTips::kKindChooserTag;
    static constexpr int kAirConditionerStep1Tag = BindingTips::kAirConditionerStep1Tag;
    static constexpr int kLastStepTag = 3001;
    static constexpr int kPurifierStep1Tag = BindingTips::kPurifierStep1Tag;
    static constexpr int kDesktopStep1Tag = BindingTips::kDesktopStep1Tag;

    // The screen that starts provisioning for a device kind.
    using NetworkListMaker = std::function<ViewController*(int deviceKind)>;

    explicit noGroupViewController(QObject* parent = nullptr);

    void setDelegate(appShowIndicatorDelegate* delegate) { m_delegate = delegate; }
    void setPushDelegate(mainViewPushDelegate* delegate) { m_pushDelegate = delegate; }
    void setNetworkListMaker(NetworkListMaker maker) { m_networkListMaker = std::move(maker); }
    int deviceType() const { return m_tips->deviceKind(); }
    // The binding tips, shown with the page's tags.
    BindingTips* tips() const { return m_tips; }
    Label* caption() const { return m_caption; }

    void showView();
    void goBindAirconditionView();
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void layoutBackground();
    // The page's word once the tips or the notice are answered.
    void showCaption(bool master);
    void hideCaption();

    appShowIndicatorDelegate* m_delegate = nullptr;
    mainViewPushDelegate* m_pushDelegate = nullptr;
    NetworkListMaker m_networkListMaker;
    ImageView* m_backgrouondView = nullptr;
    Label* m_caption = nullptr;
    BindingTips* m_tips = nullptr;
};
