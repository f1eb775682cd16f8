#pragma once

#include "kit/AlertViewDelegate.h"

#include <QObject>

#include <functional>

// The tips that lead the household master to the provisioning of a new unit: in the Chinese
// interface a chooser of the device kind first, elsewhere the air conditioner's tips at once;
// each tip has Next and a way out, and the last tip's Next opens the network list of the
// chosen kind. The no-unit page and the unit list lead through the same tips, each with its
// own style of the last tip.
class BindingTips : public QObject, public AlertViewDelegate {
    Q_OBJECT
public:
    // Device kinds.
    static constexpr int kAirConditioner = 0;
    static constexpr int kPurifier = 1;
    static constexpr int kDesktopUnit = 2;
    // Alert tags.
    static constexpr int kKindChooserTag = 2999;
    static constexpr int kAirConditionerStep1Tag = 3000;
    static constexpr int kPurifierStep1Tag = 3002;
    static constexpr int kDesktopStep1Tag = 4001;

    struct Style {
        int lastStepTag = 0;          // the tag of every kind's last tip
        int firstTipWithBlocksTag = 0;  // the tag of the first tip outside Chinese; 0: none
        // The air conditioner's last tip is the alert with blocks, without tag.
        bool secondTipWithBlocks = false;
    };
    using OpenNetworkList = std::function<void(int deviceKind)>;

    BindingTips(Style style, OpenNetworkList openNetworkList, QObject* parent = nullptr);

    // The chooser in the Chinese interface; elsewhere the first air-conditioner tip.
    void start();
    // Called when the user puts the tips off with a way-out button.
    void setPutOff(std::function<void()> putOff) { m_putOff = std::move(putOff); }
    int deviceKind() const { return m_deviceKind; }
    const Style& style() const { return m_style; }

    void showTipsForBindingStep1ForZAC();
    void showTipsForBinding2();
    void showTipsForBindingStep1ForPur();
    void showTipsForBindingStep2ForPur();
    void showTipsForDesktopACBindingStep(int step);

    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

private:
    void showTip(int tag, const char* messageKey, const char* cancelKey);
    // Shows the alert with blocks; its Next runs next on the main queue after the alert has gone.
    void showTipWithBlocks(int tag, const char* messageKey, const char* cancelKey, std::function<void(BindingTips*)> next);
    void openNetworkList();
    void putOff();

    Style m_style;
    OpenNetworkList m_openNetworkList;
    std::function<void()> m_putOff;
    int m_deviceKind = kAirConditioner;
};
